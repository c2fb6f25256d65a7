#pragma once

#include <QList>
#include <QString>

namespace velt {

class DeviceSession;

// A segment the current command's writes reached or planned, and how far
// the device took it: a segment of the parameter memory (space 0) as the
// layout cuts it, the whole write elsewhere. A segment written again counts
// as its latest write left it.
struct WrittenSegment {
    enum State { Written, CutOff, Untouched };
    int space = 0;
    int from = 0; // first byte
    int to = 0;   // one past the last
    State state = Untouched;
};
QList<WrittenSegment> writtenSegments(const DeviceSession& session);

// What the writes of the current command left in the device's memory, from
// the session's write journal, as the sentences a person reads after a
// failed or stopped write: the segments written whole, the one cut off in
// the middle, those not written, and whether the memory now mixes old and
// new data. Segments of the parameter memory are named by their addresses
// ("ППЗУ 9–56"), the notes memory as "заметки". Empty when the command
// planned and wrote nothing.
QString writtenStateText(const DeviceSession& session);

// The memory is partly new: some part written and some part planned left
// old or cut off.
bool memoryPartlyWritten(const DeviceSession& session);

} // namespace velt
