/*
 * Prints each message and question to stderr as "[caption] text" with carriage returns removed and
 * flushes at once. A question is echoed with the answer fixed at construction, which is also
 * returned.
 */
#include "cli/CliOperator.h"

#include <cstdio>

namespace velt {

namespace {
void printLine(const QString& caption, const QString& text)
{
    QString line = QStringLiteral("[") + caption + QStringLiteral("] ") + text;
    line.remove(QLatin1Char('\r'));
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    std::fflush(stderr);
}
} // namespace

void CliOperator::showMessage(const QString& text, const QString& caption, MessageIcon icon)
{
    (void)icon;
    printLine(caption, text);
}

bool CliOperator::askYesNo(const QString& text, const QString& caption, MessageIcon icon)
{
    (void)icon;
    printLine(caption, text + (answerYes_ ? QStringLiteral(" -> Да") : QStringLiteral(" -> Нет")));
    return answerYes_;
}

} // namespace velt
