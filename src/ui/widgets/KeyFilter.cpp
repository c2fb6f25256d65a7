#include "ui/widgets/KeyFilter.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace velt {

namespace {

class AddressKeyFilter : public QObject {
public:
    explicit AddressKeyFilter(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const QString text = key->text();
            const bool printable = !text.isEmpty() && text.at(0).isPrint();
            const bool shortcut = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
            if (printable && !shortcut) {
                for (const QChar c : text) {
                    if (!isAddressCharacter(c)) {
                        return true; // swallowed
                    }
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }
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

} // namespace velt
