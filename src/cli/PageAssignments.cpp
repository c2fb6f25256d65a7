/*
 * Converts control values between their one-line printed form and their real text. escapedValue
 * doubles backslashes and writes CR and LF as \r and \n. parsePageAssignments splits NAME=VALUE
 * words and undoes those escapes with unescaped, so a value printed by page-read and typed back
 * gives the same text.
 */
#include "cli/PageAssignments.h"

namespace velt {

namespace {

QString unescaped(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar next = text.at(++i);
            // A backslash takes the next character: n gives LF, r gives CR, and any other, such as
            // a second backslash, stands for itself. A backslash as the last character fails the
            // bounds check and is kept through the else branch.
            out += next == QLatin1Char('n') ? QChar(u'\n') : next == QLatin1Char('r') ? QChar(u'\r') : next;
        } else {
            out += text.at(i);
        }
    }
    return out;
}

} // namespace

QString escapedValue(const QString& text)
{
    QString out = text;
    // Backslashes are doubled first; doing it after the other two would also double the
    // backslashes they add.
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    out.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return out;
}

std::optional<ControlAssignments> parsePageAssignments(const QStringList& words)
{
    ControlAssignments assignments;
    for (const QString& word : words) {
        const qsizetype equals = word.indexOf(QLatin1Char('='));
        // equals is -1 with no "=" and 0 with an empty name, so "flag" or "=5" rejects the whole
        // list; "a=b=c" keeps "b=c" as the value.
        if (equals <= 0) {
            return std::nullopt;
        }
        assignments.append({word.left(equals), unescaped(word.mid(equals + 1))});
    }
    return assignments;
}

} // namespace velt
