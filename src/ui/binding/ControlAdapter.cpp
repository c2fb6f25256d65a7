/*
 * Maps each control form onto the Qt widget type that shows it, and moves values between that
 * widget and the core's string form. widgetFits is the check that makes the static_casts in
 * boundValue, showBoundValue and onBoundEdited valid: each switches on the same form and assumes
 * the widget already passed it, as PageBinding's constructor ensures before a control is bound.
 * Showing a value blocks the widget's signals, so the connections onBoundEdited makes fire for
 * edits and not for shows. An edit's up-down is moved by followBuddy, with the up-down's own
 * signals blocked.
 */
#include "ui/binding/ControlAdapter.h"

#include "ui/widgets/UpDown.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalBlocker>

namespace velt {

namespace {

// Dates are written and read in the same ISO form, so a date from boundValue reads back unchanged
// in showBoundValue; a text in any other shape makes QDate::fromString return an invalid date.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// Check-type controls are stored as "1" or "0"; showBoundValue takes only "1" as checked.
QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

bool widgetFits(ControlForm form, const QWidget* widget)
{
    switch (form) {
    case ControlForm::Edit:
        return qobject_cast<const QLineEdit*>(widget) != nullptr;
    case ControlForm::Memo:
        return qobject_cast<const QPlainTextEdit*>(widget) != nullptr;
    // Plain and editable combo boxes are told apart by isEditable, so a combo fits exactly one of
    // List and EditableList.
    case ControlForm::List: {
        const auto* combo = qobject_cast<const QComboBox*>(widget);
        return combo != nullptr && !combo->isEditable();
    }
    case ControlForm::EditableList: {
        const auto* combo = qobject_cast<const QComboBox*>(widget);
        return combo != nullptr && combo->isEditable();
    }
    case ControlForm::Check:
        return qobject_cast<const QCheckBox*>(widget) != nullptr;
    // QCheckBox and QRadioButton are checkable buttons too; they are excluded so that only other
    // checkable buttons, such as a checkable push button, pass as a Toggle.
    case ControlForm::Toggle: {
        const auto* button = qobject_cast<const QAbstractButton*>(widget);
        return button != nullptr && button->isCheckable() && qobject_cast<const QCheckBox*>(widget) == nullptr &&
               qobject_cast<const QRadioButton*>(widget) == nullptr;
    }
    // Any button fits a relay cell, checkable or not; a button that is not checkable always reads
    // as "0".
    case ControlForm::RelayCell:
        return qobject_cast<const QAbstractButton*>(widget) != nullptr;
    case ControlForm::Radio:
        return qobject_cast<const QRadioButton*>(widget) != nullptr;
    case ControlForm::Date:
        return qobject_cast<const QDateEdit*>(widget) != nullptr;
    }
    // Reached only for a form value outside the enumerators.
    return false;
}

QString boundValue(const BoundControl& control)
{
    QWidget* widget = control.widget;
    switch (control.entry.input.form) {
    case ControlForm::Edit:
        return static_cast<QLineEdit*>(widget)->text();
    case ControlForm::Memo:
        return static_cast<QPlainTextEdit*>(widget)->toPlainText();
    case ControlForm::List:
        // The item's index, not its text; a combo with no current item gives "-1".
        return QString::number(static_cast<QComboBox*>(widget)->currentIndex());
    case ControlForm::EditableList:
        return static_cast<QComboBox*>(widget)->currentText();
    case ControlForm::Check:
    case ControlForm::Toggle:
    case ControlForm::RelayCell:
    case ControlForm::Radio:
        return flag(static_cast<QAbstractButton*>(widget)->isChecked());
    case ControlForm::Date:
        return static_cast<QDateEdit*>(widget)->date().toString(kDateFormat);
    }
    return {};
}

void showBoundValue(const BoundControl& control, const QString& value)
{
    QWidget* widget = control.widget;
    // Blocks the widget's own signals for the whole switch, so the textChanged, toggled and
    // similar signals raised by setting the value do not reach the handlers onBoundEdited
    // connected.
    const QSignalBlocker block(widget);
    switch (control.entry.input.form) {
    case ControlForm::Edit:
        static_cast<QLineEdit*>(widget)->setText(value);
        // The up-down is a separate object the blocker does not cover; followBuddy blocks it
        // itself.
        if (control.upDown != nullptr) {
            followBuddy(*control.upDown);
        }
        break;
    case ControlForm::Memo:
        static_cast<QPlainTextEdit*>(widget)->setPlainText(value);
        break;
    case ControlForm::List:
        // A text that is not a number makes toInt() return 0, which selects the first item.
        static_cast<QComboBox*>(widget)->setCurrentIndex(value.toInt());
        break;
    case ControlForm::EditableList:
        static_cast<QComboBox*>(widget)->setEditText(value);
        break;
    case ControlForm::Check:
    case ControlForm::Toggle:
    case ControlForm::RelayCell:
    case ControlForm::Radio:
        // Anything but exactly "1" unchecks, "true" included.
        static_cast<QAbstractButton*>(widget)->setChecked(value == QLatin1String("1"));
        break;
    case ControlForm::Date:
        static_cast<QDateEdit*>(widget)->setDate(QDate::fromString(value, kDateFormat));
        break;
    }
}

void onBoundEdited(const BoundControl& control, QObject* context, const std::function<void()>& edited, bool anyChange)
{
    QWidget* widget = control.widget;
    // With anyChange, signals that also fire on changes made by the program are used. Each of
    // these cases returns, so in this mode an edit's up-down valueChanged is not connected.
    if (anyChange) {
        switch (control.entry.input.form) {
        case ControlForm::Edit:
            QObject::connect(static_cast<QLineEdit*>(widget), &QLineEdit::textChanged, context, edited);
            return;
        case ControlForm::List:
        case ControlForm::EditableList:
            // currentIndexChanged covers picks and setCurrentIndex alike; editTextChanged is
            // connected as well, for both list forms.
            QObject::connect(static_cast<QComboBox*>(widget), &QComboBox::currentIndexChanged, context, edited);
            QObject::connect(static_cast<QComboBox*>(widget), &QComboBox::editTextChanged, context, edited);
            return;
        case ControlForm::Check:
        case ControlForm::Toggle:
        case ControlForm::RelayCell:
        case ControlForm::Radio:
            QObject::connect(static_cast<QAbstractButton*>(widget), &QAbstractButton::toggled, context, edited);
            return;
        case ControlForm::Memo:
        case ControlForm::Date:
            break; // their edit signals are already every change
        }
    }
    switch (control.entry.input.form) {
    case ControlForm::Edit:
        // textEdited fires only for typing, not for setText, so a value the program sets is not
        // taken as an edit.
        QObject::connect(static_cast<QLineEdit*>(widget), &QLineEdit::textEdited, context, edited);
        if (control.upDown != nullptr) {
            // A step of the up-down counts as an edit of its edit.
            QObject::connect(control.upDown.data(), &QSpinBox::valueChanged, context, edited);
        }
        break;
    case ControlForm::Memo:
        QObject::connect(static_cast<QPlainTextEdit*>(widget), &QPlainTextEdit::textChanged, context, edited);
        break;
    case ControlForm::List:
        // activated fires only when the person picks an item, unlike currentIndexChanged.
        QObject::connect(static_cast<QComboBox*>(widget), &QComboBox::activated, context, edited);
        break;
    case ControlForm::EditableList:
        QObject::connect(static_cast<QComboBox*>(widget), &QComboBox::activated, context, edited);
        QObject::connect(static_cast<QComboBox*>(widget), &QComboBox::editTextChanged, context, edited);
        break;
    case ControlForm::Check:
    case ControlForm::Toggle:
    case ControlForm::RelayCell:
    case ControlForm::Radio:
        // clicked comes from a click or click(), not from setChecked.
        QObject::connect(static_cast<QAbstractButton*>(widget), &QAbstractButton::clicked, context, edited);
        break;
    case ControlForm::Date:
        // dateChanged fires on every change; a shown value stays silent only because
        // showBoundValue blocks the signals.
        QObject::connect(static_cast<QDateEdit*>(widget), &QDateEdit::dateChanged, context, edited);
        break;
    }
}

void followBuddy(UpDown& upDown)
{
    bool ok = false;
    // Example: with range 0..100, "150" converts but lies out of range, and "12a" fails toInt;
    // both leave the up-down where it is.
    const int value = upDown.buddy()->text().toInt(&ok);
    if (ok && value >= upDown.minimum() && value <= upDown.maximum()) {
        // Blocked so the move does not emit valueChanged, which onBoundEdited may have tied to
        // edited.
        const QSignalBlocker block(&upDown);
        upDown.setValue(value);
    }
}

} // namespace velt
