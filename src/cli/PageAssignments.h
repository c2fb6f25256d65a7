#pragma once

#include "device/ControlInput.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace velt {

// A control's value on one line, as page-read prints it: "\n", "\r" and "\\"
// escaped.
QString escapedValue(const QString& text);

// The NAME=VALUE words of page-write, each split at its first "=" with the
// value's escapes undone; nothing when a word has no name before an "=".
std::optional<ControlAssignments> parsePageAssignments(const QStringList& words);

} // namespace velt
