#pragma once

#include <cstdint>
#include <optional>

namespace velt {

// The input coefficients of the converters with whole-number cells: the
// device reads (code + NullDreyf) x ScaleCorr / 40000000. The exact values
// are truncated toward zero; the cells keep them in 16 bits.
struct WholeAdcCoefficients {
    long long nullDreyf = 0;
    long long scaleCorr = 0;
    std::int16_t storedNullDreyf() const { return static_cast<std::int16_t>(static_cast<std::uint16_t>(nullDreyf)); }
    std::int16_t storedScaleCorr() const { return static_cast<std::int16_t>(static_cast<std::uint16_t>(scaleCorr)); }
};
// From the references H (low) and G (high) and the mean codes M (low) and L
// (high); nothing when the means are equal.
std::optional<WholeAdcCoefficients> wholeAdcCoefficients(double h, double g, float m, float l);

// The input coefficients of the one-channel kinds, per mille: the device
// reads (1 + ScaleCorr / 1000) x raw + NullDreyf / 1000.
struct RealAdcCoefficients {
    float nullDreyf = 0;
    float scaleCorr = 0;
};
std::optional<RealAdcCoefficients> realAdcCoefficients(double h, double g, float m, float l);
// Both in -99..99.
bool realAdcWithinLimits(const RealAdcCoefficients& coefficients);

// New DAC cells of a mode from the stored zero offset E and scale H and the
// true currents F (low point) and G (high point); truncated toward zero,
// kept as unsigned 16-bit cells. Nothing when F equals G.
struct DacCoefficients {
    long long zero = 0;
    long long scale = 0;
    std::uint16_t storedZero() const { return static_cast<std::uint16_t>(zero); }
    std::uint16_t storedScale() const { return static_cast<std::uint16_t>(scale); }
};
std::optional<DacCoefficients> dac05Coefficients(std::uint16_t e, std::uint16_t h, float f, float g);
std::optional<DacCoefficients> dac420Coefficients(std::uint16_t e, std::uint16_t h, float f, float g);

// A value within inclusive bounds; a value the cell cannot hold is outside.
bool withinLimits(long long value, long long min, long long max);

// The temperature correction of kinds 2 and 3: Y from the calibration
// temperature T, the mean temperature code X, the kind's N (6800 for the
// Т12-11, 4800 for the indicator) and the stored ScaleCorrT1 k.
double temperatureZeroOffset(double t, double x, double n, int k);
constexpr double kTemperatureCodeT1211 = 6800;
constexpr double kTemperatureCodeIndicator = 4800;

} // namespace velt
