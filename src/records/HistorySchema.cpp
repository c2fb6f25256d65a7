/*
 * Builds the SQL text for the history database in SQLite or PostgreSQL: the statements that create
 * the current layout, the statements that lift a version 1 database to it, and the select
 * expression that reads a time column back as UTC text. Small helpers give each dialect's form of
 * a real, a time, a flag and the STRICT keyword. currentTables, currentIndexes, recordedGuards and
 * schemaTable use these helpers, and both the fresh-creation path and upgradeFrom1 reuse them.
 * Nothing here runs a statement: callers run each list in order.
 */
#include "records/HistorySchema.h"

#include "procedures/RunRecord.h"

namespace velt {

namespace {

bool isSqlite(HistoryDialect dialect)
{
    return dialect == HistoryDialect::Sqlite;
}

// Wraps each name in single quotes and joins them for an SQL IN list, e.g. {"a", "b"} gives 'a',
// 'b'.
QString quotedList(const QStringList& names)
{
    QStringList quoted;
    for (const QString& name : names) {
        quoted.append(QLatin1Char('\'') + name + QLatin1Char('\''));
    }
    return quoted.join(QStringLiteral(", "));
}

// The procedure names in kRunKinds order, for the runs_procedure check; a database already made
// keeps the list it was created with.
QString procedureNames()
{
    QStringList names;
    for (const RunKind kind : kRunKinds) {
        names.append(runKindName(kind));
    }
    return quotedList(names);
}

// The outcome names in kRunResults order, for the runs_outcome check, with the same rule as the
// procedure list.
QString outcomeNames()
{
    QStringList names;
    for (const RunResult result : kRunResults) {
        names.append(runResultName(result));
    }
    return quotedList(names);
}

// Column types of the current layout, by dialect.
QString real(HistoryDialect dialect)
{
    return isSqlite(dialect) ? QStringLiteral("REAL") : QStringLiteral("DOUBLE PRECISION");
}

// Millisecond precision, matching the ".zzz" part of the text form that pgTimeFromText accepts and
// historyTimeColumn writes back.
const QString kPgTime = QStringLiteral("TIMESTAMP(3) WITH TIME ZONE");

// Returns the whole column definition, not just a type. In SQLite, a text without milliseconds or
// the trailing Z fails the strftime test, because strftime writes them back. NULL passes both
// tests, since NULL IS NULL holds, so started_utc adds NOT NULL itself while ended_utc stays
// nullable.
QString time(const QString& column, HistoryDialect dialect)
{
    if (!isSqlite(dialect)) {
        return column + QLatin1Char(' ') + kPgTime;
    }
    // The one form the program writes, and a day the calendar has (date()
    // moves 30 February to March). IS, since what is no time at all makes
    // strftime() NULL, which "=" would let pass.
    return column + QStringLiteral(" TEXT CHECK (strftime('%Y-%m-%dT%H:%M:%fZ', ") + column + QStringLiteral(") IS ") +
           column + QStringLiteral(" AND date(") + column + QStringLiteral(", '+0 days') IS substr(") + column +
           QStringLiteral(", 1, 10))");
}

// SQLite has no boolean, so the flag is an integer limited to 0 or 1. A NULL passes the IN check,
// so the flag stays nullable unless NOT NULL is added, as it is for pushed.
QString flag(const QString& column, HistoryDialect dialect)
{
    return isSqlite(dialect) ? column + QStringLiteral(" INTEGER CHECK (") + column + QStringLiteral(" IN (0, 1))")
                             : column + QStringLiteral(" BOOLEAN");
}

// A STRICT SQLite table refuses a value that cannot be stored as its column's declared type
// instead of keeping it as given.
QString strict(HistoryDialect dialect)
{
    return isSqlite(dialect) ? QStringLiteral(" STRICT") : QString();
}

// The tables of the current layout, each under its own name.
QStringList currentTables(HistoryDialect d, const QString& suffix = {})
{
    const QString r = real(d);
    // runs comes first because the other three tables name it in a foreign key. Each part is keyed
    // by (run_id, seq). pushed is NOT NULL with a false default, so a new run is unsent until
    // marked. The checks are named so that the PostgreSQL upgrade can add them under the same
    // names.
    return {
        QStringLiteral("CREATE TABLE runs") + suffix + QStringLiteral(" (id TEXT NOT NULL PRIMARY KEY,"
                                                                      " procedure TEXT NOT NULL, ") +
            time(QStringLiteral("started_utc"), d) + QStringLiteral(" NOT NULL, ") + time(QStringLiteral("ended_utc"), d) +
            QStringLiteral(", outcome TEXT NOT NULL, message TEXT,"
                           " device_kind INTEGER, device_type TEXT, family TEXT, firmware TEXT, serial TEXT,"
                           " port TEXT, address INTEGER, baud INTEGER,"
                           " calibrator_model TEXT, calibrator_port TEXT, calibrator_address INTEGER,"
                           " class_text TEXT, admissible ") +
            r + QStringLiteral(", ") + flag(QStringLiteral("coef07"), d) +
            QStringLiteral(", modes TEXT, input_channel INTEGER, output_channel INTEGER,"
                           " settling_adc INTEGER, settling_dac INTEGER, settling_dac_mode INTEGER,"
                           " time_between INTEGER, samples INTEGER, temperature ") +
            r +
            QStringLiteral(", memory_before TEXT, memory_after TEXT,"
                           " operator_name TEXT, computer TEXT, program_version TEXT, ") +
            flag(QStringLiteral("pushed"), d) + QStringLiteral(" NOT NULL DEFAULT ") +
            (isSqlite(d) ? QStringLiteral("0") : QStringLiteral("FALSE")) +
            QStringLiteral(", CONSTRAINT runs_procedure CHECK (procedure IN (") + procedureNames() +
            QStringLiteral(")), CONSTRAINT runs_outcome CHECK (outcome IN (") + outcomeNames() + QStringLiteral(")))") +
            strict(d),
        QStringLiteral("CREATE TABLE run_points") + suffix +
            QStringLiteral(" (run_id TEXT NOT NULL, seq INTEGER NOT NULL, path TEXT, channel INTEGER, nominal ") + r +
            QStringLiteral(", calibrator_value ") + r + QStringLiteral(", device_value ") + r + QStringLiteral(", error ") +
            r + QStringLiteral(", admissible ") + r + QStringLiteral(", ") + flag(QStringLiteral("passed"), d) +
            QStringLiteral(", PRIMARY KEY (run_id, seq),"
                           " CONSTRAINT run_points_run FOREIGN KEY (run_id) REFERENCES runs (id))") +
            strict(d),
        QStringLiteral("CREATE TABLE run_paths") + suffix +
            QStringLiteral(" (run_id TEXT NOT NULL, seq INTEGER NOT NULL, field TEXT, path TEXT, channel INTEGER,"
                           " error_text TEXT, error ") +
            r + QStringLiteral(", admissible ") + r + QStringLiteral(", ") + flag(QStringLiteral("passed"), d) +
            QStringLiteral(", PRIMARY KEY (run_id, seq),"
                           " CONSTRAINT run_paths_run FOREIGN KEY (run_id) REFERENCES runs (id))") +
            strict(d),
        QStringLiteral("CREATE TABLE run_coefficients") + suffix +
            QStringLiteral(" (run_id TEXT NOT NULL, seq INTEGER NOT NULL, name TEXT, before_value ") + r +
            QStringLiteral(", after_value ") + r +
            QStringLiteral(", PRIMARY KEY (run_id, seq),"
                           " CONSTRAINT run_coefficients_run FOREIGN KEY (run_id) REFERENCES runs (id))") +
            strict(d),
    };
}

// What the list's filters narrow by, each with the order it sorts in.
QStringList currentIndexes()
{
    // upgradeFrom1 drops runs_started and runs_serial by these names before this list recreates
    // them, so renaming either index here also needs a change there.
    return {
        QStringLiteral("CREATE INDEX runs_started ON runs (started_utc)"),
        QStringLiteral("CREATE INDEX runs_serial ON runs (serial, started_utc)"),
        QStringLiteral("CREATE INDEX runs_device_kind ON runs (device_kind, started_utc)"),
        QStringLiteral("CREATE INDEX runs_procedure ON runs (procedure, started_utc)"),
        QStringLiteral("CREATE INDEX runs_outcome ON runs (outcome, started_utc)"),
    };
}

// runs stays first: recordedGuards takes the part tables with mid(1), and the upgrade drops the
// _v1 copies from last to first.
const QStringList kTables = {QStringLiteral("runs"), QStringLiteral("run_points"), QStringLiteral("run_paths"),
                             QStringLiteral("run_coefficients")};

// What a recorded (completed) run is kept from: its row is never updated
// (but for the mark that it was sent to a server) or deleted, and its
// points, paths and coefficients are never added to, changed or deleted. A
// run still interrupted is being written (or replaced whole by a push).
const QString kRecordedRefusal = QStringLiteral("завершённая запись журнала не изменяется");

// The runs update trigger fires only when one of these columns is set, so an UPDATE of pushed
// alone passes on a recorded run. A column added to runs but left out of this list stays writable
// after the run is recorded.
const QStringList kRunColumnsButPushed = {
    QStringLiteral("id"), QStringLiteral("procedure"), QStringLiteral("started_utc"), QStringLiteral("ended_utc"),
    QStringLiteral("outcome"), QStringLiteral("message"), QStringLiteral("device_kind"), QStringLiteral("device_type"),
    QStringLiteral("family"), QStringLiteral("firmware"), QStringLiteral("serial"), QStringLiteral("port"),
    QStringLiteral("address"), QStringLiteral("baud"), QStringLiteral("calibrator_model"),
    QStringLiteral("calibrator_port"), QStringLiteral("calibrator_address"), QStringLiteral("class_text"),
    QStringLiteral("admissible"), QStringLiteral("coef07"), QStringLiteral("modes"), QStringLiteral("input_channel"),
    QStringLiteral("output_channel"), QStringLiteral("settling_adc"), QStringLiteral("settling_dac"),
    QStringLiteral("settling_dac_mode"), QStringLiteral("time_between"), QStringLiteral("samples"),
    QStringLiteral("temperature"), QStringLiteral("memory_before"), QStringLiteral("memory_after"),
    QStringLiteral("operator_name"), QStringLiteral("computer"), QStringLiteral("program_version")};

// SQLite gets two triggers on runs and three per part table, 11 statements in all. PostgreSQL gets
// two functions, two triggers on runs and one trigger per part table, 7 statements in all. The
// part tables test their run with IS NOT or IS DISTINCT FROM, so a part whose run row is missing
// sees a NULL outcome and is refused too.
QStringList recordedGuards(HistoryDialect d)
{
    const QString interrupted = QLatin1Char('\'') + runResultName(RunResult::Interrupted) + QLatin1Char('\'');
    const QString columns = kRunColumnsButPushed.join(QStringLiteral(", "));
    QStringList out;
    if (isSqlite(d)) {
        const QString refuse =
            QStringLiteral(" BEGIN SELECT RAISE(ABORT, '") + kRecordedRefusal + QStringLiteral("'); END");
        // OLD.outcome is tested, so an interrupted run's row stays writable, including the update
        // that sets its final outcome; from then on the row is locked.
        out << QStringLiteral("CREATE TRIGGER runs_recorded_update BEFORE UPDATE OF ") + columns +
                   QStringLiteral(" ON runs WHEN OLD.outcome <> ") + interrupted + refuse
            << QStringLiteral("CREATE TRIGGER runs_recorded_delete BEFORE DELETE ON runs WHEN OLD.outcome <> ") +
                   interrupted + refuse;
        for (const QString& table : kTables.mid(1)) {
            // The row a part is known by: the new one when it is added.
            const char* const events[][2] = {{"INSERT", "NEW"}, {"UPDATE", "OLD"}, {"DELETE", "OLD"}};
            // Gives names such as run_points_recorded_insert; an insert has no OLD row, so its run
            // is taken from NEW.
            for (const auto& event : events) {
                out << QStringLiteral("CREATE TRIGGER ") + table + QStringLiteral("_recorded_") +
                           QString::fromLatin1(event[0]).toLower() + QStringLiteral(" BEFORE ") +
                           QLatin1String(event[0]) + QStringLiteral(" ON ") + table +
                           QStringLiteral(" WHEN (SELECT outcome FROM runs WHERE id = ") + QLatin1String(event[1]) +
                           QStringLiteral(".run_id) IS NOT ") + interrupted + refuse;
            }
        }
        return out;
    }
    // The functions are created before the triggers that call them, and OR REPLACE lets the
    // statements be run again. history_recorded_part returns OLD for a delete and NEW otherwise,
    // because a BEFORE row trigger that returns NULL silently skips the operation.
    out << QStringLiteral("CREATE OR REPLACE FUNCTION history_recorded_refuse() RETURNS trigger LANGUAGE plpgsql AS "
                          "$$ BEGIN RAISE EXCEPTION '") +
               kRecordedRefusal + QStringLiteral("'; END $$")
        << QStringLiteral("CREATE OR REPLACE FUNCTION history_recorded_part() RETURNS trigger LANGUAGE plpgsql AS $$ "
                          "DECLARE run TEXT; BEGIN "
                          "IF TG_OP = 'INSERT' THEN run := NEW.run_id; ELSE run := OLD.run_id; END IF; "
                          "IF (SELECT outcome FROM runs WHERE id = run) IS DISTINCT FROM ") +
               interrupted + QStringLiteral(" THEN RAISE EXCEPTION '") + kRecordedRefusal +
               QStringLiteral("'; END IF; "
                              "IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END $$")
        << QStringLiteral("CREATE TRIGGER runs_recorded_update BEFORE UPDATE OF ") + columns +
               QStringLiteral(" ON runs FOR EACH ROW WHEN (OLD.outcome <> ") + interrupted +
               QStringLiteral(") EXECUTE FUNCTION history_recorded_refuse()")
        << QStringLiteral("CREATE TRIGGER runs_recorded_delete BEFORE DELETE ON runs FOR EACH ROW WHEN (OLD.outcome <> ") +
               interrupted + QStringLiteral(") EXECUTE FUNCTION history_recorded_refuse()");
    // In PostgreSQL, a single trigger covers insert, update and delete, and the function reads
    // TG_OP to tell them apart.
    for (const QString& table : kTables.mid(1)) {
        out << QStringLiteral("CREATE TRIGGER ") + table +
                   QStringLiteral("_recorded BEFORE INSERT OR UPDATE OR DELETE ON ") + table +
                   QStringLiteral(" FOR EACH ROW EXECUTE FUNCTION history_recorded_part()");
    }
    return out;
}

// The primary key together with CHECK (id = 1) allows at most one row.
QString schemaTable(HistoryDialect d)
{
    return QStringLiteral("CREATE TABLE history_schema (id INTEGER NOT NULL PRIMARY KEY CHECK (id = 1),"
                          " version INTEGER NOT NULL)") +
           strict(d);
}

// PostgreSQL: a version 1 time text as a time; a text that is not a time in
// the program's one form fails the statement with the text in the message.
QString pgTimeFromText(const QString& column)
{
    // NULL or empty text, which version 1 used for an unknown end, becomes NULL. A text in the
    // exact form is cast to a time. Any other text becomes "не время: " followed by the value,
    // which cannot be cast, so the ALTER fails and its error shows the offending value.
    return QStringLiteral("CASE WHEN ") + column + QStringLiteral(" IS NULL OR ") + column +
           QStringLiteral(" = '' THEN NULL WHEN ") + column +
           QStringLiteral(" ~ '^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}Z$' THEN CAST(") + column +
           QStringLiteral(" AS ") + kPgTime + QStringLiteral(") ELSE CAST('не время: ' || ") + column +
           QStringLiteral(" AS ") + kPgTime + QStringLiteral(") END");
}

// PostgreSQL: a version 1 flag (0 or 1) as a boolean; anything else fails.
QString pgFlagFromInteger(const QString& column)
{
    // 0 gives FALSE and 1 gives TRUE. A 2 becomes "не флаг: 2", whose cast to boolean fails and
    // aborts the ALTER.
    return QStringLiteral("CASE WHEN ") + column + QStringLiteral(" IS NULL THEN NULL WHEN ") + column +
           QStringLiteral(" = 0 THEN FALSE WHEN ") + column + QStringLiteral(" = 1 THEN TRUE ELSE CAST('не флаг: ' || ") +
           column + QStringLiteral(" AS BOOLEAN) END");
}

// Returns the whole lift as one list. The guards are created last, after every row has been copied
// or converted; otherwise copying points into a completed run would be refused.
QStringList upgradeFrom1(HistoryDialect d)
{
    QStringList out;
    if (isSqlite(d)) {
        // SQLite changes no column's type or constraints in place: the
        // tables are made anew and the rows copied over, checked on the way
        // in by the new layout's types, checks and keys.
        out << QStringLiteral("DROP INDEX IF EXISTS runs_started") << QStringLiteral("DROP INDEX IF EXISTS runs_serial");
        // Indexes keep their names when their table is renamed, which is why they are dropped
        // first, freeing the names for currentIndexes.
        for (const QString& table : kTables) {
            out << QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" RENAME TO ") + table +
                       QStringLiteral("_v1");
        }
        // The new tables take the original names, while the old rows wait in the _v1 copies.
        out << currentTables(d);
        const QString runColumns = QStringLiteral(
            "id, procedure, started_utc, ended_utc, outcome, message, device_kind, device_type, family, firmware, "
            "serial, port, address, baud, calibrator_model, calibrator_port, calibrator_address, class_text, "
            "admissible, coef07, modes, input_channel, output_channel, settling_adc, settling_dac, settling_dac_mode, "
            "time_between, samples, temperature, memory_before, memory_after, operator_name, computer, "
            "program_version, pushed");
        QString selected = runColumns;
        // Only ended_utc turns empty text into NULL. An empty started_utc is copied as it is and
        // fails NOT NULL or the time check.
        selected.replace(QStringLiteral("ended_utc"), QStringLiteral("NULLIF(ended_utc, '')"));
        // Reading in rowid order copies the runs in the order they were written.
        out << QStringLiteral("INSERT INTO runs (") + runColumns + QStringLiteral(") SELECT ") + selected +
                   QStringLiteral(" FROM runs_v1 ORDER BY rowid");
        // The parts are copied after the runs, so each part's run already exists when foreign keys
        // are enforced.
        out << QStringLiteral("INSERT INTO run_points (run_id, seq, path, channel, nominal, calibrator_value, "
                              "device_value, error, admissible, passed) SELECT run_id, seq, path, channel, nominal, "
                              "calibrator_value, device_value, error, admissible, passed FROM run_points_v1")
            << QStringLiteral("INSERT INTO run_paths (run_id, seq, field, path, channel, error_text, error, "
                              "admissible, passed) SELECT run_id, seq, field, path, channel, error_text, error, "
                              "admissible, passed FROM run_paths_v1")
            << QStringLiteral("INSERT INTO run_coefficients (run_id, seq, name, before_value, after_value) "
                              "SELECT run_id, seq, name, before_value, after_value FROM run_coefficients_v1");
        for (auto table = kTables.crbegin(); table != kTables.crend(); ++table) {
            out << QStringLiteral("DROP TABLE ") + *table + QStringLiteral("_v1");
        }
    } else {
        // PostgreSQL changes types and adds constraints in place.
        out << QStringLiteral("ALTER TABLE runs ALTER COLUMN started_utc TYPE ") + kPgTime + QStringLiteral(" USING ") +
                   pgTimeFromText(QStringLiteral("started_utc"))
            << QStringLiteral("ALTER TABLE runs ALTER COLUMN ended_utc TYPE ") + kPgTime + QStringLiteral(" USING ") +
                   pgTimeFromText(QStringLiteral("ended_utc"))
            << QStringLiteral("ALTER TABLE runs ALTER COLUMN coef07 TYPE BOOLEAN USING ") +
                   pgFlagFromInteger(QStringLiteral("coef07"))
            << QStringLiteral("ALTER TABLE runs ALTER COLUMN pushed DROP DEFAULT")
            << QStringLiteral("ALTER TABLE runs ALTER COLUMN pushed TYPE BOOLEAN USING ") +
                   pgFlagFromInteger(QStringLiteral("pushed"))
            << QStringLiteral("ALTER TABLE runs ALTER COLUMN pushed SET DEFAULT FALSE")
            << QStringLiteral("ALTER TABLE run_points ALTER COLUMN passed TYPE BOOLEAN USING ") +
                   pgFlagFromInteger(QStringLiteral("passed"))
            << QStringLiteral("ALTER TABLE run_paths ALTER COLUMN passed TYPE BOOLEAN USING ") +
                   pgFlagFromInteger(QStringLiteral("passed"))
            << QStringLiteral("ALTER TABLE runs ADD CONSTRAINT runs_procedure CHECK (procedure IN (") +
                   procedureNames() + QStringLiteral("))")
            << QStringLiteral("ALTER TABLE runs ADD CONSTRAINT runs_outcome CHECK (outcome IN (") + outcomeNames() +
                   QStringLiteral("))");
        // Foreign keys are added after the type changes; a point, path or coefficient without its
        // run fails here. The pushed default was dropped before its type change and set again
        // after, because PostgreSQL converts a default separately from USING and has no cast from
        // integer to boolean for it.
        for (const QString& table : kTables.mid(1)) {
            out << QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD CONSTRAINT ") + table +
                       QStringLiteral("_run FOREIGN KEY (run_id) REFERENCES runs (id)");
        }
        // Dropped here so that currentIndexes can create them again under the same names.
        out << QStringLiteral("DROP INDEX IF EXISTS runs_started") << QStringLiteral("DROP INDEX IF EXISTS runs_serial");
    }
    out << currentIndexes() << recordedGuards(d);
    // The schema table gets its key; the version is lifted after this.
    out << QStringLiteral("DROP TABLE history_schema") << schemaTable(d)
        << QStringLiteral("INSERT INTO history_schema (id, version) VALUES (1, 1)");
    return out;
}

} // namespace

// Creates the tables first, then indexes and guards, and writes the schema row last, with
// kHistorySchemaVersion.
QStringList historySchemaStatements(HistoryDialect dialect)
{
    QStringList out = currentTables(dialect);
    out << currentIndexes() << recordedGuards(dialect) << schemaTable(dialect)
        << QStringLiteral("INSERT INTO history_schema (id, version) VALUES (1, %1)").arg(kHistorySchemaVersion);
    return out;
}

// Only version 1 has an upgrade. Any other value, the current version included, yields an empty
// list.
QStringList historyUpgradeStatements(int from, HistoryDialect dialect)
{
    switch (from) {
    case 1:
        return upgradeFrom1(dialect);
    default:
        return {};
    }
}

QString historyTimeColumn(const QString& column, int version, HistoryDialect dialect)
{
    // SQLite always stores the text form, and a version 1 PostgreSQL database still holds text, so
    // the column is read as it is.
    if (isSqlite(dialect) || version < 2) {
        return column;
    }
    // AT TIME ZONE 'UTC' turns the stored time into UTC wall time; the quoted "T" and "Z" are
    // literal characters, and MS gives three digits. A NULL stays NULL.
    return QStringLiteral("to_char(") + column +
           QStringLiteral(" AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')");
}

} // namespace velt
