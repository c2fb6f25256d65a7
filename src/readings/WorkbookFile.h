#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace velt {

// Writes rows of texts as the first sheet of an Office Open XML workbook at
// path, replacing it only with a complete workbook (see writeWholeFile), so
// the path never holds half a workbook.
// A text that reads as a number (with "." or the locale's separator) is
// stored as a number. False with *error set when it could not be written.
bool writeWorkbookFile(const QString& path, const QList<QStringList>& rows, const QLocale& locale, QString* error);

} // namespace velt
