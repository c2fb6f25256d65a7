// The whole bench story: a device wired with its coefficients off fails
// verification at class 0.1 with the 0.7 coefficient, the ADC calibration
// (and the DAC calibration of its output) puts it right, and it then passes
// every mode, its parameter segments untouched by all four runs. And a step
// that fails once, declined at the finish question, is repeated alone.
#include "procedures/AdcCalibration.h"
#include "procedures/DacCalibration.h"
#include "procedures/VerificationBench.h"

#include "procedures/ProcedurePage.h"
#include "sim/SimFault.h"

#include <gtest/gtest.h>

namespace velt {
namespace {

using namespace test;

struct StoryCase {
    const char* name;
    int model;
    int output; // the channel verified and DAC-calibrated
    int input;  // the input that feeds it, ADC-calibrated
};

class CalibrateThenVerify : public testing::TestWithParam<StoryCase> {
protected:
    void SetUp() override
    {
        f.settings.settingTimeDacMode = 40;
        connectIdentified(f, GetParam().model);
        ASSERT_TRUE(f.bench.wire(f.device, GetParam().output, GetParam().input));
    }

    RunOutcome verify()
    {
        f.op.clear();
        f.op.queueAnswer(true); // a failed step ends the run
        return verifyEveryMode(f, results, GetParam().output);
    }

    // The worst error the run showed over its fields, %.
    double worstError(const RunOutcome& outcome) const
    {
        double worst = 0.0;
        for (const QString& field : outcome.filled) {
            worst = std::max(worst, shownError(results, field));
        }
        return worst;
    }

    ProcedureFixture f;
    VerificationResults results;
};

TEST_P(CalibrateThenVerify, MiscalibratedFailsThenCalibratedPassesEveryMode)
{
    const StoryCase& c = GetParam();
    const bool hasOutput = f.device->kind() != DeviceKind::Indicator;
    const QByteArray segments = f.parameterSegments();
    const QStringList fields = verifiedFields(f.device->kind(), c.input, c.output);

    const RunOutcome before = verify();
    ASSERT_TRUE(before.evaluated) << f.shown();
    EXPECT_EQ(before.filled, fields);
    EXPECT_FALSE(before.allPassed);
    // The input's miscalibration fails the measuring path and every
    // conversion path it feeds.
    for (const QString& field : before.filled) {
        EXPECT_EQ(results.passed(field), false) << field.toStdString() << " " << results.text(field).toStdString();
    }
    EXPECT_EQ(f.parameterSegments(), segments);

    f.op.clear();
    f.op.queueAnswer(true);
    Procedure adc(f.exchange);
    ASSERT_TRUE(runAdcCalibration(adc, {c.input, false, {}})) << f.shown();
    if (hasOutput) {
        f.op.clear();
        f.op.queueAnswer(true);
            Procedure dac(f.exchange);
        ASSERT_TRUE(runDacCalibration(dac, {c.output, true, true})) << f.shown();
    }
    EXPECT_EQ(f.parameterSegments(), segments);

    const double worstBefore = worstError(before);
    const RunOutcome after = verify();
    ASSERT_TRUE(after.evaluated) << f.shown();
    EXPECT_EQ(after.filled, fields);
    EXPECT_TRUE(after.allPassed) << after.conclusion.toStdString();
    for (const QString& field : after.filled) {
        EXPECT_EQ(results.passed(field), true) << field.toStdString() << " " << results.text(field).toStdString();
        EXPECT_LE(shownError(results, field), 0.07) << field.toStdString();
    }
    EXPECT_EQ(f.parameterSegments(), segments);
    EXPECT_FALSE(f.session.run.procedureRunning());
    RecordProperty("worst_error_before", QString::number(worstBefore, 'f', 4).toStdString());
    RecordProperty("worst_error_after", QString::number(worstError(after), 'f', 4).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Kinds, CalibrateThenVerify,
                         testing::Values(StoryCase{"TwoChannel", 0, 2, 2}, StoryCase{"FourChannel", 1, 3, 3},
                                         StoryCase{"OneChannel11", 2, 1, 1}, StoryCase{"Indicator", 3, 1, 1},
                                         StoryCase{"OneChannel12", 4, 2, 1}),
                         [](const testing::TestParamInfo<StoryCase>& row) { return std::string(row.param.name); });

// The same verification of a well-calibrated device twice: undisturbed, then
// with the calibrator silent through one exchange (its try and its retry) of
// the step that drives 12 mA, the finish question answered No. The failed
// step runs again and nothing else does: the step list goes through the
// same states, the log gains that step's line once more, and the run ends
// evaluated and passed with the device's parameters back.
TEST(VerificationRepeatTest, DecliningToFinishRepeatsOnlyTheFailedStep)
{
    const auto runOnce = [](ProcedureFixture& f, VerificationResults& results, bool silenceAt12mA) {
        connectIdentified(f, 0);
        EXPECT_TRUE(f.bench.wire(f.device, 1));
        EXPECT_TRUE(f.bench.tune(f.device));
        const QByteArray before = f.deviceParameters();
        Procedure procedure(f.exchange);
        RunHooks hooks = procedureRunHooks(procedure, {});
        bool silenced = false;
        hooks.step = [&, inner = hooks.step](const StepCall& call) {
            if (silenceAt12mA && !silenced && call.step.action == StepAction::CalibratorCurrent &&
                call.step.parameter == 3) {
                silenced = true;
                f.calibratorBus->injectFault({sim::FaultKind::Silence});
                f.calibratorBus->injectFault({sim::FaultKind::Silence});
            }
            return inner(call);
        };
        VerificationRun run(f.session, f.settings, f.op, hooks, results);
        const RunOutcome outcome = run.run(benchRequest(1, {true, false, false, false}));
        EXPECT_EQ(silenced, silenceAt12mA);
        EXPECT_EQ(f.deviceParameters(), before) << "parameters not restored";
        return outcome;
    };
    // The log lines without their time stamps.
    const auto logOf = [](const ScriptedOperator& op) {
        QStringList lines = op.lines(QStringLiteral("MemoOtchetPoverka"));
        for (QString& line : lines) {
            line = line.mid(line.indexOf(QLatin1Char(']')) + 1);
        }
        return lines;
    };
    const QString question = QStringLiteral("Завершить поверку?");

    ProcedureFixture clean;
    VerificationResults cleanResults;
    const RunOutcome undisturbed = runOnce(clean, cleanResults, false);
    ASSERT_TRUE(undisturbed.evaluated) << clean.shown();
    ASSERT_TRUE(undisturbed.allPassed);
    ASSERT_FALSE(clean.op.messageTexts().contains(question));

    ProcedureFixture f;
    f.op.queueAnswer(false); // "Завершить поверку?" No: repeat the step
    VerificationResults results;
    const RunOutcome outcome = runOnce(f, results, true);

    ASSERT_TRUE(outcome.evaluated) << f.shown();
    EXPECT_TRUE(outcome.allPassed) << outcome.conclusion.toStdString();
    EXPECT_EQ(f.op.messageTexts().count(question), 1) << f.shown();
    EXPECT_EQ(f.calibratorBus->pendingFaultCount(), 0);
    EXPECT_EQ(f.op.stepLog(QStringLiteral("ListBoxPoverka")), clean.op.stepLog(QStringLiteral("ListBoxPoverka")));

    const QString generating = QStringLiteral("Формирование в КАЛМ выходного");
    const QStringList cleanGenerating = logOf(clean.op).filter(generating);
    ASSERT_EQ(cleanGenerating.size(), 3) << logOf(clean.op).join('\n').toStdString();
    ASSERT_TRUE(cleanGenerating.at(1).contains(QStringLiteral("12 мА")));
    QStringList expected = cleanGenerating;
    expected.insert(1, cleanGenerating.at(1));
    EXPECT_EQ(logOf(f.op).filter(generating), expected) << logOf(f.op).join('\n').toStdString();
    EXPECT_EQ(results.text(QStringLiteral("edRelError1ACP")), cleanResults.text(QStringLiteral("edRelError1ACP")));
}

} // namespace
} // namespace velt
