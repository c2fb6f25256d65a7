// The recorder never loses a run it says is recorded: a file another
// program keeps locked is waited for (the busy time-out) and what could not
// be written is written at the run's end; a full disk or a lock that never
// ends is reported once and the run is not said to be recorded; a server
// lost during a run sends the whole run to the local file, and a push later
// makes the server's copy whole.
#include "records/HistoryAccess.h"
#include "records/HistoryStore.h"
#include "records/RunRecordSamples.h"
#include "records/StoreRecorder.h"
#include "support/FileSizeLimit.h"
#include "support/PostgresSuite.h"
#include "support/ScriptedOperator.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace velt;
using velt::test::FileSizeLimit;
using velt::test::sampleRun;
using velt::test::ScriptedOperator;

namespace {

// Another program's write lock on an SQLite file, held from construction
// until release() (or the end).
class FileLock {
public:
    explicit FileLock(const QString& path) : name_(QUuid::createUuid().toString())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(path);
        held_ = db.open() && QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    ~FileLock()
    {
        release();
        QSqlDatabase::removeDatabase(name_);
    }
    bool held() const { return held_; }
    void release()
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        if (held_) {
            QSqlQuery(db).exec(QStringLiteral("COMMIT"));
            held_ = false;
        }
        db.close();
    }

private:
    QString name_;
    bool held_ = false;
};

class RecorderKeepsRunsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings.database = path;
        // The schema exists before anyone locks the file.
        DatabaseAddress address;
        address.filePath = path;
        ASSERT_TRUE(HistoryStore::open(address, nullptr));
    }

    std::optional<RunRecord> stored(const QString& id) const
    {
        DatabaseAddress address;
        address.filePath = path;
        auto store = HistoryStore::open(address, nullptr);
        return store ? store->load(id) : std::nullopt;
    }

    static void expectWhole(const std::optional<RunRecord>& loaded, const RunRecord& run)
    {
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->result, run.result);
        EXPECT_EQ(loaded->points.size(), run.points.size());
        EXPECT_EQ(loaded->paths.size(), run.paths.size());
        EXPECT_EQ(loaded->coefficients.size(), run.coefficients.size());
    }

    // The run handed over as a procedure hands it, the record growing with
    // each point; between() runs after the first point.
    static void record(RunRecorder& recorder, const RunRecord& run, const std::function<void()>& between = {})
    {
        RunRecord growing = run;
        growing.points.clear();
        growing.paths.clear();
        growing.coefficients.clear();
        recorder.started(growing);
        for (int i = 0; i < run.points.size(); ++i) {
            growing.points.append(run.points.at(i));
            recorder.measured(growing, run.points.at(i));
            if (i == 0 && between) {
                between();
            }
        }
        recorder.completed(run);
    }

    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("history.sqlite"));
    HistorySettings settings;
    ScriptedOperator op;
    const QDateTime t0 = QDateTime(QDate(2026, 5, 2), QTime(7, 0), Qt::UTC);
};

TEST_F(RecorderKeepsRunsTest, AWriteWaitsForALockHeldMoreThanTenSeconds)
{
    // Another program holds the file for 12 s while the run starts.
    std::atomic<bool> locked = false;
    std::thread other([this, &locked] {
        FileLock lock(path);
        locked = lock.held();
        QThread::msleep(12000);
    });
    while (!locked) {
        QThread::msleep(10);
    }
    StoreRecorder recorder(settings, op);
    const RunRecord run = sampleRun(QStringLiteral("waited"), t0);
    QElapsedTimer waited;
    waited.start();
    record(recorder, run);
    other.join();
    EXPECT_GE(waited.elapsed(), 10000);
    EXPECT_TRUE(recorder.lastRunStored()) << op.messageTexts().join('|').toStdString();
    EXPECT_TRUE(op.messageTexts().isEmpty());
    expectWhole(stored(run.id), run);
}

TEST_F(RecorderKeepsRunsTest, WritesALockRefusedAreKeptAndWrittenAtTheEnd)
{
    settings.busyTimeoutMs = 200;
    StoreRecorder recorder(settings, op);
    const RunRecord run = sampleRun(QStringLiteral("kept"), t0);
    {
        FileLock lock(path);
        ASSERT_TRUE(lock.held());
        RunRecord growing = run;
        growing.points = {run.points.at(0)};
        recorder.started(growing);
        recorder.measured(growing, run.points.at(0));
        EXPECT_FALSE(recorder.lastRunStored());
    }
    recorder.measured(run, run.points.at(1));
    recorder.completed(run);
    EXPECT_TRUE(recorder.lastRunStored()) << op.messageTexts().join('|').toStdString();
    EXPECT_TRUE(op.messageTexts().isEmpty()) << op.messageTexts().join('|').toStdString();
    expectWhole(stored(run.id), run);
}

TEST_F(RecorderKeepsRunsTest, ALockThatNeverEndsOrAFullDiskIsReportedOnceAsNotRecorded)
{
    settings.busyTimeoutMs = 200;
    {
        FileLock lock(path);
        ASSERT_TRUE(lock.held());
        StoreRecorder recorder(settings, op);
        record(recorder, sampleRun(QStringLiteral("locked"), t0));
        EXPECT_FALSE(recorder.lastRunStored());
    }
    ASSERT_EQ(op.messageTexts().size(), 1) << op.messageTexts().join('|').toStdString();
    EXPECT_TRUE(op.messageTexts().first().contains(QStringLiteral("не записана"))) << op.messageTexts().first().toStdString();
    EXPECT_FALSE(stored(QStringLiteral("locked")));

    // The disk fills after the run has started.
    StoreRecorder recorder(settings, op);
    RunRecord run = sampleRun(QStringLiteral("full"), t0);
    run.memoryAfter = QByteArray(256 * 1024, 'x'); // more than the file can grow by
    record(recorder, run, [this] {
        static std::unique_ptr<FileSizeLimit> limit;
        limit = std::make_unique<FileSizeLimit>(static_cast<rlim_t>(QFileInfo(path).size() + 4096));
    });
    EXPECT_FALSE(recorder.lastRunStored());
    EXPECT_EQ(op.messageTexts().size(), 2);
}

class RecorderServerTest : public velt::test::PostgresSuite<RecorderKeepsRunsTest> {};

TEST_F(RecorderServerTest, AServerLostDuringARunSendsTheWholeRunToTheLocalFileAndAPushMakesItWhole)
{
    settings.database = cluster->address();
    RunRecord run = sampleRun(QUuid::createUuid().toString(QUuid::WithoutBraces), t0);
    for (int i = 0; i < 9; ++i) {
        run.points.append({QStringLiteral("АЦП"), 1, double(i), 4.0, 4.0, std::nullopt, std::nullopt, std::nullopt});
    }
    StoreRecorder recorder(settings, op);
    record(recorder, run, [] { ASSERT_TRUE(cluster->stop()) << cluster->reason().toStdString(); });
    EXPECT_TRUE(recorder.lastRunStored());
    ASSERT_EQ(op.messageTexts().size(), 1);
    EXPECT_TRUE(op.messageTexts().first().contains(defaultHistoryFile())) << op.messageTexts().first().toStdString();

    DatabaseAddress local;
    local.filePath = defaultHistoryFile();
    {
        auto store = HistoryStore::open(local, nullptr);
        ASSERT_TRUE(store);
        expectWhole(store->load(run.id), run);
    }

    ASSERT_TRUE(cluster->start()) << cluster->reason().toStdString();
    const PushOutcome pushed = pushLocalRuns(settings, op);
    EXPECT_TRUE(pushed.done) << op.messageTexts().join('|').toStdString();
    EXPECT_GE(pushed.sent, 1);
    QString error;
    auto server = HistoryStore::open(*parseDatabaseAddress(cluster->address()), &error);
    ASSERT_TRUE(server) << error.toStdString();
    expectWhole(server->load(run.id), run);
    // A second push has nothing more to send.
    EXPECT_EQ(pushLocalRuns(settings, op).sent, 0);
}

} // namespace
