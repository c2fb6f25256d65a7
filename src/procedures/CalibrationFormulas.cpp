/*
 * Holds the calibration arithmetic with no device access. It derives the ADC coefficients from two
 * references and two mean readings, the DAC cells of both modes from the stored cells and measured
 * currents, and the temperature offset. Whole-number results are cut toward zero.
 */
#include "procedures/CalibrationFormulas.h"

#include <cmath>

namespace velt {

namespace {

constexpr double kAdcScale = 40000000.0;
constexpr double kPerMille = 1000.0;

long long truncated(double value)
{
    return static_cast<long long>(std::trunc(value));
}

} // namespace

std::optional<WholeAdcCoefficients> wholeAdcCoefficients(double h, double g, float m, float l)
{
    // Equal means would divide by zero. Example: h 4, g 20, m 800, l 4800 give NullDreyf (19200 -
    // 16000) / 16 = 200 and ScaleCorr 16 / 4000 × 40000000 = 160000.
    if (m == l) {
        return std::nullopt;
    }
    WholeAdcCoefficients c;
    c.nullDreyf = truncated((h * l - g * m) / (g - h));
    c.scaleCorr = truncated((g - h) / (static_cast<double>(l) - m) * kAdcScale);
    return c;
}

std::optional<RealAdcCoefficients> realAdcCoefficients(double h, double g, float m, float l)
{
    if (m == l) {
        return std::nullopt;
    }
    RealAdcCoefficients c;
    // Example: h 4, g 20, m 4.05, l 19.95 give s = (16 / 15.9 - 1) × 1000 ≈ 6.29 and NullDreyf ≈
    // (4 - 4.075) × 1000 ≈ -75.5, both within -99..99.
    const double s = ((g - h) / (static_cast<double>(l) - m) - 1.0) * kPerMille;
    c.scaleCorr = static_cast<float>(s);
    c.nullDreyf = static_cast<float>((h - m * (s / kPerMille + 1.0)) * kPerMille);
    return c;
}

bool realAdcWithinLimits(const RealAdcCoefficients& c)
{
    const auto inside = [](float v) { return v >= -99.0f && v <= 99.0f; };
    return inside(c.nullDreyf) && inside(c.scaleCorr);
}

std::optional<DacCoefficients> dac05Coefficients(std::uint16_t e, std::uint16_t h, float f, float g)
{
    if (f == g) {
        return std::nullopt;
    }
    const double span = static_cast<double>(g) - f;
    DacCoefficients c;
    // Example: e 1000, h 4000, f 1.02, g 5.04 give zero = -0.06 / 4.02 × 0.2 × 4000 + 1000 ≈ 988
    // and scale = 4 / 4.02 × 4000 ≈ 3980.
    c.zero = truncated((g - 5.0 * f) / span * 0.2 * h + e);
    c.scale = truncated(4.0 / span * h);
    return c;
}

std::optional<DacCoefficients> dac420Coefficients(std::uint16_t e, std::uint16_t h, float f, float g)
{
    if (f == g) {
        return std::nullopt;
    }
    const double span = static_cast<double>(g) - f;
    DacCoefficients c;
    c.zero = truncated((4.0 - f) / span * h + e);
    // The scale is the code at 20 mA less the new zero in its 16-bit form. Example: e 1000, h
    // 16000, f 4.1, g 20.1 give zero 900 and scale 15900 + 1000 - 900 = 16000.
    c.scale = truncated((20.0 - f) / span * h + e - c.storedZero());
    return c;
}

bool withinLimits(long long value, long long min, long long max)
{
    return value >= min && value <= max;
}

double temperatureZeroOffset(double t, double x, double n, int k)
{
    constexpr double kStep = 1.0 / 512.0;
    const double a = (t - 25.0) * 28.0 - (n - x);
    const double b = (n - x) * kStep;
    // With k 0 the result is simply a / 3. For example, a 40 gives about 13.3.
    return (a - k * b) / (k * kStep + 1.0) / 3.0;
}

} // namespace velt
