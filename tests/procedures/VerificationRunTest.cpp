/*
 * Drives VerificationRun and AcceptanceRun through RunHooks whose step callback records each step
 * instead of reaching hardware. The tests then check the order of steps, the relative errors
 * written into VerificationResults, the conclusion text, the progress reports and the session's
 * run state afterwards. The fixture sets up a connected two-channel device and calibrator;
 * calibrator measurements read from outputs and device measurements from readings. endAtStep and
 * reconnectKind let a test end a run early or change the device kind at the reconnect. precheck is
 * exercised separately for the cases where it refuses to start.
 */
#include "procedures/AcceptanceRun.h"
#include "procedures/VerificationRun.h"

#include "shell/DeviceSession.h"
#include "shell/Settings.h"
#include "support/ScriptedOperator.h"

#include <QLocale>
#include <QRegularExpression>
#include "device/MemoryImage.h"
#include <gtest/gtest.h>

namespace velt {
namespace {

using test::ScriptedOperator;

// The order of a run and its evaluation, with the step runner replaced by a
// script: each step is recorded as "action:parameter:variant" (the action
// as R reconnect, P input preparation, C calibrator current, D device
// measurement, K calibrator measurement), the device
// readings and the calibrator's output measurements come from tables, and a
// chosen step can end the run as the runner does (finish, then true).
QString tag(StepAction action)
{
    switch (action) {
    case StepAction::Reconnect:
        return QStringLiteral("R");
    case StepAction::PrepareInput:
        return QStringLiteral("P");
    case StepAction::CalibratorCurrent:
        return QStringLiteral("C");
    case StepAction::DeviceMeasurement:
        return QStringLiteral("D");
    case StepAction::CalibratorMeasurement:
        return QStringLiteral("K");
    default:
        return QStringLiteral("?");
    }
}

struct ScriptedRunFixture : testing::Test {
    ScriptedRunFixture()
    {
        // The expected texts use decimal commas, so the default locale is set to Russian here and
        // put back to C in the destructor, leaving later tests unaffected.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        settings.settingTimeDac = 30;
        settings.settingTimeDacMode = 50;
        session.calibratorConnected = true;
        DeviceIdentity identity;
        identity.kind = DeviceKind::TwoChannel;
        identity.familyMajVer = QStringLiteral("1");
        identity.connected = true;
        session.setIdentity(identity);
        session.waitScale = 0.0;
    }
    ~ScriptedRunFixture() override { QLocale::setDefault(QLocale::c()); }

    RunHooks hooks()
    {
        RunHooks h;
        h.step = [this](const StepCall& call) {
            const Step& step = call.step;
            steps.append(QStringLiteral("%1:%2:%3").arg(tag(step.action)).arg(step.parameter).arg(step.variant));
            if (step.action == StepAction::CalibratorMeasurement) {
                // The mode is used 1-based as the row of outputs and the variant 2-4 as its column
                // (low, mid, high point); in these tests parameters 111, 11 and 1 go with modes 1,
                // 2 and 3.
                const int mode = static_cast<int>(nextPendingMode(step.parameter));
                // The reading is stored under the variant, so each point of each mode overwrites
                // the same three slots as the run moves on.
                session.calibratorReading[step.variant] = outputs[mode - 1][step.variant - 2];
            }
            // With reconnectKind set, the reconnect step changes the identity's kind, as
            // connecting another device would.
            if (step.action == StepAction::Reconnect && reconnectKind) {
                session.updateIdentity([this](DeviceIdentity& identity) { identity.kind = *reconnectKind; });
            }
            // Ending at step endAtStep works as the runner does, finish then true; the default -1
            // is never reached by a size, so unset runs go to the end.
            if (steps.size() == endAtStep) {
                call.finish();
                return true;
            }
            return false;
        };
        // Parameters count as known once P:3:0 has run or more than two steps have; this is what
        // makes a run ended after step 2 restore them once.
        h.parametersKnown = [this] { return steps.contains(QStringLiteral("P:3:0")) || steps.size() > 2; };
        h.restoreParameters = [this] {
            ++restores;
            return true;
        };
        h.calibrationProgress = [this](int percent) { progress.append(percent); };
        // Device measurement variants 3, 4 and 5 index readings 0, 1 and 2.
        h.deviceReading = [this](int variant) { return readings[variant - 3]; };
        // Records the input and output channel the run settled on, for the four-channel pairing
        // test.
        h.channels = [this](int input, int output) { channels = {input, output}; };
        return h;
    }

    RunRequest request(VerificationModes modes, int channel = 1, int classIndex = 1, bool coef = true)
    {
        RunRequest r;
        r.channel = channel;
        r.modes = modes;
        r.classIndex = classIndex;
        // classText comes from the same table, indexed by classIndex: index 1 shows as 0,1, index
        // 2 as 0,2 and index 4 as 0,5 in the expected conclusions.
        r.classText = accuracyClassTexts().at(classIndex);
        r.coef07 = coef;
        return r;
    }

    Settings settings;
    DeviceSession session;
    ScriptedOperator op;
    VerificationResults results;
    QStringList steps;
    qsizetype endAtStep = -1;
    std::optional<DeviceKind> reconnectKind;
    int restores = 0;
    QList<int> progress;
    // The expected figures match deviation over span: 19.98 is 0.02 mA off over the 16 mA of the
    // 4-20 mA scale, which is the 0,1250% expected for edRelError1ACP.
    std::array<float, 3> readings{4.01f, 12.0f, 19.98f};
    // Per mode (0-5, 0-20, 4-20 mA): the output at the low, mid and high point.
    std::array<std::array<float, 3>, 3> outputs{{{0.0f, 2.5f, 5.0f}, {0.0f, 10.0f, 20.0f}, {4.0f, 12.0f, 20.0f}}};
    // Left at {0, 0} until the channels hook runs.
    std::pair<int, int> channels{0, 0};
};

TEST_F(ScriptedRunFixture, EveryModeRunsMeasuringThenConversionsAndJudgesEachPath)
{
    // 0.01 mA over the 5 mA span is 0,2000%, above the 0,07% that class 0,1 with coefficient 0,7
    // allows, so the 0-5 mA path fails.
    outputs[0] = {-0.01f, 2.5f, 5.0f}; // below zero at the low point: 0.2 %, counted
    VerificationRun run(session, settings, op, hooks(), results);
    // The four flags are measuring, 0-5, 0-20 and 4-20 mA, in the order the conclusion lines
    // follow.
    const RunOutcome outcome = run.run(request({true, true, true, true}));

    ASSERT_TRUE(outcome.evaluated);
    const QStringList conversion = {"P:%1:0", "C:2:0", "K:%2:2", "C:3:0", "K:%2:3", "C:4:0", "K:%2:4"};
    // Measuring comes first: reconnect, input preparation with parameter 3, then for each point a
    // calibrator current step C:2-4 and a device measurement with variant 3-5. Each conversion
    // mode then prepares its input with the mode number and measures the calibrator output at
    // points 2-4, using the mode's pending parameter.
    QStringList expected = {"R:0:0", "P:3:0", "C:2:0", "D:2:3", "C:3:0", "D:3:4", "C:4:0", "D:4:5"};
    for (const auto& [mode, pending] : {std::pair{1, 111}, {2, 11}, {3, 1}}) {
        for (const QString& s : conversion) {
            expected.append(s.contains(QLatin1String("%2")) ? s.arg(pending) : s.arg(mode));
        }
    }
    EXPECT_EQ(steps, expected);

    // 0,1250% is above the 0,07% limit and 0,0000% is within it, so measuring and 0-5 mA are
    // judged false while 0-20 and 4-20 mA pass.
    EXPECT_EQ(results.text("edRelError1ACP"), QStringLiteral("0,1250%"));
    EXPECT_EQ(op.judged("edRelError1ACP"), false);
    EXPECT_EQ(results.text("edRelError1CAP15"), QStringLiteral("0,2000%"));
    EXPECT_EQ(op.judged("edRelError1CAP15"), false);
    EXPECT_EQ(results.text("edRelError1CAP020"), QStringLiteral("0,0000%"));
    EXPECT_EQ(op.judged("edRelError1CAP420"), true);
    // Only channel 1's fields are filled; channel 2's keep "--".
    EXPECT_EQ(results.text("edRelError2ACP"), QStringLiteral("--"));
    EXPECT_EQ(outcome.filled,
              (QStringList{"edRelError1ACP", "edRelError1CAP15", "edRelError1CAP020", "edRelError1CAP420"}));
    EXPECT_FALSE(outcome.allPassed);
    // The class line ends in CR LF and each verdict in LF CR; the comparison is exact, so both
    // orders matter.
    EXPECT_EQ(outcome.conclusion,
              QStringLiteral("Класс точности 0,1, коэффициент 0,7\r\n"
                             "Канал измерения: Прибор не прошёл поверку\n\r"
                             "Канал преобразования режима 0-5 мА: Прибор не прошёл поверку\n\r"
                             "Канал преобразования режима 0-20 мА: Прибор успешно прошёл поверку\n\r"
                             "Канал преобразования режима 4-20 мА: Прибор успешно прошёл поверку\n\r"));
    ASSERT_FALSE(op.messages().isEmpty());
    EXPECT_EQ(op.messages().last().text, outcome.conclusion);
    EXPECT_EQ(op.messages().last().caption, QStringLiteral("Результаты проверки"));

    // 7 x 3 conversion advances + 5 measuring + 2: 28 advances reach 100.
    EXPECT_EQ(progress.size(), 28 + 1);
    // One more report after the 28 advances sets progress back to 0, which is why 100 is the
    // second-to-last value.
    EXPECT_EQ(progress.at(progress.size() - 2), 100);
    EXPECT_EQ(progress.last(), 0);
    // restoreParameters runs exactly once after a completed run.
    EXPECT_EQ(restores, 1);
    // After a finished run every run flag is clear, the report button is enabled again, the stage
    // group's title is reset and the report memo ends with a rule line.
    EXPECT_FALSE(session.run.pagesLocked());
    EXPECT_FALSE(session.run.procedureRunning());
    EXPECT_FALSE(session.run.verificationRunning());
    EXPECT_EQ(op.lastEnabled("btnOtchet"), true);
    EXPECT_EQ(op.lastText("gbHodPoverki"), QStringLiteral("Этапы поверки"));
    EXPECT_EQ(op.lines("MemoOtchetPoverka").last(), QStringLiteral("_____________________________________\r\n"));
}

TEST_F(ScriptedRunFixture, ConversionAloneDrivesFourMilliampsFirstInTwentyThreeAdvances)
{
    VerificationRun run(session, settings, op, hooks(), results);
    // Conversion modes only, on channel 2, with class index 2 and no coefficient, so the class
    // line reads "Класс точности 0,2" alone.
    const RunOutcome outcome = run.run(request({false, true, true, true}, 2, 2, false));
    ASSERT_TRUE(outcome.evaluated);
    // Without the measuring mode no P:3:0 comes first; the calibrator current C:2:0 is set
    // straight after the reconnect, before the first mode's input preparation.
    EXPECT_EQ(steps.mid(0, 3), (QStringList{"R:0:0", "C:2:0", "P:1:0"}));
    EXPECT_EQ(steps.filter(QRegularExpression("^P:")), (QStringList{"P:1:0", "P:2:0", "P:3:0"}));
    // 23 advances: the 21 conversion steps plus two, against 28 when the measuring mode is
    // included.
    EXPECT_EQ(progress.size(), 23 + 1);
    EXPECT_EQ(progress.at(progress.size() - 2), 100);
    EXPECT_EQ(outcome.filled, (QStringList{"edRelError2CAP15", "edRelError2CAP020", "edRelError2CAP420"}));
    EXPECT_TRUE(outcome.allPassed);
    EXPECT_TRUE(outcome.conclusion.startsWith(QStringLiteral("Класс точности 0,2\r\nКанал преобразования")));
    // With conversion chosen, the first message asks for both the input and the output channel 2
    // to be connected.
    EXPECT_EQ(op.messages().first().text,
              QStringLiteral("Подключите входной канал 2 прибора к КАЛМ.\r\nПодключите выходной канал 2 прибора к КАЛМ."));
}

TEST_F(ScriptedRunFixture, MeasurementAloneFillsOneFieldAndShowsOnlyItsSteps)
{
    // Readings exactly at 4, 12 and 20 mA put the measuring path within its limit, so it passes.
    readings = {4.0f, 12.0f, 20.0f};
    VerificationRun run(session, settings, op, hooks(), results);
    const RunOutcome outcome = run.run(request({true, false, false, false}, 2));
    ASSERT_TRUE(outcome.evaluated);
    EXPECT_EQ(outcome.filled, QStringList{"edRelError2ACP"});
    EXPECT_EQ(outcome.conclusion, QStringLiteral("Класс точности 0,1, коэффициент 0,7\r\n"
                                                 "Канал измерения: Прибор успешно прошёл поверку\n\r"));
    // With measuring alone there is no calibrator output measurement.
    EXPECT_EQ(steps.filter(QRegularExpression("^K:")), QStringList{});
    // Seven advances: the five measuring ones plus two.
    EXPECT_EQ(progress.size(), 7 + 1);
    EXPECT_EQ(progress.at(progress.size() - 2), 100);
    EXPECT_EQ(op.messages().first().text, QStringLiteral("Подключите входной канал 2 прибора к КАЛМ.\r\n"));
    // Memo lines start with a bracketed prefix; section(']', 1) drops it, keeping the text from
    // the character after the bracket.
    EXPECT_EQ(op.lines("MemoOtchetPoverka").first().section(']', 1), QStringLiteral("  Поверка канала 2 началась."));
}

TEST_F(ScriptedRunFixture, FourChannelXxInTwoToFourTakesInputTwoForOutputFour)
{
    session.updateIdentity([](DeviceIdentity& identity) {
        identity.kind = DeviceKind::FourChannel;
        identity.familyMajVer = QStringLiteral("41");
    });
    QByteArray image = session.image(DeviceKind::FourChannel);
    // ChanelConfig is written into the session's four-channel image for family 41; with it, the
    // run pairs output 4 with input 2, as the channels hook records.
    ASSERT_TRUE(setFieldValue(image, DeviceKind::FourChannel, QStringLiteral("41"), "ChanelConfig", 1, 1));
    session.setImage(DeviceKind::FourChannel, image);

    VerificationRun run(session, settings, op, hooks(), results);
    // Measuring and 4-20 mA on channel 4 fill the measuring field under input 2 and the conversion
    // field under output 4.
    const RunOutcome outcome = run.run(request({true, false, false, true}, 4));
    ASSERT_TRUE(outcome.evaluated);
    EXPECT_EQ(channels, (std::pair{2, 4}));
    EXPECT_EQ(outcome.filled, (QStringList{"edRelError2ACP", "edRelError4CAP420"}));
    EXPECT_EQ(op.lines("MemoOtchetPoverka").first().section(']', 1),
              QStringLiteral("  Поверка входного канала 2 и выходного канала 4 началась."));

    // Measurement alone keeps the chosen channel as the input.
    steps.clear();
    op.clear();
    // The same run object is reused for measuring alone, which keeps the chosen channel 4 as the
    // input.
    ASSERT_TRUE(run.run(request({true, false, false, false}, 4)).evaluated);
    EXPECT_EQ(channels, (std::pair{4, 4}));
    EXPECT_EQ(op.lines("MemoOtchetPoverka").first().section(']', 1),
              QStringLiteral("  Поверка входного канала 4 началась."));
}

TEST_F(ScriptedRunFixture, IndicatorVerifiesItsMeasuringPathAlone)
{
    session.updateIdentity([](DeviceIdentity& identity) {
        identity.kind = DeviceKind::Indicator;
        identity.familyMajVer = QStringLiteral("5");
    });
    VerificationRun run(session, settings, op, hooks(), results);
    const VerificationModes chosen{false, true, true, true};
    // For an indicator, precheck replaces the chosen modes with the measuring path alone, even
    // though measuring was not chosen.
    const auto modes = run.precheck(chosen, {});
    ASSERT_TRUE(modes);
    EXPECT_EQ(*modes, (VerificationModes{true, false, false, false}));
    RunRequest r = request(*modes);
    ASSERT_TRUE(run.run(r).evaluated);
    // Only the measuring preparation P:3:0 appears, with no calibrator output measurement.
    EXPECT_EQ(steps.filter(QRegularExpression("^[KP]:")), QStringList{"P:3:0"});
}

TEST_F(ScriptedRunFixture, RefusalsComeBeforeTheRunningState)
{
    VerificationRun run(session, settings, op, hooks(), results);
    session.calibratorConnected = false;
    // Without a calibrator connection precheck refuses and says so before looking at the modes.
    EXPECT_FALSE(run.precheck({true, true, true, true}, {}));
    EXPECT_EQ(op.messages().last().text, QStringLiteral("До поверки установите связь с КАЛМ."));
    session.calibratorConnected = true;
    // With the calibrator back but no mode chosen, it refuses with the choose-a-mode message.
    EXPECT_FALSE(run.precheck({false, false, false, false}, {}));
    EXPECT_EQ(op.messages().last().text, QStringLiteral("Выберете в параметрах хотя бы один режим поверки!"));
    bool voltageChecked = false;
    // A voltage check that returns true also makes precheck refuse; voltageChecked shows the
    // callback was reached.
    EXPECT_FALSE(run.precheck({true, true, true, true}, [&] {
        voltageChecked = true;
        return true;
    }));
    EXPECT_TRUE(voltageChecked);
    // None of the refusals entered the running state, touched the start button or ran a step.
    EXPECT_FALSE(session.run.pagesLocked());
    EXPECT_FALSE(session.run.procedureRunning());
    EXPECT_FALSE(op.lastEnabled("btnPoverka").has_value());
    EXPECT_TRUE(steps.isEmpty());

    AcceptanceRun acceptance(session, settings, op, hooks(), results);
    // AcceptanceRun's precheck likewise refuses when its check returns true, and leaves the pages
    // unlocked.
    EXPECT_FALSE(acceptance.precheck([] { return true; }));
    EXPECT_FALSE(session.run.pagesLocked());
}

TEST_F(ScriptedRunFixture, AStepThatEndsTheRunLeavesResultsAndRestoresOnce)
{
    // Ended at the reconnect, in the measuring stage, at its last reading,
    // and at the first conversion step: what was judged before stays.
    for (const qsizetype end : {1, 4, 8, 9}) {
        // Ends at the reconnect (1), inside the measuring stage (4), at its last reading (8) and
        // at the first conversion step (9).
        SCOPED_TRACE(end);
        steps.clear();
        restores = 0;
        endAtStep = end;
        VerificationRun run(session, settings, op, hooks(), results);
        const RunOutcome outcome = run.run(request({true, true, true, true}));
        EXPECT_FALSE(outcome.evaluated);
        EXPECT_EQ(steps.size(), end);
        // Parameters are known only after step 2, so only runs ended after it restore them, once.
        EXPECT_EQ(restores, end > 2 ? 1 : 0);
        // The measuring path is judged between its last reading (step 8) and the first conversion
        // step (step 9), so only the run ended at 9 has edRelError1ACP filled; no conversion field
        // is ever reached.
        EXPECT_EQ(outcome.filled.isEmpty(), end < 9);
        EXPECT_EQ(results.text("edRelError1ACP"), end < 9 ? QStringLiteral("--") : QStringLiteral("0,1250%"));
        EXPECT_EQ(results.text("edRelError1CAP15"), QStringLiteral("--"));
        EXPECT_FALSE(session.run.pagesLocked());
        EXPECT_FALSE(session.run.procedureRunning());
        EXPECT_EQ(op.lastEnabled("btnCancelPoverka"), false);
        EXPECT_EQ(op.lastEnabled("rbChanal1Poverka"), true);
        // Whatever the step it ended at, the run's stage is back to 0.
        EXPECT_EQ(run.stage(), 0);
    }
}

TEST_F(ScriptedRunFixture, AnotherKindAfterTheReconnectEndsTheRun)
{
    // The four-channel kind differs from the fixture's two-channel identity, so the run stops at
    // R:0:0 with a message about a different channel count.
    reconnectKind = DeviceKind::FourChannel;
    VerificationRun run(session, settings, op, hooks(), results);
    EXPECT_FALSE(run.run(request({true, true, true, true})).evaluated);
    EXPECT_EQ(steps, QStringList{"R:0:0"});
    EXPECT_TRUE(op.messageTexts().last().startsWith(QStringLiteral("Вы подключили прибор с другим числом каналов")));
    EXPECT_FALSE(session.run.pagesLocked());
}

TEST_F(ScriptedRunFixture, AcceptanceRunsPointMajorIntoItsMatrix)
{
    outputs = {{{0.01f, 2.5f, 5.0f}, {0.0f, 10.02f, 20.0f}, {4.0f, 12.0f, 20.032f}}};
    AcceptanceRun run(session, settings, op, hooks(), results);
    // No verification modes are passed; acceptance runs all its paths on channel 2, class index 4
    // with the coefficient.
    const RunOutcome outcome = run.run(request({}, 2, 4, true));
    ASSERT_TRUE(outcome.evaluated);
    // Point-major: for each point the calibrator current is set, the measuring input prepared and
    // read, then each conversion mode prepared and its output measured at that point.
    QStringList expected{"R:0:0"};
    for (int i = 0; i < 3; ++i) {
        expected += QStringList{QStringLiteral("C:%1:0").arg(2 + i),
                                "P:1:0",
                                QStringLiteral("D:%1:%2").arg(2 + i).arg(3 + i),
                                QStringLiteral("K:111:%1").arg(2 + i),
                                "P:2:0",
                                QStringLiteral("K:11:%1").arg(2 + i),
                                "P:3:0",
                                QStringLiteral("K:1:%1").arg(2 + i)};
    }
    EXPECT_EQ(steps, expected);
    for (int mode = 0; mode < 3; ++mode) {
        for (int point = 0; point < 3; ++point) {
            // matrix is indexed [mode][point] and holds the calibrator readings exactly as outputs
            // gave them.
            EXPECT_EQ(run.matrix()[mode][point], outputs[mode][point]) << mode << point;
        }
    }
    // Results go to the OTK-tailed fields: 0.01 of 5 mA is 0,2000%, 0.02 of 20 mA is 0,1000% and
    // 0.032 of 16 mA is 0,2000%.
    EXPECT_EQ(results.text("edRelError2ACPOTK"), QStringLiteral("0,1250%"));
    EXPECT_EQ(results.text("edRelError2CAP15OTK"), QStringLiteral("0,2000%"));
    EXPECT_EQ(results.text("edRelError2CAP020OTK"), QStringLiteral("0,1000%"));
    EXPECT_EQ(results.text("edRelError2CAP420OTK"), QStringLiteral("0,2000%"));
    // Class 0.5 with the coefficient: 0.35 admits all of them.
    EXPECT_TRUE(outcome.allPassed);
    EXPECT_EQ(outcome.conclusion, QStringLiteral("Класс точности 0,5, коэффициент 0,7\r\n"
                                                 "Канал измерения: Прибор успешно прошёл поверку\n\r"
                                                 "Канал преобразования режима 0-5 мА: Прибор успешно прошёл поверку\n\r"
                                                 "Канал преобразования режима 0-20 мА: Прибор успешно прошёл поверку\n\r"
                                                 "Канал преобразования режима 4-20 мА: Прибор успешно прошёл поверку\n\r"));
    // 24 advances: three points of eight steps each.
    EXPECT_EQ(progress.size(), 24 + 1);
    EXPECT_EQ(progress.at(progress.size() - 2), 100);
    EXPECT_FALSE(session.run.acceptanceRunning()); // the run state ends with the run
    EXPECT_EQ(op.lastText("gbHodPoverkiOTK"), QStringLiteral("Этапы поверки"));
    // The acceptance wording joins both channels into one sentence, unlike the verification
    // message.
    EXPECT_EQ(op.messages().first().text,
              QStringLiteral("Подключите входной канал 2 прибора\r\nи выходной канал 2 прибора к КАЛМ."));
}

} // namespace
} // namespace velt
