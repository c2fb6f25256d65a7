/*
 * Tracks, under one mutex, each write a command plans and how far it got. plan appends unstarted
 * entries. start marks the first matching unstarted entry, or appends a started one, and makes it
 * current; reached and closed touch only that entry. At most 256 entries are kept, and the oldest
 * is dropped first.
 */
#include "shell/WriteJournal.h"

#include <QMutexLocker>
#include <algorithm>

namespace velt {

namespace {
// Entries kept: a long procedure writes many times; only the latest matter.
constexpr qsizetype kMostEntries = 256;
} // namespace

void WriteJournal::clear()
{
    QMutexLocker lock(&mutex_);
    entries_.clear();
    current_ = -1;
}

void WriteJournal::plan(int space, int address, int count)
{
    QMutexLocker lock(&mutex_);
    if (entries_.size() >= kMostEntries) {
        entries_.removeFirst();
        // Indexes shift down by one; if entry 0 was current, the index becomes -1 and later
        // updates are ignored.
        current_ = std::max<qsizetype>(-1, current_ - 1);
    }
    entries_.append({space, address, count});
}

void WriteJournal::start(int space, int address, int count)
{
    QMutexLocker lock(&mutex_);
    const auto planned = std::find_if(entries_.begin(), entries_.end(), [&](const JournalEntry& e) {
        return !e.started && e.space == space && e.address == address && e.count == count;
    });
    if (planned != entries_.end()) {
        planned->started = true;
        current_ = planned - entries_.begin();
        return;
    }
    if (entries_.size() >= kMostEntries) {
        entries_.removeFirst();
    }
    entries_.append({space, address, count, 0, true});
    current_ = entries_.size() - 1;
}

void WriteJournal::reached(int n)
{
    QMutexLocker lock(&mutex_);
    if (current_ >= 0) {
        JournalEntry& e = entries_[current_];
        // taken only grows and never exceeds count.
        e.taken = std::clamp(n, e.taken, e.count);
    }
}

void WriteJournal::closed()
{
    QMutexLocker lock(&mutex_);
    if (current_ >= 0) {
        entries_[current_].closed = true;
    }
}

QList<JournalEntry> WriteJournal::entries() const
{
    QMutexLocker lock(&mutex_);
    return entries_;
}

} // namespace velt
