/*
 * Checks a request body typed on the command line before it is sent. It checks every character
 * first, then the ":" start and ";" end, then the fields between them. It returns the first fault
 * found as a sentence, or nothing when the body passes.
 */
#include "cli/RequestBody.h"

#include <QStringList>

#include <algorithm>

namespace velt {

namespace {

bool isDecimal(const QString& text)
{
    // Empty text is not decimal, so an empty address as in ":;40;" is refused.
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The first character the line cannot carry in a body: the CR ends a frame,
// and a frame is printable ASCII.
std::optional<QString> characterFault(const QString& body)
{
    for (qsizetype i = 0; i < body.size(); ++i) {
        const char16_t c = body.at(i).unicode();
        if (c == u'\r') {
            return QStringLiteral("it holds a CR at character %1").arg(i + 1);
        }
        if (c < 0x20 || c > 0x7E) {
            // Shown as four upper-case hex digits: a tab gives U+0009, "é" gives U+00E9.
            const QString code = QString::number(c, 16).toUpper().rightJustified(4, u'0');
            return QStringLiteral("character %1 (U+%2) is not printable ASCII").arg(i + 1).arg(code);
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> requestBodyFault(const QString& body)
{
    if (auto fault = characterFault(body)) {
        return fault;
    }
    if (!body.startsWith(u':')) {
        return QStringLiteral("it does not start with \":\"");
    }
    if (!body.endsWith(u';')) {
        return QStringLiteral("it does not end with \";\"");
    }
    // ":1;40;2;" splits into "1", "40", "2" and the empty text after the last ";".
    QStringList fields = body.mid(1).split(u';');
    // Dropping the empty tail leaves the address and the fields; ":;" leaves one empty field, so
    // fields.first() always exists here.
    fields.removeLast();
    if (!isDecimal(fields.first())) {
        return QStringLiteral("the address \"%1\" is not decimal digits").arg(fields.first());
    }
    // A body such as ":12;" holds only the address.
    if (fields.size() < 2) {
        return QStringLiteral("it has no command after the address");
    }
    // The search starts after the address, and the reported number is the field's index. For
    // ":1;40;;" the fields are "1", "40", "", so field 2 is reported.
    const auto empty = std::find(fields.cbegin() + 1, fields.cend(), QString());
    if (empty != fields.cend()) {
        return QStringLiteral("field %1 after the address is empty").arg(empty - fields.cbegin());
    }
    return std::nullopt;
}

} // namespace velt
