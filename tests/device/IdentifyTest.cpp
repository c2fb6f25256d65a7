/*
 * Checks the identification helpers without any device or bus. They split a version string into
 * family and tail, and choose the device kind from a type code and family using the codes held in
 * Settings. They also parse and format temperatures, map kind combo entries to and from names, and
 * pick unit lists by family. Each test walks a table of rows and streams the row's input on
 * failure so the failing row can be found.
 */
#include "device/Identify.h"
#include "shell/DeviceDescription.h"
#include "shell/QtPrinters.h"
#include "shell/Settings.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace velt;

TEST(IdentifyTest, VersionGivesFamilyAndTail)
{
    struct Case {
        const char* version;
        const char* family;
        const char* tail;
    };
    // Rows cover prefixes of different lengths, a second dot, no dot at all, empty input and a dot
    // with nothing before it. With no dot the family is empty and the trailing digits are the
    // tail, and empty input gives two empty parts.
    const Case cases[] = {
        {"ABCD6.3", "6", "3"},   {"ABCD7.1", "7", "1"}, {"ABCD5.0", "5", "0"},
        {"ABCD8.0", "88", "0"},  {"ABCD8.1", "8", "1"}, {"V51641.1", "41", "1"},
        {"V5164x.2", "4x", "2"}, {"AB1.2.3", "2", "3"}, {"ABCD12.3.4", "12.3", "4"},
        {"ABCD6", "", "6"},      {"", "", ""},          {"ABCD.5", "", "5"},
    };
    for (const Case& c : cases) {
        const VersionParts parts = parseVersion(QString::fromLatin1(c.version));
        EXPECT_EQ(parts.family, QString::fromLatin1(c.family)) << c.version;
        EXPECT_EQ(parts.tail, QString::fromLatin1(c.tail)) << c.version;
    }
}

TEST(IdentifyTest, KindFollowsTypeCodeOrderThenFamily)
{
    struct Case {
        int velt4, velt2, velt1;
        int typeCode;
        const char* family;
        std::optional<DeviceKind> kind; // nothing: unchanged
        const char* suffix;
    };
    // The type code is compared with the four-channel code, then the two-channel one, then the
    // one-channel one, so when two settings share a value the earlier comparison wins. Only the
    // one-channel code consults the family: 6, 5 and 7 pick a kind, while any other family, like
    // an unknown type code such as 77, matches nothing and returns an empty suffix.
    const Case cases[] = {
        {42, 49, 50, 49, "1", DeviceKind::TwoChannel, ";1;2;"},
        {42, 49, 50, 42, "4x", DeviceKind::FourChannel, ";1;5;"},
        {49, 49, 50, 49, "1", DeviceKind::FourChannel, ";1;5;"}, // four-channel compared first
        {42, 49, 49, 49, "6", DeviceKind::TwoChannel, ";1;2;"},  // the defaults: 49 is two-channel
        {42, 49, 50, 50, "6", DeviceKind::OneChannel11, ";1;1;"},
        {42, 49, 50, 50, "5", DeviceKind::Indicator, ";1;1;"},
        {42, 49, 50, 50, "7", DeviceKind::OneChannel12, ";1;1;"},
        {42, 49, 50, 50, "9", std::nullopt, ""},
        {42, 49, 50, 50, "", std::nullopt, ""},
        {42, 49, 50, 77, "1", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        Settings settings;
        settings.deviceTypeVelt4Chanel = c.velt4;
        settings.deviceTypeVelt2Chanel = c.velt2;
        settings.deviceTypeVelt1Chanel = c.velt1;
        settings.numBytesInExchangeVelt4Chanel = 16;
        settings.numBytesInExchangeVelt2Chanel = 12;
        settings.numBytesInExchangeVelt1Chanel = 4;
        // The previous values 7, 9 and 3 equal no expected result, so a row that matches nothing
        // proves that none of them was overwritten.
        DeviceIdentity identity;
        identity.kind = DeviceKind::OneChannel12; // previous state, kept when nothing matches
        identity.channelCount = 7;
        identity.checksumWidth = 9;
        identity.blockSize = 3;

        const QByteArray suffix = detectDeviceKind(c.typeCode, QString::fromLatin1(c.family), settings, identity);
        EXPECT_EQ(suffix, QByteArray(c.suffix)) << c.typeCode << " " << c.family;
        if (!c.kind) {
            EXPECT_EQ(identity.kind, DeviceKind::OneChannel12);
            EXPECT_EQ(identity.channelCount, 7);
            EXPECT_EQ(identity.checksumWidth, 9);
            EXPECT_EQ(identity.blockSize, 3);
            continue;
        }
        EXPECT_EQ(identity.kind, *c.kind) << c.typeCode << " " << c.family;
        // Indexed by toInt of the kind: index 0 is the two-channel kind (2 channels, checksum
        // width 2, block 12 from settings) and index 1 the four-channel kind (4, 1, 16). The rest
        // are one-channel kinds with a 4-byte block.
        const int channels[] = {2, 4, 1, 1, 1};
        const int widths[] = {2, 1, 2, 2, 1};
        const int blocks[] = {12, 16, 4, 4, 4};
        EXPECT_EQ(identity.channelCount, channels[toInt(*c.kind)]);
        EXPECT_EQ(identity.checksumWidth, widths[toInt(*c.kind)]);
        EXPECT_EQ(identity.blockSize, blocks[toInt(*c.kind)]);
    }
}

TEST(IdentifyTest, TemperatureRoundsToWholeDegreesWhateverTheLocale)
{
    // A default-constructed QLocale captures the current default. It is restored at the end so
    // that switching to a locale with a comma decimal separator does not leak into later tests.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // Parsing ignores the default locale: the dot form is accepted and the comma form refused. An
    // empty, non-numeric or infinite text yields no value.
    EXPECT_EQ(parseTemperature("23.6"), 23.6);
    EXPECT_EQ(parseTemperature("-4"), -4.0);
    EXPECT_FALSE(parseTemperature("23,6"));
    EXPECT_FALSE(parseTemperature(""));
    EXPECT_FALSE(parseTemperature("$2"));
    EXPECT_FALSE(parseTemperature("inf"));
    QLocale::setDefault(saved);

    // Formatting rounds to whole degrees with halves away from zero (23.5 gives 24, -12.5 gives
    // -13), and -0.4 prints as 0 with no minus sign.
    const std::pair<double, const char*> cases[] = {
        {23.6, "24 °C"}, {23.4, "23 °C"}, {23.5, "24 °C"},   {-12.5, "-13 °C"},
        {-0.4, "0 °C"},  {0.0, "0 °C"},   {125.0, "125 °C"}, {999.4, "999 °C"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(formatTemperature(value), QString::fromUtf8(text)) << value;
    }
    // The sign is the degree sign and the letter a Latin C.
    EXPECT_EQ(formatTemperature(1.0).right(2), QString(QChar(0x00B0)) + QLatin1Char('C'));
}

TEST(IdentifyTest, TypeComboEntriesRoundTrip)
{
    // Each entry's name must lead back to its own index. Applying the entry and then asking for
    // the index and name of the resulting kind and family must give the same entry.
    for (int i = 0; i < kPriborTypeEntryCount; ++i) {
        const PriborTypeEntry& entry = deviceKindEntries()[static_cast<std::size_t>(i)];
        EXPECT_EQ(kindEntryIndexOfName(QString::fromUtf8(entry.name)), i);

        DeviceIdentity identity;
        identity.checksumWidth = 9;
        identity.blockSize = 3;
        ASSERT_TRUE(applyKindEntry(i, identity));
        // A kind chosen without a device changes neither checksum nor block size.
        EXPECT_EQ(identity.checksumWidth, 9);
        EXPECT_EQ(identity.blockSize, 3);
        // Choosing an entry and selecting the combo for the result agree.
        EXPECT_EQ(kindEntryIndex(identity.kind, identity.familyMajVer), i);
        EXPECT_EQ(deviceKindName(identity.kind, identity.familyMajVer), QString::fromUtf8(entry.name));
    }
    EXPECT_EQ(kindEntryIndexOfName(QStringLiteral("ВЕЛТ 5160")), 255);
    DeviceIdentity identity;
    EXPECT_FALSE(applyKindEntry(6, identity));
    // The family chooses among entries of one kind: four-channel with family 42 is entry 4 and
    // with family 4 entry 1, while two-channel with family 9 lands on entry 0.
    EXPECT_EQ(kindEntryIndex(DeviceKind::FourChannel, QStringLiteral("42")), 4);
    EXPECT_EQ(kindEntryIndex(DeviceKind::FourChannel, QStringLiteral("4")), 1);
    EXPECT_EQ(kindEntryIndex(DeviceKind::TwoChannel, QStringLiteral("9")), 0);
}

TEST(IdentifyTest, UnitListsByFamily)
{
    const QStringList wide{QStringLiteral("Нет"),        QStringLiteral("°С"),  QStringLiteral("%"),
                           QStringLiteral("кгс/см.кв."), QStringLiteral("МПа"), QStringLiteral("кПа"),
                           QStringLiteral("RH%")};
    const QStringList family2{QStringLiteral("Нет"), QStringLiteral("°С"),  QStringLiteral("кгс/см.кв."),
                              QStringLiteral("МПа"), QStringLiteral("кПа"), QStringLiteral("RH%")};
    const QStringList oneChannel{QStringLiteral("Нет"),        QStringLiteral("°С"),  QStringLiteral("%"),
                                 QStringLiteral("кгс/см.кв."), QStringLiteral("МПа"), QStringLiteral("кПа"),
                                 QStringLiteral("Па"),         QStringLiteral("мм")};
    struct Case {
        const char* family;
        QStringList units;
        bool copied;
    };
    // copied is the expected alsoOtobrVelichina flag: true for families 1, 4x, 6, 7 and 5, false
    // for family 2. Families with no list, 41 and empty, get an empty one and false.
    const Case cases[] = {
        {"1", wide, true},       {"4x", wide, true},      {"2", family2, false}, {"6", oneChannel, true},
        {"7", oneChannel, true}, {"5", oneChannel, true}, {"41", {}, false},     {"", {}, false},
    };
    for (const Case& c : cases) {
        const UnitList list = unitsOfFamily(QString::fromLatin1(c.family));
        EXPECT_EQ(list.units, c.units) << c.family;
        EXPECT_EQ(list.alsoOtobrVelichina, c.copied) << c.family;
    }
    // The unit is written with the Cyrillic Es.
    EXPECT_EQ(wide.at(1).at(1), QChar(0x0421));
}
