#pragma once

#include "device/PageModel.h"

namespace velt {

class MemoryAccess;
class Operator;

// The header block (pnZagolovok): the serial number edits, chbTire, the date
// of manufacture DateTimePicker1 and, on kinds 1-4, the notes memNotes with
// its counter edCharactersRemain. The header segment is offsets 0-8.
constexpr int kHeaderLength = 9;

// The controls the header block has on a device of the kind.
QStringList headerControls(DeviceKind kind);

// Serial number and date of the image into the state.
void decodeHeader(const QByteArray& image, DeviceKind kind, ControlState& state);

// memNotes and the characters still free in edCharactersRemain.
void showNotes(const QString& text, DeviceKind kind, const QString& family, ControlState& state);

// btnZagolovokRead: the header segment, then the notes on kinds 1-4.
// A notes read that fails leaves memNotes out and still succeeds, as the
// window goes on without the notes.
bool readHeaderPage(MemoryAccess& memory, ControlState& state);

// Whether the kind keeps notes and a read left them out of the state.
bool notesUnread(DeviceKind kind, const ControlState& state);

// btnZagolovokWrite: the serial number checked and encoded (the edits
// rewritten as shown), the notes length checked, the date stored, the header
// segment sealed and written, then the notes on kinds 1-4. False after its
// message; a refused value leaves the image unchanged and sends nothing.
bool writeHeaderPage(MemoryAccess& memory, ControlState& state);

} // namespace velt
