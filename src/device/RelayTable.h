#pragma once

#include "device/PageModel.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace velt {

// The setpoint and relay table sgRelaysVsUsts of the one-input, two-output
// converter: rows 1-4 the relays, then the rows "Уставка", "Гистерезис" and
// "Тип уставки"; columns 1-4 the setpoints, then "При обрыве" and
// "Принудительно". Column and row 0 hold the titles.
constexpr int kRelayTableColumns = 7;
constexpr int kRelayTableRows = 8;
constexpr int kLevelRow = 5;
constexpr int kHysteresisRow = 6;
constexpr int kTypeRow = 7;
constexpr int kBreakColumn = 5;
constexpr int kForcedColumn = 6;
constexpr int kRelayColumns = 6; // the cells of one relay row

int setpointCount();
int relayCount();

// The titles of the table: column c of row 0, row r of column 0.
QString relayTableColumnTitle(int column);
QString relayTableRowTitle(int row);

// The name of a cell's control: "btn_" or "ed_" + row + "_" + column.
QString relayCellName(const char* prefix, int row, int column);
struct RelayCell {
    int row;
    int column;
};
// The cell of a button named "btn_" row "_" column; nothing for other names.
std::optional<RelayCell> relayButtonCell(const QString& name);

// A setpoint's type in the row "Тип уставки".
enum SetpointType : std::uint8_t { SetpointOff = 0, SetpointFalling = 1, SetpointRising = 2 };
// A relay's forced state in the column "Принудительно".
enum ForcedState : std::uint8_t { ForcedNone = 0, ForcedOn = 1, ForcedOff = 2 };

// The glyphs of the table (entries 1-6 of its image list; 0 none).
enum RelayGlyph : std::uint8_t {
    GlyphNone = 0,
    GlyphLinked = 1,
    GlyphSetpointOff = 2,
    GlyphFalling = 3,
    GlyphRising = 4,
    GlyphForcedOn = 5,
    GlyphForcedOff = 6,
};
constexpr int kRelayGlyphCount = 6;

// Caption and glyph a three-state button shows for its state.
QString setpointTypeCaption(int state);
RelayGlyph setpointTypeGlyph(int state);
QString forcedCaption(int state);
RelayGlyph forcedGlyph(int state);

// The request value that asks a state setter to toggle or advance.
constexpr int kAdvanceState = 255;

// The state of the table's buttons, kept here rather than in the buttons:
// per relay six bytes (the links of columns 1-5, the forced state of column
// 6) and per setpoint its type.
class RelayTableState {
public:
    // Setters taking an explicit state, or kAdvanceState to toggle (links)
    // or advance 0 -> 1 -> 2 -> 0 (three-state cells). They return the state set.
    int setLinkState(int relay, int column, int state);
    int setSetpointType(int setpoint, int state);
    int setForcedState(int relay, int state);

    // The state of setpoint k's type; of relay button i = 6(r - 1) + column - 1.
    int setpointType(int setpoint) const;
    int linkState(int index) const;
    int cell(int relay, int column) const;

    // The table's fields of the image into the buttons' state.
    static RelayTableState decode(const QByteArray& image);
    // The buttons' state into the image's LevelMode and RelayVsUst fields
    // (the link encoding); reserved bits stay as they are.
    void encode(QByteArray& image) const;

    // The buttons as control states (btn_r_c: links "0"/"1", three-state
    // cells "0".."2") and back; false when a value is not a state of its cell.
    void toControls(ControlState& state) const;
    bool fromControls(const ControlState& state);

    bool operator==(const RelayTableState&) const = default;

private:
    std::array<std::array<std::uint8_t, kRelayColumns>, 4> relays_{};
    std::array<std::uint8_t, 4> types_{};
};

// The two link bits of a relay for a setpoint: 0 unlinked; linked, the
// setpoint's type (1 falling, 2 rising), or 3 for a setpoint "Отключена".
int linkBits(bool linked, int setpointType);

} // namespace velt
