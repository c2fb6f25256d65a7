// The step runner's finish-or-repeat rule and the device measurement with
// its averaging, the "слишком мал" rule and the farthest-value accumulators.
#include "procedures/ProcedureFixture.h"

#include "shell/DeviceSession.h"
#include "shell/StepStatus.h"

#include <QMutex>
#include <gtest/gtest.h>

#include <QtEndian>
#include <bit>

using namespace velt;
using namespace velt::test;

namespace {

const StepControls kControls{QStringLiteral("btnCancel"), QStringLiteral("edCode"), QStringLiteral("edCurrent"),
                             QStringLiteral("MemoLog"), QStringLiteral("MemoStatus"), QStringLiteral("ListSteps")};

// What one attempt of a scripted action does.
enum Effect { Succeed, Fail, Cancel, CancelAndConfirm, Stop };

struct RunnerCase {
    const char* name;
    QList<Effect> attempts; // one per run of the action; the last repeats
    QList<bool> answers;    // to the finish questions, in order
    bool verification;
    StepOutcome outcome;
    int actionRuns;
    QStringList questions; // "caption|text" of each question asked
    bool cancelShowsCancelling;
    bool stoppedBefore = false; // the run was stopped before the step began
};

class StepRunnerTest : public ::testing::TestWithParam<RunnerCase>, public ProcedureFixture {};

TEST_P(StepRunnerTest, RepeatsOrFinishesAsAnswered)
{
    const RunnerCase& c = GetParam();
    for (bool answer : c.answers) {
        op.queueAnswer(answer);
    }
    const RunGuard run(session.run, c.verification ? GuardedRun::Verification : GuardedRun::AdcCalibration);
    int runs = 0;
    ProcedureHooks hooks;
    hooks.writeOtherSettings = [&] {
        const Effect effect = c.attempts.value(runs, c.attempts.last());
        ++runs;
        switch (effect) {
        case Succeed:
            return true;
        case Fail:
            session.errorFlag = true;
            return false;
        case Cancel:
            session.run.requestCancel();
            return true;
        case CancelAndConfirm:
            session.run.cancelAndFinish();
            return false;
        case Stop:
            session.run.requestStop();
            return true;
        }
        return true;
    };
    Procedure procedure(exchange, hooks);
    if (c.stoppedBefore) {
        session.run.requestStop();
    }
    int finishes = 0;
    const StepOutcome outcome = runStep(procedure, {StepAction::WriteOtherSettings}, kControls, [&] { ++finishes; });

    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(runs, c.actionRuns);
    EXPECT_EQ(finishes, outcome == StepOutcome::Finished ? 1 : 0);
    QStringList asked;
    for (const auto& message : op.messages()) {
        EXPECT_TRUE(message.question);
        EXPECT_EQ(message.icon, MessageIcon::Warning);
        asked.append(message.caption + QLatin1Char('|') + message.text);
    }
    EXPECT_EQ(asked, c.questions);
    EXPECT_EQ(op.lastText(QStringLiteral("btnCancel")) == QStringLiteral("Отменяю..."), c.cancelShowsCancelling);
    if (outcome == StepOutcome::GoOn) {
        EXPECT_FALSE(session.run.cancelRequested());
        EXPECT_FALSE(session.errorFlag);
    }
}

const QString kError = QStringLiteral("Ошибка|Завершить градуировку?");
const QString kCancel = QStringLiteral("Внимание!|Завершить градуировку?");

INSTANTIATE_TEST_SUITE_P(
    Questions, StepRunnerTest,
    ::testing::Values(
        RunnerCase{"success", {Succeed}, {}, false, StepOutcome::GoOn, 1, {}, false},
        RunnerCase{"failure_declined_then_repeated",
                   {Fail, Fail, Succeed},
                   {false, false},
                   false,
                   StepOutcome::GoOn,
                   3,
                   {kError, kError},
                   false},
        RunnerCase{"failure_finished", {Fail}, {true}, false, StepOutcome::Finished, 1, {kError}, false},
        RunnerCase{"cancel_declined_goes_on", {Cancel}, {false}, false, StepOutcome::GoOn, 1, {kCancel}, false},
        RunnerCase{"cancel_finished", {Cancel}, {true}, false, StepOutcome::Finished, 1, {kCancel}, true},
        RunnerCase{"finish_already_confirmed", {CancelAndConfirm}, {}, false, StepOutcome::Finished, 1, {}, true},
        // A stop (the command line interrupted) finishes without a question,
        // and a step that has not begun is not performed.
        RunnerCase{"stopped_during_the_step", {Stop, Succeed}, {false}, false, StepOutcome::Finished, 1, {}, true},
        RunnerCase{"stopped_before_the_step", {Succeed}, {false}, false, StepOutcome::Finished, 0, {}, true, true},
        RunnerCase{"verification_wording",
                   {Fail},
                   {true},
                   true,
                   StepOutcome::Finished,
                   1,
                   {QStringLiteral("Ошибка|Завершить поверку?")},
                   false}),
    [](const ::testing::TestParamInfo<RunnerCase>& row) { return std::string(row.param.name); });

// An unwired device whose measurement block the test writes.
class MeasurementTest : public ::testing::Test, public ProcedureFixture {
protected:
    void SetUp() override { connectModel(0); }

    // Channel 1 of the two-channel converter: value at 1, code at 10.
    void showReading(float value, std::int16_t code)
    {
        QByteArray block = device->memory(SpaceMeasurement).left(17);
        qToLittleEndian(std::bit_cast<std::uint32_t>(value), block.data() + 1);
        qToLittleEndian(code, block.data() + 10);
        device->writeMemory(SpaceMeasurement, 0, block);
    }
};

TEST_F(MeasurementTest, AveragesTheSamplesAfterSettlingAndLogsEachReading)
{
    // The reading changes with every log line, so the k-th sample reads
    // 4.00 + 0.01 (k - 1) mA with code 6000 + 2 (k - 1).
    int reads = 0;
    struct Stepper : ScriptedOperator {
        std::function<void()> onLine;
        void appendLine(const QString& name, const QString& line) override
        {
            ScriptedOperator::appendLine(name, line);
            if (onLine) {
                onLine();
            }
        }
    };
    Stepper stepper;
    Exchange stepped{session, settings, stepper, [this](const QString& name) { return maker(name); }};
    Procedure measuring(stepped);
    stepper.onLine = [&] {
        showReading(4.0f + 0.01f * static_cast<float>(reads), static_cast<std::int16_t>(6000 + 2 * reads));
        ++reads;
    };
    measuring.settling.start();
    ASSERT_TRUE(measurePoint(measuring, 0, kControls));
    EXPECT_FLOAT_EQ(measuring.points.lowPointValue, 6002.0f);
    EXPECT_FALSE(session.settling());
    const QStringList lines = stepper.lines(QStringLiteral("MemoLog"));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("  Измерение №1  4,0000 мА"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("  Измерение №3  4,0200 мА"))) << lines[2].toStdString();
    EXPECT_EQ(stepper.lastText(QStringLiteral("edCode")), QStringLiteral("6004"));
    EXPECT_EQ(stepper.lastText(QStringLiteral("edCurrent")), QStringLiteral("4,02"));
    EXPECT_EQ(stepper.lastText(QStringLiteral("MemoStatus")), QStringLiteral("Измерение №3"));
    EXPECT_EQ(stepper.progress().last(), 0);
    EXPECT_TRUE(stepper.messages().isEmpty());
}

// The settling wait counts down the seconds left, on the page and in the
// status bar's step panel, which follows every step of the run.
TEST_F(MeasurementTest, SettlingCountsDownTheSecondsLeftInTheStatusBar)
{
    struct Recorder : ScriptedOperator {
        QStringList status, bar;
        void setText(const QString& name, const QString& text) override
        {
            ScriptedOperator::setText(name, text);
            QMutexLocker lock(&mutex);
            (name == QStringLiteral("MemoStatus") ? status : name == kStepStatusName ? bar : ignored) << text;
        }
        QStringList ignored;
        QMutex mutex;
    };
    Recorder recorder;
    Exchange recorded{session, settings, recorder, [this](const QString& name) { return maker(name); }};
    Procedure measuring(recorded);
    showReading(4.0f, 6000);
    session.waitScale = 0.001;
    measuring.settling.interval = 1'200'000; // 1.2 s at this scale
    measuring.settling.start();
    ASSERT_TRUE(measurePoint(measuring, 0, kControls));

    const QString waiting = QStringLiteral("Ожидание окончания переходных процессов: осталось %1 с");
    EXPECT_TRUE(recorder.status.contains(waiting.arg(2)));
    EXPECT_TRUE(recorder.status.contains(waiting.arg(1)));
    EXPECT_LT(recorder.status.indexOf(waiting.arg(2)), recorder.status.lastIndexOf(waiting.arg(1)));
    EXPECT_FALSE(recorder.status.contains(waiting.arg(3)));
    EXPECT_EQ(recorder.bar, recorder.status);
    EXPECT_EQ(recorder.bar.last(), QStringLiteral("Измерение №3"));
}

TEST_F(MeasurementTest, TooSmallCodeWarnsAndMeasuresAnewAfterSettling)
{
    struct Fixer : ScriptedOperator {
        std::function<void()> onMessage;
        void showMessage(const QString& text, const QString& caption, MessageIcon icon) override
        {
            ScriptedOperator::showMessage(text, caption, icon);
            onMessage();
        }
    };
    Fixer fixer;
    fixer.onMessage = [&] { showReading(20.0f, 30000); };
    Exchange fixed{session, settings, fixer, [this](const QString& name) { return maker(name); }};
    Procedure procedure(fixed);
    showReading(-3.0f, -11600);
    ASSERT_TRUE(measurePoint(procedure, 1, kControls));
    EXPECT_TRUE(showedOnly(fixer,
                           QStringLiteral(" Измеренный ток слишком мал.\r\nВозможно, выбранный канал физически не "
                                          "подключен.\r\nПроверьте соединения и нажмите ОК."),
                           QStringLiteral("Внимание!"), MessageIcon::Error));
    // The low reading is not part of the mean: the point was measured anew.
    EXPECT_FLOAT_EQ(procedure.points.highPointValue, 30000.0f);
}

// Nobody at the command line can connect the channel: a code too small
// fails the measurement, whether it shows while settling or while sampling,
// instead of starting the settling again for ever.
TEST_F(MeasurementTest, TooSmallCodeWithNobodyThereFailsTheMeasurement)
{
    op.setAttended(false);
    for (const bool whileSettling : {true, false}) {
        op.clear();
        session.errorFlag = false;
        Procedure procedure(exchange);
        showReading(-3.0f, -11600);
        procedure.settling.interval = settings.timeBetweenMeasurements * 20;
        if (whileSettling) {
            procedure.settling.start();
        } else {
            session.stopSettling();
        }
        EXPECT_FALSE(measurePoint(procedure, 0, kControls)) << whileSettling;
        EXPECT_TRUE(session.errorFlag) << whileSettling;
        ASSERT_EQ(op.messages().size(), 1) << whileSettling;
        EXPECT_TRUE(op.messages().first().text.startsWith(QStringLiteral(" Измеренный ток слишком мал."))) << whileSettling;
        EXPECT_EQ(op.progress().last(), 0) << whileSettling;
    }
}

// While the settling timer runs the device is read every
// TimeBetweenMeasurements and the reading shown; a device that falls silent
// is noticed then, not once the settling is over.
TEST_F(MeasurementTest, TheSettlingWaitReadsTheDeviceAndNoticesSilence)
{
    Procedure procedure(exchange);
    showReading(4.5f, 6500);
    procedure.settling.interval = settings.timeBetweenMeasurements * 100;
    bus->clearRequests();
    procedure.settling.start();
    ASSERT_TRUE(measurePoint(procedure, 0, kControls));
    // The measurement block is selected once per reading: the samples and
    // at least two readings while settling.
    EXPECT_GE(bus->requestCount(";40;1;"), settings.measurementSamples + 2);
    EXPECT_FLOAT_EQ(procedure.points.lowPointValue, 6500.0f);

    const qsizetype samplesLogged = op.lines(QStringLiteral("MemoLog")).size();
    procedure.settling.interval = 1000000; // far longer than the test
    procedure.settling.start();
    for (int i = 0; i < 20; ++i) {
        bus->injectFault({});
    }
    EXPECT_FALSE(measurePoint(procedure, 0, kControls));
    EXPECT_TRUE(session.settling());
    EXPECT_EQ(op.lines(QStringLiteral("MemoLog")).size(), samplesLogged); // no sample was taken
    EXPECT_EQ(op.lastText(QStringLiteral("edCode")), QStringLiteral("6500"));
}

TEST_F(MeasurementTest, FarthestValueKeepsTheReadingFarthestFromItsReference)
{
    Procedure procedure(exchange);
    procedure.points.lowReference = 4;
    procedure.points.highReference = 20;
    struct Step {
        float value;
        float expected;
    };
    // The first reading replaces the empty 0; a nearer one is ignored; an
    // equally far one on the other side replaces it.
    const Step steps[] = {{4.01f, 4.01f}, {4.005f, 4.01f}, {3.98f, 3.98f}, {4.02f, 4.02f}};
    for (const Step& step : steps) {
        showReading(step.value, 7000);
        ASSERT_TRUE(takeReading(procedure, 2, true, kControls));
        EXPECT_FLOAT_EQ(procedure.points.farthestLow, step.expected);
    }
    showReading(19.9f, 30000);
    ASSERT_TRUE(takeReading(procedure, 4, true, kControls));
    EXPECT_FLOAT_EQ(procedure.points.farthestHigh, 19.9f);
    EXPECT_FLOAT_EQ(procedure.points.farthestLow, 4.02f);
}

TEST_F(MeasurementTest, CancelDuringThePauseAsksAndFinishesOnYes)
{
    struct Canceller : ScriptedOperator {
        DeviceSession* session = nullptr;
        void appendLine(const QString& name, const QString& line) override
        {
            ScriptedOperator::appendLine(name, line);
            session->run.requestCancel();
        }
    };
    Canceller canceller;
    canceller.session = &session;
    canceller.queueAnswer(true);
    Exchange cancelled{session, settings, canceller, [this](const QString& name) { return maker(name); }};
    Procedure procedure(cancelled);
    showReading(4.0f, 6000);
    EXPECT_FALSE(measurePoint(procedure, 0, kControls));
    ASSERT_EQ(canceller.messages().size(), 1);
    EXPECT_EQ(canceller.messages()[0].caption, QStringLiteral("Внимание!"));
    EXPECT_TRUE(session.run.finishConfirmed());
    EXPECT_EQ(canceller.progress().last(), 0);
}

TEST_F(MeasurementTest, SilentDeviceFailsTheReading)
{
    Procedure procedure(exchange);
    for (int i = 0; i < 20; ++i) {
        bus->injectFault({});
    }
    EXPECT_FALSE(takeReading(procedure, 0, true, kControls));
    EXPECT_TRUE(session.errorFlag);
    EXPECT_FLOAT_EQ(procedure.points.lowPointValue, 0.0f);
}

} // namespace
