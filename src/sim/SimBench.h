#pragma once

#include "sim/SimCalibrator.h"
#include "sim/SimDevice.h"

#include <QList>
#include <QMutex>
#include <memory>
#include <optional>
#include <random>

namespace velt::sim {

// The hidden truth of one wired device: what its input and output really do,
// whatever its stored coefficients say.
struct BenchTruth {
    // ADC: raw reading = inputGain * current (mA) + inputOffset. Codes for the
    // converters with whole-number coefficients, a real (about mA) otherwise.
    double inputGain = 0.0;
    double inputOffset = 0.0;
    double inputNoise = 0.0; // largest deviation of one reading
    // DAC: current (mA) = the output line at the DAC code. The 4-20 mA line
    // (shared by the 0-20 mA mode) through (zero420, 4 mA), (zero420 +
    // scale420, 20 mA); the 0-5 mA line through (zero05, 0 mA), (zero05 +
    // scale05, 5 mA).
    double zero420 = 0.0;
    double scale420 = 0.0;
    double zero05 = 0.0;
    double scale05 = 0.0;
};

// The test bench: the reference calibrator wired to one channel of simulated
// devices. This is the whole of the bench's physics:
// - The current the calibrator generates flows through the wired input of
//   every wired device (one series loop). Each device's ADC gives a raw
//   reading = true gain x current + true offset + a little noise, and the
//   device shows the value its own stored coefficients make of it: for the
//   two- and four-channel converters (whole-number coefficients) the current
//   (code + NullDreyf) x ScaleCorr / 40000000, otherwise (1 + ScaleCorr /
//   1000) x raw + NullDreyf / 1000; that current is shown in display units,
//   InputMin at 4 mA and InputMax at 20 mA. The measurement block (space 1)
//   carries the raw reading and that value, and for the Т12-11 and the
//   indicator the temperature sensor code that their temperature correction
//   expects at the device's temperature (its code for 25 °C, 28 codes less
//   per degree above).
// - The wired output drives what its mode (Rezhim), its range and its stored
//   DAC coefficients give: the shown value maps OutputMin..OutputMax onto the
//   mode's 0-5, 0-20 or 4-20 mA; the DAC code is the mode's stored zero plus
//   the fraction of its stored scale (0-5 mA cells for the 0-5 mA mode, the
//   4-20 mA cells otherwise); the true output line turns the code into mA.
//   The calibrator measures the output of the wired device that was
//   addressed last (the one the engineer is working with).
// The true values are those that the settings' default limits and default
// DAC coefficients expect of a healthy device. A device is wired with its
// stored coefficients a few percent off them, so a calibration has
// something to fix. The readings in the measurement block are refreshed
// before every answer of the device; the device takes a new reading every
// 100 ms or when the calibrator's current changed, so the parts of one block
// read belong to one reading.
class SimBench {
public:
    explicit SimBench(std::shared_ptr<SimCalibrator> calibrator);
    // Unwires everything: the calibrator measures nothing again.
    ~SimBench();
    SimBench(const SimBench&) = delete;
    SimBench& operator=(const SimBench&) = delete;

    // Wires the channel (1-based; for the one-input, two-output converter the
    // output, its input being the only one) of the device to the calibrator
    // and miscalibrates it. False for a channel the device does not have.
    bool wire(const std::shared_ptr<SimDevice>& device, int channel);
    // The same with the input that feeds the output given apart (a
    // four-channel "41"/"42" device in the "1 - 4" or "2 - 4" configuration).
    bool wire(const std::shared_ptr<SimDevice>& device, int outputChannel, int inputChannel);

    // Stores in the wired device the coefficients that make it read and
    // drive exactly what the truth gives (a well-calibrated device), its
    // input reading scaled by 1 + inputDetune. False when it is not wired.
    bool tune(const std::shared_ptr<SimDevice>& device, double inputDetune = 0.0);

    // Pulls (or puts back) the cable of the wired device's input: an open
    // current input reads far below its scale (kUnpluggedRaw), as a channel
    // that is not connected does. False when the device is not wired.
    bool unplug(const std::shared_ptr<SimDevice>& device, bool unplugged = true);
    static constexpr double kUnpluggedRaw = -12000.0;

    // The truth of a model's wired device (the same for every device of it).
    static BenchTruth truthFor(int modelCode);

    // Fault injection: while the calibrator generates the current (mA), the
    // wired device reports the reading instead of what it measures: as its
    // shown value, and as its raw reading where that is a real number. NaN
    // or an infinity makes a device that sends no number. False when the
    // device is not wired.
    bool spoilReading(const std::shared_ptr<SimDevice>& device, double current, float reading);

    // The current the device's wired output drives now, mA.
    double outputCurrentOf(const SimDevice& device) const;

    // Readings without noise. A device takes a new reading when its last one
    // is 100 ms old, so with noise a run's figures depend on how fast the
    // exchange went; without it two runs of one procedure read the same.
    void setNoiseless(bool noiseless);

private:
    struct Wiring;
    std::shared_ptr<Wiring> wiringOf(const SimDevice* device) const;
    void refresh(Wiring& wiring, const QByteArray& parameters, QByteArray& measurement);
    double noise(double amplitude);
    double measuredByCalibrator();

    std::shared_ptr<SimCalibrator> calibrator_;
    mutable QMutex mutex_;
    QList<std::shared_ptr<Wiring>> wirings_;
    std::weak_ptr<SimDevice> lastAddressed_;
    std::minstd_rand random_{20240315};
    bool noiseless_ = false;
};

} // namespace velt::sim
