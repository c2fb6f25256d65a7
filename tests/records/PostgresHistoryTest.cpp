// The history on a real PostgreSQL server that the suite starts itself (a
// throw-away cluster on a Unix socket in a temporary folder): the schema is
// made on first use, several benches writing at once keep every run, a
// server that cannot be reached sends the run to the local file with one
// message, and a push sends each local run once.
#include "records/DatabaseAddress.h"
#include "records/HistoryAccess.h"
#include "records/HistoryStore.h"
#include "records/RunRecordSamples.h"
#include "records/StoreRecorder.h"
#include "records/HistorySettings.h"
#include "support/PostgresSuite.h"
#include "support/ScriptedOperator.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace velt;
using velt::test::PostgresCluster;
using velt::test::sampleRun;
using velt::test::ScriptedOperator;

namespace {

// Fixture over the suite's shared cluster. Each helper opens its own store or recorder from the
// cluster's address string, so no test reuses another test's connection.
class PostgresHistoryTest : public velt::test::PostgresSuite<> {
protected:
    // Opens a fresh store on the shared cluster and returns it even when opening failed. It uses
    // EXPECT because a gtest ASSERT cannot sit in a function that returns a value, so each caller
    // must ASSERT_TRUE the result. The address string is dereferenced after parsing without a
    // check.
    static std::unique_ptr<HistoryStore> server()
    {
        QString error;
        auto store = HistoryStore::open(*parseDatabaseAddress(cluster->address()), &error);
        EXPECT_TRUE(store) << error.toStdString();
        return store;
    }

    // A run handed over as a procedure hands it.
    static void record(RunRecorder& recorder, const RunRecord& run)
    {
        // Same order a procedure uses: started once, measured once per point in order, then
        // completed. The full run is passed at every call.
        recorder.started(run);
        for (const RunPoint& point : run.points) {
            recorder.measured(run, point);
        }
        recorder.completed(run);
    }

    // A fixed UTC instant, so stored start times can be compared exactly after a round trip
    // through the server.
    const QDateTime t0 = QDateTime(QDate(2026, 4, 1), QTime(8, 0), Qt::UTC);
};


TEST_F(PostgresHistoryTest, RunReadsBackWholeFromTheServer)
{
    auto store = server();
    ASSERT_TRUE(store);
    // The first open on a fresh cluster creates the schema, and the version it reports must match
    // the code's constant.
    EXPECT_EQ(store->schemaVersion(), HistoryStore::kSchemaVersion);
    HistorySettings settings;
    settings.database = cluster->address();
    ScriptedOperator op;
    // The recorder gets only the address string and makes its own connection. The store opened
    // above only reads back what the recorder wrote.
    StoreRecorder recorder(settings, op);
    const RunRecord run = sampleRun(QStringLiteral("pg-roundtrip"), t0);
    record(recorder, run);
    EXPECT_TRUE(recorder.lastRunStored()) << op.messageTexts().join('|').toStdString();
    const auto loaded = store->load(run.id);
    ASSERT_TRUE(loaded) << store->lastError().toStdString();
    EXPECT_EQ(loaded->result, run.result);
    EXPECT_EQ(loaded->started, run.started);
    EXPECT_EQ(loaded->points.size(), run.points.size());
    // These expect empty optionals and a false verdict to come back as such, not turned into zero
    // or true.
    EXPECT_EQ(loaded->points.at(2).deviceValue, std::nullopt);
    EXPECT_EQ(loaded->points.at(1).passed, std::optional<bool>(false));
    EXPECT_EQ(loaded->paths.at(0).errorText, run.paths.at(0).errorText);
    EXPECT_EQ(loaded->coefficients.at(1).before, std::nullopt);
    EXPECT_EQ(loaded->memoryAfter, run.memoryAfter);
    EXPECT_EQ(loaded->temperature, run.temperature);
}

// Three threads write at the same time, each with its own settings, operator and a new recorder
// per run. Ids, start times and serials differ per bench, so every run can be found afterwards.
TEST_F(PostgresHistoryTest, ThreeBenchesAtOnceRecordEveryRun)
{
    constexpr int kBenches = 3;
    constexpr int kRunsEach = 4;
    std::vector<std::thread> benches;
    for (int b = 0; b < kBenches; ++b) {
        benches.emplace_back([this, b] {
            HistorySettings settings;
            settings.database = cluster->address();
            settings.operatorName = QStringLiteral("bench-%1").arg(b);
            ScriptedOperator op;
            for (int r = 0; r < kRunsEach; ++r) {
                StoreRecorder recorder(settings, op);
                // Start offsets are b*10+r seconds, for example bench 2 run 3 starts 23 s after
                // t0, so no two runs share a start time.
                RunRecord run = sampleRun(QStringLiteral("bench%1-run%2").arg(b).arg(r), t0.addSecs(b * 10 + r),
                                          QStringLiteral("serial-%1").arg(b));
                for (RunPoint& point : run.points) {
                    // Every point's nominal encodes its writer: bench 1 run 2 gives 102. Reading
                    // back then shows whether points were mixed between runs.
                    point.nominal = b * 100 + r;
                }
                record(recorder, run);
                EXPECT_TRUE(recorder.lastRunStored()) << op.messageTexts().join('|').toStdString();
            }
        });
    }
    // All writers must finish before the reading store counts their runs.
    for (std::thread& t : benches) {
        t.join();
    }
    auto store = server();
    ASSERT_TRUE(store);
    for (int b = 0; b < kBenches; ++b) {
        HistoryFilter filter;
        filter.serial = QStringLiteral("serial-%1").arg(b);
        // Filtering by the bench's serial must find exactly four runs per bench. A lost or
        // duplicated run changes the count.
        EXPECT_EQ(store->list(filter).size(), kRunsEach);
        for (int r = 0; r < kRunsEach; ++r) {
            const auto run = store->load(QStringLiteral("bench%1-run%2").arg(b).arg(r));
            ASSERT_TRUE(run);
            // The sample run carries three points. The size is asserted before the nominal check
            // indexes into them.
            ASSERT_EQ(run->points.size(), 3);
            for (const RunPoint& point : run->points) {
                EXPECT_EQ(point.nominal, b * 100 + r);
            }
        }
    }
}

TEST_F(PostgresHistoryTest, UnreachableServerFallsBackAndPushSendsEachRunOnce)
{
    HistorySettings settings;
    settings.database = cluster->unreachableAddress();
    ScriptedOperator op;
    DatabaseAddress local;
    local.filePath = defaultHistoryFile();
    // Returns -1 when the local file cannot be opened, so a broken file fails the count checks
    // instead of matching by chance.
    const auto localCount = [&local] {
        auto store = HistoryStore::open(local, nullptr);
        return store ? store->list({}).size() : -1;
    };
    // The default local file can already hold runs from earlier tests, so only the growth by two
    // is checked.
    const qsizetype before = localCount();
    for (int r = 0; r < 2; ++r) {
        StoreRecorder recorder(settings, op);
        record(recorder, sampleRun(QStringLiteral("offline-%1").arg(r), t0.addSecs(r), QStringLiteral("offline")));
        // A run that falls back to the local file still counts as recorded.
        EXPECT_TRUE(recorder.lastRunStored());
    }
    // One message per run, naming the server and the local file.
    const QStringList messages = op.messageTexts();
    // One message per run, so two runs give exactly two messages.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages.at(0).contains(QStringLiteral("недоступен"))) << messages.at(0).toStdString();
    EXPECT_TRUE(messages.at(0).contains(defaultHistoryFile()));
    EXPECT_EQ(localCount(), before + 2);

    settings.database = cluster->address();
    const PushOutcome first = pushLocalRuns(settings, op);
    EXPECT_TRUE(first.done) << op.messageTexts().join('|').toStdString();
    // At least two, because the local file may hold other runs that the same push sends.
    EXPECT_GE(first.sent, 2);
    const PushOutcome second = pushLocalRuns(settings, op);
    EXPECT_TRUE(second.done);
    // A second push finds nothing left to send.
    EXPECT_EQ(second.sent, 0);
    EXPECT_EQ(second.present, 0);

    auto store = server();
    ASSERT_TRUE(store);
    HistoryFilter filter;
    filter.serial = QStringLiteral("offline");
    const QList<RunRecord> runs = store->list(filter);
    // Exactly two offline runs on the server show that each was pushed once and never duplicated.
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(store->load(QStringLiteral("offline-0"))->points.size(), 3);
}

TEST_F(PostgresHistoryTest, PasswordIsNeverShown)
{
    const QString secret = QStringLiteral("s3cr3t-w0rd");
    HistorySettings settings;
    // The address carries the password in its user-info part, and the server in it cannot be
    // reached, so the recorder must report the address.
    settings.database = QStringLiteral("postgresql://postgres:") + secret +
                               QStringLiteral("@127.0.0.1:1/postgres"); // nothing listens on port 1
    ScriptedOperator op;
    StoreRecorder recorder(settings, op);
    record(recorder, sampleRun(QStringLiteral("secret-run"), t0));
    ASSERT_FALSE(op.messageTexts().isEmpty());
    for (const QString& message : op.messageTexts()) {
        EXPECT_FALSE(message.contains(secret)) << message.toStdString();
    }
    // The reported address keeps the user and host but drops the password and its colon.
    EXPECT_TRUE(op.messageTexts().first().contains(QStringLiteral("postgresql://postgres@127.0.0.1:1/postgres")));
}

} // namespace

// The password kept out of the settings: the server client's own password
// file, named by the address's passfile option (or ~/.pgpass by default).
TEST(PostgresPasswordFileTest, APasswordFileOpensAServerThatAsksForAPassword)
{
    // A separate cluster owned by this test, not the suite's one, because it is switched to
    // password login.
    PostgresCluster cluster;
    if (!cluster.installed()) {
        GTEST_SKIP() << cluster.reason().toStdString();
    }
    // A missing server installation skips the test, while an installed server that fails to start
    // fails it.
    ASSERT_TRUE(cluster.available()) << cluster.reason().toStdString();
    ASSERT_TRUE(cluster.requirePassword(QStringLiteral("pw-5160"))) << cluster.reason().toStdString();
    QTemporaryDir dir;
    const QString passfile = dir.filePath(QStringLiteral("pgpass"));
    {
        QFile file(passfile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Password-file line in the libpq format host:port:database:user:password, with wildcards
        // matching any host, port and database.
        file.write("*:*:*:postgres:pw-5160\n");
    }
    // libpq ignores a password file that group or others can read, so it is limited to the owner.
    ASSERT_TRUE(QFile::setPermissions(passfile, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QString error;
    // Without the password file, the server that now asks for a password refuses the connection.
    EXPECT_FALSE(HistoryStore::open(*parseDatabaseAddress(cluster.address()), &error));
    const auto address = parseDatabaseAddress(cluster.address() + QStringLiteral("&passfile=") + passfile);
    ASSERT_TRUE(address);
    // The password comes only from the file, never from the parsed address.
    EXPECT_TRUE(address->password.isEmpty());
    auto store = HistoryStore::open(*address, &error);
    ASSERT_TRUE(store) << error.toStdString();
    EXPECT_EQ(store->schemaVersion(), HistoryStore::kSchemaVersion);
}
