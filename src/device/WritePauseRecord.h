#pragma once

#include <QString>

namespace velt {

class DeviceSession;

// The post-write pause kept from one program run to the next: a command that
// ends within the pause after its last closed write leaves the moment the
// pause ends in a small file of the runtime folder named after the port, and
// the next command on that port waits out what is left before it sends
// anything.

// The file that keeps the pause of a port.
QString writePauseFile(const QString& port);

// Leaves the end of the session's post-write pause for the next command on
// the port, when the pause has not ended yet.
void keepWritePause(const QString& port, const DeviceSession& session);

// The milliseconds of a port's kept pause still to wait at nowMs (wall-clock
// milliseconds since the epoch): 0 when none is kept or it has ended, never
// more than the pause itself.
qint64 keptWritePauseLeft(const QString& port, qint64 nowMs);

// Sleeps out the rest of a port's kept pause.
void waitOutKeptWritePause(const QString& port);

} // namespace velt
