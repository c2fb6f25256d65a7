// How a procedure ends when its device writes fail or a stop from outside
// meets its finish: a refused block write during the run never keeps the
// finish from giving the device its parameters back; a restore that fails is
// never reported or recorded as a success; a stop during the restore ends
// with the restore done and the run noted as stopped, not as passed.
#include "procedures/AdcCalibration.h"
#include "procedures/RunEnding.h"
#include "procedures/VerificationBench.h"

#include "shell/DeviceSession.h"

#include <gtest/gtest.h>

#include <functional>

namespace velt {
namespace {

using namespace test;

// The procedures whose run changes the device: one channel on the bench.
struct RunCase {
    const char* name;
    int model;
    bool verification;
};

const RunCase kRuns[] = {
    {"AdcKind0", 0, false},
    {"AdcKind2", 2, false},
    {"VerificationKind2", 2, true},
};

// A stop from outside (the command line's signal) the moment the finish
// begins its restore.
class StopAtRestore : public ScriptedOperator {
public:
    explicit StopAtRestore(RunState& run) : run_(run) {}
    void appendLine(const QString& objectName, const QString& line) override
    {
        ScriptedOperator::appendLine(objectName, line);
        if (line.contains(QStringLiteral("Восстановление исходных параметров прибора"))) {
            run_.requestStop();
        }
    }

private:
    RunState& run_;
};

struct RunEnd {
    bool reportedSuccess = false; // the run's own verdict reached its end
    RunRecord record;
    QStringList messages;
};

class RunRestoreOutcome : public ::testing::TestWithParam<RunCase>, public ProcedureFixture {
protected:
    void SetUp() override
    {
        connectIdentified(*this, GetParam().model);
        ASSERT_TRUE(bench.wire(device, 1));
        before = parameterSegments();
    }

    RunEnd run(Operator& through)
    {
        Exchange runExchange(session, settings, through, [this](const QString& name) { return maker(name); });
        Procedure p(runExchange);
        RunEnd end;
        if (GetParam().verification) {
            VerificationResults results;
            VerificationRun run(session, settings, through, procedureRunHooks(p, {}), results);
            end.reportedSuccess = run.run(benchRequest(1, {true, false, false, false})).evaluated;
        } else {
            end.reportedSuccess = runAdcCalibration(p, {1, false, {}});
        }
        end.record = p.recording.record();
        return end;
    }

    RunEnd run() { return run(op); }

    // Block writes (command 43) an undisturbed run sends.
    int blockWritesOfCleanRun()
    {
        const QByteArray kept = device->memory(SpaceParameters);
        bus->clearRequests();
        op.queueAnswer(true);
        const RunEnd clean = run();
        EXPECT_TRUE(clean.reportedSuccess) << shown();
        const int writes = bus->requestCount(";43;");
        device->writeMemory(SpaceParameters, 0, kept);
        op.clear();
        return writes;
    }

    QByteArray before;
};

TEST_P(RunRestoreOutcome, ARefusedWriteInTheRestoreIsNeitherReportedNorRecordedAsSuccess)
{
    const int writes = blockWritesOfCleanRun();
    ASSERT_GT(writes, 0);
    // The run's last block write belongs to its restore.
    device->refuseBlockWrite(writes);
    op.queueAnswer(true);
    const RunEnd end = run();
    EXPECT_FALSE(end.reportedSuccess);
    EXPECT_EQ(op.messageTexts().value(op.messageTexts().size() - 1), kRestoreFailedText) << shown();
    EXPECT_FALSE(QString::fromStdString(shown()).contains(QStringLiteral("успешно"))) << shown();
    EXPECT_EQ(end.record.result, RunResult::Error);
    EXPECT_EQ(end.record.message, kRestoreFailedText);
}

TEST_P(RunRestoreOutcome, ARefusedWriteDuringTheRunStillLetsTheFinishRestoreTheDevice)
{
    const int writes = blockWritesOfCleanRun();
    ASSERT_GT(writes, 4);
    // In the preparation's parameter write, its first block and later ones.
    for (const int k : {1, 2, 4}) {
        SCOPED_TRACE(k);
        device->refuseBlockWrite(k);
        op.clear();
        op.queueAnswer(true); // the failed step ends the run
        const RunEnd end = run();
        EXPECT_FALSE(end.reportedSuccess);
        EXPECT_FALSE(op.messageTexts().contains(
            QStringLiteral("Данные для записи не прочитаны из подключенного прибора. Запись отменена.")))
            << shown();
        EXPECT_NE(end.record.result, RunResult::Passed);
        EXPECT_EQ(parameterSegments(), before) << shown();
        device->refuseBlockWrite(0);
    }
}

TEST_P(RunRestoreOutcome, AStopDuringTheRestoreEndsRestoredAndNotedAsStopped)
{
    StopAtRestore stopping(session.run);
    stopping.queueAnswer(true);
    const RunEnd end = run(stopping);
    EXPECT_FALSE(end.reportedSuccess);
    EXPECT_EQ(stopping.messageTexts().value(stopping.messageTexts().size() - 1), kStoppedRestoredText);
    EXPECT_EQ(end.record.result, RunResult::Cancelled);
    EXPECT_EQ(end.record.message, kStoppedRestoredText);
    EXPECT_EQ(parameterSegments(), before);
}

INSTANTIATE_TEST_SUITE_P(Runs, RunRestoreOutcome, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<RunCase>& row) { return std::string(row.param.name); });

} // namespace
} // namespace velt
