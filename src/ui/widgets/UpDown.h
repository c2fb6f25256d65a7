#pragma once

#include <QSpinBox>

class QLineEdit;

namespace velt {

// An up-down arrow pair attached to an edit (its "buddy"): the arrows step the
// number shown in the edit within the range, and a number typed into the edit
// becomes the up-down's position when it lies in the range. The edit keeps
// whatever text is typed, so range checks still see and report bad input.
class UpDown : public QSpinBox {
    Q_OBJECT
public:
    UpDown(QLineEdit* buddy, const QString& objectName, int minimum, int maximum, int value);

    QLineEdit* buddy() const { return buddy_; }

private:
    void takeBuddyText(const QString& text);

    QLineEdit* buddy_;
};

} // namespace velt
