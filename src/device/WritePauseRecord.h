#pragma once

#include <QString>

namespace velt {

class DeviceSession;

// The post-write pause kept from one program run to the next: a command that
// ends within the pause after its last closed write leaves the moment the
// pause ends in a small file of the user's private runtime folder named after
// the port, and the next command on that port waits out what is left before
// it sends anything. A record whose pause has ended is removed.

// The file that keeps the pause of a port; empty when the user has no
// private folder to keep it in.
QString writePauseFile(const QString& port);

// Removes every kept record whose pause has ended at nowMs (or that holds
// no time at all).
void removeEndedWritePauses(qint64 nowMs);

// Leaves the end of the session's post-write pause for the next command on
// the port, when the pause has not ended yet.
void keepWritePause(const QString& port, const DeviceSession& session);

// The milliseconds of a port's kept pause still to wait at nowMs (wall-clock
// milliseconds since the epoch): 0 when none is kept or it has ended, never
// more than the pause itself.
qint64 keptWritePauseLeft(const QString& port, qint64 nowMs);

// Sleeps out the rest of a port's kept pause, then removes the ended records.
void waitOutKeptWritePause(const QString& port);

} // namespace velt
