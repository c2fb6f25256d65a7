#pragma once

#include <QList>
#include <QMutex>

namespace velt {

// One write into a memory space of the device as a command meant it and as
// far as the device took it.
struct JournalEntry {
    int space = 0;
    int address = 0;
    int count = 0;
    int taken = 0;         // bytes the device acknowledged, from the address on
    bool started = false;  // its first byte went out (false: only planned)
    bool closed = false;   // its closing request was acknowledged (or it had none)
};

// What the device's memory received during one command: the writes the
// command plans, then, as the memory access sends them, the bytes the
// device took. After a failed or stopped write it tells which parts of the
// device's memory are new, which old and which cut off in the middle.
// Safe to use from the window thread and the worker thread.
class WriteJournal {
public:
    // A new command: nothing planned or written.
    void clear();
    // A write the command will make (so that one never started is named too).
    void plan(int space, int address, int count);
    // A write begins: the planned entry it fulfils, or a new one.
    void start(int space, int address, int count);
    // The device has taken the first n bytes of the write begun last.
    void reached(int n);
    // The write begun last was closed (or needed no closing).
    void closed();
    QList<JournalEntry> entries() const;

private:
    mutable QMutex mutex_;
    QList<JournalEntry> entries_;
    qsizetype current_ = -1;
};

} // namespace velt
