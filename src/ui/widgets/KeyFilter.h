#pragma once

#include <QChar>

class QLineEdit;

namespace velt {

// Lets an address or serial-number edit take only backspace, the digits and
// the characters "#", "$", "%" and "'"; other typed characters are dropped.
// Keys that type nothing (arrows, Delete, shortcuts) pass as usual.
void installAddressKeyFilter(QLineEdit* edit);

// True for the characters such an edit accepts.
bool isAddressCharacter(QChar c);

// Lets an edit of a positive decimal number (a poll period, a temperature)
// take only the digits, backspace and one decimal separator: a typed "." or
// "," becomes the locale's separator, a second separator is dropped, and
// other typed characters are dropped. Keys that type nothing pass as usual.
void installDecimalKeyFilter(QLineEdit* edit);

} // namespace velt
