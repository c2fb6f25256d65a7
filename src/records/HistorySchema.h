#pragma once

#include <QString>
#include <QStringList>

namespace velt {

// The two kinds of database a history lives in; their types differ.
enum class HistoryDialect { Sqlite, Postgres };

// The layout of the history, version by version.
//
// Version 1: text, integers and doubles only (times as UTC ISO text, an end
// not yet known as empty text, flags as integers), no keys between the
// tables, no checks, a schema table without a key.
//
// Version 2: times as times (PostgreSQL: timestamps with time zone to the
// millisecond; SQLite, which has no time type: the UTC ISO text, checked to
// be a real time in exactly that form), an unknown end as NULL, flags as
// flags (PostgreSQL: booleans; SQLite: integers checked to be 0 or 1),
// points, paths and coefficients keyed to their run, procedure and outcome
// checked against the names this program writes, a one-row schema table
// with a key, and the indexes the history's filters and order use. SQLite
// tables are strict, so a number column holds a number. A recorded
// (completed) run is append-only: triggers refuse to update its row (but
// for the mark that it was sent to a server) or delete it, and to add to,
// change or delete its points, paths and coefficients.
constexpr int kHistorySchemaVersion = 2;

// The statements that make the current layout in an empty database,
// schema table and its row included.
QStringList historySchemaStatements(HistoryDialect dialect);

// The statements that lift a database of version `from` (1 ..
// kHistorySchemaVersion - 1) to from + 1, schema table included; to be run
// in one transaction. A row the new layout cannot hold as it is (a time that
// is not one, a flag neither 0 nor 1, an unknown procedure, a point without
// its run) fails a statement, so the transaction leaves the database as it
// was; nothing is dropped or guessed.
QStringList historyUpgradeStatements(int from, HistoryDialect dialect);

// How a select reads a time column of a database of this version: as the
// UTC ISO text "yyyy-MM-ddTHH:mm:ss.zzzZ" (NULL when there is none).
QString historyTimeColumn(const QString& column, int version, HistoryDialect dialect);

} // namespace velt
