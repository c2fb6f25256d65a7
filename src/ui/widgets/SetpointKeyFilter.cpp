/*
 * Restricts what can be typed into setpoint edits. An event filter on each edit passes every key
 * press that is not a single printable character, or that carries a Control, Alt or Meta modifier.
 * It runs each remaining character through setpointCharacter. The edit handles a character that
 * comes back unchanged as usual. A replacement character is inserted by the filter, and a refused
 * character is swallowed.
 */
#include "ui/widgets/SetpointKeyFilter.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

namespace velt {

namespace {

class SetpointKeyFilter : public QObject {
public:
    // Parenting the filter to the edit deletes the filter together with the edit.
    SetpointKeyFilter(QLineEdit* edit, bool positiveOnly) : QObject(edit), edit_(edit), positiveOnly_(positiveOnly) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress) {
            return QObject::eventFilter(watched, event);
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        const bool shortcut = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (shortcut || text.size() != 1 || !text.at(0).isPrint()) {
            return QObject::eventFilter(watched, event);
        }
        // The separator comes from the default locale at each key press, so a change of locale
        // takes effect on the next key.
        const auto accepted = setpointCharacter(text.at(0), positiveOnly_, QLocale().decimalPoint().at(0));
        // Returning true after inserting the replacement keeps the edit from also inserting the
        // character as it was typed.
        if (accepted && *accepted != text.at(0)) {
            edit_->insert(QString(*accepted)); // typed "." / "," / "E" as the edit keeps it
            return true;
        }
        return !accepted;
    }

private:
    QLineEdit* edit_;
    bool positiveOnly_;
};

} // namespace

std::optional<QChar> setpointCharacter(QChar typed, bool positiveOnly, QChar separator)
{
    // isDigit also accepts digits of other scripts, so only ASCII digits pass.
    if (typed.isDigit() && typed.unicode() < 128) {
        return typed;
    }
    // Either separator is accepted in both kinds of edit and always becomes the locale's
    // separator.
    if (typed == u'.' || typed == u',') {
        return separator;
    }
    // Positive-only edits refuse everything past this point, which includes both "-" and "e".
    if (positiveOnly) {
        return std::nullopt;
    }
    if (typed == u'-') {
        return typed;
    }
    if (typed == u'e' || typed == u'E') {
        return QChar(u'e');
    }
    return std::nullopt;
}

void installSetpointKeyFilter(QLineEdit* edit, bool positiveOnly)
{
    edit->installEventFilter(new SetpointKeyFilter(edit, positiveOnly));
}

} // namespace velt
