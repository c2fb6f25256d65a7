#pragma once

#include "procedures/RunRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace velt {

// A run's start and end in local time, as the lists show them.
QString localTimeText(const QDateTime& utc);

// The columns of a history list and one run's row in them.
QStringList historyColumns();
QStringList historyRow(const RunRecord& run);

// The list as an aligned text table (short ids), as CSV (";" separators,
// fields quoted where needed, CR LF line ends; UTF-8, with a byte order mark
// for spreadsheet programs when asked) and as a JSON array.
QString historyTable(const QList<RunRecord>& runs);
QByteArray historyCsv(const QList<RunRecord>& runs, bool byteOrderMark);
QByteArray historyJson(const QList<RunRecord>& runs);

// Everything about one run as text: identity, conditions, points, paths and
// coefficients.
QString runDetailsText(const RunRecord& run);

// How a number of a record is shown: the locale's notation, up to 6
// significant digits.
QString recordNumber(double value);

} // namespace velt
