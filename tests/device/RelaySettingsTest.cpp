/*
 * Checks how relay settings move between a device memory image and the page's named controls.
 * decodeRelays fills a ControlState from the image bytes, and encodeRelays writes the edits back
 * into the image. encodeRelays can also refuse a value or rewrite an edit to what was stored. The
 * table kind keeps its links, forced states and setpoint types in a RelayTableState, which encodes
 * to fixed byte offsets and decodes back to an equal state. readRelayPage and writeRelayPage run
 * the same path against simulated devices, where a refused value must leave both the image and the
 * line untouched.
 */
#include "device/MemoryFixture.h"
#include "device/MemoryImage.h"
#include "device/RelaySettings.h"
#include "device/RelayTable.h"

#include <gtest/gtest.h>

using namespace velt;
using namespace velt::test;

namespace {

// The kind whose image is 154 bytes long, with a delay at byte 106, its flag at byte 107 and relay
// links from byte 98.
constexpr DeviceKind kTableKind = DeviceKind::OneChannel12;

// QByteArray::at returns a plain char, which may be signed, so the cast makes bytes like 0xA0
// compare equal to their unsigned test values.
std::uint8_t at(const QByteArray& bytes, int offset)
{
    return static_cast<std::uint8_t>(bytes.at(offset));
}

// Each call starts from an empty ControlState, so the result shows only what the image alone
// decodes to.
ControlState decoded(const QByteArray& image, DeviceKind kind)
{
    ControlState state;
    decodeRelays(image, kind, state);
    return state;
}

// The delay below the table: counts above 0.9444444, tenths up to it; the
// edit shows what was stored; the flag's neighbours in byte 107 stay.
TEST(RelayDelay, TheCountRuleChoosesBetweenACountAndTenths)
{
    struct Case {
        const char* typed;
        int stored;
        bool count;
        const char* shown;
    };
    const Case cases[] = {
        {"0.9", 9, false, "0.9"}, {"1", 1, true, "1"},     {"0,95", 1, true, "1"},
        {"2.5", 3, true, "3"},    {"0.04", 0, false, "0"}, {"255", 255, true, "255"},
    };
    for (const Case& c : cases) {
        QByteArray image(154, '\0');
        // The bits around bit 0 are preset so the check below can see that only the flag bit
        // changes.
        image[107] = static_cast<char>(0xA0);
        ControlState state = decoded(image, kTableKind);
        // A comma is accepted as the decimal sign: "0,95" is treated like 0.95 and stored as a
        // count of 1.
        state.set(QStringLiteral("edNewMazhoriki"), QString::fromLatin1(c.typed));
        ScriptedOperator op;
        // The same state is passed in and out, so the edit's rewritten text (e.g. "0,95" becoming
        // "1") lands in the state that was typed into.
        ASSERT_TRUE(encodeRelays(state, kTableKind, image, state, op)) << c.typed;
        EXPECT_EQ(at(image, 106), c.stored) << c.typed;
        EXPECT_EQ(at(image, 107), 0xA0 | (c.count ? 1 : 0)) << c.typed;
        EXPECT_EQ(state.text(QStringLiteral("edNewMazhoriki")), QString::fromLatin1(c.shown)) << c.typed;
        // Read back, the edit shows the same.
        EXPECT_EQ(decoded(image, kTableKind).text(QStringLiteral("edNewMazhoriki")), QString::fromLatin1(c.shown));
    }
}

TEST(RelayTable, LinksCarryTheSetpointTypeOrThreeForASetpointSwitchedOff)
{
    QByteArray image(154, '\0');
    // The relay's forced state is kept in bits 1-2 of this byte, so the bits set here must survive
    // the encode.
    image[99] = static_cast<char>(0xF8); // relay 1's second byte: reserved bits 3-7 set
    RelayTableState table;
    table.setSetpointType(1, SetpointOff);
    table.setSetpointType(2, SetpointRising);
    table.setSetpointType(3, SetpointFalling);
    table.setLinkState(1, 1, 1); // relay 1 on setpoint 1 ("Отключена")
    table.setLinkState(1, 2, 1); // relay 1 on setpoint 2 ("Повышение")
    table.setLinkState(2, 3, 1); // relay 2 on setpoint 3 ("Понижение")
    table.setLinkState(2, kBreakColumn, 1);
    table.setForcedState(1, ForcedOff);
    table.encode(image);

    // Relay 1's link to setpoint 1 is stored as 3 because that setpoint is switched off. Its link
    // to setpoint 2 stores that setpoint's type, 2, in bits 2-3.
    EXPECT_EQ(at(image, 98), 3 | (2 << 2));
    EXPECT_EQ(at(image, 99), 0xF8 | (ForcedOff << 1));
    // Relay 2's link to setpoint 3 sits in bits 4-5 and carries that setpoint's type, 1.
    EXPECT_EQ(at(image, 100), 1 << 4);
    // The break column is bit 0 of relay 2's second byte. Relay 3's first byte stays 0.
    EXPECT_EQ(at(image, 101), 1);
    EXPECT_EQ(at(image, 102), 0);
    // The setpoint types are stored 9 bytes apart, in the low two bits.
    EXPECT_EQ(at(image, 70) & 3, SetpointOff);
    EXPECT_EQ(at(image, 79) & 3, SetpointRising);
    EXPECT_EQ(at(image, 88) & 3, SetpointFalling);

    // Any non-zero link reads back as on; the whole state survives the trip.
    EXPECT_EQ(RelayTableState::decode(image), table);
    // Links are indexed row by row, 6 per relay: relay 2, setpoint 3 gives 6 × 1 + 3 − 1 = 8.
    EXPECT_EQ(RelayTableState::decode(image).linkState(6 * (2 - 1) + 3 - 1), 1);
}

TEST(RelayTable, ClicksToggleLinksAndAdvanceTheThreeStateCells)
{
    RelayTableState table;
    // kAdvanceState toggles a link between 0 and 1 and returns the new value.
    EXPECT_EQ(table.setLinkState(3, 4, kAdvanceState), 1);
    EXPECT_EQ(table.setLinkState(3, 4, kAdvanceState), 0);
    // The forced state cycles None → On → Off → None, starting from None.
    const int forced[] = {ForcedOn, ForcedOff, ForcedNone, ForcedOn};
    for (const int expected : forced) {
        EXPECT_EQ(table.setForcedState(4, kAdvanceState), expected);
    }
    // A fresh setpoint type starts switched off and cycles Off → Falling → Rising → Off.
    const int types[] = {SetpointFalling, SetpointRising, SetpointOff};
    for (const int expected : types) {
        EXPECT_EQ(table.setSetpointType(2, kAdvanceState), expected);
    }
    EXPECT_EQ(setpointTypeCaption(SetpointOff), QStringLiteral("Отключена"));
    EXPECT_EQ(setpointTypeCaption(SetpointFalling), QStringLiteral("Понижение"));
    EXPECT_EQ(setpointTypeCaption(SetpointRising), QStringLiteral("Повышение"));
    EXPECT_EQ(forcedCaption(ForcedOn), QStringLiteral("Вкл."));
    EXPECT_EQ(forcedCaption(ForcedOff), QStringLiteral("Выкл."));
    EXPECT_EQ(forcedCaption(ForcedNone), QString());
    // Only names of the form "btn_<row>_<column>" parse to a cell; the "ed_" prefix gives no cell.
    const auto cell = relayButtonCell(QStringLiteral("btn_7_3"));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->row, 7);
    EXPECT_EQ(cell->column, 3);
    EXPECT_FALSE(relayButtonCell(QStringLiteral("ed_5_1")));
}

// Kinds 2 and 3: the pairs from bits 0-1 and 2-3; a link of 3 leaves its
// pair out of the state and, written back untouched, stays 3; bits 4-5 stay.
TEST(RelayFixed, LinkPairsSensorBreakAndForcedBits)
{
    for (const DeviceKind kind : {DeviceKind::OneChannel11, DeviceKind::Indicator}) {
        QByteArray image(107, '\0');
        // Bits 0-1 hold 2, shown as btnUMoreLevel11 = 1. Bits 2-3 hold 3, so neither button of
        // setpoint 2's pair is decoded. Bit 7 drives chbRelay1.
        image[57] = static_cast<char>(0x30 | 0x80 | (3 << 2) | 2); // relay 1: ">" on setpoint 1, 3 on setpoint 2
        // Bits 0-1 hold 1, shown as btnLevelMoreU21 = 1. Bit 6 is the sensor-break flag.
        image[66] = static_cast<char>(0x40 | 1);                  // relay 2: "<" on setpoint 1, sensor break
        // The delay byte that edMazhoriki shows.
        image[67] = 4;
        ControlState state = decoded(image, kind);
        EXPECT_EQ(state.text(QStringLiteral("btnUMoreLevel11")), QStringLiteral("1"));
        EXPECT_EQ(state.text(QStringLiteral("btnLevelMoreU11")), QStringLiteral("0"));
        EXPECT_FALSE(state.contains(QStringLiteral("btnLevelMoreU12")));
        EXPECT_FALSE(state.contains(QStringLiteral("btnUMoreLevel12")));
        EXPECT_EQ(state.text(QStringLiteral("chbRelay1")), QStringLiteral("1"));
        EXPECT_EQ(state.text(QStringLiteral("btnLevelMoreU21")), QStringLiteral("1"));
        EXPECT_EQ(state.text(QStringLiteral("btnOnSensorBreak2")), QStringLiteral("1"));
        EXPECT_EQ(state.text(QStringLiteral("edMazhoriki")), QStringLiteral("4"));

        ScriptedOperator op;
        // Encoding into a copy lets the unchanged state be compared with the bytes it was decoded
        // from.
        QByteArray written = image;
        ASSERT_TRUE(encodeRelays(state, kind, written, state, op));
        EXPECT_EQ(at(written, 57), at(image, 57));
        EXPECT_EQ(at(written, 66), at(image, 66));

        // Pressing a button of the pair stores its value; the sensor break goes off.
        state.set(QStringLiteral("btnLevelMoreU12"), QStringLiteral("0"));
        // Pressing "greater" for setpoint 2 stores 2 in bits 2-3, in place of the 3 that was
        // there.
        state.set(QStringLiteral("btnUMoreLevel12"), QStringLiteral("1"));
        state.set(QStringLiteral("btnOnSensorBreak2"), QStringLiteral("0"));
        // A leading zero is accepted: the stored delay is 8 and the edit is rewritten to "8".
        state.set(QStringLiteral("edMazhoriki"), QStringLiteral("08"));
        ASSERT_TRUE(encodeRelays(state, kind, written, state, op));
        EXPECT_EQ(at(written, 57), 0x30 | 0x80 | (2 << 2) | 2);
        EXPECT_EQ(at(written, 66), 1);
        EXPECT_EQ(at(written, 67), 8);
        EXPECT_EQ(state.text(QStringLiteral("edMazhoriki")), QStringLiteral("8"));
    }
}

// Each refused value: its message exactly, nothing sent, the image unchanged.
TEST(RelayPage, RefusedValuesSendNothing)
{
    struct Case {
        int model;
        const char* control;
        const char* value;
        // Each case needs exactly this one message and no other.
        QString message;
    };
    const QString delay18 = QStringLiteral("Задержка срабатывания реле должна лежать в пределах 1..8!");
    // For setpoint 2, the text that setpoint 1 refuses with a range message gets the not-a-number
    // message instead, as listed.
    const Case cases[] = {
        {2, "edLevel1", "10000", QStringLiteral("Уставка 1 должна лежать в пределах -1999..9999!")},
        {3, "edHisteresis1", "-0.5", QStringLiteral("Гистерезис 1 должен лежать в пределах 0..9999!")},
        {2, "edLevel2", "10000", QStringLiteral("Уставка 2 должна быть числом!")},
        {3, "edHisteresis2", "x", QStringLiteral("Гистерезис 2 должен быть числом!")},
        {2, "edMazhoriki", "0", delay18},
        {3, "edMazhoriki", "1.5", delay18},
        {2, "edMazhoriki", "9", delay18},
        {4, "ed_5_3", "-2000", QStringLiteral("Уставка 3 должна лежать в пределах -1999..9999!")},
        {4, "ed_6_4", "1e4", QStringLiteral("Гистерезис 4 должен лежать в пределах 0..9999!")},
        {4, "edNewMazhoriki", "255.5", QStringLiteral("Задержка срабатывания реле должна лежать в пределах 0..255!")},
        {4, "edNewMazhoriki", "-1", QStringLiteral("Задержка срабатывания реле должна лежать в пределах 0..255!")},
        // Texts that are no finite number pass no range.
        {2, "edLevel1", "nan", QStringLiteral("Уставка 1 должна лежать в пределах -1999..9999!")},
        {3, "edHisteresis2", "inf", QStringLiteral("Гистерезис 2 должен быть числом!")},
        {4, "ed_5_1", "NAN", QStringLiteral("Уставка 1 должна лежать в пределах -1999..9999!")},
        {4, "edNewMazhoriki", "nan", QStringLiteral("Задержка срабатывания реле должна лежать в пределах 0..255!")},
    };
    for (const Case& c : cases) {
        MemoryFixture f(c.model, 16);
        ControlState state;
        ASSERT_TRUE(readRelayPage(f.memory, state)) << c.model;
        state.set(QString::fromLatin1(c.control), QString::fromLatin1(c.value));
        // The image is taken before the failed write so it can be compared afterwards.
        const QByteArray before = f.session.image(f.kind());
        EXPECT_FALSE(writeRelayPage(f.memory, state)) << c.control;
        EXPECT_EQ(f.op.messageTexts(), QStringList{c.message}) << c.control;
        EXPECT_EQ(f.session.image(f.kind()), before) << c.control;
        // No frame containing ";43;" may reach the line for a refused value.
        EXPECT_TRUE(f.sent(";43;").isEmpty()) << c.control;
    }
}

// Read, change and write against simulated devices: the device holds the
// change in a sealed segment, a second read shows it, the mark is set.
TEST(RelayPage, ReadChangeAndWriteKindsTwoThreeAndFour)
{
    struct Case {
        int model;
        QList<std::pair<QString, QString>> set;
    };
    const Case cases[] = {
        {2,
         {{"edLevel1", "-12.5"},
          {"edHisteresis2", "3,25"},
          {"btnLevelMoreU11", "1"},
          {"btnUMoreLevel11", "0"},
          {"chbRelay2", "1"},
          {"edMazhoriki", "5"}}},
        {3, {{"edLevel2", "9999"}, {"btnUMoreLevel22", "1"}, {"btnLevelMoreU22", "0"}, {"btnOnSensorBreak1", "1"}}},
        {4,
         {{"ed_5_2", "123.456"},
          {"ed_6_4", "0.5"},
          {"btn_7_2", "2"},
          {"btn_3_2", "1"},
          {"btn_4_6", "1"},
          {"btn_1_5", "1"},
          {"edNewMazhoriki", "0.7"}}},
    };
    for (const Case& c : cases) {
        MemoryFixture f(c.model, 16);
        ControlState state;
        // The session's relayDataRead flag is set only by a successful page read.
        ASSERT_FALSE(f.session.relayDataRead);
        ASSERT_TRUE(readRelayPage(f.memory, state)) << c.model;
        EXPECT_TRUE(f.session.relayDataRead);
        // A read fills exactly the controls the kind's page lists, in the same order.
        EXPECT_EQ(state.names(), relayControls(f.kind())) << c.model;
        for (const auto& [name, value] : c.set) {
            state.set(name, value);
        }
        ASSERT_TRUE(writeRelayPage(f.memory, state)) << c.model << f.op.messageTexts().join('|').toStdString();
        // Exactly one ";44;0;" frame is sent for the whole write.
        EXPECT_EQ(f.sent(";44;0;").size(), 1) << c.model;

        const QByteArray device = f.device->memory(0);
        // Every segment of the device's memory must still pass firstBadSegment's check after the
        // write.
        EXPECT_FALSE(firstBadSegment(device, memoryLayout(f.kind(), QString()))) << c.model;
        // A second fixture loaded with the device's bytes makes the read-back go through a fresh
        // session rather than the first session's state.
        MemoryFixture again(c.model, 16);
        again.device->writeMemory(0, 0, device);
        ControlState back;
        ASSERT_TRUE(readRelayPage(again.memory, back));
        for (const auto& [name, value] : c.set) {
            // The comma typed for hysteresis 2 comes back written with a dot.
            const QString expected = value == QLatin1String("3,25") ? QStringLiteral("3.25") : value;
            EXPECT_EQ(back.text(name), expected) << c.model << " " << name.toStdString();
        }
    }
}

TEST(RelayPage, KindFourLinkBytesOnTheDevice)
{
    MemoryFixture f(4, 16);
    ControlState state;
    ASSERT_TRUE(readRelayPage(f.memory, state));
    // Every link of relays 1-4 to columns 1-6 is cleared first, so only the links set below reach
    // the device.
    for (int r = 1; r <= 4; ++r) {
        for (int c = 1; c <= 6; ++c) {
            state.set(relayCellName("btn", r, c), QStringLiteral("0"));
        }
    }
    state.set(QStringLiteral("btn_7_1"), QStringLiteral("0")); // "Отключена"
    state.set(QStringLiteral("btn_7_2"), QStringLiteral("2")); // "Повышение"
    state.set(QStringLiteral("btn_2_1"), QStringLiteral("1"));
    state.set(QStringLiteral("btn_2_2"), QStringLiteral("1"));
    ASSERT_TRUE(writeRelayPage(f.memory, state));
    const QByteArray device = f.device->memory(0);
    // Relay 2's byte: 3 for setpoint 1 because it is switched off, and the rising type 2 in bits
    // 2-3 for setpoint 2.
    EXPECT_EQ(at(device, 100), 3 | (2 << 2));
    EXPECT_EQ(at(device, 98), 0);
}

} // namespace
