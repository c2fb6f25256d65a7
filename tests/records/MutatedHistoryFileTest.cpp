// History files changed behind the program's back (by hand, by another
// tool, by a damaged disk): a schema version the program does not know is
// refused without writing to the file, a run any part of which cannot be
// read whole is refused with the reason rather than shown with defaults,
// an id's beginning is taken literally, and date bounds work at the ends
// of the calendar.
#include "records/HistoryStore.h"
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

    // Statements run on the file through a connection of the test's own.
    void mutate(const QStringList& statements)
    {
        const QString name = QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            for (const QString& statement : statements) {
                ASSERT_TRUE(q.exec(statement)) << statement.toStdString() << ": " << q.lastError().text().toStdString();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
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
    };
    const QList<Case> cases = {
        {"zero", {"UPDATE history_schema SET version = 0"}},
        {"negative", {"UPDATE history_schema SET version = -1"}},
        {"very negative", {"UPDATE history_schema SET version = -2147483648"}},
        {"text", {"UPDATE history_schema SET version = 'one'"}},
        {"fraction", {"UPDATE history_schema SET version = 1.5"}},
        {"null", {"DROP TABLE history_schema", "CREATE TABLE history_schema (version INTEGER)",
                  "INSERT INTO history_schema VALUES (NULL)"}},
        {"two rows", {"INSERT INTO history_schema VALUES (1)"}},
        {"no row", {"DELETE FROM history_schema"}},
        {"no table", {"DROP TABLE history_schema"}},
        {"newer", {"UPDATE history_schema SET version = 99"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        writeRun(sampleRun(QStringLiteral("a1"), t0));
        mutate(c.statements);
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
        QString statement;
        const char* reason; // a word of the message
    };
    const QList<Case> cases = {
        {"unknown procedure", "UPDATE runs SET procedure = 'repair' WHERE id = 'bad'", "procedure"},
        {"unknown outcome", "UPDATE runs SET outcome = 'maybe' WHERE id = 'bad'", "outcome"},
        {"text for a number", "UPDATE runs SET address = 'three' WHERE id = 'bad'", "address"},
        {"too large for the field", "UPDATE runs SET baud = 4294977296 WHERE id = 'bad'", "baud"},
        {"no kind of device", "UPDATE runs SET device_kind = 7 WHERE id = 'bad'", "device_kind"},
        {"a fraction for an integer", "UPDATE runs SET samples = 2.5 WHERE id = 'bad'", "samples"},
        {"not a time", "UPDATE runs SET started_utc = 'yesterday' WHERE id = 'bad'", "started_utc"},
        {"memory not base64", "UPDATE runs SET memory_after = '!!' WHERE id = 'bad'", "memory_after"},
        {"point reading as text", "UPDATE run_points SET device_value = 'x' WHERE run_id = 'bad' AND seq = 1",
         "device_value"},
        {"judgement neither 0 nor 1", "UPDATE run_points SET passed = 2 WHERE run_id = 'bad' AND seq = 0", "passed"},
        {"infinite coefficient", "UPDATE run_coefficients SET after_value = 1e999 WHERE run_id = 'bad'",
         "after_value"},
        {"renamed points column", "ALTER TABLE run_points RENAME COLUMN device_value TO reading", "device_value"},
        {"renamed paths column", "ALTER TABLE run_paths RENAME COLUMN error_text TO text", "error_text"},
        {"dropped coefficients", "DROP TABLE run_coefficients", "run_coefficients"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        writeRun(sampleRun(QStringLiteral("good"), t0));
        writeRun(sampleRun(QStringLiteral("bad"), t0.addSecs(60)));
        mutate({c.statement});
        auto store = open(true);
        ASSERT_TRUE(store);
        EXPECT_FALSE(store->load(QStringLiteral("bad")));
        EXPECT_TRUE(store->lastError().contains(QStringLiteral("bad"))) << store->lastError().toStdString();
        EXPECT_TRUE(store->lastError().contains(QLatin1String(c.reason))) << store->lastError().toStdString();
        // A list reads the row of runs without the memory images.
        const bool rowOfRuns = c.statement.startsWith(QStringLiteral("UPDATE runs")) &&
                               !c.statement.contains(QStringLiteral("memory"));
        const QList<RunRecord> listed = store->list({});
        if (rowOfRuns) {
            // The list leaves the run out and names it.
            ASSERT_EQ(listed.size(), 1);
            EXPECT_EQ(listed.first().id, QStringLiteral("good"));
            EXPECT_TRUE(store->lastError().contains(QStringLiteral("bad"))) << store->lastError().toStdString();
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
