#pragma once

#include "procedures/RunRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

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

// Text on one line: backslash, line ends, tab and other control characters
// written as escapes (\\, \n, \r, \t, \uXXXX).
QString escapedLineText(const QString& text);

// How a number of a record is shown: the locale's notation, up to 6
// significant digits.
QString recordNumber(double value);

// One form per quantity wherever a run is shown (window, command line,
// certificate), in the locale's notation: currents in mA and errors in %
// with 4 decimals, what the device read with up to 6 significant digits
// (a raw code as the whole number it is, a current as read), and "—" for a
// value the point does not have.
QString currentText(const std::optional<double>& milliamps);
QString errorText(const std::optional<double>& percent);
QString readingText(const std::optional<double>& value);
// A point's judgement: "годен", "не годен", or empty.
QString verdictText(const std::optional<bool>& passed);

} // namespace velt
