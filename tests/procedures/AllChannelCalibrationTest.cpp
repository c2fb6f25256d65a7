// All-channel calibration on the simulated bench: the input and both output
// modes of a miscalibrated device in one run, then its readings and outputs
// within tolerance and its own parameters back.
#include "procedures/AllChannelCalibration.h"
#include "procedures/ProcedureFixture.h"
#include "sim/SimModel.h"

#include "shell/DeviceSession.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace velt;
using namespace velt::test;

namespace {

// One parameter row: the simulated model index, the output channel the run calibrates and wires,
// and the input calibrated with it. The one_channel_t1212_out2 row pairs output 2 with input 1, so
// the two numbers can differ.
struct AllCase {
    const char* name;
    int model;
    int output;
    int input; // the input the run calibrates with the output
};

class AllEndToEnd : public ::testing::TestWithParam<AllCase>, public ProcedureFixture {};

TEST_P(AllEndToEnd, CalibratesInputAndOutputsInOneRun)
{
    const AllCase& c = GetParam();
    // The output channel is what gets wired to the bench. The input used in the later checks comes
    // from the row.
    connectModel(c.model, c.output);
    // This snapshot is taken before the run and compared after it, so it shows the run put back
    // the device's own parameters.
    const QByteArray before = parameterSegments();
    const DeviceKind kind = session.identity().kind;
    // An Indicator has no output. For it, the result message holds only the ADC line, and the
    // output readings and step 15 are not checked.
    const bool hasOutput = kind != DeviceKind::Indicator;

    Procedure p(exchange);
    op.queueAnswer(true); // a failing step ends the run instead of repeating
    ASSERT_TRUE(runAllChannelCalibration(p, {c.output, QStringLiteral("24")})) << shown();
    const QString in = QString::number(c.input);
    const QString out = QString::number(c.output);
    // Each calibrated part adds one line ending in \r\n: the input first, then the output's 0-5 mA
    // mode and its 4-20 mA mode.
    QString result = QStringLiteral("Канал ") + in + QStringLiteral(" АЦП успешно прошёл градуировку!\r\n");
    if (hasOutput) {
        result += QStringLiteral("Канал ") + out + QStringLiteral(" режима ЦАП 0-5 мА успешно прошёл градуировку!\r\n") +
                  QStringLiteral("Канал ") + out + QStringLiteral(" режима ЦАП 4-20 мА успешно прошёл градуировку!\r\n");
    }
    // Exactly two messages are expected, the wiring prompt and then the combined result.
    EXPECT_EQ(op.messageTexts(), QStringList({QStringLiteral("Подключите входной канал ") + in +
                                                  QStringLiteral(" прибора\r\nи выходной канал ") + out +
                                                  QStringLiteral(" прибора к КАЛМ."),
                                              result}))
        << shown();
    EXPECT_EQ(parameterSegments(), before);

    // This is 0.05 % of the 16 mA span of 4-20 mA, which is 0.008 mA.
    constexpr double kSpan420 = 0.0005 * 16.0;
    for (const double current : {4.0, 12.0, 20.0}) {
        EXPECT_NEAR(measuredInput(p, c.input, current), current, kSpan420) << current;
    }
    if (hasOutput) {
        // Mode argument 1 goes with the 0-5 mA nominals and a 0.0025 mA tolerance, 0.05 % of 5 mA.
        // Mode 3 goes with the 4-20 mA nominals.
        for (const double nominal : {1.0, 5.0}) {
            EXPECT_NEAR(outputAt(c.output, c.input, 1, nominal), nominal, 0.0005 * 5.0) << nominal;
        }
        for (const double nominal : {4.0, 20.0}) {
            EXPECT_NEAR(outputAt(c.output, c.input, 3, nominal), nominal, kSpan420) << nominal;
        }
    }
    const QStringList steps = op.stepLog(QStringLiteral("ListBox1KalibrAll"));
    // Log entries read "row:state". Row 15 reaching state 2 exactly once only when there is an
    // output, and row 5 once in every run, shows each of those steps finished once.
    EXPECT_EQ(steps.count(QStringLiteral("15:2")), hasOutput ? 1 : 0);
    EXPECT_EQ(steps.count(QStringLiteral("5:2")), 1);
    // For these two kinds, the run applies the temperature typed in the request ("24"). It lands
    // in GradTpart and shows in the status bar.
    if (kind == DeviceKind::OneChannel11 || kind == DeviceKind::Indicator) {
        // The temperature correction ran at the typed temperature.
        EXPECT_EQ(deviceField("GradTpart"), 24);
        EXPECT_EQ(op.lastText(QStringLiteral("StatusBar:1")), QStringLiteral("24 °C"));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, AllEndToEnd,
                         ::testing::Values(AllCase{"two_channel", 0, 2, 2}, AllCase{"four_channel", 1, 3, 3},
                                           AllCase{"four_channel_xx", sim::kModelXX, 1, 1},
                                           AllCase{"one_channel_t1211", 2, 1, 1}, AllCase{"indicator", 3, 1, 1},
                                           AllCase{"one_channel_t1212_out2", 4, 2, 1}),
                         [](const ::testing::TestParamInfo<AllCase>& row) { return std::string(row.param.name); });

} // namespace
