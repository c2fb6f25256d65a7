#pragma once

#include <QChar>
#include <QString>

class QLineEdit;

namespace velt {

// The key filters of the parameter, calibration and coefficient edits.
enum class EditFilter {
    Real,       // digits, the decimal separator ("." and "," become the locale's), "-", "e" ("E" becomes "e")
    Whole,      // digits and "-"
    Unsigned,   // digits only
    DigitCount, // one digit 0-4 that replaces the whole content
    Averaging,  // digits, at most two (a third restarts the field); empty, "0" or "00" become "1" on leaving
};

// What a typed character does to an edit: dropped, or text inserted at the
// cursor (replaceAll: the edit's whole content becomes the text).
struct KeyDecision {
    bool accept = false;
    QString text;
    bool replaceAll = false;
};
KeyDecision filterTypedCharacter(EditFilter filter, QChar typed, const QString& current, QChar decimalPoint);

// The text an averaging edit keeps when the focus leaves it.
QString averagingOnLeave(const QString& text);

// Installs the filter on an edit, or switches the filter an edit already has
// (the window's shape changes it per device kind). Keys that type nothing
// (backspace, arrows, Delete, shortcuts such as paste) pass as usual: what
// reaches an edit another way is refused by the checks before writing.
void setEditFilter(QLineEdit* edit, EditFilter filter);
// The filter an edit has, or nothing.
bool hasEditFilter(const QLineEdit* edit, EditFilter filter);

} // namespace velt
