#pragma once

#include <QChar>
#include <optional>

class QLineEdit;

namespace velt {

// The key filters of the setpoint edits (edUstHistKeyPress): digits, the
// decimal separator (a typed "." or "," becomes the locale's), "-" and "e"
// (a typed "E" becomes "e"); the hysteresis filter (edUstHistKeyPressPositive)
// the same without "-" and "e". Backspace, the cursor keys and shortcuts pass.
void installSetpointKeyFilter(QLineEdit* edit, bool positiveOnly);

// What a typed character becomes in such an edit: the character to insert,
// or nothing when it is refused.
std::optional<QChar> setpointCharacter(QChar typed, bool positiveOnly, QChar separator);

} // namespace velt
