#pragma once

// The history as version 1 of its layout left it (data/history-v1.sql: the
// tables that version made and the rows its writes put there), loaded into
// a database, and the runs it holds.
#include "records/RunRecordSamples.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace velt::test {

// The runs the script holds: these, as version 1 wrote them.
inline QList<RunRecord> version1Runs()
{
    return everyProcedureRuns(QDateTime(QDate(2026, 3, 10), QTime(9, 30, 15, 250), Qt::UTC));
}

// Runs the script's statements on db; false with the failing statement.
inline bool loadVersion1History(QSqlDatabase db, QString* error)
{
    QFile file(QStringLiteral(VELT_RECORDS_DATA "/history-v1.sql"));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    QSqlQuery q(db);
    for (const QString& part : QString::fromUtf8(file.readAll()).split(QStringLiteral(";\n"))) {
        QStringList lines = part.split(QLatin1Char('\n'));
        while (!lines.isEmpty() && (lines.first().startsWith(QStringLiteral("--")) || lines.first().isEmpty())) {
            lines.removeFirst();
        }
        const QString statement = lines.join(QLatin1Char('\n'));
        if (!statement.isEmpty() && !q.exec(statement)) {
            *error = statement.left(80) + QStringLiteral(": ") + q.lastError().text();
            return false;
        }
    }
    return true;
}

// A new SQLite file holding the script; false with the reason.
inline bool makeVersion1File(const QString& path, QString* error)
{
    const QString name = QUuid::createUuid().toString();
    bool done = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        done = db.open() && loadVersion1History(db, error);
        if (!db.isOpen()) {
            *error = db.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return done;
}

} // namespace velt::test
