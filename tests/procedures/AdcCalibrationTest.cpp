// ADC calibration on the simulated bench: a device wired with its input
// coefficients a few percent off ends calibrated, with the coefficients the
// formulas give for the means it measured and its own parameters restored.
#include "procedures/AdcCalibration.h"
#include "procedures/CalibrationFormulas.h"
#include "procedures/ProcedureFixture.h"
#include "sim/SimModel.h"

#include "shell/DeviceSession.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace velt;
using namespace velt::test;

namespace {

struct AdcCase {
    const char* name;
    int model;
    int channel;
};

class AdcEndToEnd : public ::testing::TestWithParam<AdcCase>, public ProcedureFixture {
protected:
    double measured(Procedure& p, double current)
    {
        const int input = session.identity().kind == DeviceKind::OneChannel12 ? 1 : GetParam().channel;
        return measuredInput(p, input, current);
    }
};

constexpr double kTolerance = 0.0005 * 16.0; // 0.05 % of the 4-20 mA span

TEST_P(AdcEndToEnd, CalibratesTheInputAndRestoresTheParameters)
{
    const AdcCase& c = GetParam();
    connectModel(c.model, c.channel);
    const QByteArray before = parameterSegments();
    Procedure check(exchange);
    session.calibratorSetupPending = true;
    // The bench's miscalibration shows before the run.
    EXPECT_GT(std::fabs(measured(check, 12.0) - 12.0), kTolerance * 4);

    Procedure p(exchange);
    op.clear();
    op.queueAnswer(true); // a failing step ends the run instead of repeating
    ASSERT_TRUE(runAdcCalibration(p, {c.channel, false, {}})) << shown();
    EXPECT_EQ(op.messageTexts(),
              QStringList({QStringLiteral("Подключите входной канал ") + QString::number(c.channel) +
                               QStringLiteral(" прибора к КАЛМ."),
                           QStringLiteral("Прибор успешно прошёл градуировку!")}));
    EXPECT_EQ(parameterSegments(), before);
    EXPECT_FALSE(session.run.procedureRunning());
    EXPECT_FALSE(session.restoreNeeded);

    // The stored coefficients are the formulas' values for the means.
    const DeviceKind kind = session.identity().kind;
    const int cell = kind == DeviceKind::TwoChannel || kind == DeviceKind::FourChannel ? c.channel : 1;
    if (cell == c.channel && (kind == DeviceKind::TwoChannel || kind == DeviceKind::FourChannel)) {
        const auto expected = wholeAdcCoefficients(4, 20, p.points.lowPointValue, p.points.highPointValue);
        ASSERT_TRUE(expected);
        EXPECT_EQ(deviceField("NullDreyf", cell), expected->storedNullDreyf());
        EXPECT_EQ(deviceField("ScaleCorr", cell), expected->storedScaleCorr());
    } else {
        const auto expected = realAdcCoefficients(4, 20, p.points.lowPointValue, p.points.highPointValue);
        ASSERT_TRUE(expected);
        EXPECT_FLOAT_EQ(static_cast<float>(deviceField("NullDreyf")), expected->nullDreyf);
        EXPECT_FLOAT_EQ(static_cast<float>(deviceField("ScaleCorr")), expected->scaleCorr);
    }

    for (const double current : {4.0, 12.0, 20.0}) {
        EXPECT_NEAR(measured(p, current), current, kTolerance) << current;
    }
    // Every step ran and the finish reset the list.
    const QStringList steps = op.stepLog(QStringLiteral("ListBox1ACP"));
    EXPECT_EQ(steps.mid(0, 12), QStringList({"0:1", "0:2", "1:1", "1:2", "2:1", "2:2", "3:1", "3:2", "4:1", "4:2",
                                             "5:1", "5:2"}));
    EXPECT_EQ(steps.mid(12), QStringList({"0:0", "1:0", "2:0", "3:0", "4:0", "5:0"}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, AdcEndToEnd,
                         ::testing::Values(AdcCase{"two_channel_ch2", 0, 2}, AdcCase{"four_channel_ch3", 1, 3},
                                           AdcCase{"four_channel_xx", sim::kModelXX, 1},
                                           AdcCase{"one_channel_t1211", 2, 1}, AdcCase{"indicator", 3, 1},
                                           AdcCase{"one_channel_t1212", 4, 1}),
                         [](const ::testing::TestParamInfo<AdcCase>& row) { return std::string(row.param.name); });

} // namespace
