/*
 * Tests how the parameter page turns device memory into named control texts and back, and how it
 * writes those changes to a simulated device. The pure helpers (the count rule, the unit list
 * mapping, the shared-input source) are checked directly. Each page test builds a MemoryFixture,
 * reads a page into a ControlState, changes some controls, writes the page, and then inspects the
 * device's memory, the operator's messages and the requests on the bus. Refused writes must leave
 * the session image and the device untouched. Accepted writes must leave the segments sealed and
 * keep the stored bytes of every field they did not change.
 */
#include "device/ParamPage.h"
#include "device/MemoryFixture.h"
#include "device/MemoryImage.h"
#include "device/RelaySettings.h"
#include "device/RelayTable.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace velt;
using namespace velt::test;

namespace {

TEST(ParamCountRule, StoresACountAboveTheThresholdAndTenthsBelow)
{
    // Each case gives the typed value, the integer stored, whether it is stored as a whole count
    // rather than in tenths, and the text shown back.
    struct Case {
        double typed;
        int stored;
        bool count;
        const char* shown;
    };
    // Below the threshold a value is kept in tenths: 0.25 becomes 3 and shows as "0.3". At or
    // above it, a value is rounded to a count: 2.5 becomes 3. The pair 0.9444444 / 0.9444445 pins
    // the boundary between the two.
    const Case cases[] = {
        {0.95, 1, true, "1"}, {0.94, 9, false, "0.9"}, {0.9444444, 9, false, "0.9"}, {0.9444445, 1, true, "1"},
        {2.5, 3, true, "3"},  {0.25, 3, false, "0.3"}, {0, 0, false, "0"},           {254.4, 254, true, "254"},
    };
    for (const Case& c : cases) {
        const CountValue v = countRule(c.typed);
        // Streaming c.typed names the failing case in the output.
        EXPECT_EQ(v.stored, c.stored) << c.typed;
        EXPECT_EQ(v.count, c.count) << c.typed;
        // shown() must give the text the control displays, which is derived from the stored value
        // and not from the typed one.
        EXPECT_EQ(v.shown(), QString::fromLatin1(c.shown)) << c.typed;
    }
}

TEST(ParamUnits, TheFamilyTwoListSkipsPercentOnlyOnTheTwoChannelConverter)
{
    const QString two = QStringLiteral("2");
    EXPECT_EQ(unitsItems(two).at(2), QStringLiteral("кгс/см.кв."));
    // With family "2" on the two-channel converter, item 2 stores 3 but item 1 stores 1, so item
    // and stored value part from item 2 onward.
    EXPECT_EQ(unitsStoredValue(2, DeviceKind::TwoChannel, two), 3);
    EXPECT_EQ(unitsStoredValue(1, DeviceKind::TwoChannel, two), 1);
    // The reverse mapping turns stored 3 back into item 2.
    EXPECT_EQ(unitsItemIndex(3, DeviceKind::TwoChannel, two), 2);
    EXPECT_EQ(unitsItemIndex(1, DeviceKind::TwoChannel, two), 1);
    // With family "1", item 2 keeps its own number as the stored value.
    EXPECT_EQ(unitsStoredValue(2, DeviceKind::TwoChannel, QStringLiteral("1")), 2);
    // Family "6" gets a list of eight items.
    EXPECT_EQ(unitsItems(QStringLiteral("6")).size(), 8);

    // Through the page: item 2 of the "2" list lands as 3 in the image and reads back as item 2.
    QByteArray image(256, '\0');
    // Decoding first fills the state with page 2's controls, so only one of them is then changed.
    ControlState state;
    decodeParams(image, DeviceKind::TwoChannel, two, ParamTarget::page(2), state);
    state.set(QStringLiteral("cbOtobrVelichina2"), QStringLiteral("2"));
    ScriptedOperator op;
    ASSERT_TRUE(encodeParams(state, DeviceKind::TwoChannel, two, ParamTarget::page(2), image, state, op));
    // fieldValue returns an optional, which is compared against 3.0 here and dereferenced
    // elsewhere.
    EXPECT_EQ(fieldValue(image, DeviceKind::TwoChannel, two, "OtobrVelichina", 2), 3.0);
    ControlState back;
    decodeParams(image, DeviceKind::TwoChannel, two, ParamTarget::page(2), back);
    EXPECT_EQ(back.text(QStringLiteral("cbOtobrVelichina2")), QStringLiteral("2"));
}

// Every kind: read a page, change the input and output ranges, write it,
// and find the values in the simulated device's memory.
TEST(ParamPage, ReadChangeAndWriteEveryKind)
{
    // A device model and the page or input/output pair to edit.
    struct Case {
        int model;
        ParamTarget target;
    };
    // page(n) controls carry the suffix n, while pair targets use unsuffixed names, as the
    // refused-value cases show.
    const Case cases[] = {
        {0, ParamTarget::page(2)},     {1, ParamTarget::page(3)}, {41, ParamTarget::page(4)},
        {41, ParamTarget::pair(2, 3)}, {2, ParamTarget::page(1)}, {3, ParamTarget::page(1)},
        {4, ParamTarget::pair(1, 2)},
    };
    for (const Case& c : cases) {
        MemoryFixture f(c.model, 16);
        const QString family = f.session.identity().familyMajVer;
        ControlState state;
        // A read must produce exactly the control names paramControls lists for this kind, family
        // and target, in the same order.
        ASSERT_TRUE(readParamPage(f.memory, c.target, state)) << c.model;
        EXPECT_EQ(state.names(), paramControls(f.kind(), family, c.target)) << c.model;
        const QString sfx = c.target.suffix();
        state.set("edInputMax" + sfx, QStringLiteral("250.5"));
        state.set("edNumChars" + sfx, QStringLiteral("1"));
        // The Indicator kind has no output controls, so only the input fields are changed for it.
        const bool output = f.kind() != DeviceKind::Indicator;
        if (output) {
            // A comma decimal must parse: "-12,5" is checked below as -12.5.
            state.set("edOutputMin" + sfx, QStringLiteral("-12,5"));
            state.set("cbRezhim" + sfx, QStringLiteral("2"));
        }
        // On failure, the operator's messages are joined into the assertion output.
        ASSERT_TRUE(writeParamPage(f.memory, c.target, state))
            << c.model << f.op.messageTexts().join('|').toStdString();
        // A valid write must show the operator nothing.
        EXPECT_TRUE(f.op.messages().isEmpty()) << c.model;

        const QByteArray device = f.device->memory(0);
        // Only the two- and four-channel kinds map the target's input to a channel. Every other
        // kind keeps its input in channel 1.
        const int in = f.kind() == DeviceKind::TwoChannel || f.kind() == DeviceKind::FourChannel ? c.target.input : 1;
        // The output channel follows the target for the OneChannel12, two- and four-channel kinds,
        // and is 1 otherwise.
        const int out = f.kind() == DeviceKind::OneChannel12 || f.kind() == DeviceKind::TwoChannel ||
                                f.kind() == DeviceKind::FourChannel
                            ? c.target.output
                            : 1;
        // Compared at float precision because the field is single-precision.
        EXPECT_FLOAT_EQ(*fieldValue(device, f.kind(), family, "InputMax", in), 250.5f) << c.model;
        EXPECT_EQ(*fieldValue(device, f.kind(), family, "NumChars", in), 1.0) << c.model;
        if (output) {
            EXPECT_FLOAT_EQ(*fieldValue(device, f.kind(), family, "OutputMin", out), -12.5f) << c.model;
            EXPECT_EQ(*fieldValue(device, f.kind(), family, "Rezhim", out), 2.0) << c.model;
        }
        // The device's segments are sealed: a whole-memory check passes.
        EXPECT_FALSE(firstBadSegment(device, memoryLayout(f.kind(), family))) << c.model;
        // Only the last segment is closed.
        EXPECT_EQ(f.sent(";44;0;").size(), 1) << c.model;
    }
}

TEST(ParamPage, AnAveragingOnTheOneInputTwoOutputConverterFollowsTheCountRule)
{
    // Each tuple gives the typed text, the stored number, the count flag as 0 or 1, and the text
    // the control shows after the write. "0,95" with a comma must still count as 1.
    for (const auto& [typed, stored, count, shown] :
         {std::tuple{"0,95", 1, 1, "1"}, std::tuple{"0.94", 9, 0, "0.9"}, std::tuple{"200", 200, 1, "200"}}) {
        MemoryFixture f(4, 16);
        ControlState state;
        ASSERT_TRUE(readParamPage(f.memory, ParamTarget::pair(1, 1), state));
        state.set(QStringLiteral("edNumUsred"), QString::fromLatin1(typed));
        ASSERT_TRUE(writeParamPage(f.memory, ParamTarget::pair(1, 1), state)) << typed;
        const QByteArray device = f.device->memory(0);
        // Family "7" is named directly for this model rather than taken from the session.
        EXPECT_EQ(*fieldValue(device, f.kind(), "7", "NumUsred"), stored) << typed;
        EXPECT_EQ(*fieldValue(device, f.kind(), "7", "UsredAsCount"), count) << typed;
        // After the write the control shows the stored form: "0.94" becomes "0.9".
        EXPECT_EQ(state.text(QStringLiteral("edNumUsred")), QString::fromLatin1(shown)) << typed;
    }
}

// Each refused value: its message, nothing written, the image unchanged.
TEST(ParamPage, RefusedValuesSendNothing)
{
    // Each case gives a model, a target, control/text pairs set in order, and the single message
    // the write must show.
    struct Case {
        int model;
        ParamTarget target;
        QList<std::pair<QString, QString>> set;
        QString message;
    };
    // These two messages are shared by several cases and kinds.
    const QString dacOff = QStringLiteral("Ток ошибки разрешен, но ЦАП отключен. Включите ЦАП!");
    const QString minIn1999 = QStringLiteral("Мимнимальное значение диапазона преобразования входного сигнала \r\nдля "
                                             "1 канала должно лежать в пределах -1999 .. 9999!");
    // The cases cover the input and output ranges per kind, the decimals limit (0-4 on model 0,
    // 0-3 on model 2), the averaging limits, the error current allowed with the DAC off, the break
    // current per DAC mode, non-finite text, and a current that is still checked while switched
    // off. "12a" fails with the range message, not a parse message.
    const Case cases[] = {
        {2, ParamTarget::page(1), {{"edInputMin1", "-5000"}}, minIn1999},
        {0,
         ParamTarget::page(2),
         {{"edInputMax2", "10000"}},
         QStringLiteral("Максимальное значение диапазона преобразования входного сигнала \r\nдля 2 канала должно "
                        "лежать в пределах -9999 .. 9999!")},
        {1,
         ParamTarget::page(3),
         {{"edOutputMax3", "1e5"}},
         QStringLiteral("Максимальное значение диапазона преобразования выходного сигнала \r\nдля 3 канала должно "
                        "лежать в пределах -1999 .. 9999!")},
        {4, ParamTarget::pair(1, 2), {{"edInputMin", "12a"}}, minIn1999},
        {0,
         ParamTarget::page(1),
         {{"edNumChars1", "5"}},
         QStringLiteral("Число знаков после запятой для 1 канала должно лежать в пределах 0-4!")},
        {2,
         ParamTarget::page(1),
         {{"edNumChars1", "4"}},
         QStringLiteral("Число знаков после запятой для 1 канала должно лежать в пределах 0-3!")},
        {2,
         ParamTarget::page(1),
         {{"edNumUsred1", "100"}},
         QStringLiteral("Число усреднений для 1 канала должно лежать в пределах 0..99!")},
        {1,
         ParamTarget::page(2),
         {{"edNumUsred2", "1.5"}},
         QStringLiteral("Число усреднений для 2 канала должно лежать в пределах 0-99!")},
        {4,
         ParamTarget::pair(1, 1),
         {{"edNumUsred", "256"}},
         QStringLiteral("Число усреднений должно лежать в пределах 0..255!")},
        {41,
         ParamTarget::pair(1, 1),
         {{"edNumUsred", "0.5"}},
         QStringLiteral("Число усреднений должно лежать в пределах 0..99!")},
        {0, ParamTarget::page(1), {{"chbObriv1", "1"}, {"cbRezhim1", "0"}}, dacOff},
        {4, ParamTarget::pair(1, 2), {{"chbObriv", "1"}, {"cbRezhim", "0"}}, dacOff},
        {2,
         ParamTarget::page(1),
         {{"chbObriv1", "1"}, {"cbRezhim1", "1"}, {"cbObrivCurrent1", "6.5"}},
         QStringLiteral("Ток обрыва для режима ЦАП 0-5 мА должен быть в пределах 0-6 мА!")},
        {1,
         ParamTarget::page(4),
         {{"chbObriv4", "1"}, {"cbRezhim4", "2"}, {"cbObrivCurrent4", "22.6"}},
         QStringLiteral("Ток обрыва для режима ЦАП 0-20 мА должен быть в пределах 0-22.5 мА!")},
        {0,
         ParamTarget::page(2),
         {{"chbObriv2", "1"}, {"cbRezhim2", "3"}, {"cbObrivCurrent2", "3.6"}},
         QStringLiteral("Ток обрыва для режима ЦАП 4-20 мА должен быть в пределах 3.7-22.5 мА!")},
        // Texts that are no finite number the field holds pass no range.
        {2, ParamTarget::page(1), {{"edInputMin1", "nan"}}, minIn1999},
        {4, ParamTarget::pair(1, 1), {{"edInputMin", "-inf"}}, minIn1999},
        {0,
         ParamTarget::page(1),
         {{"edOutputMax1", "inf"}},
         QStringLiteral("Максимальное значение диапазона преобразования выходного сигнала \r\nдля 1 канала должно "
                        "лежать в пределах -9999 .. 9999!")},
        {4,
         ParamTarget::pair(1, 2),
         {{"edNumUsred", "nan"}},
         QStringLiteral("Число усреднений должно лежать в пределах 0..255!")},
        {0,
         ParamTarget::page(1),
         {{"chbObriv1", "1"}, {"cbRezhim1", "2"}, {"cbObrivCurrent1", "NaN"}},
         QStringLiteral("Ток обрыва для режима ЦАП 0-20 мА должен быть в пределах 0-22.5 мА!")},
        // Switched off it is stored all the same: it must still be a number a single-precision field holds.
        {1,
         ParamTarget::page(2),
         {{"chbObriv2", "0"}, {"cbObrivCurrent2", "1e39"}},
         QStringLiteral("Ток ошибки должен быть числом!")},
        {4,
         ParamTarget::pair(1, 1),
         {{"chbObriv", "0"}, {"cbObrivCurrent", "nan"}},
         QStringLiteral("Ток ошибки должен быть числом!")},
        // and a current some DAC mode could put out.
        {2,
         ParamTarget::page(1),
         {{"chbObriv1", "0"}, {"cbObrivCurrent1", "1e20"}},
         QStringLiteral("Ток обрыва должен быть в пределах 0-22.5 мА!")},
        {0,
         ParamTarget::page(2),
         {{"chbObriv2", "0"}, {"cbObrivCurrent2", "-0.5"}},
         QStringLiteral("Ток обрыва должен быть в пределах 0-22.5 мА!")},
    };
    for (const Case& c : cases) {
        MemoryFixture f(c.model, 16);
        ControlState state;
        ASSERT_TRUE(readParamPage(f.memory, c.target, state)) << c.model;
        for (const auto& [name, value] : c.set) {
            state.set(name, value);
        }
        // The session's image is kept so the refused write can be shown to have left it untouched.
        const QByteArray before = f.session.image(f.kind());
        EXPECT_FALSE(writeParamPage(f.memory, c.target, state)) << c.message.toStdString();
        // Exactly one message must appear, not one per bad control.
        EXPECT_EQ(f.op.messageTexts(), QStringList{c.message});
        EXPECT_EQ(f.session.image(f.kind()), before) << c.message.toStdString();
        // No block write ";43;" may reach the bus, so the device is never left half-written.
        EXPECT_TRUE(f.sent(";43;").isEmpty()) << c.message.toStdString();
    }
}

// One control written; the page's other numbers are kept as the device holds
// them, not re-encoded from the rounded text the page shows.
TEST(ParamPage, OneControlWrittenKeepsTheOtherNumbersStoredBytes)
{
    // The field gets a value more precise than its control shows, and a different control is then
    // changed.
    struct Case {
        int model;
        ParamTarget target;
        const char* field;
        int channel;
        double stored; // shown rounded: 98.765, 1235.8, 1.2346e+07
        const char* control;
        const char* typed;
    };
    const Case cases[] = {
        {0, ParamTarget::page(1), "OutputMax", 1, 98.7654, "edNumChars1", "3"},
        {2, ParamTarget::page(1), "InputMax", 1, 1235.75, "edOutputMin1", "-1"},
        {0, ParamTarget::page(2), "ObrivCurrent", 2, 12345678, "edNumUsred2", "7"},
        {41, ParamTarget::pair(3, 3), "InputMin", 3, -12.34567, "cbRezhim", "1"},
    };
    for (const Case& c : cases) {
        MemoryFixture f(c.model, 16);
        const DeviceKind kind = f.kind();
        const QString family = f.session.identity().familyMajVer;
        // The precise value is placed in a copy of the device memory. Every segment is resealed so
        // that its checksum matches before the copy is loaded into the device.
        QByteArray memory = f.device->memory(0);
        ASSERT_TRUE(setFieldValue(memory, kind, family, c.field, c.channel, c.stored));
        const MemoryLayout& layout = memoryLayout(kind, family);
        for (int i = 0; i < layout.segmentCount(); ++i) {
            sealSegment(memory, layout.segmentStart(i), layout.segmentEnd(i) - layout.segmentStart(i), kind);
        }
        ASSERT_TRUE(f.device->writeMemory(0, 0, memory));
        // The offset of the field's 4 stored bytes, which storedBits takes from any memory copy.
        const int at = fieldOffset(*findField(kind, family, c.field, c.channel), c.channel);
        const auto storedBits = [at](const QByteArray& m) { return m.mid(at, 4); };

        ControlState state;
        ASSERT_TRUE(readParamPage(f.memory, c.target, state)) << c.control;
        state.set(QLatin1String(c.control), QLatin1String(c.typed));
        ASSERT_TRUE(writeParamPage(f.memory, c.target, state)) << f.op.messageTexts().join('|').toStdString();
        const QByteArray after = f.device->memory(0);
        // Equal bytes mean the field was written from the bytes held, not re-parsed from its
        // rounded text such as "98.765".
        EXPECT_EQ(storedBits(after), storedBits(memory)) << c.control << " changed " << c.field;
        // Something must have changed, or the unchanged bits above would prove nothing.
        EXPECT_NE(after, memory) << c.control << " was not written";
    }
}

// On the one-input, two-output converter the averaging and the relay delay
// may be times (tenths of a second); a write that does not touch them keeps
// both the time and its mode.
TEST(ParamPage, KindFourKeepsAnAveragingAndARelayDelayHeldAsTimes)
{
    MemoryFixture f(4, 16);
    const QString family = f.session.identity().familyMajVer;
    QByteArray memory = f.device->memory(0);
    // A value of 25 with UsredAsCount 0 is held as tenths of a second. NewMazhoriki 15 with its
    // flag 0 works the same way.
    setFieldValue(memory, DeviceKind::OneChannel12, family, "NumUsred", 1, 25);
    setFieldValue(memory, DeviceKind::OneChannel12, family, "UsredAsCount", 1, 0);
    setFieldValue(memory, DeviceKind::OneChannel12, family, "NewMazhoriki", 1, 15);
    setFieldValue(memory, DeviceKind::OneChannel12, family, "NewMazhorikiAsCount", 1, 0);
    const MemoryLayout& layout = memoryLayout(DeviceKind::OneChannel12, family);
    // The segments are resealed so the device accepts the edited copy as valid.
    for (int i = 0; i < layout.segmentCount(); ++i) {
        sealSegment(memory, layout.segmentStart(i), layout.segmentEnd(i) - layout.segmentStart(i),
                    DeviceKind::OneChannel12);
    }
    ASSERT_TRUE(f.device->writeMemory(0, 0, memory));
    // Reads the device's current memory on each call, so it sees the latest write.
    const auto held = [&](const char* field) { return *fieldValue(f.device->memory(0), f.kind(), family, field); };

    ControlState params;
    ASSERT_TRUE(readParamPage(f.memory, ParamTarget::pair(1, 2), params));
    // 25 tenths shows as "2.5".
    EXPECT_EQ(params.text(QStringLiteral("edNumUsred")), QStringLiteral("2.5"));
    // An unrelated control is changed, so the averaging must survive the write untouched.
    params.set(QStringLiteral("edInputMin"), QStringLiteral("1"));
    ASSERT_TRUE(writeParamPage(f.memory, ParamTarget::pair(1, 2), params));
    EXPECT_EQ(held("InputMin"), 1.0);
    EXPECT_EQ(held("NumUsred"), 25.0);
    EXPECT_EQ(held("UsredAsCount"), 0.0);

    ControlState relays;
    ASSERT_TRUE(readRelayPage(f.memory, relays));
    EXPECT_EQ(relays.text(QStringLiteral("edNewMazhoriki")), QStringLiteral("1.5"));
    // Changes the level cell in column 2 of the relay page, leaving the delay alone.
    relays.set(relayCellName("ed", kLevelRow, 2), QStringLiteral("33"));
    ASSERT_TRUE(writeRelayPage(f.memory, relays));
    EXPECT_EQ(*fieldValue(f.device->memory(0), f.kind(), family, "Level", 2), 33.0);
    // The delay keeps both its time and its tenths mode after the relay write.
    EXPECT_EQ(held("NewMazhoriki"), 15.0);
    EXPECT_EQ(held("NewMazhorikiAsCount"), 0.0);

    // Typed anew, the count rule decides as before.
    ASSERT_TRUE(readParamPage(f.memory, ParamTarget::pair(1, 2), params));
    // 3.5 is above the threshold, so it becomes a count rounded to 4 and the mode flag turns to 1.
    params.set(QStringLiteral("edNumUsred"), QStringLiteral("3.5"));
    ASSERT_TRUE(writeParamPage(f.memory, ParamTarget::pair(1, 2), params));
    EXPECT_EQ(held("NumUsred"), 4.0);
    EXPECT_EQ(held("UsredAsCount"), 1.0);
}

TEST(ParamPage, TheTwoChannelConverterAcceptsMinusFiveThousandAndAnErrorCurrentWithTheDacOn)
{
    MemoryFixture f(0, 16);
    ControlState state;
    ASSERT_TRUE(readParamPage(f.memory, ParamTarget::page(1), state));
    // -5000 is accepted on this kind, while model 2 refuses it with the -1999 range message.
    state.set(QStringLiteral("edInputMin1"), QStringLiteral("-5000"));
    state.set(QStringLiteral("chbObriv1"), QStringLiteral("1"));
    // Mode 3 with 22.5 sits at the top of its 3.7-22.5 range, and the DAC is on, so no DAC-off
    // message appears.
    state.set(QStringLiteral("cbRezhim1"), QStringLiteral("3"));
    state.set(QStringLiteral("cbObrivCurrent1"), QStringLiteral("22.5"));
    ASSERT_TRUE(writeParamPage(f.memory, ParamTarget::page(1), state));
    const QByteArray device = f.device->memory(0);
    EXPECT_EQ(*fieldValue(device, DeviceKind::TwoChannel, "1", "InputMin", 1), -5000.0);
    EXPECT_EQ(*fieldValue(device, DeviceKind::TwoChannel, "1", "Obriv", 1), 1.0);
    EXPECT_FLOAT_EQ(*fieldValue(device, DeviceKind::TwoChannel, "1", "ObrivCurrent", 1), 22.5f);
    // Channel 2 of the shared bytes is untouched.
    EXPECT_EQ(*fieldValue(device, DeviceKind::TwoChannel, "1", "NumChars", 2), 2.0);
    // Channel 2's stored values must be the ones the fixture's memory already held.
    EXPECT_EQ(*fieldValue(device, DeviceKind::TwoChannel, "1", "Rezhim", 2), 3.0);
}

TEST(ParamPage, TheFourChannelConverterSetsOnlyItsChannelsBitOfTheSharedBytes)
{
    MemoryFixture f(1, 16);
    const QByteArray before = f.device->memory(0);
    ControlState state;
    ASSERT_TRUE(readParamPage(f.memory, ParamTarget::page(3), state));
    // Flips the checkbox whichever way the read showed it.
    state.set(QStringLiteral("chbSQRT3"), state.text(QStringLiteral("chbSQRT3")) == "1" ? "0" : "1");
    ASSERT_TRUE(writeParamPage(f.memory, ParamTarget::page(3), state));
    // Byte 126 holds one square-root flag bit for each channel.
    const auto sqrtByte = [](const QByteArray& m) { return static_cast<std::uint8_t>(m.at(126)); };
    // The XOR must show only bit 2, the bit for channel 3, so the other channels' bits are kept.
    EXPECT_EQ(sqrtByte(f.device->memory(0)) ^ sqrtByte(before), 1u << 2);
}

TEST(ParamPage, SharedInputsOfTheXxVariantShowTheirSource)
{
    // The pinned pairs include sourceInput(1, 3) giving 2 and sourceInput(2, 3) giving 3: the same
    // second argument maps to a different input as the first changes.
    EXPECT_EQ(sourceInput(0, 4), 1);
    EXPECT_EQ(sourceInput(1, 2), 1);
    EXPECT_EQ(sourceInput(1, 3), 2);
    EXPECT_EQ(sourceInput(2, 3), 3);
    // A message appears only where the source differs. For (2, 4) it is empty.
    EXPECT_EQ(sourceMessage(1, 4), QStringLiteral("Источник сигнала - вход 2!"));
    EXPECT_EQ(sourceMessage(2, 4), QString());

    // "2 - 4" written through the combined panel; page 4 then shows input 2's range.
    MemoryFixture f(41, 16);
    ControlState state;
    // Writes through the combined 2-2 panel with rb24 selected, which must store ChanelConfig 1.
    ASSERT_TRUE(readParamPage(f.memory, ParamTarget::pair(2, 2), state));
    state.set(QStringLiteral("edInputMax"), QStringLiteral("77"));
    state.set(QStringLiteral("rb24"), QStringLiteral("1"));
    state.set(QStringLiteral("rb44"), QStringLiteral("0"));
    ASSERT_TRUE(writeParamPage(f.memory, ParamTarget::pair(2, 2), state));
    EXPECT_EQ(*fieldValue(f.device->memory(0), DeviceKind::FourChannel, "41", "ChanelConfig"), 1.0);
    ControlState page4;
    ASSERT_TRUE(readParamPage(f.memory, ParamTarget::page(4), page4));
    // Page 4 now shows the 77 written for input 2.
    EXPECT_EQ(page4.text(QStringLiteral("edInputMax4")), QStringLiteral("77"));
    EXPECT_EQ(page4.text(QStringLiteral("rb24")), QStringLiteral("1"));
}

} // namespace

namespace {

// A locale with group separators: shown values must parse back.
TEST(ParamDisplay, ShownNumbersCarryNoGroupSeparator)
{
    // The default locale is kept here and restored after the loop. Using EXPECT rather than ASSERT
    // lets the restore always run.
    const QLocale saved;
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::Russian)}) {
        // The default locale decides the decimal point in decoded texts.
        QLocale::setDefault(locale);
        QByteArray image(256, '\0');
        // -5000.5 has four integer digits, so a grouping locale would insert a separator unless
        // the decoder suppresses it.
        setFieldValue(image, DeviceKind::TwoChannel, "1", "InputMin", 1, -5000.5);
        ControlState state;
        decodeParams(image, DeviceKind::TwoChannel, "1", ParamTarget::page(1), state);
        const QString shown = state.text(QStringLiteral("edInputMin1"));
        // Only the locale's decimal point may appear, with no group separator.
        EXPECT_EQ(shown, QStringLiteral("-5000") + locale.decimalPoint() + QStringLiteral("5"));
        ScriptedOperator op;
        QByteArray again(256, '\0');
        EXPECT_TRUE(encodeParams(state, DeviceKind::TwoChannel, "1", ParamTarget::page(1), again, state, op));
        // Encoding the shown text must give back exactly -5000.5.
        EXPECT_EQ(*fieldValue(again, DeviceKind::TwoChannel, "1", "InputMin", 1), -5000.5);
    }
    QLocale::setDefault(saved);
}

} // namespace
