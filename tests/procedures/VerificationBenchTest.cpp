/*
 * Runs full verification and acceptance runs against a simulated bench device through the real
 * step runner, and checks both the error figures and the device state afterwards. Each
 * parameterised case connects a device of one model and wires the chosen output to its input. For
 * the configured variant, it also rewrites one parameter before any run. verify then detunes the
 * input scale, snapshots the device parameters and compares them after the run. The acceptance
 * test reads the measured matrix directly, and the cancel test interrupts a running verification
 * from a second thread once the device has been changed.
 */
#include "procedures/AcceptanceRun.h"
#include "procedures/ProcedureRunHooks.h"
#include "procedures/VerificationReport.h"
#include "procedures/VerificationRun.h"

#include "device/MemoryImage.h"
#include "device/ParamPage.h"
#include "procedures/VerificationBench.h"

#include <atomic>
#include <thread>

namespace velt {
namespace {

using namespace test;

// One bench configuration. config stays -1 for models whose channel configuration is left as
// connected; only a value of zero or more triggers the rewrite in SetUp.
struct BenchCase {
    const char* name;
    int model;
    int output;      // the channel chosen on the page
    int input;       // the input that feeds it on the bench
    int config = -1; // ChanelConfig of the "41"/"42" variant
};

// Every device kind on the simulated bench through the real step runner:
// the well-calibrated device passes every path at class 0.1 with the
// coefficient; its input scale 0.5 % high fails every path by 0.625 %
// (0.1 mA of the 16 mA span at 20 mA); the device's parameters are back
// byte for byte after each run.
class VerificationBenchTest : public testing::TestWithParam<BenchCase> {
protected:
    void SetUp() override
    {
        f.settings.settingTimeDacMode = 40;
        const BenchCase& c = GetParam();
        connectIdentified(f, c.model);
        ASSERT_TRUE(f.bench.wire(f.device, c.output, c.input));
        // Reads the device parameters, sets ChanelConfig in the session image for this kind and
        // family to the case's value, stores the image and writes it back, so the device is
        // already in the variant when the run starts.
        if (c.config >= 0) {
            Procedure procedure(f.exchange);
            ASSERT_TRUE(readParamSegments(procedure.memory, {0, 100}));
            const DeviceIdentity identity = f.session.identity();
            QByteArray image = f.session.image(identity.kind);
            ASSERT_TRUE(setFieldValue(image, identity.kind, identity.familyMajVer, "ChanelConfig", 1, c.config));
            f.session.setImage(identity.kind, image);
            ASSERT_TRUE(ParamWrite(procedure.memory, {0, 100}));
        }
    }

    // detune is the fraction by which the bench scales the input, so 0.005 makes each reading 0.5
    // % high. The parameter snapshot is taken after tuning, so the comparison covers only what the
    // run itself changes and must restore.
    RunOutcome verify(double detune)
    {
        EXPECT_TRUE(f.bench.tune(f.device, detune));
        // A question here is a failed step: Yes ends the run instead of repeating it.
        f.op.queueAnswer(true);
        const QByteArray before = f.deviceParameters();
        const RunOutcome outcome = verifyEveryMode(f, results, GetParam().output);
        EXPECT_EQ(f.deviceParameters(), before) << "parameters not restored";
        return outcome;
    }

    // The fields depend on the device kind and on which input and output were wired, so both runs
    // of a case are checked against the same list.
    QStringList expectedFields() const { return verifiedFields(f.device->kind(), GetParam().input, GetParam().output); }

    ProcedureFixture f;
    VerificationResults results;
};

TEST_P(VerificationBenchTest, WellCalibratedPassesAndDetunedFailsByItsDetuning)
{
    // A well-calibrated device must fill every field, pass at class 0.1 with the coefficient (0.07
    // % admissible) and show no error above 0.07 %. On failure, the operator's messages are
    // printed to explain why.
    const RunOutcome good = verify(0.0);
    ASSERT_TRUE(good.evaluated) << f.op.messageTexts().join(" | ").toStdString();
    EXPECT_EQ(good.filled, expectedFields());
    EXPECT_TRUE(good.allPassed) << good.conclusion.toStdString();
    for (const QString& field : good.filled) {
        EXPECT_LE(shownError(results, field), 0.07) << field.toStdString();
    }

    // Clearing the operator here means the message checks that follow see only the second run.
    f.op.clear();
    const RunOutcome detuned = verify(0.005);
    ASSERT_TRUE(detuned.evaluated);
    EXPECT_EQ(detuned.filled, expectedFields());
    EXPECT_FALSE(detuned.allPassed);
    for (const QString& field : detuned.filled) {
        // 0.1 mA over the 16 mA span is 0.625 %, far above the 0.07 % admissible, so every field
        // must also be marked failed.
        EXPECT_NEAR(shownError(results, field), 0.625, 0.01) << field.toStdString();
        EXPECT_EQ(results.passed(field), false) << field.toStdString();
    }
    // After both runs, the pages must be unlocked again and no procedure left marked running.
    EXPECT_FALSE(f.session.run.pagesLocked());
    EXPECT_FALSE(f.session.run.procedureRunning());
}

INSTANTIATE_TEST_SUITE_P(Kinds, VerificationBenchTest,
                         testing::Values(BenchCase{"TwoChannel", 0, 2, 2}, BenchCase{"FourChannel", 1, 3, 3},
                                         BenchCase{"FourChannelXxTwoToFour", sim::kModelXX, 4, 2, 1},
                                         BenchCase{"OneChannel11", 2, 1, 1}, BenchCase{"Indicator", 3, 1, 1},
                                         BenchCase{"OneChannel12", 4, 2, 1}),
                         [](const testing::TestParamInfo<BenchCase>& param) { return param.param.name; });

// Runs acceptance on a two-channel device whose input reads 0.5 % high. The run must restore the
// parameters, report each field 0.625 % off, and record, for each mode and point, the output
// current that follows the detuned input.
TEST(VerificationBenchRunTest, AcceptanceMatrixFollowsTheOutputs)
{
    ProcedureFixture f;
    f.settings.settingTimeDacMode = 40;
    connectIdentified(f, 0);
    ASSERT_TRUE(f.bench.wire(f.device, 1));
    ASSERT_TRUE(f.bench.tune(f.device, 0.005));
    const QByteArray before = f.deviceParameters();
    Procedure procedure(f.exchange);
    VerificationResults results;
    AcceptanceRun run(f.session, f.settings, f.op, procedureRunHooks(procedure, {}), results);
    RunRequest request;
    request.channel = 1;
    request.classIndex = 4; // 0.5: 0.35 with the coefficient admits 0.625 % no more than 0.5 does
    request.classText = accuracyClassTexts().at(4);
    request.coef07 = false;
    const RunOutcome outcome = run.run(request);
    ASSERT_TRUE(outcome.evaluated) << f.op.messageTexts().join(" | ").toStdString();
    EXPECT_EQ(f.deviceParameters(), before);

    // Input 4, 12, 20 mA read 0.5 % high: 4.02, 12.06, 20.1 mA on the 4-20 mA scale.
    const double fraction[3] = {0.02 / 16, 8.06 / 16, 16.1 / 16};
    // Rows 0, 1 and 2 map the fraction of the input span onto 0-5, 0-20 and 4-20 mA. For example,
    // mode 0 at the 12 mA point gives 0 + 8.06/16 × 5 ≈ 2.519 mA, and mode 2 at 20 mA gives 4 +
    // 16.1 = 20.1 mA.
    const double low[3] = {0, 0, 4};
    const double span[3] = {5, 20, 16};
    for (int mode = 0; mode < 3; ++mode) {
        for (int point = 0; point < 3; ++point) {
            EXPECT_NEAR(run.matrix()[mode][point], low[mode] + fraction[point] * span[mode], 0.002)
                << mode << " " << point;
        }
    }
    for (const QString& field : outcome.filled) {
        EXPECT_NEAR(shownError(results, field), 0.625, 0.01) << field.toStdString();
    }
    // The fields are one measuring field followed by three conversion fields, in this order, and
    // the conclusion names each of the four as failed.
    EXPECT_EQ(outcome.filled, (QStringList{"edRelError1ACPOTK", "edRelError1CAP15OTK", "edRelError1CAP020OTK",
                                           "edRelError1CAP420OTK"}));
    EXPECT_FALSE(outcome.allPassed);
    EXPECT_EQ(outcome.conclusion.count(QStringLiteral("не прошёл")), 4);
}

TEST(VerificationBenchRunTest, CancelledRunRestoresTheParametersByteForByte)
{
    ProcedureFixture f;
    f.settings.settingTimeAdc = 400;
    connectIdentified(f, 1);
    ASSERT_TRUE(f.bench.wire(f.device, 2));
    const QByteArray before = f.deviceParameters();
    Procedure procedure(f.exchange);
    VerificationResults results;
    VerificationRun run(f.session, f.settings, f.op, procedureRunHooks(procedure, {}), results);
    RunRequest request;
    request.channel = 2;
    request.classIndex = 1;
    request.classText = accuracyClassTexts().at(1);

    // Cancel once the run has changed the device for its measurement.
    std::atomic<bool> done{false};
    std::atomic<bool> cancelled{false};
    // Polls the device parameters every 5 ms from a second thread and requests a cancel the first
    // time they differ from the snapshot, so the cancel lands while the run has the device
    // changed.
    std::thread canceller([&] {
        while (!done && f.deviceParameters() == before) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!done) {
            cancelled = true;
            f.session.run.requestCancel();
        }
    });
    f.op.queueAnswer(true); // "Завершить поверку?" Yes
    const RunOutcome outcome = run.run(request);
    // done is set before join so that the watcher leaves its loop if it is still polling.
    done = true;
    canceller.join();

    ASSERT_TRUE(cancelled);
    EXPECT_FALSE(outcome.evaluated);
    EXPECT_TRUE(f.op.messageTexts().contains(QStringLiteral("Завершить поверку?")));
    // The cancelled run must still put back every parameter byte, log the restore in the
    // verification report, unlock the pages and clear the cancel request. The field it never
    // measured keeps its placeholder.
    EXPECT_EQ(f.deviceParameters(), before);
    EXPECT_TRUE(
        f.op.lines("MemoOtchetPoverka").join('\n').contains(QStringLiteral("Восстановление исходных параметров")));
    EXPECT_FALSE(f.session.run.pagesLocked());
    EXPECT_FALSE(f.session.run.cancelRequested());
    EXPECT_EQ(results.text("edRelError2ACP"), QStringLiteral("--"));
}

} // namespace
} // namespace velt
