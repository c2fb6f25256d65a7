#pragma once

#include "device/MemoryAccess.h"
#include "device/PageModel.h"
#include "device/ParamPage.h"

namespace velt {

// The page "Управление реле": the setpoints and the relays acting on them.
// Kinds 2 and 3 edit two setpoints and two relays with fixed controls;
// kind 4 edits four and four in the table sgRelaysVsUsts (RelayTable.h).

bool hasRelayPage(DeviceKind kind);

// The segment the page moves: 49-69 on kinds 2 and 3, 62-108 on kind 4.
ParamSegment relaySegment(DeviceKind kind);

// The controls of the page on a device, in page order (the table's cells
// by the names of their controls).
QStringList relayControls(DeviceKind kind);

// The link byte of relay r (kinds 2 and 3) into its buttons: the "<" ">"
// pair of each setpoint (a pair whose link holds 3 is left out), the
// sensor-break and the forced buttons.
void decodeRelayByte(int relay, std::uint8_t byte, ControlState& state);

// The page's fields of the image into the controls. On kinds 2 and 3 a
// link field holding 3 leaves its pair of buttons out (they stay as they were).
void decodeRelays(const QByteArray& image, DeviceKind kind, ControlState& state);

// The checks in their order (the first failure shows its message and
// returns false, the image untouched), then the encoding into the image.
// shown receives what the edits show afterwards (the delay as stored).
bool encodeRelays(const ControlState& state, DeviceKind kind, QByteArray& image, ControlState& shown, Operator& op);

// btnRelayReadClick: the segment into the image, then the controls; marks
// the relay data as read.
bool readRelayPage(MemoryAccess& memory, ControlState& state);
// btnRelayWriteClick: checks, encoding, the segment written and closed,
// then the 700 ms pause. A refusal sends nothing.
bool writeRelayPage(MemoryAccess& memory, ControlState& state);

} // namespace velt
