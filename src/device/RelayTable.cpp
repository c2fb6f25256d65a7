/*
 * Keeps the button state of the four-relay, four-setpoint table and converts it between the memory
 * image, the control states and the table's captions and glyphs. decode builds a state from the
 * LevelMode fields and the two RelayVsUst bytes of each relay, found through the OneChannel12
 * field table, and encode writes them back. toControls and fromControls carry the same state to
 * and from the btn_r_c controls. Decoding, editing and reading controls all go through the state
 * setters, which normalize every value, so links stay 0 or 1 and three-state cells stay 0-2.
 */
#include "device/RelayTable.h"

#include "device/MemoryImage.h"

#include <QRegularExpression>

namespace velt {

namespace {

constexpr int kNumUsts = 4;
constexpr int kNumRelays = 4;

// Indexed directly by table column and by table row, with index 0 as the empty title cell. The
// lengths must match kRelayTableColumns and kRelayTableRows, because those bound the lookups
// below.
const char* const kColumnTitles[] = {"",           "Уставка 1",  "Уставка 2",    "Уставка 3",
                                     "Уставка 4", "При обрыве", "Принудительно"};
const char* const kRowTitles[] = {"", "Реле 1", "Реле 2", "Реле 3", "Реле 4", "Уставка", "Гистерезис", "Тип уставки"};

struct ThreeState {
    const char* caption;
    RelayGlyph glyph;
};
// Indexed by the cell's state 0-2. Type row: 0 Отключена, 1 Понижение, 2 Повышение, matching
// SetpointType. Forced column: state 0 shows no caption and no glyph.
constexpr ThreeState kTypeStates[] = {
    {"Отключена", GlyphSetpointOff}, {"Понижение", GlyphFalling}, {"Повышение", GlyphRising}};
constexpr ThreeState kForcedStates[] = {{"", GlyphNone}, {"Вкл.", GlyphForcedOn}, {"Выкл.", GlyphForcedOff}};

bool validRelay(int relay)
{
    return relay >= 1 && relay <= kNumRelays;
}

bool validSetpoint(int setpoint)
{
    return setpoint >= 1 && setpoint <= kNumUsts;
}

// Cycles a three-state cell: 0 -> 1, 1 -> 2, 2 -> 0.
int advanced(int state)
{
    return (state + 1) % 3;
}

// Every field lookup in this file goes through this kind's field table.
const DeviceKind kKind = DeviceKind::OneChannel12;

// Offsets of the first and second RelayVsUst byte of a relay and of a
// setpoint's LevelMode byte, from the kind's field table.
int linkByteOffset(int relay)
{
    // The field is looked up with the relay as its index, so relay r's two bytes sit at the
    // returned offset and the one after it.
    return fieldOffset(*findField(kKind, QString(), "RelayVsUst", relay), relay);
}

std::uint8_t byteAt(const QByteArray& image, int offset)
{
    // The unsigned conversion keeps bytes above 0x7F from turning negative before the shifts and
    // masks.
    return static_cast<std::uint8_t>(image.at(offset));
}

} // namespace

int setpointCount()
{
    return kNumUsts;
}

int relayCount()
{
    return kNumRelays;
}

QString relayTableColumnTitle(int column)
{
    return column >= 0 && column < kRelayTableColumns ? QString::fromUtf8(kColumnTitles[column]) : QString();
}

QString relayTableRowTitle(int row)
{
    return row >= 0 && row < kRelayTableRows ? QString::fromUtf8(kRowTitles[row]) : QString();
}

QString relayCellName(const char* prefix, int row, int column)
{
    return QStringLiteral("%1_%2_%3").arg(QLatin1String(prefix)).arg(row).arg(column);
}

std::optional<RelayCell> relayButtonCell(const QString& name)
{
    // Each index is a single digit, so btn_7_4 gives row 7, column 4, while names such as btn_10_1
    // or ed_1_1 give nothing.
    static const QRegularExpression pattern(QStringLiteral("^btn_(\\d)_(\\d)$"));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return RelayCell{match.captured(1).toInt(), match.captured(2).toInt()};
}

QString setpointTypeCaption(int state)
{
    return state >= 0 && state < 3 ? QString::fromUtf8(kTypeStates[state].caption) : QString();
}

RelayGlyph setpointTypeGlyph(int state)
{
    return state >= 0 && state < 3 ? kTypeStates[state].glyph : GlyphNone;
}

QString forcedCaption(int state)
{
    return state >= 0 && state < 3 ? QString::fromUtf8(kForcedStates[state].caption) : QString();
}

RelayGlyph forcedGlyph(int state)
{
    return state >= 0 && state < 3 ? kForcedStates[state].glyph : GlyphNone;
}

int linkBits(bool linked, int setpointType)
{
    if (!linked) {
        return 0;
    }
    // Example: linked to a rising setpoint gives 2. Linked to one typed Отключена (0) gives 3, as
    // does any other type value.
    return setpointType == SetpointFalling || setpointType == SetpointRising ? setpointType : 3;
}

int RelayTableState::setLinkState(int relay, int column, int state)
{
    if (!validRelay(relay) || column < 1 || column > kBreakColumn) {
        return 0;
    }
    std::uint8_t& cellState = relays_[relay - 1][column - 1];
    // Any nonzero explicit state counts as linked, so decoded link bits 1, 2 and 3 all become 1.
    // kAdvanceState flips between 0 and 1. An invalid relay, or a column outside 1-5, returns 0
    // without storing anything.
    cellState = state == kAdvanceState ? (cellState == 0 ? 1 : 0) : (state != 0 ? 1 : 0);
    return cellState;
}

int RelayTableState::setSetpointType(int setpoint, int state)
{
    if (!validSetpoint(setpoint)) {
        return 0;
    }
    std::uint8_t& type = types_[setpoint - 1];
    // Requested values outside 0-2, such as a stored LevelMode of 3, are kept as 0.
    type = static_cast<std::uint8_t>(state == kAdvanceState ? advanced(type) : (state >= 0 && state < 3 ? state : 0));
    return type;
}

int RelayTableState::setForcedState(int relay, int state)
{
    if (!validRelay(relay)) {
        return 0;
    }
    // The forced state lives in the relay's own row array, in the last slot (column 6), after the
    // five link columns.
    std::uint8_t& forced = relays_[relay - 1][kForcedColumn - 1];
    forced = static_cast<std::uint8_t>(state == kAdvanceState ? advanced(forced) : (state >= 0 && state < 3 ? state : 0));
    return forced;
}

int RelayTableState::setpointType(int setpoint) const
{
    return validSetpoint(setpoint) ? types_[setpoint - 1] : 0;
}

int RelayTableState::linkState(int index) const
{
    // The flat index is 6(r-1)+c-1. Example: relay 2, column 3 gives 8, which is relays_[1][2].
    // Indexes outside 0-23 give 0.
    return index >= 0 && index < kNumRelays * kRelayColumns ? relays_[index / kRelayColumns][index % kRelayColumns]
                                                            : 0;
}

int RelayTableState::cell(int relay, int column) const
{
    return linkState(kRelayColumns * (relay - 1) + column - 1);
}

RelayTableState RelayTableState::decode(const QByteArray& image)
{
    RelayTableState table;
    for (int k = 1; k <= kNumUsts; ++k) {
        // A stored type 3 has no button state: it shows as "Отключена".
        table.setSetpointType(k, static_cast<int>(fieldValue(image, kKind, QString(), "LevelMode", k).value_or(0)));
    }
    for (int r = 1; r <= kNumRelays; ++r) {
        const int offset = linkByteOffset(r);
        const std::uint8_t links = byteAt(image, offset);
        const std::uint8_t second = byteAt(image, offset + 1);
        for (int k = 1; k <= kNumUsts; ++k) {
            // Two bits per setpoint, setpoint k at bits 2(k-1). Example: byte 0x19 splits into 01,
            // 10, 01, 00, so setpoints 1-3 are linked and setpoint 4 is not.
            table.setLinkState(r, k, (links >> (2 * (k - 1))) & 3);
        }
        // In the second byte, bit 0 is the break column and bits 1-2 are the forced state. A
        // forced value of 3 is stored as 0.
        table.setLinkState(r, kBreakColumn, second & 1);
        table.setForcedState(r, (second >> 1) & 3);
    }
    return table;
}

void RelayTableState::encode(QByteArray& image) const
{
    for (int k = 1; k <= kNumUsts; ++k) {
        setFieldValue(image, kKind, QString(), "LevelMode", k, types_[k - 1]);
    }
    for (int r = 1; r <= kNumRelays; ++r) {
        const int offset = linkByteOffset(r);
        int links = 0;
        for (int k = 1; k <= kNumUsts; ++k) {
            // The link bits come from each setpoint's current type, not from the decoded bits.
            // Example: relay linked to a rising setpoint 2 contributes 2 << 2 = 8.
            links |= linkBits(cell(r, k) != 0, types_[k - 1]) << (2 * (k - 1));
        }
        image[offset] = static_cast<char>(links);
        // Bits 3-7 of the second byte are preserved and bits 0-2 are rebuilt. Example: break set
        // with forced Выкл. (2) gives 1 | 4 = 5.
        const int reserved = byteAt(image, offset + 1) & ~0x07;
        image[offset + 1] = static_cast<char>(reserved | (cell(r, kBreakColumn) != 0 ? 1 : 0) |
                                              (cell(r, kForcedColumn) << 1));
    }
}

void RelayTableState::toControls(ControlState& state) const
{
    for (int r = 1; r <= kNumRelays; ++r) {
        for (int c = 1; c <= kRelayColumns; ++c) {
            // Names use table coordinates: btn_r_c for columns 1-6, and btn_7_k for the type row,
            // which is the form relayButtonCell parses.
            state.set(relayCellName("btn", r, c), QString::number(cell(r, c)));
        }
    }
    for (int k = 1; k <= kNumUsts; ++k) {
        state.set(relayCellName("btn", kTypeRow, k), QString::number(types_[k - 1]));
    }
}

bool RelayTableState::fromControls(const ControlState& state)
{
    // Changes go to a copy, so a failure at any cell leaves this state unchanged.
    RelayTableState read = *this;
    // A control missing from state keeps the cell's current value. A control that is present must
    // trim to an integer from 0 to most, or the whole read fails.
    const auto take = [&state](const QString& name, int most, int current) -> std::optional<int> {
        const auto text = state.value(name);
        if (!text) {
            return current;
        }
        bool ok = false;
        const int value = text->trimmed().toInt(&ok);
        return ok && value >= 0 && value <= most ? std::optional<int>(value) : std::nullopt;
    };
    for (int r = 1; r <= kNumRelays; ++r) {
        for (int c = 1; c <= kRelayColumns; ++c) {
            // Link cells accept 0 or 1; the forced cell accepts 0-2.
            const auto value = take(relayCellName("btn", r, c), c == kForcedColumn ? 2 : 1, cell(r, c));
            if (!value) {
                return false;
            }
            if (c == kForcedColumn) {
                read.setForcedState(r, *value);
            } else {
                read.setLinkState(r, c, *value);
            }
        }
    }
    for (int k = 1; k <= kNumUsts; ++k) {
        const auto value = take(relayCellName("btn", kTypeRow, k), 2, types_[k - 1]);
        if (!value) {
            return false;
        }
        read.setSetpointType(k, *value);
    }
    *this = read;
    return true;
}

} // namespace velt
