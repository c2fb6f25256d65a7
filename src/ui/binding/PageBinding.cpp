/*
 * Resolves a page's control entries to widgets under a root once, by object name. Every later
 * read, write and signal hook then goes from that list through ControlAdapter's functions. The
 * constructor records one fault for each unusable entry and skips it, so controls() holds only
 * entries whose widget passed widgetFits, which is what the adapter's casts need. Look-ups by name
 * are linear scans of the bound list and return the first match.
 */
#include "ui/binding/PageBinding.h"

#include "ui/widgets/UpDown.h"

#include <QLineEdit>
#include <QSpinBox>
#include <QWidget>

namespace velt {

namespace {

// Scans every UpDown under the root, not only those beside the edit; the first whose buddy is the
// edit wins, and an edit with none keeps a null up-down.
UpDown* upDownOf(const QWidget* root, const QWidget* edit)
{
    for (UpDown* upDown : root->findChildren<UpDown*>()) {
        if (upDown->buddy() == edit) {
            return upDown;
        }
    }
    return nullptr;
}

} // namespace

PageBinding::PageBinding(const QWidget* root, const QList<ControlEntry>& entries, bool checked)
{
    for (const ControlEntry& entry : entries) {
        // findChildren searches the whole subtree by objectName, so a name used twice anywhere
        // under the root counts as several widgets.
        const QList<QWidget*> found = root->findChildren<QWidget*>(entry.name);
        if (found.size() != 1) {
            faults_.append(entry.name + (found.isEmpty() ? QStringLiteral(": no widget") : QStringLiteral(": several widgets")));
            continue;
        }
        QWidget* widget = found.first();
        if (!widgetFits(entry.input.form, widget)) {
            faults_.append(entry.name + QStringLiteral(": a ") + QLatin1String(widget->metaObject()->className()) +
                           QStringLiteral(" cannot show it"));
            continue;
        }
        BoundControl control{entry, widget, nullptr};
        // Only edits carry an up-down; every other form leaves it null.
        if (entry.input.form == ControlForm::Edit) {
            control.upDown = upDownOf(root, widget);
        }
        controls_.append(control);
    }
    // Q_ASSERT_X is compiled out in release builds, where faults are only listed.
    Q_ASSERT_X(!checked || faults_.isEmpty(), "PageBinding", qPrintable(faults_.join(QStringLiteral("; "))));
}

bool PageBinding::contains(const QString& name) const
{
    for (const BoundControl& control : controls_) {
        if (control.entry.name == name) {
            return true;
        }
    }
    return false;
}

QWidget* PageBinding::widget(const QString& name) const
{
    for (const BoundControl& control : controls_) {
        if (control.entry.name == name) {
            // The widget is held by QPointer, so a widget destroyed after binding comes back here
            // as null.
            return control.widget;
        }
    }
    return nullptr;
}

QStringList PageBinding::names() const
{
    QStringList out;
    for (const BoundControl& control : controls_) {
        out.append(control.entry.name);
    }
    return out;
}

ControlState PageBinding::collect() const
{
    ControlState state;
    for (const BoundControl& control : controls_) {
        state.set(control.entry.name, boundValue(control));
    }
    return state;
}

void PageBinding::show(const ControlState& state) const
{
    for (const BoundControl& control : controls_) {
        // A name missing from the state leaves its widget as it was.
        if (const auto value = state.value(control.entry.name)) {
            showBoundValue(control, *value);
        }
    }
}

void PageBinding::followUpDowns() const
{
    for (const BoundControl& control : controls_) {
        if (control.upDown != nullptr) {
            followBuddy(*control.upDown);
        }
    }
}

void PageBinding::onEdited(const QStringList& names, QObject* context, const std::function<void()>& edited,
                           bool anyChange) const
{
    for (const BoundControl& control : controls_) {
        if (names.contains(control.entry.name)) {
            onBoundEdited(control, context, edited, anyChange);
        } else if (control.upDown != nullptr && names.contains(control.upDown->objectName())) {
            QObject::connect(control.upDown.data(), &QSpinBox::valueChanged, context, edited);
        }
    }
}

} // namespace velt
