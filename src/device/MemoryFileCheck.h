#pragma once

#include "shell/DeviceKind.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace velt {

// Whether a memory file of the right size looks like the parameter memory of
// a device of this kind: every segment's checksum matches, the address and
// speed the device would move to are ones it can answer at, and the fields
// the pages show hold values such a device holds (finite numbers, ranges in
// their limits and not empty, list indexes within their lists). A file the
// program saved from a device of the kind passes. The notes part is not
// judged: a device whose notes were never written has no valid notes.
// Returns the reasons the file fails, one a line, empty when it passes.
QStringList memoryFileFaults(const QByteArray& contents, DeviceKind kind, const QString& family);

} // namespace velt
