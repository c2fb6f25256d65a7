#include "ui/widgets/KeyFilter.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

namespace velt {

namespace {

// A key that types a printable character, not a shortcut. An edit types
// the text of Alt+key too (Alt and AltGr type characters on many layouts),
// so only Ctrl and Meta make a shortcut.
bool typesText(const QKeyEvent& key)
{
    const QString text = key.text();
    const bool printable = !text.isEmpty() && text.at(0).isPrint();
    const bool shortcut = key.modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    return printable && !shortcut;
}

class AddressKeyFilter : public QObject {
public:
    explicit AddressKeyFilter(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (typesText(*key)) {
                for (const QChar c : key->text()) {
                    if (!isAddressCharacter(c)) {
                        return true; // swallowed
                    }
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

class DecimalKeyFilter : public QObject {
public:
    explicit DecimalKeyFilter(QLineEdit* edit) : QObject(edit), edit_(edit) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !typesText(*static_cast<QKeyEvent*>(event))) {
            return QObject::eventFilter(watched, event);
        }
        const QString separator = QLocale().decimalPoint();
        for (const QChar c : static_cast<QKeyEvent*>(event)->text()) {
            if (c >= u'0' && c <= u'9') {
                edit_->insert(c);
            } else if ((c == u'.' || c == u',') && !hasSeparatorBesidesSelection(separator)) {
                edit_->insert(separator);
            }
        }
        return true; // typed here, or dropped
    }

private:
    // The text as it stands once the selection is typed over.
    bool hasSeparatorBesidesSelection(const QString& separator) const
    {
        QString kept = edit_->text();
        if (edit_->hasSelectedText()) {
            kept.remove(edit_->selectionStart(), edit_->selectedText().size());
        }
        return kept.contains(separator);
    }

    QLineEdit* edit_;
};

} // namespace

bool isAddressCharacter(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == u'#' || c == u'$' || c == u'%' || c == u'\'';
}

void installAddressKeyFilter(QLineEdit* edit)
{
    edit->installEventFilter(new AddressKeyFilter(edit));
}

void installDecimalKeyFilter(QLineEdit* edit)
{
    edit->installEventFilter(new DecimalKeyFilter(edit));
}

} // namespace velt
