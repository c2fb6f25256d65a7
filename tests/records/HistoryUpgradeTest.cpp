// A history in the older layout (an SQLite file or a PostgreSQL server) is
// upgraded when something is first written to it, never by a listing: every
// run of every procedure reads back identical, the layout is the one a new
// database gets, the new layout's keys and checks hold, and an upgrade that
// fails midway leaves the old database as it was and readable. In the new
// layout a recorded run is append-only: the database itself refuses to
// change or delete it or its parts, while a run cut off can still be
// completed and a run marked sent.
#include "records/DatabaseAddress.h"
#include "records/HistoryStore.h"
#include "records/HistoryVersion1.h"
#include "records/RunRecordSamples.h"
#include "support/FileSizeLimit.h"
#include "support/PostgresSuite.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>

using namespace velt;
using velt::test::version1Runs;

namespace {

// Fragment of the error text that a read-write open must report when an upgrade is refused; only
// the cases with an unfit row check it, not the full-disk case.
const QString kUpgradeFailed = QStringLiteral("журнал не обновлён до схемы 2");

// Every run of version1Runs() reads back whole and identical from the
// store, and a list holds them all, newest first.
void expectVersion1Runs(const HistoryStore& store)
{
    // version1Runs() is taken to be oldest first, so its reverse is the order that list({}) must
    // give.
    const QList<RunRecord> expected = version1Runs();
    for (const RunRecord& run : expected) {
        const auto loaded = store.load(run.id);
        // A failed ASSERT here leaves only this helper, and the test goes on to its later checks.
        ASSERT_TRUE(loaded) << store.lastError().toStdString();
        test::expectSameWholeRun(*loaded, run);
    }
    QStringList listed;
    // An empty filter narrows nothing, so every stored run must come back.
    for (const RunRecord& run : store.list({})) {
        listed.append(run.id);
    }
    QStringList newestFirst;
    // Walks the expected runs from the end to build the newest-first order.
    for (auto run = expected.crbegin(); run != expected.crend(); ++run) {
        newestFirst.append(run->id);
    }
    EXPECT_EQ(listed, newestFirst);
}

// After a refused upgrade the store is still in layout 1 and every run
// of version1Runs() reads back as it was (run-3 may be the one a case spoilt).
void expectStillInTheOldLayout(const HistoryStore& store)
{
    EXPECT_EQ(store.schemaVersion(), 1);
    for (const RunRecord& run : version1Runs()) {
        const auto loaded = store.load(run.id);
        // run-3 is exempt because the judgement case of kUnfitRows sets passed = 2 in its paths,
        // which may stop it from loading; any other run that fails to load fails the check.
        ASSERT_TRUE(loaded || run.id == QStringLiteral("run-3")) << store.lastError().toStdString();
        if (loaded) {
            test::expectSameWholeRun(*loaded, run);
        }
    }
}

// The runs of version1Runs() not yet sent to a server: all but the one
// version 1 marked sent, oldest first.
QStringList version1Unpushed()
{
    QStringList ids;
    for (const RunRecord& run : version1Runs()) {
        // run-1 is the only run that version 1 marked sent, so the rest stay in script order.
        if (run.id != QStringLiteral("run-1")) {
            ids.append(run.id);
        }
    }
    return ids;
}

// A run written after the upgrade reads back whole.
void expectNewRunKept(HistoryStore& store)
{
    // The current time makes this the newest run, after every run of version 1.
    const RunRecord run = test::sampleRun(QStringLiteral("after-upgrade"), QDateTime::currentDateTimeUtc());
    // Written in the order a recorder uses: started, then points numbered 0 to n-1, then complete.
    ASSERT_TRUE(store.insertStarted(run)) << store.lastError().toStdString();
    for (int i = 0; i < run.points.size(); ++i) {
        ASSERT_TRUE(store.insertPoint(run.id, i, run.points.at(i))) << store.lastError().toStdString();
    }
    ASSERT_TRUE(store.complete(run)) << store.lastError().toStdString();
    const auto loaded = store.load(run.id);
    ASSERT_TRUE(loaded) << store.lastError().toStdString();
    // Times are kept to the millisecond.
    RunRecord expected = run;
    // Both times are rebuilt from their epoch milliseconds in UTC, so the expected run compares
    // equal to what the store gives back.
    expected.started = QDateTime::fromMSecsSinceEpoch(run.started.toMSecsSinceEpoch(), Qt::UTC);
    expected.ended = QDateTime::fromMSecsSinceEpoch(run.ended.toMSecsSinceEpoch(), Qt::UTC);
    test::expectSameWholeRun(*loaded, expected);
}

// A connection of the test's own to a database, closed and removed after fn.
void withDatabase(const QString& driver, const std::function<void(QSqlDatabase&)>& setUp,
                  const std::function<void(QSqlDatabase&)>& fn)
{
    // A fresh UUID name keeps this connection apart from any other in Qt's connection registry,
    // the store's own included.
    const QString name = QUuid::createUuid().toString();
    {
        // The handle lives only in this block, so no copy of it is left when removeDatabase drops
        // the named connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, name);
        setUp(db);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        // fn runs only on a connection that opened; setUp has already set its driver options.
        fn(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// The rows of a query as text, one line per row.
QStringList rowsOf(QSqlDatabase& db, const QString& statement)
{
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(statement)) << q.lastError().text().toStdString();
    QStringList rows;
    while (q.next()) {
        QStringList fields;
        for (int i = 0; i < q.record().count(); ++i) {
            // NULL is written out so that a null field differs from an empty string in the
            // compared rows.
            fields.append(q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
        }
        // A row reads like "1 | 2" or "runs | coef07 | boolean | NULL | YES | NULL".
        rows.append(fields.join(QStringLiteral(" | ")));
    }
    return rows;
}

// Runs the statements in order on one query and stops at the first one the database refuses,
// putting that statement and the driver's error into refusal. Earlier statements stay applied, and
// an empty list returns true.
bool execAll(QSqlDatabase& db, const QStringList& statements, QString* refusal)
{
    QSqlQuery q(db);
    for (const QString& statement : statements) {
        if (!q.exec(statement)) {
            *refusal = statement + QStringLiteral(": ") + q.lastError().text();
            return false;
        }
    }
    return true;
}

// Rows no run of the new layout can hold, put into a version 1 database
// (which takes anything): each fails the upgrade at a later step than the
// first, after tables were already changed.
struct Unfit {
    // Labels the case in SCOPED_TRACE output; statement is sent to the database exactly as
    // written.
    const char* name;
    QString statement;
};
const QList<Unfit> kUnfitRows = {
    {"a point whose run is not there",
     "INSERT INTO run_points VALUES ('ghost', 0, 'АЦП', 1, 4.0, 4.0, 4.0, NULL, NULL, NULL)"},
    {"a procedure no program writes",
     "INSERT INTO runs (id, procedure, started_utc, outcome) VALUES ('ghost', 'repair', '2026-03-11T08:00:00.000Z', "
     "'passed')"},
    {"a start that is not a time",
     "INSERT INTO runs (id, procedure, started_utc, outcome) VALUES ('ghost', 'adc', 'yesterday', 'passed')"},
    {"a judgement neither 0 nor 1", "UPDATE run_paths SET passed = 2 WHERE run_id = 'run-3'"},
};

// Changes to a recorded (completed) run the database refuses, on the runs
// of version1Runs() (run-0 has every part, run-5 none).
const QList<Unfit> kRecordedChanges = {
    {"its outcome", "UPDATE runs SET outcome = 'failed' WHERE id = 'run-0'"},
    {"its message", "UPDATE runs SET message = 'другое' WHERE id = 'run-0'"},
    {"the run without parts deleted", "DELETE FROM runs WHERE id = 'run-5'"},
    {"a reading", "UPDATE run_points SET device_value = 4.5 WHERE run_id = 'run-0'"},
    {"a point added", "INSERT INTO run_points (run_id, seq, path, channel, nominal) VALUES ('run-0', 9, 'АЦП', 1, 4.0)"},
    {"a point deleted", "DELETE FROM run_points WHERE run_id = 'run-0' AND seq = 2"},
    {"its paths deleted", "DELETE FROM run_paths WHERE run_id = 'run-0'"},
    {"a coefficient changed", "UPDATE run_coefficients SET after_value = 0 WHERE run_id = 'run-0'"},
};

// Each change refused on db; then what a program still does to runs: mark a
// recorded one sent (with the dialect's truth) and complete the one cut off.
void expectRecordedRunsKept(QSqlDatabase& db, const QString& truth, HistoryStore& store)
{
    // Each change goes through its own execAll call, so one refusal does not stop the changes
    // after it.
    for (const Unfit& change : kRecordedChanges) {
        SCOPED_TRACE(change.name);
        QString refusal;
        EXPECT_FALSE(execAll(db, {change.statement}, &refusal));
    }
    QString refusal;
    // Setting pushed is the one change to a recorded run that must still pass. truth is "1" for
    // SQLite and "TRUE" for PostgreSQL.
    EXPECT_TRUE(execAll(db, {QStringLiteral("UPDATE runs SET pushed = %1 WHERE id = 'run-0'").arg(truth)}, &refusal))
        << refusal.toStdString();
    // Index 4 is run-4, the run cut off. It is completed a minute after its start, with run-0's
    // paths and coefficients and a two-byte memory image, so every part is written at completion.
    RunRecord cut = version1Runs().at(4);
    cut.result = RunResult::Passed;
    cut.ended = cut.started.addSecs(60);
    cut.paths = version1Runs().at(0).paths;
    cut.coefficients = version1Runs().at(0).coefficients;
    cut.memoryAfter = QByteArray("\x07\x08", 2);
    // Goes through the store, which may still complete a run that was never completed.
    ASSERT_TRUE(store.complete(cut)) << store.lastError().toStdString();
    const auto completed = store.load(cut.id);
    ASSERT_TRUE(completed) << store.lastError().toStdString();
    test::expectSameWholeRun(*completed, cut);
    // Once completed, it is kept as the others.
    EXPECT_FALSE(execAll(db, {QStringLiteral("UPDATE runs SET outcome = 'failed' WHERE id = 'run-4'")}, &refusal));
    // Every other run must still read back as version1Runs() has it, after all the refused
    // changes.
    for (const RunRecord& run : version1Runs()) {
        if (run.id != cut.id) {
            const auto loaded = store.load(run.id);
            ASSERT_TRUE(loaded) << store.lastError().toStdString();
            test::expectSameWholeRun(*loaded, run);
        }
    }
}

// Each test gets a new temporary directory, with the history file path inside it.
class HistoryUpgradeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Opens the history at file as the program would. A null result means the open failed, and the
    // reason is left in error.
    std::unique_ptr<HistoryStore> open(const QString& file, bool readOnly, QString* error)
    {
        DatabaseAddress address;
        address.filePath = file;
        HistoryOpening opening;
        opening.readOnly = readOnly;
        return HistoryStore::open(address, error, opening);
    }

    // A plain SQLite connection of the test's own, outside the store, for looking at the file or
    // changing it directly.
    void onFile(const QString& file, const std::function<void(QSqlDatabase&)>& fn)
    {
        withDatabase(
            QStringLiteral("QSQLITE"), [&](QSqlDatabase& db) { db.setDatabaseName(file); }, fn);
    }

    // Every table, index and trigger, with its SQL text, apart from SQLite's internal objects. The
    // rows are sorted so two files can be compared row for row.
    QStringList layoutOf(const QString& file)
    {
        QStringList layout;
        onFile(file, [&](QSqlDatabase& db) {
            layout = rowsOf(db, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master "
                                               "WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name"));
        });
        return layout;
    }

    // SHA-256 of the file's bytes; equal hashes before and after an open show that nothing was
    // written. A file that cannot be opened gives an empty array.
    static QByteArray hashOf(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                           : QByteArray();
    }

    // Declared before path, so dir exists when path's initializer calls dir.filePath.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
};

TEST_F(HistoryUpgradeTest, AVersion1FileIsUpgradedOnTheFirstWriteAndReadsBackIdentical)
{
    QString error;
    ASSERT_TRUE(test::makeVersion1File(path, &error)) << error.toStdString();
    // Hash taken before any open, so it can show that the read-only open below changes no byte.
    const QByteArray before = hashOf(path);
    {
        // A listing reads the old layout as it is and writes nothing.
        auto store = open(path, true, &error);
        ASSERT_TRUE(store) << error.toStdString();
        EXPECT_EQ(store->schemaVersion(), 1);
        expectVersion1Runs(*store);
    }
    EXPECT_EQ(hashOf(path), before);
    {
        // A read-write open alone performs the upgrade: schemaVersion is already 2 before anything
        // is written.
        auto store = open(path, false, &error);
        ASSERT_TRUE(store) << error.toStdString();
        EXPECT_EQ(store->schemaVersion(), 2);
        expectVersion1Runs(*store);
        // The runs that were unpushed before the upgrade are still unpushed after it, in the order
        // given by version1Unpushed().
        EXPECT_EQ(store->unpushedIds(QDateTime::currentDateTimeUtc()), version1Unpushed());
        expectNewRunKept(*store);
    }
    // The upgraded file has exactly the layout of one made new.
    const QString fresh = dir.filePath(QStringLiteral("fresh.sqlite"));
    // Opening a missing file for writing creates it in the new layout. The store is a temporary,
    // closed at the end of the statement.
    ASSERT_TRUE(open(fresh, false, &error)) << error.toStdString();
    EXPECT_EQ(layoutOf(path), layoutOf(fresh));
    onFile(path, [](QSqlDatabase& db) {
        // After the upgrade the version table holds exactly one row: id 1, version 2.
        EXPECT_EQ(rowsOf(db, QStringLiteral("SELECT id, version FROM history_schema")), QStringList{"1 | 2"});
    });
}

TEST_F(HistoryUpgradeTest, TheUpgradedLayoutHoldsEveryPartToItsRunAndEveryValueToItsType)
{
    QString error;
    ASSERT_TRUE(test::makeVersion1File(path, &error)) << error.toStdString();
    ASSERT_TRUE(open(path, false, &error)) << error.toStdString();
    // Adds to kUnfitRows the rows that version 1 would also accept but that are only inserted
    // after the upgrade, including changes to run-4 that the recorded-run triggers do not cover.
    const QList<Unfit> refused = kUnfitRows + QList<Unfit>{
        {"a path whose run is not there", "INSERT INTO run_paths (run_id, seq) VALUES ('ghost', 0)"},
        {"a coefficient whose run is not there", "INSERT INTO run_coefficients (run_id, seq) VALUES ('ghost', 0)"},
        // On the run cut off (run-4), which the triggers for recorded runs let be.
        {"a run taken from under its points", "DELETE FROM runs WHERE id = 'run-4'"},
        {"an outcome no program writes", "UPDATE runs SET outcome = 'maybe' WHERE id = 'run-4'"},
        {"an end in another form", "UPDATE runs SET ended_utc = '2026-03-10 09:31:45' WHERE id = 'run-4'"},
        {"text for a reading", "UPDATE run_points SET device_value = 'x' WHERE run_id = 'run-4'"},
        {"a second version", "INSERT INTO history_schema (id, version) VALUES (2, 2)"},
    };
    onFile(path, [&](QSqlDatabase& db) {
        // The program's own connections hold parts to their runs.
        ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("PRAGMA foreign_keys = ON")));
        for (const Unfit& row : refused) {
            SCOPED_TRACE(row.name);
            QString refusal;
            // Each statement on its own, so that every refusal is checked separately.
            EXPECT_FALSE(execAll(db, {row.statement}, &refusal));
        }
    });
    // A read-only open afterwards shows that the refused statements left every run as it was.
    auto store = open(path, true, &error);
    ASSERT_TRUE(store) << error.toStdString();
    expectVersion1Runs(*store);
}

TEST_F(HistoryUpgradeTest, AnUpgradeFailingMidwayLeavesTheOldFileAsItWasAndReadable)
{
    struct Case {
        const char* name;
        QString statement; // empty: the disk fills instead
    };
    QList<Case> cases;
    for (const Unfit& row : kUnfitRows) {
        cases.append({row.name, row.statement});
    }
    // An empty statement marks the case in which the disk fills instead of an unfit row being
    // present.
    cases.append({"a full disk", QString()});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new version 1 file.
        QFile::remove(path);
        QString error;
        ASSERT_TRUE(test::makeVersion1File(path, &error)) << error.toStdString();
        if (!c.statement.isEmpty()) {
            onFile(path, [&](QSqlDatabase& db) {
                QString refusal;
                // Version 1 takes the unfit row, so this must succeed before the upgrade is tried.
                ASSERT_TRUE(execAll(db, {c.statement}, &refusal)) << refusal.toStdString();
            });
        }
        const QByteArray before = hashOf(path);
        {
            std::optional<test::FileSizeLimit> full;
            if (c.statement.isEmpty()) {
                // The size limit is set to the file's current size and lasts only for this block,
                // so it is gone before the file is hashed and opened again.
                full.emplace(QFileInfo(path).size());
            }
            EXPECT_FALSE(open(path, false, &error));
        }
        if (!c.statement.isEmpty()) {
            EXPECT_TRUE(error.contains(kUpgradeFailed)) << error.toStdString();
        }
        // An unchanged hash means the failed upgrade left no byte of the old file changed.
        EXPECT_EQ(hashOf(path), before);
        auto store = open(path, true, &error);
        ASSERT_TRUE(store) << error.toStdString();
        expectStillInTheOldLayout(*store);
    }
}

TEST_F(HistoryUpgradeTest, EveryFilterOfTheListNarrowsAndSortsThroughAnIndex)
{
    QString error;
    ASSERT_TRUE(test::makeVersion1File(path, &error)) << error.toStdString();
    ASSERT_TRUE(open(path, false, &error)) << error.toStdString();
    onFile(path, [](QSqlDatabase& db) {
        // The compared value '0' does not matter here; only the plan for filtering on the column
        // and ordering by start is examined.
        for (const char* column : {"serial", "device_kind", "procedure", "outcome"}) {
            SCOPED_TRACE(column);
            const QString plan =
                rowsOf(db, QStringLiteral("EXPLAIN QUERY PLAN SELECT id FROM runs WHERE %1 = '0' "
                                          "ORDER BY started_utc DESC")
                               .arg(QLatin1String(column)))
                    .join(QLatin1Char('\n'));
            // USING INDEX with no TEMP B-TREE means an index both narrows the rows and gives their
            // order, with no separate sort step.
            EXPECT_TRUE(plan.contains(QStringLiteral("USING INDEX"))) << plan.toStdString();
            EXPECT_FALSE(plan.contains(QStringLiteral("TEMP B-TREE"))) << plan.toStdString();
        }
        const QString plan = rowsOf(db, QStringLiteral("EXPLAIN QUERY PLAN SELECT id FROM runs WHERE started_utc >= "
                                                       "'2026-03-10' ORDER BY started_utc DESC"))
                                 .join(QLatin1Char('\n'));
        // A range on the start time must use the index named runs_started.
        EXPECT_TRUE(plan.contains(QStringLiteral("USING INDEX runs_started"))) << plan.toStdString();
    });
}

TEST_F(HistoryUpgradeTest, ARecordedRunIsNeitherChangedNorDeletedByTheDatabase)
{
    QString error;
    ASSERT_TRUE(test::makeVersion1File(path, &error)) << error.toStdString();
    auto store = open(path, false, &error);
    ASSERT_TRUE(store) << error.toStdString();
    onFile(path, [&](QSqlDatabase& db) {
        // Turned on for the same reason as in the layout test, so that deletes touching the points
        // of a run are checked as the program's own connections check them.
        ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("PRAGMA foreign_keys = ON")));
        expectRecordedRunsKept(db, QStringLiteral("1"), *store);
    });
}

// The PostgreSQL suite supplies cluster, which creates databases and gives their addresses.
class HistoryServerUpgradeTest : public test::PostgresSuite<> {
protected:
    static DatabaseAddress addressOf(const QString& database)
    {
        // The address string the cluster gives is parsed into a DatabaseAddress and dereferenced
        // without a check.
        return *parseDatabaseAddress(cluster->address(database));
    }

    static std::unique_ptr<HistoryStore> open(const QString& database, bool readOnly, QString* error)
    {
        HistoryOpening opening;
        opening.readOnly = readOnly;
        return HistoryStore::open(addressOf(database), error, opening);
    }

    // A new database on the server in the version 1 layout, holding
    // version1Runs() and then the statements.
    static void makeVersion1Database(const QString& database, const QStringList& statements = {})
    {
        ASSERT_TRUE(cluster->createDatabase(database)) << cluster->reason().toStdString();
        onDatabase(database, [&](QSqlDatabase& db) {
            QString error;
            // The version 1 script is loaded first, then the extra statements; either step failing
            // aborts the setup.
            ASSERT_TRUE(test::loadVersion1History(db, &error)) << error.toStdString();
            ASSERT_TRUE(execAll(db, statements, &error)) << error.toStdString();
        });
    }

    static void onDatabase(const QString& database, const std::function<void(QSqlDatabase&)>& fn)
    {
        const DatabaseAddress address = addressOf(database);
        withDatabase(
            QStringLiteral("QPSQL"),
            [&](QSqlDatabase& db) {
                db.setHostName(address.host);
                db.setPort(address.port);
                db.setDatabaseName(address.database);
                db.setUserName(address.user);
                // Connection options come from the parsed address, the same address the store is
                // opened with.
                db.setConnectOptions(address.connectOptions());
            },
            fn);
    }

    // Columns with their types, constraints and indexes.
    static QStringList layoutOf(const QString& database)
    {
        QStringList layout;
        onDatabase(database, [&](QSqlDatabase& db) {
            layout = rowsOf(db, QStringLiteral("SELECT table_name, column_name, data_type, datetime_precision, "
                                               "is_nullable, column_default FROM information_schema.columns "
                                               "WHERE table_schema = current_schema() "
                                               "ORDER BY table_name, ordinal_position")) +
                     rowsOf(db, QStringLiteral("SELECT conrelid::regclass::text, conname, pg_get_constraintdef(oid) "
                                               "FROM pg_constraint WHERE connamespace = current_schema()::regnamespace "
                                               "ORDER BY 1, 2")) +
                     rowsOf(db, QStringLiteral("SELECT indexname, indexdef FROM pg_indexes "
                                               "WHERE schemaname = current_schema() ORDER BY 1"));
        });
        return layout;
    }
};

TEST_F(HistoryServerUpgradeTest, AVersion1ServerIsUpgradedOnTheFirstWriteAndReadsBackIdentical)
{
    makeVersion1Database(QStringLiteral("upgraded"));
    // The layout before any open; with no file to hash, the server's unchanged layout stands for
    // "nothing written".
    const QStringList old = layoutOf(QStringLiteral("upgraded"));
    QString error;
    {
        auto store = open(QStringLiteral("upgraded"), true, &error);
        ASSERT_TRUE(store) << error.toStdString();
        EXPECT_EQ(store->schemaVersion(), 1);
        expectVersion1Runs(*store);
    }
    EXPECT_EQ(layoutOf(QStringLiteral("upgraded")), old);
    {
        auto store = open(QStringLiteral("upgraded"), false, &error);
        ASSERT_TRUE(store) << error.toStdString();
        EXPECT_EQ(store->schemaVersion(), 2);
        expectVersion1Runs(*store);
        EXPECT_EQ(store->unpushedIds(QDateTime::currentDateTimeUtc()), version1Unpushed());
        expectNewRunKept(*store);
    }
    ASSERT_TRUE(cluster->createDatabase(QStringLiteral("fresh"))) << cluster->reason().toStdString();
    ASSERT_TRUE(open(QStringLiteral("fresh"), false, &error)) << error.toStdString();
    const QStringList upgraded = layoutOf(QStringLiteral("upgraded"));
    EXPECT_EQ(upgraded, layoutOf(QStringLiteral("fresh")));
    // Start times are kept as timestamps with time zone at millisecond precision and may not be
    // null.
    EXPECT_TRUE(upgraded.contains(
        QStringLiteral("runs | started_utc | timestamp with time zone | 3 | NO | NULL")))
        << upgraded.join(QLatin1Char('\n')).toStdString();
    // coef07 is a nullable boolean in the new layout.
    EXPECT_TRUE(upgraded.contains(QStringLiteral("runs | coef07 | boolean | NULL | YES | NULL")));
    onDatabase(QStringLiteral("upgraded"), [](QSqlDatabase& db) {
        EXPECT_EQ(rowsOf(db, QStringLiteral("SELECT id, version FROM history_schema")), QStringList{"1 | 2"});
    });
}

TEST_F(HistoryServerUpgradeTest, ARecordedRunIsNeitherChangedNorDeletedByTheServer)
{
    makeVersion1Database(QStringLiteral("kept"));
    QString error;
    auto store = open(QStringLiteral("kept"), false, &error);
    ASSERT_TRUE(store) << error.toStdString();
    // PostgreSQL takes TRUE as the literal for marking a run sent.
    onDatabase(QStringLiteral("kept"), [&](QSqlDatabase& db) { expectRecordedRunsKept(db, QStringLiteral("TRUE"), *store); });
}

TEST_F(HistoryServerUpgradeTest, AnUpgradeFailingMidwayLeavesTheOldServerAsItWasAndReadable)
{
    // A counter gives each case its own database name, unfit0 and onward, because every case
    // creates a new database.
    int n = 0;
    for (const Unfit& row : kUnfitRows) {
        SCOPED_TRACE(row.name);
        const QString database = QStringLiteral("unfit%1").arg(n++);
        makeVersion1Database(database, {row.statement});
        const QStringList old = layoutOf(database);
        QString error;
        // Each unfit row must make the read-write open fail and report kUpgradeFailed.
        EXPECT_FALSE(open(database, false, &error));
        EXPECT_TRUE(error.contains(kUpgradeFailed)) << error.toStdString();
        // An unchanged layout shows that the server rolled back whatever the upgrade had already
        // changed.
        EXPECT_EQ(layoutOf(database), old);
        auto store = open(database, true, &error);
        ASSERT_TRUE(store) << error.toStdString();
        expectStillInTheOldLayout(*store);
    }
}

} // namespace
