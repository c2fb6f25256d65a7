// DAC calibration on the simulated bench: both modes of a wired output with
// its DAC cells a few percent off end within tolerance, with the cells the
// formulas give for the currents the calibrator measured, and the device's
// own parameters back.
#include "procedures/CalibrationFormulas.h"
#include "procedures/DacCalibration.h"
#include "procedures/ProcedureFixture.h"
#include "sim/SimModel.h"

#include "shell/DeviceSession.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace velt;
using namespace velt::test;

namespace {

// One instance: its printable name, the simulated model code, and the output channel that is wired
// and calibrated.
struct DacCase {
    const char* name;
    int model;
    int output;
};

class DacEndToEnd : public ::testing::TestWithParam<DacCase>, public ProcedureFixture {
protected:
    // On the OneChannel12 kind every output is measured against input 1; on the other kinds output
    // n pairs with input n.
    double outputAt(int mode, double nominal)
    {
        const int output = GetParam().output;
        const int input = session.identity().kind == DeviceKind::OneChannel12 ? 1 : output;
        return ProcedureFixture::outputAt(output, input, mode, nominal);
    }

    struct Cells {
        std::uint16_t zero05, scale05, zero420, scale420;
    };
    // The output's four DAC cells, cut to 16-bit words, which is how the formulas below take the
    // old values.
    Cells cells()
    {
        const int o = GetParam().output;
        return {static_cast<std::uint16_t>(deviceField("NullDreif05", o)),
                static_cast<std::uint16_t>(deviceField("MasKoef05", o)),
                static_cast<std::uint16_t>(deviceField("NullDreif420", o)),
                static_cast<std::uint16_t>(deviceField("MasKoef420", o))};
    }
};

TEST_P(DacEndToEnd, CalibratesBothModesAndRestoresTheParameters)
{
    const DacCase& c = GetParam();
    connectModel(c.model, c.output);
    const QByteArray before = parameterSegments();
    const Cells old = cells();
    // Both modes must start more than 0.01 mA off their nominal; otherwise a passing run would
    // prove nothing.
    EXPECT_GT(std::fabs(outputAt(1, 5.0) - 5.0), 0.01);
    EXPECT_GT(std::fabs(outputAt(3, 20.0) - 20.0), 0.01);

    Procedure p(exchange);
    op.queueAnswer(true); // a failing step ends the run instead of repeating
    ASSERT_TRUE(runDacCalibration(p, {c.output, true, true})) << shown();
    const QString channel = QString::number(c.output);
    EXPECT_EQ(op.messageTexts(),
              QStringList({QStringLiteral("Подключите выходной канал ") + channel + QStringLiteral(" прибора к КАЛМ."),
                           QStringLiteral("Канал ") + channel +
                               QStringLiteral(" режима ЦАП 0-5 мА успешно прошёл градуировку!\r\nКанал ") + channel +
                               QStringLiteral(" режима ЦАП 4-20 мА успешно прошёл градуировку!\r\n")}));
    // The parameter segments must match byte for byte, meaning the procedure restored what it
    // changed.
    EXPECT_EQ(parameterSegments(), before);
    EXPECT_FALSE(session.restoreNeeded);

    // Calibrator slots 0 and 1 feed the 0-5 mA formula and slots 2 and 4 feed the 4-20 mA one,
    // each together with the old cells. The stored cells must equal exactly what the formulas
    // give.
    const auto reading = [&](int slot) { return session.calibratorReading.at(static_cast<std::size_t>(slot)).load(); };
    const auto mode05 = dac05Coefficients(old.zero05, old.scale05, reading(0), reading(1));
    const auto mode420 = dac420Coefficients(old.zero420, old.scale420, reading(2), reading(4));
    ASSERT_TRUE(mode05 && mode420);
    const Cells now = cells();
    EXPECT_EQ(now.zero05, mode05->storedZero());
    EXPECT_EQ(now.scale05, mode05->storedScale());
    EXPECT_EQ(now.zero420, mode420->storedZero());
    EXPECT_EQ(now.scale420, mode420->storedScale());

    for (const double nominal : {1.0, 5.0}) {
        // The tolerance is 0.05% of the span: 0.0025 mA over the 5 mA span and 0.008 mA over the
        // 16 mA span.
        EXPECT_NEAR(outputAt(1, nominal), nominal, 0.0005 * 5.0) << nominal;
    }
    for (const double nominal : {4.0, 20.0}) {
        EXPECT_NEAR(outputAt(3, nominal), nominal, 0.0005 * 16.0) << nominal;
    }
    // The 0-5 mA mode ran first, each mode's five steps in order.
    EXPECT_EQ(op.steps(QStringLiteral("ListBox1CAP")).value(1), QStringLiteral("Измерение КАЛМ тока 4 мА"));
    EXPECT_EQ(op.lastText(QStringLiteral("gbStepsCAP")), QStringLiteral("Этапы градуировки: Режим  4-20 мА"));
}

// Each instance is named after its row, so a failure names the kind and output that failed.
INSTANTIATE_TEST_SUITE_P(Kinds, DacEndToEnd,
                         ::testing::Values(DacCase{"two_channel_out1", 0, 1}, DacCase{"four_channel_out4", 1, 4},
                                           DacCase{"four_channel_xx", sim::kModelXX, 2},
                                           DacCase{"one_channel_t1211", 2, 1}, DacCase{"one_channel_t1212_out2", 4, 2}),
                         [](const ::testing::TestParamInfo<DacCase>& row) { return std::string(row.param.name); });

} // namespace
