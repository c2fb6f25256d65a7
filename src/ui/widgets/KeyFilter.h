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

} // namespace velt
