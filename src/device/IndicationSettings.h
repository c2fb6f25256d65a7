#pragma once

#include "device/MemoryAccess.h"
#include "device/PageModel.h"

namespace velt {

// The indication group pnIndication of the four-channel converter. Without
// "41"/"42": per channel the status LED and the LED display switches and the
// brightness, in segment 154-161. With "41"/"42": the indication time in
// segment 162-164 and, in the notes memory at 203-205 (no checksum), the
// brightness - 1, the indication mode and the manual channel - 1.

bool hasIndication(DeviceKind kind);

// Items of cbIndicationRegime: "Автоперебор", "Ручной", "Яркость".
constexpr int kIndicationRegimeCount = 3;

// The controls of the group on a device, in page order.
QStringList indicationControls(DeviceKind kind, const QString& family);

// The segment's fields of the image into the controls (the notes-memory
// settings of the XX variant come from notesBytes, three bytes).
void decodeIndication(const QByteArray& image, const QByteArray& notesBytes, DeviceKind kind, const QString& family,
                      ControlState& state);

// The three notes-memory bytes of the XX variant for a brightness (1-4),
// a mode index and a channel (1-4): written raw.
QByteArray indicationNotesBytes(int brightness, int regime, int channel);

// The checks in order (the first failure shows its message and returns
// false), then the encoding: into the image, and on the XX variant into
// notesBytes (three bytes).
bool encodeIndication(const ControlState& state, DeviceKind kind, const QString& family, QByteArray& image,
                      QByteArray& notesBytes, Operator& op);

// btnIndicationReadClick and btnIndicationWriteClick.
bool readIndicationPage(MemoryAccess& memory, ControlState& state);
bool writeIndicationPage(MemoryAccess& memory, ControlState& state);

} // namespace velt
