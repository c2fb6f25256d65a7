// Every procedure hands its run to the recorder: started when it starts,
// each point as measured, completed once at its end with the outcome, the
// coefficients before and after and the memory. Runs on the simulated bench
// through the real step runner; an in-memory recorder sees the calls, and
// the same runs through the history recorder land in an SQLite file.
#include "device/FactorySettings.h"
#include "procedures/AcceptanceRun.h"
#include "procedures/AdcCalibration.h"
#include "procedures/AllChannelCalibration.h"
#include "procedures/DacCalibration.h"
#include "procedures/ProcedureRecording.h"
#include "procedures/VerificationBench.h"
#include "records/HistoryStore.h"
#include "records/StoreRecorder.h"
#include "shell/DeviceDescription.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velt {
namespace {

using namespace test;

// Keeps what the procedures hand over, in order.
class MemoryRecorder : public RunRecorder {
public:
    // Logs each call as its kind plus the run id, so tests can check order and count. Only
    // completed() keeps the run itself.
    void started(const RunRecord& record) override { calls.append(QStringLiteral("started ") + record.id); }
    void measured(const RunRecord& record, const RunPoint& point) override
    {
        calls.append(QStringLiteral("measured ") + record.id);
        // Points are kept as handed over, apart from the run's own list.
        points.append(point);
    }
    void completed(const RunRecord& record) override
    {
        calls.append(QStringLiteral("completed ") + record.id);
        runs.append(record);
    }

    QStringList calls;
    QList<RunPoint> points;
    QList<RunRecord> runs;
};

// Chooses which procedure runWith() drives.
enum class Run { Adc, Dac, All, Verify, Accept, Factory };

// Expected outcome of one procedure. The paths must match the recorded points exactly and in
// order, while the coefficient names need only appear among the run's.
struct RecordCase {
    const char* name;
    Run run;
    RunKind kind;
    RunResult result;
    QStringList paths; // the points' paths, in order
    QStringList coefficients;
};

// Each case runs one procedure on the simulated bench with a fresh fixture.
class RecordedRunsTest : public testing::TestWithParam<RecordCase> {
protected:
    void SetUp() override
    {
        f.settings.settingTimeDacMode = 40;
        connectIdentified(f, 0);
        ASSERT_TRUE(f.bench.wire(f.device, 1));
        // Queued yes answers for the limit questions, so any of the procedures can go on to write.
        for (int i = 0; i < 4; ++i) {
            f.op.queueAnswer(true); // limit questions: write
        }
    }

    // Runs the case's procedure with the recorder.
    void runWith(RunRecorder& recorder)
    {
        // The recorder reaches the procedures through the hooks. The verification and acceptance
        // runs get it through procedureRunHooks.
        ProcedureHooks hooks;
        hooks.recorder = &recorder;
        Procedure p(f.exchange, hooks);
        VerificationResults results;
        // The request is read only by the verification and acceptance runs. The calibrations take
        // their own option lists, and only those two runs set outcome.
        RunRequest request;
        request.channel = 1;
        request.modes = {true, true, true, true};
        request.classIndex = 1;
        request.classText = accuracyClassTexts().at(1);
        // The verified-runs test expects this request to give an admissible error of 0.07.
        request.coef07 = true;
        switch (GetParam().run) {
        case Run::Adc:
            runAdcCalibration(p, {1, false, {}});
            break;
        case Run::Dac:
            runDacCalibration(p, {1, true, true});
            break;
        case Run::All:
            runAllChannelCalibration(p, {1, QStringLiteral("25")});
            break;
        case Run::Verify: {
            VerificationRun run(f.session, f.settings, f.op, procedureRunHooks(p, {}), results);
            outcome = run.run(request);
            break;
        }
        case Run::Accept: {
            AcceptanceRun run(f.session, f.settings, f.op, procedureRunHooks(p, {}), results);
            outcome = run.run(request);
            break;
        }
        case Run::Factory: {
            MemoryPages pages;
            // The factory settings get the recorder through a RunRecording bound to the session
            // and settings, not through the hooks.
            RunRecording recording(&recorder, f.session, f.settings);
            recordedFactorySettings(f.exchange, f.settings.factoryPassword, pages, recording);
            break;
        }
        }
        // Copies the field texts the run filled, so path results can be compared with what the
        // fields show. For the other procedures it stays as it was.
        shownTexts = results;
    }

    ProcedureFixture f;
    RunOutcome outcome;
    VerificationResults shownTexts;
};

const QString kMeasuring = QStringLiteral("Измерение 4-20 мА");
const QString k05 = QStringLiteral("Преобразование 4-20 мА -> 0-5 мА");
const QString k020 = QStringLiteral("Преобразование 4-20 мА -> 0-20 мА");
const QString k420 = QStringLiteral("Преобразование 4-20 мА -> 4-20 мА");
const QString kAdc = QStringLiteral("АЦП");
const QString kDac05 = QStringLiteral("ЦАП 0-5 мА");
const QString kDac420 = QStringLiteral("ЦАП 4-20 мА");

// Verification keeps three points per path, so each path is repeated three times: {a, b} gives a a
// a b b b, and four paths give twelve entries.
QStringList times3(const QStringList& paths)
{
    QStringList out;
    for (const QString& path : paths) {
        out << path << path << path;
    }
    return out;
}

TEST_P(RecordedRunsTest, RunIsStartedMeasuredAndCompletedOnce)
{
    const RecordCase& c = GetParam();
    MemoryRecorder recorder;
    runWith(recorder);
    // Exactly one completed call, whatever the procedure and its result.
    ASSERT_EQ(recorder.runs.size(), 1) << f.shown();
    const RunRecord& run = recorder.runs.first();
    EXPECT_EQ(run.kind, c.kind);
    EXPECT_EQ(run.result, c.result) << run.message.toStdString() << " " << f.shown();
    EXPECT_EQ(recorder.calls.first(), QStringLiteral("started ") + run.id);
    EXPECT_EQ(recorder.calls.last(), QStringLiteral("completed ") + run.id);
    // One measured call per recorded point, plus started and completed. Any extra or missing call
    // breaks the count.
    EXPECT_EQ(recorder.calls.size(), run.points.size() + 2);
    // The end time may equal the start but never come before it.
    EXPECT_TRUE(run.started.isValid() && run.ended >= run.started);
    EXPECT_EQ(run.deviceType, deviceKindName(DeviceKind::TwoChannel, f.session.identity().familyMajVer));
    EXPECT_EQ(run.address, 1);
    EXPECT_EQ(run.baud, 9600);
    EXPECT_FALSE(run.operatorName.isEmpty());
    EXPECT_FALSE(run.memoryBefore.isEmpty());
    EXPECT_FALSE(run.memoryAfter.isEmpty());

    QStringList paths;
    for (const RunPoint& point : run.points) {
        paths.append(point.path);
        EXPECT_EQ(point.channel, 1);
    }
    EXPECT_EQ(paths, c.paths);
    QStringList names;
    for (const RunCoefficient& coefficient : run.coefficients) {
        names.append(coefficient.name);
    }
    // Only the listed names must appear, so a run may record more coefficients than the case
    // names.
    for (const QString& name : c.coefficients) {
        EXPECT_TRUE(names.contains(name)) << name.toStdString() << " in " << names.join(' ').toStdString();
    }
    if (c.run == Run::Adc || c.run == Run::All) {
        // The device came with its input off: the run changed its cells.
        const auto changed = std::find_if(run.coefficients.begin(), run.coefficients.end(), [](const RunCoefficient& k) {
            // The scale correction of channel 1 must differ before and after, showing the
            // calibration wrote it.
            return k.name == QLatin1String("ScaleCorr[1]");
        });
        ASSERT_NE(changed, run.coefficients.end());
        EXPECT_NE(changed->before, changed->after);
        EXPECT_EQ(run.points.first().nominal, 4.0);
        // value_or(0) makes a missing device value fail. A reading above 1000 shows a raw code was
        // stored, not a value in mA.
        EXPECT_GT(run.points.first().deviceValue.value_or(0), 1000.0); // a raw code
    }
}

using VerifiedRunsTest = RecordedRunsTest;

TEST_P(VerifiedRunsTest, PathsKeepTheNumbersTheFieldsShow)
{
    MemoryRecorder recorder;
    runWith(recorder);
    ASSERT_EQ(recorder.runs.size(), 1);
    const RunRecord& run = recorder.runs.first();
    ASSERT_TRUE(outcome.evaluated);
    EXPECT_EQ(run.classText, accuracyClassTexts().at(1));
    EXPECT_FLOAT_EQ(run.admissibleError, 0.07f);
    // One path result per filled field, in the same order as the fields.
    ASSERT_EQ(run.paths.size(), outcome.filled.size());
    for (int i = 0; i < run.paths.size(); ++i) {
        const RunPathResult& path = run.paths.at(i);
        EXPECT_EQ(path.field, outcome.filled.at(i));
        EXPECT_EQ(path.errorText, shownTexts.text(path.field));
        // A field with no verdict counts as passed.
        EXPECT_EQ(path.passed, shownTexts.passed(path.field).value_or(true));
        // The path's error is its worst point's.
        double worst = 0;
        // Points 3*i to 3*i+2 belong to path i: path 2 owns points 6, 7 and 8.
        for (int k = 0; k < 3; ++k) {
            const RunPoint& point = run.points.at(3 * i + k);
            EXPECT_EQ(point.path, path.path);
            // Missing errors become -1, which never beats the starting 0, so only measured errors
            // can raise the worst.
            worst = std::max(worst, point.error.value_or(-1));
        }
        // Compared as floats, because the path error may be kept at lower precision than the
        // points.
        EXPECT_FLOAT_EQ(static_cast<float>(worst), static_cast<float>(path.error));
    }
}

// The wired device comes miscalibrated: it fails at class 0.1 with 0.7.
const RecordCase kVerifyCase{"Verify", Run::Verify, RunKind::Verification, RunResult::Failed,
                             times3({kMeasuring, k05, k020, k420}), {}};
// Acceptance expects the same twelve points and failure as verification, and differs only in its
// run kind.
const RecordCase kAcceptCase{"Accept", Run::Accept, RunKind::Acceptance, RunResult::Failed,
                             times3({kMeasuring, k05, k020, k420}), {}};

// Uses the case's name as the test name suffix.
std::string caseName(const testing::TestParamInfo<RecordCase>& row)
{
    return row.param.name;
}

// ADC records two points, the DAC two per range, the full channel six, and factory settings none.
// The full-channel list checks a subset of the written coefficients.
INSTANTIATE_TEST_SUITE_P(
    Procedures, RecordedRunsTest,
    testing::Values(
        RecordCase{"Adc", Run::Adc, RunKind::AdcCalibration, RunResult::Passed, {kAdc, kAdc},
                   {"NullDreyf[1]", "ScaleCorr[1]"}},
        RecordCase{"Dac", Run::Dac, RunKind::DacCalibration, RunResult::Passed, {kDac05, kDac05, kDac420, kDac420},
                   {"NullDreif05[1]", "MasKoef05[1]", "NullDreif420[1]", "MasKoef420[1]"}},
        RecordCase{"All", Run::All, RunKind::AllChannelCalibration, RunResult::Passed,
                   {kAdc, kAdc, kDac05, kDac05, kDac420, kDac420},
                   {"NullDreyf[1]", "ScaleCorr[1]", "NullDreif05[1]", "MasKoef420[1]"}},
        kVerifyCase, kAcceptCase, RecordCase{"Factory", Run::Factory, RunKind::FactorySettings, RunResult::Passed, {}, {}}),
    caseName);

// Only verification and acceptance fill fields, so only they get the path checks.
INSTANTIATE_TEST_SUITE_P(Procedures, VerifiedRunsTest, testing::Values(kVerifyCase, kAcceptCase), caseName);

// How a run that does not reach its end is recorded: Cancel during a step
// answered Yes, a calibrator that never answers, the finish question Yes.
TEST(RecordedEndingsTest, CancelledAndFailedStepsAreTold)
{
    // Each case has its expected result and the exact message naming the step where the run
    // stopped.
    struct Case {
        const char* name;
        bool cancel;
        RunResult result;
        const char* message;
    };
    for (const Case& c : {Case{"cancel", true, RunResult::Cancelled, "Отменено на шаге: Связь с прибором"},
                          Case{"silent calibrator", false, RunResult::Error, "Не выполнен шаг: Формирование тока КАЛМ"}}) {
        SCOPED_TRACE(c.name);
        ProcedureFixture f;
        connectIdentified(f, 0);
        if (!c.cancel) {
            // No calibrator answers at this address, so the step that needs it fails.
            f.session.calibratorAddress = 9; // nobody there
        }
        if (c.cancel) {
            // Cancel is requested before the run starts, so it stops at the first step.
            f.session.run.requestCancel();
        }
        f.op.queueAnswer(true); // finish
        MemoryRecorder recorder;
        ProcedureHooks hooks;
        hooks.recorder = &recorder;
        Procedure p(f.exchange, hooks);
        VerificationResults results;
        VerificationRun run(f.session, f.settings, f.op, procedureRunHooks(p, {}), results);
        RunRequest request;
        request.channel = 1;
        // Only the first mode, which keeps the run short.
        request.modes = {true, false, false, false};
        request.classText = accuracyClassTexts().at(0);
        // The run is never evaluated, yet the recorder still gets one completed run that carries
        // the result and the message.
        EXPECT_FALSE(run.run(request).evaluated);
        ASSERT_EQ(recorder.runs.size(), 1);
        EXPECT_EQ(recorder.runs.first().result, c.result);
        EXPECT_EQ(recorder.runs.first().message, QString::fromUtf8(c.message));
    }
}

// The history recorder puts a verification into the SQLite file the
// settings name, with its points and path results.
TEST(StoreRecorderTest, VerificationLandsInTheConfiguredFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ProcedureFixture f;
    f.settings.settingTimeDacMode = 40;
    HistorySettings history;
    // A plain file path as the database setting makes the recorder write to an SQLite file.
    history.database = dir.filePath(QStringLiteral("bench.sqlite"));
    history.operatorName = QStringLiteral("Петров");
    connectIdentified(f, 0);
    ASSERT_TRUE(f.bench.wire(f.device, 1));
    f.op.queueAnswer(true);

    StoreRecorder recorder(history, f.op);
    ProcedureHooks hooks;
    hooks.recorder = &recorder;
    Procedure p(f.exchange, hooks);
    VerificationResults results;
    // The run object lives only inside the lambda. Only its outcome is copied out before the file
    // is read.
    const RunOutcome outcome = [&] {
        VerificationRun run(f.session, f.settings, f.op, procedureRunHooks(p, {}), results);
        RunRequest request;
        request.channel = 1;
        request.modes = {true, false, false, true};
        request.classIndex = 4;
        request.classText = accuracyClassTexts().at(4);
        return run.run(request);
    }();
    ASSERT_TRUE(outcome.evaluated) << f.shown();
    EXPECT_TRUE(recorder.lastRunStored());

    DatabaseAddress address;
    address.filePath = history.database;
    auto store = HistoryStore::open(address, nullptr);
    ASSERT_TRUE(store);
    // The recorder reports the id it stored, and that id is used to read the run back.
    const auto run = store->load(recorder.lastRunId());
    ASSERT_TRUE(run) << store->lastError().toStdString();
    // The stored result follows the outcome: Passed only when every path passed.
    EXPECT_EQ(run->result, outcome.allPassed ? RunResult::Passed : RunResult::Failed);
    EXPECT_EQ(run->operatorName, QStringLiteral("Петров"));
    // Only the first and fourth modes were requested, and they are stored under these names.
    EXPECT_EQ(run->modes, (QStringList{"adc", "420"}));
    // Two paths of three points each.
    EXPECT_EQ(run->points.size(), 6);
    ASSERT_EQ(run->paths.size(), 2);
    EXPECT_EQ(run->paths.at(0).errorText, results.text(outcome.filled.at(0)));
    EXPECT_EQ(run->paths.at(1).errorText, results.text(outcome.filled.at(1)));
}

} // namespace
} // namespace velt
