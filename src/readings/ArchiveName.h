#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <functional>
#include <optional>

namespace velt {

// The date and time as the locale writes them: its short date, a blank and
// its time with seconds ("11.12.2026 22:25:18").
QString localDateTimeText(const QDateTime& when, const QLocale& locale);

// Where the readings archive goes and in which form.
struct ArchiveTarget {
    QString path;     // full path of the file to write
    bool spreadsheet; // the name ends in ".xls" (any letter case): a workbook
};

// The archive's file name from the typed path: made absolute; with addDate
// the date and time (":", "/", "\\" and every other character a file name
// cannot hold written as ".") go before the extension after a
// blank, and the first of name, name_1, name_2, ... that does not exist yet
// is taken. Nothing when every numbered name up to _255 is taken.
std::optional<ArchiveTarget> archiveTarget(const QString& typedPath, bool addDate, const QDateTime& now,
                                           const QLocale& locale, const std::function<bool(const QString&)>& exists);

} // namespace velt
