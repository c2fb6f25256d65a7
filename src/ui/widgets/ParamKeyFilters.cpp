/*
 * Filters the keys typed into parameter edits by a per-edit filter kind stored as a dynamic
 * property. setEditFilter installs one event-filter object per edit the first time and afterwards
 * only changes the property, which the object reads on every event, so switching kinds never
 * stacks filters. The decision for each typed character comes from filterTypedCharacter, and an
 * averaging edit is corrected by averagingOnLeave when it loses focus.
 */
#include "ui/widgets/ParamKeyFilters.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

namespace velt {

namespace {

const char* const kFilterProperty = "veltEditFilter";

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// One event filter object per edit, reading the edit's current filter.
class EditFilterObject : public QObject {
public:
    explicit EditFilterObject(QLineEdit* edit) : QObject(edit), edit_(edit) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != edit_) {
            return false;
        }
        const auto filter = static_cast<EditFilter>(edit_->property(kFilterProperty).toInt());
        // Returning false lets the focus change go on as usual after the text is corrected.
        if (event->type() == QEvent::FocusOut && filter == EditFilter::Averaging) {
            const QString kept = averagingOnLeave(edit_->text());
            if (kept != edit_->text()) {
                edit_->setText(kept);
            }
            return false;
        }
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString typed = key->text();
        // Keys that type nothing, control characters and shortcuts pass.
        if (typed.isEmpty() || !typed.at(0).isPrint() ||
            (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0) {
            // Unlike the address and decimal filters, Alt also counts as a shortcut here, so
            // Alt+key passes unfiltered.
            return false;
        }
        const KeyDecision decision =
            filterTypedCharacter(filter, typed.at(0), edit_->text(), QLocale().decimalPoint().at(0));
        if (decision.accept) {
            // Inserted as typing would, so that an attached up-down follows.
            if (decision.replaceAll) {
                edit_->selectAll();
            }
            edit_->insert(decision.text);
        }
        // Every printable key is consumed: an accepted one was inserted above, a refused one is
        // simply dropped.
        return true;
    }

private:
    QLineEdit* edit_;
};

} // namespace

KeyDecision filterTypedCharacter(EditFilter filter, QChar typed, const QString& current, QChar decimalPoint)
{
    const QString same(typed);
    switch (filter) {
    case EditFilter::Real:
        // Neither here nor for the separator is the current text checked, so a second "-", "e" or
        // separator is accepted.
        if (isDigit(typed) || typed == QLatin1Char('-') || typed == QLatin1Char('e')) {
            return {true, same};
        }
        if (typed == QLatin1Char('E')) {
            return {true, QStringLiteral("e")};
        }
        if (typed == QLatin1Char('.') || typed == QLatin1Char(',')) {
            return {true, QString(decimalPoint)};
        }
        return {};
    case EditFilter::Whole:
        return isDigit(typed) || typed == QLatin1Char('-') ? KeyDecision{true, same} : KeyDecision{};
    case EditFilter::Unsigned:
        return isDigit(typed) ? KeyDecision{true, same} : KeyDecision{};
    case EditFilter::DigitCount:
        // Typing "3" into an edit holding "1" leaves "3"; 5 to 9 are dropped.
        return typed >= QLatin1Char('0') && typed <= QLatin1Char('4') ? KeyDecision{true, same, true}
                                                                      : KeyDecision{};
    case EditFilter::Averaging:
        if (!isDigit(typed)) {
            return {};
        }
        // The length is that of the whole text, whatever is selected: with "12" in the field,
        // typing "3" leaves "3", while with "1" it inserts at the cursor.
        return current.size() >= 2 ? KeyDecision{true, same, true} : KeyDecision{true, same};
    }
    return {};
}

QString averagingOnLeave(const QString& text)
{
    const QString t = text.trimmed();
    // Only the comparison uses the trimmed text; any other text is returned untrimmed, so " 0 "
    // becomes "1" but " 5" stays " 5".
    return t.isEmpty() || t == QLatin1String("0") || t == QLatin1String("00") ? QStringLiteral("1") : text;
}

void setEditFilter(QLineEdit* edit, EditFilter filter)
{
    if (edit == nullptr) {
        return;
    }
    // An edit without the property has no filter object yet; the property is set afterwards, so a
    // second call only switches the kind.
    if (!edit->property(kFilterProperty).isValid()) {
        edit->installEventFilter(new EditFilterObject(edit));
    }
    edit->setProperty(kFilterProperty, static_cast<int>(filter));
}

bool hasEditFilter(const QLineEdit* edit, EditFilter filter)
{
    // A null edit or one never given a filter yields an invalid variant and so false for every
    // kind.
    const QVariant value = edit != nullptr ? edit->property(kFilterProperty) : QVariant();
    return value.isValid() && value.toInt() == static_cast<int>(filter);
}

} // namespace velt
