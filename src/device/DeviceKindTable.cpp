/*
 * Static tables describe each device kind and the entries of the device-type combo box, with
 * lookups over both. deviceKindInfo indexes the kind table by the kind's integer value. The XX
 * variant of the four-channel kind is recognised by family "41" or "42" and swaps in its own name
 * and detailed type text. getItemIndexFromPriborName maps a combo box text back to its entry
 * position.
 */
#include "device/DeviceKindTable.h"

namespace velt {

namespace {

// Entries are found by position through toInt(kind), so each entry must sit at the index of its
// own kind. The three one-channel kinds share the same settings keys and temperature suffix.
constexpr std::array<DeviceKindInfo, kDeviceKindCount> kKinds{{
    {DeviceKind::TwoChannel, 2, 2, &Settings::deviceTypeVelt2Chanel, &Settings::numBytesInExchangeVelt2Chanel, ";1;2;",
     "ВЕЛТ 5160 Т10/T11/T12", "Т10/T11/T12", "VELT2Chanel"},
    {DeviceKind::FourChannel, 4, 4, &Settings::deviceTypeVelt4Chanel, &Settings::numBytesInExchangeVelt4Chanel, ";1;5;",
     "ВЕЛТ 5160 Т12-4", "Т1X-4", "VELT4Chanel"},
    {DeviceKind::OneChannel11, 1, 1, &Settings::deviceTypeVelt1Chanel, &Settings::numBytesInExchangeVelt1Chanel,
     ";1;1;", "ВЕЛТ 5160 Т12-11", "Т12-11", "VELT1Chanel11"},
    {DeviceKind::Indicator, 1, 1, &Settings::deviceTypeVelt1Chanel, &Settings::numBytesInExchangeVelt1Chanel, ";1;1;",
     "ОРН 310/Т2-5", "ОРН 310", "ORN_T5"},
    {DeviceKind::OneChannel12, 1, 2, &Settings::deviceTypeVelt1Chanel, &Settings::numBytesInExchangeVelt1Chanel,
     ";1;1;", "ВЕЛТ 5160 Т12-12", "Т12-12", "VELT1Chanel12"},
}};

constexpr XxVariantInfo kXx{"ВЕЛТ 5160 Т11-XX/Т12-XX", "Т1X-X4", "VELT4XXChanel"};

// Entries are in combo box order, which differs from kKinds. The XX entry reuses the four-channel
// kind with family "41".
constexpr std::array<PriborTypeEntry, kPriborTypeEntryCount> kPriborTypes{{
    {"ВЕЛТ 5160 Т10/T11/T12", DeviceKind::TwoChannel, "1", 2},
    {"ВЕЛТ 5160 Т12-4", DeviceKind::FourChannel, "4x", 4},
    {"ВЕЛТ 5160 Т12-11", DeviceKind::OneChannel11, "6", 1},
    {"ВЕЛТ 5160 Т12-12", DeviceKind::OneChannel12, "7", 1},
    {"ВЕЛТ 5160 Т11-XX/Т12-XX", DeviceKind::FourChannel, "41", 4},
    {"ОРН 310/Т2-5", DeviceKind::Indicator, "5", 1},
}};

} // namespace

const DeviceKindInfo& deviceKindInfo(DeviceKind kind)
{
    // at() throws for a value outside the five entries rather than reading past the table.
    return kKinds.at(static_cast<std::size_t>(toInt(kind)));
}

const XxVariantInfo& xxVariantInfo()
{
    return kXx;
}

bool isXxFamily(const QString& family)
{
    return family == QLatin1String("41") || family == QLatin1String("42");
}

QString priborTypeName(DeviceKind kind, const QString& family)
{
    // Only the four-channel kind has an XX variant; for any other kind the family does not matter.
    const bool xx = kind == DeviceKind::FourChannel && isXxFamily(family);
    return QString::fromUtf8(xx ? kXx.name : deviceKindInfo(kind).name);
}

QString detailedTypeText(DeviceKind kind, const QString& family)
{
    const bool xx = kind == DeviceKind::FourChannel && isXxFamily(family);
    return QString::fromUtf8(xx ? kXx.detailedType : deviceKindInfo(kind).detailedType);
}

std::span<const PriborTypeEntry, kPriborTypeEntryCount> priborTypeEntries()
{
    return kPriborTypes;
}

int getItemIndexFromPriborName(const QString& name)
{
    for (std::size_t i = 0; i < kPriborTypes.size(); ++i) {
        if (name == QString::fromUtf8(kPriborTypes[i].name)) {
            return static_cast<int>(i);
        }
    }
    // 255 keeps the not-found result outside the valid index range 0-5.
    return 255;
}

} // namespace velt
