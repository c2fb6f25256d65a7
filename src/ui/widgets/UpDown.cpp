#include "ui/widgets/UpDown.h"

#include <QLineEdit>
#include <QSignalBlocker>

namespace velt {

UpDown::UpDown(QLineEdit* buddy, const QString& objectName, int minimum, int maximum, int value)
    : QSpinBox(buddy->parentWidget()), buddy_(buddy)
{
    setObjectName(objectName);
    setRange(minimum, maximum);
    setValue(value);
    // Only the arrows are shown; the number lives in the buddy edit.
    lineEdit()->hide();
    setFocusPolicy(Qt::NoFocus); // the buddy edit takes the keyboard
    setFixedWidth(18);
    setFixedHeight(buddy->sizeHint().height());
    buddy_->setText(QString::number(this->value()));

    connect(this, &QSpinBox::valueChanged, this, [this](int v) { buddy_->setText(QString::number(v)); });
    connect(buddy_, &QLineEdit::textEdited, this, &UpDown::takeBuddyText);
}

void UpDown::takeBuddyText(const QString& text)
{
    bool ok = false;
    const int typed = text.toInt(&ok);
    if (ok && typed >= minimum() && typed <= maximum()) {
        const QSignalBlocker block(this);
        setValue(typed);
    }
}

} // namespace velt
