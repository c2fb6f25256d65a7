#pragma once

#include <QString>

#include <sys/types.h>

namespace velt {

// The device file a port name stands for: a path as it is, a bare name
// ("ttyUSB0") under /dev.
QString portDevicePath(const QString& portName);

// What decides whether this user may open a port: the device file's owner,
// group and mode, and whether its group is among this process's groups or
// lists the user in the group database (which a new login would bring in).
struct PortAccessFacts {
    QString path;
    QString user;         // this process's user
    uid_t userId = 0;
    uid_t ownerId = 0;
    QString ownerName;
    gid_t groupId = 0;
    QString groupName;
    mode_t mode = 0;      // permission bits of the device file
    bool inProcessGroups = false; // the port's group is one this process runs with
    bool inGroupFile = false;     // the group database gives the user the port's group
};

// The facts for a port as the system has them now; false when the device
// file cannot be examined.
bool gatherPortAccessFacts(const QString& portName, PortAccessFacts* facts);

// The message for a port refused for want of permission, saying what is so:
// the port is closed to its group; the user is in the port's group but this
// session began before (log in again); the user is not in it (how to join);
// or the rights allow it and the system still refuses.
QString portRefusalMessage(const PortAccessFacts& facts);

// When the system refuses this user the port for want of permission, the
// message that says why and what to do; empty when the port is refused for
// another reason (already in use, gone).
QString portPermissionProblem(const QString& portName);

} // namespace velt
