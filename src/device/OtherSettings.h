#pragma once

#include "device/MemoryAccess.h"
#include "device/PageModel.h"
#include "device/ParamPage.h"

namespace velt {

// The other settings pnOther of kinds 2, 3 and 4: the manual and the
// temperature correction, the access password and, on kind 4, the LCD and
// LED brightness.

bool hasOtherSettings(DeviceKind kind);

// The segments the group moves, in order, with the progress bar's end
// value after each: 9-22 (50) and 85-96 (100) on kinds 2 and 3, 14-21 (100)
// on kind 4; none on kinds 0 and 1.
struct SettingsSegment {
    int position;
    int length;
    double progressEnd;
};
QList<SettingsSegment> otherSettingsSegments(DeviceKind kind);

// The controls of the group on a device, in page order.
QStringList otherControls(DeviceKind kind);

void decodeOther(const QByteArray& image, DeviceKind kind, ControlState& state);

// The checks in order (the first failure shows its message and returns
// false, the image untouched), then the encoding into the image.
bool encodeOther(const ControlState& state, DeviceKind kind, QByteArray& image, Operator& op);

// Writes the group's segments of the session's image as they stand, sealed,
// in order, the last one closed; no checks and no encoding. The calibration
// step runner's action "write the other settings" calls it with the image
// the procedure prepared. Stops at the first failing segment.
bool writeOtherSettingsSegments(MemoryAccess& memory);

// btnOtherReadClick: the segments, then the controls. On kind 3 the copy of
// segment 9-22 for the finishing routines is refreshed and the parameters
// are marked as read; the readings pre-read is marked as done.
bool readOtherPage(MemoryAccess& memory, ControlState& state);
// btnOtherWriteClick: on kinds 2 and 3, while no procedure runs, the checks
// and the encoding (kind 3 also refreshes the copy and the mark); on kind 4
// always the checks and the encoding. Then the segments. A refusal sends
// nothing.
bool writeOtherPage(MemoryAccess& memory, ControlState& state);

} // namespace velt
