#pragma once

#include <QString>

namespace velt {

// The device file a port name stands for: a path as it is, a bare name
// ("ttyUSB0") under /dev.
QString portDevicePath(const QString& portName);

// When the system refuses this user the port for want of permission (the
// device belongs to a group, usually "dialout", the user is not in), the
// message that says so and how to fix it; empty when the port is refused
// for another reason (already in use, gone).
QString portPermissionProblem(const QString& portName);

} // namespace velt
