/*
 * Checks the verification arithmetic on its own: the measuring and conversion errors, the
 * admissible limit by accuracy class and the 0.7 coefficient, and the text an error figure is
 * shown with. It also covers the order and progress share of the pending output modes and the step
 * names each stage lists. Each test feeds fixed readings and compares the result with hand-worked
 * figures, including readings that are not numbers and errors lying exactly on the limit.
 */
#include "procedures/VerificationMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velt {
namespace {

// The Russian locale supplies the comma decimal separator the expected texts use, whatever the
// machine's default locale is.
const QLocale kRussian(QLocale::Russian, QLocale::Russia);

TEST(VerificationMathTest, ReducedErrorExampleIsJudgedByClassAndCoefficient)
{
    // The largest deviation is 0.02 mA at the 20 mA point; over the 16 mA span of 4-20 mA that is
    // 0.125 %.
    const float error = measuringError(4.01f, 12.00f, 19.98f);
    EXPECT_NEAR(error, 0.125, 1e-5);
    EXPECT_EQ(errorText(error, kRussian), QStringLiteral("0,1250%"));
    EXPECT_EQ(errorText(error, QLocale::c()), QStringLiteral("0.1250%"));

    struct Case {
        int classIndex;
        bool coef07;
        float admissible;
        bool passes;
    };
    // The admissible error is the class value, times 0.7 when the coefficient is set; class index
    // 1 gives 0.1 or 0.07. So 0.125 % fails classes 0 and 1 and passes from class 2 (0.14 with the
    // coefficient) upward.
    const Case cases[] = {
        {0, true, 0.035f, false}, {0, false, 0.05f, false}, {1, true, 0.07f, false}, {1, false, 0.1f, false},
        {2, true, 0.14f, true},   {2, false, 0.2f, true},   {3, false, 0.25f, true}, {4, false, 0.5f, true},
        {4, true, 0.35f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "class " << c.classIndex << " coef " << c.coef07);
        EXPECT_FLOAT_EQ(admissibleError(c.classIndex, c.coef07), c.admissible);
        EXPECT_EQ(errorPasses(error, admissibleError(c.classIndex, c.coef07)), c.passes);
    }
}

TEST(VerificationMathTest, AnErrorOfExactlyTheAdmissibleValuePasses)
{
    // 0.7 x 0.1 is 0.06999... in double precision: the judgement must still
    // let 0.07 pass, and the next figure up fail.
    for (int index = 0; index < kAccuracyClassCount; ++index) {
        for (const bool coef : {false, true}) {
            // Builds each limit the same way in double and narrows it to float, then checks that
            // this value passes and the next float above it fails, for every class with and
            // without the coefficient.
            const float exact = static_cast<float>(accuracyClassValue(index) * (coef ? 0.7 : 1.0));
            EXPECT_TRUE(errorPasses(exact, admissibleError(index, coef))) << index << coef;
            EXPECT_FALSE(errorPasses(std::nextafter(exact, 1.0f), admissibleError(index, coef))) << index << coef;
        }
    }
    EXPECT_TRUE(errorPasses(0.07f, admissibleError(1, true)));
}

TEST(VerificationMathTest, ConversionErrorsTakeEveryTermByMagnitude)
{
    struct Case {
        OutputMode mode;
        float low, mid, high;
        double error;
    };
    // Each figure is the largest deviation from the ideal zero, half and full output over the
    // mode's span. For example, 0.02 mA at mid on 5 mA gives 0.4 %, 0.04 mA at 20 mA gives 0.2 %,
    // and 0.016 mA at 4 mA on the 16 mA span gives 0.1 %.
    const Case cases[] = {
        {OutputMode::Range05, 0.0f, 2.5f, 5.0f, 0.0},
        {OutputMode::Range05, 0.01f, 2.5f, 4.995f, 0.2},      // low 0.01 mA of 5 mA
        {OutputMode::Range05, 0.0f, 2.52f, 5.0f, 0.4},
        {OutputMode::Range020, 0.0f, 10.0f, 20.04f, 0.2},
        {OutputMode::Range420, 4.016f, 12.0f, 20.0f, 0.1},
        {OutputMode::Range420, 3.984f, 12.0f, 20.0f, 0.1},
        // An output stuck below zero at the low point counts by its size.
        {OutputMode::Range05, -0.5f, 2.5f, 5.0f, 10.0},
        {OutputMode::Range020, -2.0f, 10.0f, 20.0f, 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.mode) << " " << c.low);
        EXPECT_NEAR(conversionError(c.mode, c.low, c.mid, c.high), c.error, 1e-4);
    }
    // The 10 % error from a negative low reading must fail even class index 4's 0.5 % limit.
    EXPECT_FALSE(errorPasses(conversionError(OutputMode::Range05, -0.5f, 2.5f, 5.0f), admissibleError(4, false)));
}

TEST(VerificationMathTest, ErrorTextUsesFourSignificantDigitsFromOnePercent)
{
    // Below 1 %, four decimals are kept, so 0.99994 shows as 0,9999 rather than rounding up to 1.
    // From 1 % on, four significant digits are shown with trailing zeros dropped, giving 1 %, 12,5
    // % and 100 %.
    EXPECT_EQ(errorText(0.0f, kRussian), QStringLiteral("0,0000%"));
    EXPECT_EQ(errorText(0.99994f, kRussian), QStringLiteral("0,9999%"));
    EXPECT_EQ(errorText(1.0f, kRussian), QStringLiteral("1%"));
    EXPECT_EQ(errorText(1.23456f, kRussian), QStringLiteral("1,235%"));
    EXPECT_EQ(errorText(12.5f, kRussian), QStringLiteral("12,5%"));
    EXPECT_EQ(errorText(100.04f, kRussian), QStringLiteral("100%"));
}

// A reading that is no number, at any of the three points, makes no error
// figure: the path fails and its field says so (a largest deviation taken
// past a NaN would show the others' error, 0.0000 % for a good device).
TEST(VerificationMathTest, AReadingThatIsNoNumberFailsThePathAtAnyPoint)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A NaN at each of the three points in turn, and a negative infinity at the last, must each
    // give a figure that fails and shows as not a number.
    const float measuring[][3] = {{nan, 12, 20}, {4, nan, 20}, {4, 12, nan}, {4, 12, -inf}};
    for (const auto& r : measuring) {
        SCOPED_TRACE(testing::Message() << r[0] << " " << r[1] << " " << r[2]);
        const float error = measuringError(r[0], r[1], r[2]);
        EXPECT_FALSE(errorPasses(error, admissibleError(4, false)));
        EXPECT_EQ(errorText(error, kRussian), QStringLiteral("не число"));
    }
    // Every output mode's conversion path is checked with the NaN at its middle point.
    for (const OutputMode mode : kOutputModes) {
        const float error = conversionError(mode, 4, nan, 20);
        EXPECT_FALSE(errorPasses(error, admissibleError(4, false))) << static_cast<int>(mode);
        EXPECT_EQ(errorText(error, kRussian), QStringLiteral("не число"));
    }
}

TEST(VerificationMathTest, ModesRunInPendingOrderWithTheirIncrements)
{
    EXPECT_EQ(pendingModes({true, true, true, true}), 111);
    EXPECT_EQ(pendingModes({true, false, true, false}), 10);
    QList<OutputMode> order;
    // Drains pending by taking the next mode and subtracting its weight until nothing remains.
    // With the first flag cleared, the order comes out as 0-5, 0-20, then 4-20 mA.
    for (int pending = pendingModes({false, true, true, true}); pending != 0;) {
        order.append(nextPendingMode(pending));
        pending -= pendingWeight(order.last());
    }
    EXPECT_EQ(order, (QList<OutputMode>{OutputMode::Range05, OutputMode::Range020, OutputMode::Range420}));

    struct Case {
        VerificationModes modes;
        int advances;
    };
    // Each case expects the progress to advance 100 / n per step for its set of modes, e.g. 100 /
    // 28 ≈ 3.571 with all four selected. Acceptance advances in 24 equal steps.
    const Case cases[] = {
        {{true, false, false, false}, 7},  {{false, true, true, true}, 23}, {{true, true, true, true}, 28},
        {{false, false, false, true}, 9},  {{true, true, false, false}, 14},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(verificationProgressIncrement(c.modes), 100.0 / c.advances);
    }
    EXPECT_DOUBLE_EQ(kAcceptanceProgressIncrement * 24, 100.0);
}

TEST(VerificationMathTest, StepNamesOfEachStage)
{
    // Stage 1, measuring at 4-20 mA, fills all kPoverkaRows rows. Stage 3, a conversion to 0-20
    // mA, keeps the same row count with row 6 left empty.
    const StepNames measuring = verificationStepNames(1);
    EXPECT_EQ(measuring.title, QStringLiteral("Этапы поверки: Измерение 4-20 мА"));
    ASSERT_EQ(measuring.rows.size(), kPoverkaRows);
    EXPECT_EQ(measuring.rows.at(6), QStringLiteral("Измерение входного тока 20 мА"));
    const StepNames to020 = verificationStepNames(3);
    EXPECT_EQ(to020.title, QStringLiteral("Этапы поверки: Преобр-е 4-20 мА -> 0-20 мА"));
    ASSERT_EQ(to020.rows.size(), kPoverkaRows);
    EXPECT_EQ(to020.rows.at(3), QStringLiteral("Измерение выходного тока"));
    EXPECT_TRUE(to020.rows.at(6).isEmpty());

    // Point 2 is the 12 mA point, and its rows alternate between setting each DAC mode and
    // measuring the КАЛМ current.
    const StepNames mid = otkStepNames(2);
    EXPECT_EQ(mid.title, QStringLiteral("Этапы поверки: Поверка током 12 мА"));
    EXPECT_EQ(mid.rows, (QStringList{"Формирование КАЛМ тока 12 мА", "Установка режима ЦАП 0-5 мА",
                                     "Измерение входного тока 12 мА", "Измерение КАЛМ тока 12 мА",
                                     "Установка режима ЦАП 0-20 мА", "Измерение КАЛМ тока 12 мА",
                                     "Установка режима ЦАП 4-20 мА", "Измерение КАЛМ тока 12 мА"}));
}

} // namespace
} // namespace velt
