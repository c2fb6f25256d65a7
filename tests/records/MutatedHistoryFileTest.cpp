// History files changed behind the program's back (by hand, by another
// tool, by a damaged disk), in the layout this program writes and in the
// older one files still have: a change the layout's types, checks and keys
// forbid is refused by the database itself; otherwise a schema version the
// program does not know is refused without writing to the file, a run any
// part of which cannot be read whole is refused with the reason rather than
// shown with defaults, an id's beginning is taken literally, and date
// bounds work at the ends of the calendar.
#include "records/HistoryStore.h"
#include "records/HistoryVersion1.h"
#include "records/RunRecordSamples.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

using namespace velt;
using velt::test::sampleRun;

namespace {

class MutatedHistoryFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    DatabaseAddress address() const
    {
        DatabaseAddress a;
        a.filePath = path;
        return a;
    }

    std::unique_ptr<HistoryStore> open(bool readOnly, QString* error = nullptr)
    {
        HistoryOpening opening;
        opening.readOnly = readOnly;
        QString ignored;
        return HistoryStore::open(address(), error ? error : &ignored, opening);
    }

    // One run written as a recorder writes it.
    void writeRun(const RunRecord& run)
    {
        auto store = open(false);
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->insertStarted(run)) << store->lastError().toStdString();
        for (int i = 0; i < run.points.size(); ++i) {
            ASSERT_TRUE(store->insertPoint(run.id, i, run.points.at(i)));
        }
        ASSERT_TRUE(store->complete(run)) << store->lastError().toStdString();
    }

    // Statements run on the file through a connection of the test's own, as
    // another tool would, one that first drops the triggers that keep
    // recorded runs from being changed; false, with the database's reason,
    // when one of them is refused.
    bool mutate(const QStringList& statements, QString* refusal)
    {
        const QString name = QUuid::createUuid().toString();
        bool accepted = true;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            QStringList triggers;
            EXPECT_TRUE(q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger'")));
            while (q.next()) {
                triggers.append(q.value(0).toString());
            }
            for (const QString& trigger : triggers) {
                EXPECT_TRUE(q.exec(QStringLiteral("DROP TRIGGER ") + trigger));
            }
            for (const QString& statement : statements) {
                if (accepted && !q.exec(statement)) {
                    accepted = false;
                    *refusal = statement + QStringLiteral(": ") + q.lastError().text();
                }
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return accepted;
    }

    // The layouts a file may have: the one this program writes, and version
    // 1's, as older programs left it (its runs from the script).
    enum class Layout { Current, Version1 };
    static const char* layoutName(Layout layout) { return layout == Layout::Current ? "current" : "version 1"; }

    // A file in the layout holding a run with the id bad, and others; how
    // many runs it holds.
    int makeFile(Layout layout, const QString& bad)
    {
        QFile::remove(path);
        if (layout == Layout::Version1) {
            QString error;
            EXPECT_TRUE(test::makeVersion1File(path, &error)) << error.toStdString();
            return static_cast<int>(test::version1Runs().size());
        }
        writeRun(sampleRun(QStringLiteral("good"), t0));
        writeRun(sampleRun(bad, t0.addSecs(60)));
        return 2;
    }

    QByteArray fileHash() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                              : QByteArray();
    }

    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("history.sqlite"));
    const QDateTime t0 = QDateTime(QDate(2026, 3, 10), QTime(9, 30), Qt::UTC);
};

TEST_F(MutatedHistoryFileTest, UnknownSchemaVersionsAreRefusedAndNeverWrittenTo)
{
    struct Case {
        const char* name;
        QStringList statements;
        bool guarded; // the current layout refuses the change itself
    };
    const QList<Case> cases = {
        {"zero", {"UPDATE history_schema SET version = 0"}},
        {"negative", {"UPDATE history_schema SET version = -1"}},
        {"very negative", {"UPDATE history_schema SET version = -2147483648"}},
        {"text", {"UPDATE history_schema SET version = 'one'"}, true},
        {"fraction", {"UPDATE history_schema SET version = 1.5"}, true},
        {"null", {"DROP TABLE history_schema", "CREATE TABLE history_schema (version INTEGER)",
                  "INSERT INTO history_schema VALUES (NULL)"}},
        {"two rows", {"INSERT INTO history_schema (version) VALUES (1)"}, true},
        {"two rows in a table without its key",
         {"DROP TABLE history_schema", "CREATE TABLE history_schema (version INTEGER)",
          "INSERT INTO history_schema VALUES (1)", "INSERT INTO history_schema VALUES (1)"}},
        {"no row", {"DELETE FROM history_schema"}},
        {"no table", {"DROP TABLE history_schema"}},
        {"newer", {"UPDATE history_schema SET version = 99"}},
    };
    for (const Layout layout : {Layout::Current, Layout::Version1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(layoutName(layout)) + ": " + c.name);
            makeFile(layout, QStringLiteral("a1"));
            QString refusal;
            const bool accepted = mutate(c.statements, &refusal);
            ASSERT_EQ(accepted, !(c.guarded && layout == Layout::Current)) << refusal.toStdString();
            if (!accepted) {
                continue;
            }
            const QByteArray before = fileHash();
            for (const bool readOnly : {true, false}) {
                QString error;
                EXPECT_FALSE(open(readOnly, &error));
                EXPECT_TRUE(error.contains(QStringLiteral("журнал создан более новой версией программы")))
                    << error.toStdString();
            }
            EXPECT_EQ(fileHash(), before);
        }
    }
}

TEST_F(MutatedHistoryFileTest, ReadingNeverWritesAndAMissingFileIsAnEmptyHistory)
{
    {
        auto store = open(true);
        ASSERT_TRUE(store);
        EXPECT_TRUE(store->list({}).isEmpty());
        EXPECT_FALSE(store->load(QStringLiteral("a")));
    }
    EXPECT_FALSE(QFile::exists(path));
    writeRun(sampleRun(QStringLiteral("a1"), t0));
    const QByteArray before = fileHash();
    for (int i = 0; i < 3; ++i) {
        auto store = open(true);
        ASSERT_TRUE(store);
        EXPECT_EQ(store->list({}).size(), 1);
        EXPECT_TRUE(store->load(QStringLiteral("a1")));
    }
    EXPECT_EQ(fileHash(), before);
}

TEST_F(MutatedHistoryFileTest, ARunThatCannotBeReadWholeIsRefusedWithTheReason)
{
    struct Case {
        const char* name;
        QString statement; // %1: the id of the run changed
        const char* reason; // a word of the message
        bool guarded;       // the current layout refuses the change itself
    };
    const QList<Case> cases = {
        {"unknown procedure", "UPDATE runs SET procedure = 'repair' WHERE id = '%1'", "procedure", true},
        {"unknown outcome", "UPDATE runs SET outcome = 'maybe' WHERE id = '%1'", "outcome", true},
        {"text for a number", "UPDATE runs SET address = 'three' WHERE id = '%1'", "address", true},
        {"too large for the field", "UPDATE runs SET baud = 4294977296 WHERE id = '%1'", "baud"},
        {"no kind of device", "UPDATE runs SET device_kind = 7 WHERE id = '%1'", "device_kind"},
        {"a fraction for an integer", "UPDATE runs SET samples = 2.5 WHERE id = '%1'", "samples", true},
        {"not a time", "UPDATE runs SET started_utc = 'yesterday' WHERE id = '%1'", "started_utc", true},
        {"a day the calendar lacks", "UPDATE runs SET started_utc = '2026-02-30T10:00:00.000Z' WHERE id = '%1'",
         "started_utc", true},
        {"a flag neither 0 nor 1", "UPDATE runs SET coef07 = 2 WHERE id = '%1'", "coef07", true},
        {"memory not base64", "UPDATE runs SET memory_after = '!!' WHERE id = '%1'", "memory_after"},
        {"point reading as text", "UPDATE run_points SET device_value = 'x' WHERE run_id = '%1' AND seq = 1",
         "device_value", true},
        {"judgement neither 0 nor 1", "UPDATE run_points SET passed = 2 WHERE run_id = '%1' AND seq = 0", "passed",
         true},
        {"infinite coefficient", "UPDATE run_coefficients SET after_value = 1e999 WHERE run_id = '%1'",
         "after_value"},
        {"renamed points column", "ALTER TABLE run_points RENAME COLUMN device_value TO reading", "device_value"},
        {"renamed paths column", "ALTER TABLE run_paths RENAME COLUMN error_text TO text", "error_text"},
        {"dropped coefficients", "DROP TABLE run_coefficients", "run_coefficients"},
    };
    for (const Layout layout : {Layout::Current, Layout::Version1}) {
        const QString bad = layout == Layout::Current ? QStringLiteral("bad") : QStringLiteral("run-0");
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(layoutName(layout)) + ": " + c.name);
            const int runs = makeFile(layout, bad);
            QString refusal;
            QString statement = c.statement;
            statement.replace(QStringLiteral("%1"), bad);
            const bool accepted = mutate({statement}, &refusal);
            ASSERT_EQ(accepted, !(c.guarded && layout == Layout::Current)) << refusal.toStdString();
            if (!accepted) {
                continue;
            }
            auto store = open(true);
            ASSERT_TRUE(store);
            EXPECT_FALSE(store->load(bad));
            EXPECT_TRUE(store->lastError().contains(bad)) << store->lastError().toStdString();
            EXPECT_TRUE(store->lastError().contains(QLatin1String(c.reason))) << store->lastError().toStdString();
            // A list reads the row of runs without the memory images.
            const bool rowOfRuns = c.statement.startsWith(QStringLiteral("UPDATE runs")) &&
                                   !c.statement.contains(QStringLiteral("memory"));
            const QList<RunRecord> listed = store->list({});
            if (rowOfRuns) {
                // The list leaves the run out and names it.
                EXPECT_EQ(listed.size(), runs - 1);
                for (const RunRecord& run : listed) {
                    EXPECT_NE(run.id, bad);
                }
                EXPECT_TRUE(store->lastError().contains(bad)) << store->lastError().toStdString();
            }
        }
    }
}

TEST_F(MutatedHistoryFileTest, AnIdBeginningIsLiteralAndDateBoundsReachTheEndsOfTheCalendar)
{
    writeRun(sampleRun(QStringLiteral("ab_1"), t0));
    writeRun(sampleRun(QStringLiteral("abc2"), t0.addDays(1)));
    auto store = open(true);
    ASSERT_TRUE(store);
    for (const char* wildcard : {"%", "_", "ab%", "a_"}) {
        EXPECT_FALSE(store->load(QString::fromLatin1(wildcard))) << wildcard;
        EXPECT_TRUE(store->lastError().startsWith(QStringLiteral("нет записи"))) << wildcard;
    }
    ASSERT_TRUE(store->load(QStringLiteral("ab_")));
    EXPECT_EQ(store->load(QStringLiteral("ab_"))->id, QStringLiteral("ab_1"));
    EXPECT_FALSE(store->load(QStringLiteral("ab")));

    const auto count = [&store](const QDate& since, const QDate& until) {
        HistoryFilter filter;
        filter.since = since;
        filter.until = until;
        return store->list(filter).size();
    };
    EXPECT_EQ(count({}, QDate(9999, 12, 31)), 2);
    EXPECT_EQ(count(QDate(1, 1, 1), {}), 2);
    EXPECT_EQ(count(QDate(1, 1, 1), QDate(9999, 12, 31)), 2);
    EXPECT_EQ(count(QDate(9999, 12, 31), {}), 0);
    EXPECT_EQ(count({}, QDate(1, 1, 1)), 0);
}

TEST_F(MutatedHistoryFileTest, APushReplacesARunBegunButNeverCompletedWithTheWholeOne)
{
    const RunRecord run = sampleRun(QStringLiteral("cut"), t0);
    {
        auto store = open(false);
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->insertStarted(run));
        ASSERT_TRUE(store->insertPoint(run.id, 0, run.points.at(0)));
        // The whole run arrives later (as a push brings it).
        bool inserted = false;
        ASSERT_TRUE(store->insertWhole(run, &inserted)) << store->lastError().toStdString();
        EXPECT_TRUE(inserted);
        // A completed run is not replaced again.
        RunRecord other = run;
        other.message = QStringLiteral("другой");
        ASSERT_TRUE(store->insertWhole(other, &inserted));
        EXPECT_FALSE(inserted);
    }
    auto store = open(true);
    const auto loaded = store->load(run.id);
    ASSERT_TRUE(loaded) << store->lastError().toStdString();
    EXPECT_EQ(loaded->result, run.result);
    EXPECT_EQ(loaded->message, run.message);
    EXPECT_EQ(loaded->points.size(), run.points.size());
    EXPECT_EQ(loaded->paths.size(), run.paths.size());
    EXPECT_EQ(loaded->coefficients.size(), run.coefficients.size());
}

} // namespace
