/*
 * Moves control values between the named widgets under a root and a ControlState, as text.
 * collectControls reads each named widget by its type, showControls writes values back with each
 * widget's signals blocked, and it then calls followBuddies so that every up-down matches the
 * number its edit now shows.
 */
#include "ui/pages/ControlValues.h"

#include "ui/widgets/UpDown.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

namespace velt {

ControlState collectControls(const QObject* root, const QStringList& names)
{
    ControlState state;
    for (const QString& name : names) {
        // A name that matches no widget gives null here; qobject_cast of null is null, so that
        // name falls through every branch and is left out of the state.
        QWidget* widget = root->findChild<QWidget*>(name);
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            state.set(name, edit->text());
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            state.set(name, QString::number(combo->currentIndex()));
        } else if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
            state.set(name, QString::number(spin->value()));
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            state.set(name, button->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        }
    }
    return state;
}

void showControls(const QObject* root, const ControlState& state)
{
    for (const QString& name : state.names()) {
        QWidget* widget = root->findChild<QWidget*>(name);
        if (widget == nullptr) {
            continue;
        }
        const QSignalBlocker block(widget);
        const QString value = state.text(name);
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            edit->setText(value);
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            // A value that is not a number makes toInt return 0, which selects the first item.
            combo->setCurrentIndex(value.toInt());
        } else if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
            spin->setValue(value.toInt());
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            button->setChecked(value == QLatin1String("1"));
        }
    }
    // This runs only after every edit holds its new text, so each up-down reads the final value.
    followBuddies(root);
}

void followBuddies(const QObject* root)
{
    for (UpDown* upDown : root->findChildren<UpDown*>()) {
        bool ok = false;
        // Every UpDown under root is reached through its buddy, so each one must have an edit.
        const int value = upDown->buddy()->text().toInt(&ok);
        // For example, with a range of 1..4 the text "7" leaves the up-down where it is, and "abc"
        // sets ok to false with the same result.
        if (ok && value >= upDown->minimum() && value <= upDown->maximum()) {
            // The blocker keeps the up-down's own change signals from firing for this realignment.
            const QSignalBlocker block(upDown);
            upDown->setValue(value);
        }
    }
}

} // namespace velt
