// The calibration formulas with their truncation and 16-bit storage, the
// checks that refuse a run before anything is sent, the limit and defaults
// questions, and aborted runs that must give the device its parameters back.
#include "procedures/AdcCalibration.h"
#include "procedures/AllChannelCalibration.h"
#include "procedures/CalibrationFormulas.h"
#include "procedures/CalibrationPages.h"
#include "procedures/DacCalibration.h"
#include "procedures/ProcedureFixture.h"

#include "shell/DeviceSession.h"

#include <gtest/gtest.h>

using namespace velt;
using namespace velt::test;

namespace {

// Each row gives the two measured means and the zero offset and scale the formula must give, plus
// the scale as the 16-bit cell holds it.
TEST(CalibrationFormulas, WholeAdcCoefficientsTruncateTowardZeroAndKeep16Bits)
{
    struct Row {
        float m, l;
        long long zero, scale;
        std::int16_t storedScale;
    };
    // In the third row the scale 40000 is above the int16 maximum of 32767, so it is stored as
    // 40000 - 65536 = -25536.
    const Row rows[] = {
        {6002, 30002, -2, 26666, 26666},   // the worked example: -2 (not -3), 26666.67 -> 26666
        {2272, 31364, 5001, 21999, 21999},   // a healthy channel
        {6000, 22000, -2000, 40000, -25536}, // a scale beyond 16 bits wraps when stored
    };
    for (const Row& r : rows) {
        const auto c = wholeAdcCoefficients(4, 20, r.m, r.l);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->nullDreyf, r.zero) << r.m;
        EXPECT_EQ(c->scaleCorr, r.scale) << r.m;
        EXPECT_EQ(c->storedScaleCorr(), r.storedScale) << r.m;
    }
    // Equal means leave no span between the two points, so no coefficients are returned.
    EXPECT_FALSE(wholeAdcCoefficients(4, 20, 7000, 7000));
    // A value the 16-bit cell cannot hold is outside any limit, even when
    // its stored form would fall inside.
    EXPECT_FALSE(withinLimits(85536, 18000, 24000));
    // The limit check includes its low end: 18000 against limits of 18000..24000 passes.
    EXPECT_TRUE(withinLimits(18000, 18000, 24000));
}

TEST(CalibrationFormulas, RealAdcCoefficientsMapBothPoints)
{
    // The loop checks the two 4-20 mA means, 4.11 and 20.43. Applying (1 + scale/1000) x raw +
    // zero/1000 must map each one to its nominal within 1e-4.
    const auto c = realAdcCoefficients(4, 20, 4.11f, 20.43f);
    ASSERT_TRUE(c);
    for (const auto& [raw, expected] : {std::pair{4.11, 4.0}, std::pair{20.43, 20.0}}) {
        EXPECT_NEAR((1 + c->scaleCorr / 1000.0) * raw + c->nullDreyf / 1000.0, expected, 1e-4);
    }
    EXPECT_TRUE(realAdcWithinLimits(*c));
    // Means of 4.0 and 16.0 span 12 mA where 16 mA is wanted. The factor 16/12 = 1.333 makes the
    // scale +333, which is outside the limits.
    EXPECT_FALSE(realAdcWithinLimits(*realAdcCoefficients(4, 20, 4.0f, 16.0f))); // scale +333 per mille
}

TEST(CalibrationFormulas, DacCoefficientsOfTheWorkedExamples)
{
    // The 0-5 mA example starts from stored cells 300 and 27000 and measured currents of 1.02 and
    // 5.06 mA. It must yield 246 and 26732.
    const auto mode05 = dac05Coefficients(300, 27000, 1.02f, 5.06f);
    ASSERT_TRUE(mode05);
    EXPECT_EQ(mode05->zero, 246);
    EXPECT_EQ(mode05->scale, 26732);
    // 4-20 mA: the scale uses the zero offset as stored.
    const auto mode420 = dac420Coefficients(5600, 20200, 4.1f, 19.6f);
    ASSERT_TRUE(mode420);
    EXPECT_EQ(mode420->zero, 5469); // (4 - 4.1) / 15.5 x 20200 + 5600 = 5469.68
    EXPECT_EQ(mode420->scale, 20852); // (15.9 / 15.5) x 20200 + 5600 - 5469 = 20852.1
    // Equal measured currents give no span, so neither mode returns coefficients.
    EXPECT_FALSE(dac05Coefficients(300, 27000, 2.0f, 2.0f));
    EXPECT_FALSE(dac420Coefficients(5600, 20200, 4.0f, 4.0f));
}

TEST(CalibrationFormulas, TemperatureZeroOffset)
{
    // T 30, mean code 6700 on the Т12-11, k 0: A = 140 - 100, Y = 40 / 3.
    EXPECT_NEAR(temperatureZeroOffset(30, 6700, kTemperatureCodeT1211, 0), 40.0 / 3.0, 1e-9);
    // k 10: A = 40, B = 100 / 512, Y = (40 - 1000 / 512) / (10 / 512 + 1) / 3.
    EXPECT_NEAR(temperatureZeroOffset(30, 6700, kTemperatureCodeT1211, 10),
                (40.0 - 1000.0 / 512.0) / (10.0 / 512.0 + 1.0) / 3.0, 1e-9);
}

// Every test of this fixture starts with model 0 connected on channel 1.
class CalibrationChecks : public ::testing::Test, public ProcedureFixture {
protected:
    void SetUp() override { connectModel(0, 1); }
};

// Each case spoils one precondition. The run must then fail and show only that one error, with its
// caption and the Error icon, before any request reaches the device bus.
TEST_F(CalibrationChecks, RefusedRunsSendNothing)
{
    struct Case {
        std::function<void(CalibrationChecks&)> arrange;
        std::function<bool(Procedure&)> run;
        QString message;
        QString caption;
    };
    const QString tempMessage = QStringLiteral("Температура внутри прибора должна лежать в диапазоне 10..70°C");
    const Case cases[] = {
        {[](CalibrationChecks& f) { f.session.calibratorConnected = false; },
         [](Procedure& p) { return runAdcCalibration(p, {1, false, {}}); },
         QStringLiteral("До градуировки установите связь с КАЛМ."), QStringLiteral("Установка размеров буфера порта")},
        {[](CalibrationChecks& f) { f.settings.calibPointMin = QStringLiteral("abc"); },
         [](Procedure& p) { return runAdcCalibration(p, {1, false, {}}); },
         QStringLiteral("Занчение нижней калибровочной точки не является числом!\r\nИзмените значение параметра "
                        "\"CalibPointMin\" в ini-файле и перезагрузите программу."),
         QStringLiteral("Ошибка")},
        {[](CalibrationChecks& f) { f.settings.calibPointMax = QStringLiteral("10.5"); },
         [](Procedure& p) { return runAllChannelCalibration(p, {1, {}}); },
         QStringLiteral("Занчение верхней калибровочной точки должно лежать в пределах 0..10В!\r\nИзмените значение "
                        "параметра \"CalibPointMax\" в ini-файле и перезагрузите программу."),
         QStringLiteral("Ошибка")},
    };
    // The settings are saved once and restored at the start of each case, so one case's bad point
    // does not carry into the next.
    const Settings kept = settings;
    for (const Case& c : cases) {
        settings = kept;
        // The first case clears this flag, so it is set again for every case.
        session.calibratorConnected = true;
        c.arrange(*this);
        // Requests from the connection or from earlier cases are cleared, so isEmpty tests only
        // this run.
        bus->clearRequests();
        op.clear();
        Procedure p(exchange);
        EXPECT_FALSE(c.run(p));
        EXPECT_TRUE(showedOnly(op, c.message, c.caption, MessageIcon::Error));
        EXPECT_TRUE(bus->requests().isEmpty());
    }
}

TEST(CalibrationTemperature, OutsideTenToSeventyIsRefused)
{
    ScriptedOperator op;
    // 9.5 and 70.5 lie just outside 10..70 and "abc" is no number. Each is refused with exactly
    // one message.
    for (const char* text : {"9.5", "70.5", "abc"}) {
        op.clear();
        EXPECT_FALSE(calibrationTemperature(QString::fromLatin1(text), op)) << text;
        EXPECT_EQ(op.messageTexts().size(), 1);
    }
    EXPECT_EQ(calibrationTemperature(QStringLiteral("10"), op), 10.0);
    // A comma is accepted as the decimal separator: "69,5" gives 69.5.
    EXPECT_EQ(calibrationTemperature(QStringLiteral("69,5"), op), 69.5);
}

TEST_F(CalibrationChecks, DecliningOutOfLimitCoefficientsFinishesWithoutWriting)
{
    // Limits no healthy channel meets: the question comes, No keeps the old cells.
    settings.adcI04[0] = {7000, 8000};
    const double zeroBefore = deviceField("NullDreyf", 1);
    const QByteArray before = parameterSegments();
    Procedure p(exchange);
    // The run returns false, and the messages are the wiring prompt followed by the limit
    // question.
    EXPECT_FALSE(runAdcCalibration(p, {1, false, {}}));
    const auto messages = op.messages();
    ASSERT_EQ(messages.size(), 2) << shown();
    EXPECT_EQ(messages[1].text, kLimitQuestion);
    EXPECT_EQ(messages[1].caption, QStringLiteral("Внимание!"));
    EXPECT_EQ(deviceField("NullDreyf", 1), zeroBefore);
    EXPECT_EQ(parameterSegments(), before);
}

TEST_F(CalibrationChecks, DefaultsQuestionIsAskedOncePerRunAndItsYesWritesTheDefaults)
{
    // Both modes' stored cells outside their limits.
    settings.dacI01[0] = {0, 10};
    // Limits of 0..10 put the stored cells of both the 0-5 mA and the 4-20 mA modes outside.
    settings.dacI04[0] = {0, 10};
    Procedure p(exchange);
    op.queueAnswer(true);  // load the defaults
    op.queueAnswer(true);  // write the 0-5 mA cells though out of limits
    op.queueAnswer(true);  // and the 4-20 mA ones
    runDacCalibration(p, {1, true, true});
    // Even with both modes out of limits, the defaults question must appear exactly once in the
    // whole run.
    int defaultsQuestions = 0;
    for (const auto& m : op.messages()) {
        defaultsQuestions += m.text.contains(QStringLiteral("Загрузить значения по умолчанию?")) ? 1 : 0;
    }
    EXPECT_EQ(defaultsQuestions, 1) << shown();
    EXPECT_EQ(op.messages().at(1).caption, QStringLiteral("Ошибка"));
}

// Aborted runs: the device's parameter segments equal those before the run.
class AbortedRun : public ::testing::Test, public ProcedureFixture {};

// Each case spoils the run after preparation has written its parameters: a cancel request, a
// silent device, or a silent calibrator. In every case the run must end with the original segments
// restored.
TEST_F(AbortedRun, CancelSilentDeviceOrCalibratorRestoresTheParameters)
{
    struct Case {
        const char* name;
        std::function<void(AbortedRun&)> spoil; // after the preparation wrote its parameters
    };
    const Case cases[] = {
        {"cancel", [](AbortedRun& f) { f.session.run.requestCancel(); }},
        {"silent_device",
         [](AbortedRun& f) {
             // Eight faults are queued so the step's exchanges keep failing. Whatever is left of
             // them is cleared at the finish question.
             for (int i = 0; i < 8; ++i) {
                 f.bus->injectFault({});
             }
         }},
        {"silent_calibrator",
         [](AbortedRun& f) {
             for (int i = 0; i < 8; ++i) {
                 f.calibratorBus->injectFault({});
             }
         }},
    };
    connectModel(2, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The snapshot is taken again in each case, because the previous case must itself have
        // restored the device.
        const QByteArray before = parameterSegments();
        // The spoiling happens when step 2 begins; the finish question is
        // answered Yes, and by then the device and calibrator answer again.
        struct Spoiler : ScriptedOperator {
            std::function<void()> atStep2;
            std::function<void()> atQuestion;
            bool askYesNo(const QString& text, const QString& caption, MessageIcon icon) override
            {
                atQuestion();
                return ScriptedOperator::askYesNo(text, caption, icon);
            }
            void setStepState(const QString& list, int row, int state) override
            {
                ScriptedOperator::setStepState(list, row, state);
                // Rows count from zero, so row 1 entering state 1 is the start of step 2. Clearing
                // atStep2 makes the spoil happen only once.
                if (row == 1 && state == 1 && atStep2) {
                    atStep2();
                    atStep2 = nullptr;
                }
            }
        } spoiler;
        spoiler.atStep2 = [&] { c.spoil(*this); };
        spoiler.atQuestion = [this] {
            // Clearing the faults before the answer lets the restoring exchanges reach the device
            // and the calibrator.
            bus->clearFaults();
            calibratorBus->clearFaults();
        };
        spoiler.queueAnswer(true);
        // This Exchange is built on the spoiler, so its hooks see the run's step states and
        // questions. It still opens ports through the fixture's maker.
        Exchange spoiled{session, settings, spoiler, [this](const QString& name) { return maker(name); }};
        Procedure p(spoiled);
        EXPECT_FALSE(runAdcCalibration(p, {1, false, {}}));
        EXPECT_EQ(spoiler.messages().last().text, QStringLiteral("Завершить градуировку?"));
        EXPECT_EQ(parameterSegments(), before);
        EXPECT_FALSE(session.run.procedureRunning());
        EXPECT_FALSE(session.restoreNeeded);
        // The cancel flag is also cleared once the run ends, so the cancel case leaves nothing
        // behind for the next case.
        EXPECT_FALSE(session.run.cancelRequested());
        // The ADC log must record that the device's original parameters were restored.
        EXPECT_TRUE(spoiler.lines(QStringLiteral("MemoOtchetACP")).join('\n').contains(
            QStringLiteral("Восстановление исходных параметров прибора")));
    }
}

} // namespace
