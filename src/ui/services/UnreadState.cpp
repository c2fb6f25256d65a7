/*
 * Collects the object names of every control that shows a device value, and saves and restores
 * those controls' contents. deviceValueControls gathers the names from the field tables, header
 * controls and page definitions of every device variant, plus edCharactersRemain. capture records
 * each matching widget under a root, by exact name or prefix, along with its style sheet and its
 * value by widget type. restore writes the saved values back with signals blocked. capture
 * replaces any earlier snapshot, so restore returns the widgets to their state at the last
 * capture.
 */
#include "ui/services/UnreadState.h"

#include "device/HeaderPage.h"
#include "device/MemoryImage.h"
#include "device/MemoryPages.h"
#include "procedures/AllPageDefinitions.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QWidget>

#include <algorithm>

namespace velt {

namespace {

// Every device variant whose layout or pages differ.
struct Variant {
    DeviceKind kind;
    const char* family;
};
// The names are gathered from every variant, so the set covers whichever device is connected.
constexpr Variant kVariants[] = {
    {DeviceKind::TwoChannel, ""},   {DeviceKind::TwoChannel, "2"}, {DeviceKind::FourChannel, ""},
    {DeviceKind::FourChannel, "41"}, {DeviceKind::OneChannel11, ""}, {DeviceKind::Indicator, ""},
    {DeviceKind::OneChannel12, ""},
};

void addPageControls(QSet<QString>& names, DeviceKind kind, const QString& family)
{
    QList<ParamTarget> targets;
    // Twelve targets for channels 1 to 4; page(1), pair(1,1) and pair(1,1) overlap, which the set
    // absorbs.
    for (int n = 1; n <= 4; ++n) {
        targets << ParamTarget::page(n) << ParamTarget::pair(1, n) << ParamTarget::pair(n, n);
    }
    for (const PageDefinition* page : allPageDefinitions()) {
        for (const ParamTarget& target : targets) {
            for (const QString& name : page->controls(kind, family, target)) {
                names.insert(name);
            }
        }
    }
}

// Unnamed widgets never match; any other name matches exactly or by any of the prefixes.
bool captured(const QString& name, const QSet<QString>& names, const QStringList& prefixes)
{
    if (name.isEmpty()) {
        return false;
    }
    return names.contains(name) || std::any_of(prefixes.cbegin(), prefixes.cend(),
                                                [&](const QString& prefix) { return name.startsWith(prefix); });
}

} // namespace

QSet<QString> deviceValueControls()
{
    QSet<QString> names{QStringLiteral("edCharactersRemain")};
    for (const Variant& variant : kVariants) {
        const QString family = QString::fromLatin1(variant.family);
        for (const FieldRow& row : fieldTable(variant.kind, family)) {
            // Both ends are inclusive, and rows whose control name is empty for a channel add
            // nothing.
            for (int channel = row.firstIndex(); channel <= row.lastChannel(); ++channel) {
                if (const QString name = controlName(row, channel); !name.isEmpty()) {
                    names.insert(name);
                }
            }
        }
        for (const QString& name : headerControls(variant.kind)) {
            names.insert(name);
        }
        addPageControls(names, variant.kind, family);
    }
    return names;
}

void UnreadState::capture(QWidget* root, const QSet<QString>& names, const QStringList& prefixes)
{
    saved_.clear();
    const QList<QWidget*> widgets = root->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        if (!captured(widget->objectName(), names, prefixes)) {
            continue;
        }
        // The defaults are index -1 and unchecked, with no date or date range; only the field for
        // the widget's type is filled below.
        Saved saved{widget, {}, widget->styleSheet(), -1, false, {}, {}, {}};
        if (auto* date = qobject_cast<QDateEdit*>(widget)) {
            saved.date = date->date();
            saved.minimumDate = date->minimumDate();
            saved.maximumDate = date->maximumDate();
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            saved.text = edit->text();
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) {
            saved.text = memo->toPlainText();
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            saved.index = combo->currentIndex();
            saved.text = combo->currentText();
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            // Check boxes, radio and speed buttons, and the relay table's
            // cells, whose glyph is their value.
            saved.checked = button->isChecked();
            saved.text = button->text();
        } else {
            // Widgets of other types are not saved, even when their names match.
            continue;
        }
        saved_.append(saved);
    }
}

void UnreadState::restore() const
{
    for (const Saved& saved : saved_) {
        QWidget* widget = saved.widget;
        // Entries without a widget are skipped.
        if (widget == nullptr) {
            continue;
        }
        // Blocking signals keeps the widgets' change handlers from running while old values are
        // written back.
        const QSignalBlocker block(widget);
        widget->setStyleSheet(saved.style);
        if (auto* date = qobject_cast<QDateEdit*>(widget)) {
            // The user mode narrows the date to the one read: the range too.
            date->setDateRange(saved.minimumDate, saved.maximumDate);
            date->setDate(saved.date);
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            edit->setText(saved.text);
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) {
            memo->setPlainText(saved.text);
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            // The index is set first; for an editable combo the typed text is then put back,
            // because it may not be one of the items.
            combo->setCurrentIndex(saved.index);
            if (combo->isEditable()) {
                combo->setEditText(saved.text);
            }
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            button->setChecked(saved.checked);
            button->setText(saved.text);
        }
    }
}

} // namespace velt
