// The history database on SQLite: a run written as it goes reads back whole,
// a run that never completed reads as interrupted with the points it had,
// lists filter and sort, the schema carries its version, and several
// writers at once keep every run and its points apart.
#include "records/HistoryStore.h"
#include "records/RunRecordSamples.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace velt;
using velt::test::sampleRun;

namespace {

class HistoryStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    std::unique_ptr<HistoryStore> openStore()
    {
        DatabaseAddress address;
        address.filePath = dir.filePath(QStringLiteral("sub/history.sqlite"));
        QString error;
        auto store = HistoryStore::open(address, &error);
        EXPECT_TRUE(store) << error.toStdString();
        return store;
    }

    // A run written as a recorder writes it: started, points, completed.
    static void writeAsItGoes(HistoryStore& store, const RunRecord& run)
    {
        ASSERT_TRUE(store.insertStarted(run)) << store.lastError().toStdString();
        for (int i = 0; i < run.points.size(); ++i) {
            ASSERT_TRUE(store.insertPoint(run.id, i, run.points.at(i))) << store.lastError().toStdString();
        }
        ASSERT_TRUE(store.complete(run)) << store.lastError().toStdString();
    }

    QTemporaryDir dir;
    const QDateTime t0 = QDateTime(QDate(2026, 3, 10), QTime(9, 30), Qt::UTC);
};

void expectSameRun(const RunRecord& a, const RunRecord& b)
{
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.started, b.started);
    EXPECT_EQ(a.ended, b.ended);
    EXPECT_EQ(a.result, b.result);
    EXPECT_EQ(a.message, b.message);
    EXPECT_EQ(a.serial, b.serial);
    EXPECT_EQ(a.deviceType, b.deviceType);
    EXPECT_EQ(a.calibratorModel, b.calibratorModel);
    EXPECT_EQ(a.modes, b.modes);
    EXPECT_EQ(a.temperature, b.temperature);
    EXPECT_EQ(a.settlingDacMode, b.settlingDacMode);
    EXPECT_EQ(a.operatorName, b.operatorName);
    ASSERT_EQ(a.points.size(), b.points.size());
    for (int i = 0; i < a.points.size(); ++i) {
        EXPECT_EQ(a.points[i].path, b.points[i].path);
        EXPECT_EQ(a.points[i].deviceValue, b.points[i].deviceValue);
        EXPECT_EQ(a.points[i].error, b.points[i].error);
        EXPECT_EQ(a.points[i].passed, b.points[i].passed);
    }
    ASSERT_EQ(a.paths.size(), b.paths.size());
    EXPECT_EQ(a.paths[0].errorText, b.paths[0].errorText);
    EXPECT_EQ(a.paths[0].passed, b.paths[0].passed);
    ASSERT_EQ(a.coefficients.size(), b.coefficients.size());
    for (int i = 0; i < a.coefficients.size(); ++i) {
        EXPECT_EQ(a.coefficients[i].name, b.coefficients[i].name);
        EXPECT_EQ(a.coefficients[i].before, b.coefficients[i].before);
        EXPECT_EQ(a.coefficients[i].after, b.coefficients[i].after);
    }
    EXPECT_EQ(a.memoryBefore, b.memoryBefore);
    EXPECT_EQ(a.memoryAfter, b.memoryAfter);
}

} // namespace

TEST_F(HistoryStoreTest, RunWrittenAsItGoesReadsBackWhole)
{
    auto store = openStore();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->schemaVersion(), HistoryStore::kSchemaVersion);
    const RunRecord run = sampleRun(QStringLiteral("a1b2c3d4-0000-0000-0000-000000000001"), t0);
    writeAsItGoes(*store, run);

    const auto loaded = store->load(run.id);
    ASSERT_TRUE(loaded) << store->lastError().toStdString();
    expectSameRun(run, *loaded);
    // A unique beginning of the id finds it too; an unknown one does not.
    EXPECT_TRUE(store->load(QStringLiteral("a1b2c3")));
    EXPECT_FALSE(store->load(QStringLiteral("ffff")));
    EXPECT_FALSE(store->load(QString()));
}

TEST_F(HistoryStoreTest, RunThatNeverCompletedIsInterruptedWithItsPoints)
{
    auto store = openStore();
    ASSERT_TRUE(store);
    const RunRecord run = sampleRun(QStringLiteral("dead0000-0000-0000-0000-000000000001"), t0);
    ASSERT_TRUE(store->insertStarted(run));
    ASSERT_TRUE(store->insertPoint(run.id, 0, run.points.at(0)));
    store.reset(); // the program is gone

    auto reopened = openStore();
    ASSERT_TRUE(reopened);
    const auto loaded = reopened->load(run.id);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->result, RunResult::Interrupted);
    EXPECT_FALSE(loaded->ended.isValid());
    EXPECT_EQ(loaded->points.size(), 1);
    EXPECT_TRUE(loaded->paths.isEmpty());
    // Completing a run that was never started is refused, not half-written.
    RunRecord stranger = sampleRun(QStringLiteral("beef0000-0000-0000-0000-000000000001"), t0);
    EXPECT_FALSE(reopened->complete(stranger));
    EXPECT_FALSE(reopened->load(stranger.id));
}

TEST_F(HistoryStoreTest, ListsFilterAndPutTheNewestFirst)
{
    auto store = openStore();
    ASSERT_TRUE(store);
    RunRecord old = sampleRun(QStringLiteral("00000000-0000-0000-0000-000000000001"), t0.addDays(-5));
    RunRecord calibration = sampleRun(QStringLiteral("00000000-0000-0000-0000-000000000002"), t0.addDays(-1),
                                      QStringLiteral("05-0043"));
    calibration.kind = RunKind::AdcCalibration;
    calibration.result = RunResult::Passed;
    calibration.deviceKind = 2;
    RunRecord latest = sampleRun(QStringLiteral("00000000-0000-0000-0000-000000000003"), t0);
    latest.result = RunResult::Cancelled;
    for (const RunRecord& run : {old, calibration, latest}) {
        writeAsItGoes(*store, run);
    }
    const auto ids = [&store](const HistoryFilter& filter) {
        QStringList out;
        for (const RunRecord& run : store->list(filter)) {
            out.append(run.id.right(1));
        }
        return out;
    };
    HistoryFilter bySerial;
    bySerial.serial = QStringLiteral("05-0042");
    HistoryFilter byKind;
    byKind.deviceKind = 2;
    HistoryFilter byProcedure;
    byProcedure.procedure = RunKind::Verification;
    HistoryFilter byOutcome;
    byOutcome.outcome = RunResult::Cancelled;
    HistoryFilter byDates;
    byDates.since = t0.addDays(-2).toLocalTime().date();
    byDates.until = t0.addDays(-1).toLocalTime().date();
    HistoryFilter lastDayOnly;
    lastDayOnly.since = t0.toLocalTime().date();
    lastDayOnly.until = t0.toLocalTime().date();

    EXPECT_EQ(ids({}), (QStringList{"3", "2", "1"}));
    EXPECT_EQ(ids(bySerial), (QStringList{"3", "1"}));
    EXPECT_EQ(ids(byKind), (QStringList{"2"}));
    EXPECT_EQ(ids(byProcedure), (QStringList{"3", "1"}));
    EXPECT_EQ(ids(byOutcome), (QStringList{"3"}));
    EXPECT_EQ(ids(byDates), (QStringList{"2"}));
    EXPECT_EQ(ids(lastDayOnly), (QStringList{"3"}));
}

TEST_F(HistoryStoreTest, SchemaOfANewerProgramIsRefused)
{
    ASSERT_TRUE(openStore());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bump"));
        db.setDatabaseName(dir.filePath(QStringLiteral("sub/history.sqlite")));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE history_schema SET version = 99")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bump"));
    DatabaseAddress address;
    address.filePath = dir.filePath(QStringLiteral("sub/history.sqlite"));
    QString error;
    EXPECT_FALSE(HistoryStore::open(address, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("99"))) << error.toStdString();
}

TEST_F(HistoryStoreTest, SeveralWritersAtOnceKeepEveryRunApart)
{
    ASSERT_TRUE(openStore()); // the schema exists before the writers race
    constexpr int kWriters = 4;
    constexpr int kRunsEach = 5;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([this, w] {
            auto store = openStore();
            ASSERT_TRUE(store);
            for (int r = 0; r < kRunsEach; ++r) {
                RunRecord run = sampleRun(QStringLiteral("%1-%2").arg(w).arg(r), t0.addSecs(w * 100 + r),
                                          QStringLiteral("serial-%1").arg(w));
                for (RunPoint& point : run.points) {
                    point.nominal = w * 1000 + r; // marks whose point it is
                }
                writeAsItGoes(*store, run);
            }
        });
    }
    for (std::thread& t : writers) {
        t.join();
    }
    auto store = openStore();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->list({}).size(), kWriters * kRunsEach);
    for (int w = 0; w < kWriters; ++w) {
        for (int r = 0; r < kRunsEach; ++r) {
            const auto run = store->load(QStringLiteral("%1-%2").arg(w).arg(r));
            ASSERT_TRUE(run);
            EXPECT_EQ(run->serial, QStringLiteral("serial-%1").arg(w));
            EXPECT_EQ(run->result, RunResult::Failed);
            ASSERT_EQ(run->points.size(), 3);
            for (const RunPoint& point : run->points) {
                EXPECT_EQ(point.nominal, w * 1000 + r);
            }
        }
    }
}

TEST_F(HistoryStoreTest, WholeRunIsInsertedOnceAndUnpushedRunsWaitForTheirEnd)
{
    auto store = openStore();
    ASSERT_TRUE(store);
    const RunRecord done = sampleRun(QStringLiteral("11111111-0000-0000-0000-000000000001"), t0);
    RunRecord running = sampleRun(QStringLiteral("22222222-0000-0000-0000-000000000002"), QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(store->insertStarted(running));
    bool inserted = false;
    ASSERT_TRUE(store->insertWhole(done, &inserted));
    EXPECT_TRUE(inserted);
    ASSERT_TRUE(store->insertWhole(done, &inserted));
    EXPECT_FALSE(inserted);
    expectSameRun(done, *store->load(done.id));

    // The run still going is not offered until it is a day old.
    const QDateTime dayAgo = QDateTime::currentDateTimeUtc().addDays(-1);
    EXPECT_EQ(store->unpushedIds(dayAgo), QStringList{done.id});
    EXPECT_EQ(store->unpushedIds(QDateTime::currentDateTimeUtc().addSecs(60)), (QStringList{done.id, running.id}));
    ASSERT_TRUE(store->markPushed(done.id));
    EXPECT_TRUE(store->unpushedIds(dayAgo).isEmpty());
}
