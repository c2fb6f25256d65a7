#include "sim/SimBench.h"

#include <QElapsedTimer>
#include <QMutexLocker>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace velt::sim {

namespace {

// Where one model keeps what the bench reads and writes: parameter memory
// offsets of channel 1 with the stride to the next channel, and the
// measurement block offsets.
struct BenchLayout {
    int model;
    int channels; // wired channels: inputs, or outputs of the one-input, two-output converter
    bool wholeCoefficients;
    int nullDreyf, scaleCorr, coefficientStride;
    int inputMin, inputMax, inputStride;
    int rezhim, rezhimStride, rezhimShift; // -1: no output; shift in bits per channel
    int outputMin, outputMax, outputStride;
    int zero05, scale05, zero420, scale420, dacStride;
    int value, valueStride, raw, rawStride;
    // The temperature sensor code in the block: the code the kind's
    // temperature correction takes for 25 °C, 28 codes per degree; -1 none.
    int temperatureCode = -1;
    double codeAt25 = 0;
};

constexpr BenchLayout kLayouts[] = {
    {0, 2, true, 57, 59, 4, 15, 19, 8, 11, 0, 4, 31, 35, 8, 69, 71, 73, 75, 8, 1, 4, 10, 2},
    {1, 4, true, 12, 14, 4, 62, 66, 16, 132, 1, 0, 70, 74, 16, 29, 31, 33, 35, 8, 6, 4, 22, 2},
    {kModelXX, 4, true, 12, 14, 4, 62, 66, 16, 132, 1, 0, 70, 74, 16, 29, 31, 33, 35, 8, 6, 4, 22, 2},
    {2, 1, false, 23, 27, 0, 13, 17, 0, 70, 0, 0, 71, 75, 0, 85, 87, 89, 91, 0, 1, 0, 6, 0, 10, 6800},
    {3, 1, false, 23, 27, 0, 13, 17, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 6, 0, 10, 4800},
    {4, 2, false, 31, 35, 0, 22, 26, 0, 109, 5, 0, 120, 124, 8, 137, 139, 141, 143, 8, 1, 0, 6, 0},
};

const BenchLayout* layoutFor(int model)
{
    for (const BenchLayout& layout : kLayouts) {
        if (layout.model == model) {
            return &layout;
        }
    }
    return nullptr;
}

// The healthy device: the ADC of the converters with whole-number
// coefficients calibrates to NullDreyf 5000 and ScaleCorr 22000 (inside the
// default limits 2000..8000 and 18000..24000, and 20 mA stays within a
// signed 16-bit code); the others read 2 % high with 0.03 mA offset. The DAC
// lines are those of the default DAC coefficients.
constexpr double kAdcScale = 40000000.0;
constexpr double kHealthyNullDreyf = 5000.0;
constexpr double kHealthyScaleCorr = 22000.0;
constexpr double kDefaultZero420 = 5471.0;
constexpr double kDefaultScale420 = 20871.0;
constexpr double kDefaultZero05 = 309.0;
constexpr double kDefaultScale05 = 27172.0;
// How often a wired device takes a new reading, ms.
constexpr qint64 kMeasurementCycleMs = 100;
// Largest deviation of one calibrator reading of an output, mA.
constexpr double kOutputNoise = 0.0005;
// How near the calibrator's current must be to an injected reading's, mA.
constexpr double kSpoiledCurrentTolerance = 0.0005;

template <typename T> T readLittleEndian(const QByteArray& block, int offset)
{
    using Bits = std::conditional_t<sizeof(T) == 2, std::uint16_t, std::uint32_t>;
    Bits bits = 0;
    for (int i = 0; i < static_cast<int>(sizeof(T)); ++i) {
        bits =
            static_cast<Bits>(bits | (static_cast<Bits>(static_cast<std::uint8_t>(block.at(offset + i))) << (8 * i)));
    }
    return std::bit_cast<T>(bits);
}

// Re-seals the parameter segment that holds the offset.
void resealAround(QByteArray& parameters, const SimModel& model, int offset)
{
    qsizetype start = 0;
    qsizetype end = model.parameterSize;
    for (const std::uint16_t segmentStart : model.segmentStarts) {
        if (segmentStart <= offset) {
            start = segmentStart;
        } else {
            end = segmentStart;
            break;
        }
    }
    sealBlock(parameters, start, end, model.kind);
}

} // namespace

struct SimBench::Wiring {
    std::weak_ptr<SimDevice> device;
    const SimDevice* identity = nullptr;
    const BenchLayout* layout = nullptr;
    BenchTruth truth;
    int channel = 1;
    int inputChannel = 1;
    // The device measures once per cycle: between cycles (and while the
    // calibrator's current stays) every answer shows the same reading, so a
    // block read in several requests is never torn between two readings.
    double heldCurrent = -1.0;
    double heldRaw = 0.0;
    QElapsedTimer heldSince;
    bool unplugged = false; // the input's cable is pulled
    // The injected reading and the calibrator current it stands at.
    struct Spoiled {
        double current;
        float reading;
    };
    std::optional<Spoiled> spoiled;

    // The value the device shows for a raw reading, with its stored coefficients.
    double shownValue(const QByteArray& p, double raw) const
    {
        const BenchLayout& l = *layout;
        const int c = (inputChannel - 1);
        double current = 0.0;
        if (l.wholeCoefficients) {
            const double z = readLittleEndian<std::int16_t>(p, l.nullDreyf + c * l.coefficientStride);
            const double k = readLittleEndian<std::int16_t>(p, l.scaleCorr + c * l.coefficientStride);
            current = (raw + z) * k / kAdcScale;
        } else {
            const double z = readLittleEndian<float>(p, l.nullDreyf);
            const double s = readLittleEndian<float>(p, l.scaleCorr);
            current = (1.0 + s / 1000.0) * raw + z / 1000.0;
        }
        const double low = readLittleEndian<float>(p, l.inputMin + c * l.inputStride);
        const double high = readLittleEndian<float>(p, l.inputMax + c * l.inputStride);
        return low + (current - 4.0) / 16.0 * (high - low);
    }

    // The current the output drives for the shown value.
    double outputCurrent(const QByteArray& p, double shown) const
    {
        const BenchLayout& l = *layout;
        if (l.rezhim < 0) {
            return 0.0;
        }
        const int c = channel - 1;
        const int mode = (static_cast<std::uint8_t>(p.at(l.rezhim + c * l.rezhimStride)) >> (c * l.rezhimShift)) & 0x03;
        if (mode == 0) {
            return 0.0;
        }
        const double outLow = readLittleEndian<float>(p, l.outputMin + c * l.outputStride);
        const double outHigh = readLittleEndian<float>(p, l.outputMax + c * l.outputStride);
        const double low = mode == 3 ? 4.0 : 0.0;
        const double high = mode == 1 ? 5.0 : 20.0;
        const double fraction = outHigh != outLow ? (shown - outLow) / (outHigh - outLow) : 0.0;
        const double signal = std::clamp(low + fraction * (high - low), 0.0, 24.0);
        const int dac = c * l.dacStride;
        double code = 0.0;
        double current = 0.0;
        if (mode == 1) {
            code = readLittleEndian<std::uint16_t>(p, l.zero05 + dac) +
                   signal / 5.0 * readLittleEndian<std::uint16_t>(p, l.scale05 + dac);
            code = std::clamp(std::floor(code), 0.0, 65535.0);
            current = (code - truth.zero05) * 5.0 / truth.scale05;
        } else {
            code = readLittleEndian<std::uint16_t>(p, l.zero420 + dac) +
                   (signal - 4.0) / 16.0 * readLittleEndian<std::uint16_t>(p, l.scale420 + dac);
            code = std::clamp(std::floor(code), 0.0, 65535.0);
            current = 4.0 + (code - truth.zero420) * 16.0 / truth.scale420;
        }
        return std::max(0.0, current);
    }
};

SimBench::SimBench(std::shared_ptr<SimCalibrator> calibrator) : calibrator_(std::move(calibrator))
{
    calibrator_->setMeasureSource([this] { return measuredByCalibrator(); });
}

SimBench::~SimBench()
{
    calibrator_->setMeasureSource({});
    for (const auto& wiring : wirings_) {
        if (const auto device = wiring->device.lock()) {
            device->setInputHook({});
        }
    }
}

BenchTruth SimBench::truthFor(int modelCode)
{
    BenchTruth truth;
    const BenchLayout* layout = layoutFor(modelCode);
    if (layout && layout->wholeCoefficients) {
        truth.inputGain = kAdcScale / kHealthyScaleCorr;
        truth.inputOffset = -kHealthyNullDreyf;
        truth.inputNoise = 2.0;
    } else {
        truth.inputGain = 1.02;
        truth.inputOffset = 0.03;
        truth.inputNoise = 0.0005;
    }
    truth.zero420 = kDefaultZero420;
    truth.scale420 = kDefaultScale420;
    truth.zero05 = kDefaultZero05;
    truth.scale05 = kDefaultScale05;
    return truth;
}

bool SimBench::wire(const std::shared_ptr<SimDevice>& device, int channel)
{
    return wire(device, channel, 0);
}

bool SimBench::wire(const std::shared_ptr<SimDevice>& device, int channel, int inputChannel)
{
    const SimModel& model = device->model();
    const BenchLayout* layout = layoutFor(model.code);
    if (!layout || channel < 1 || channel > layout->channels || inputChannel < 0 || inputChannel > layout->channels) {
        return false;
    }
    auto wiring = std::make_shared<Wiring>();
    wiring->device = device;
    wiring->identity = device.get();
    wiring->layout = layout;
    wiring->truth = truthFor(model.code);
    wiring->channel = channel;
    // The one-input, two-output converter has one input for both outputs.
    wiring->inputChannel = model.kind == DeviceKind::OneChannel12 ? 1 : (inputChannel > 0 ? inputChannel : channel);

    // Stored coefficients a few percent off the truth.
    QByteArray parameters = device->memory(SpaceParameters);
    const int c = wiring->inputChannel - 1;
    if (layout->wholeCoefficients) {
        putField(parameters, layout->nullDreyf + c * layout->coefficientStride, FieldType::I16,
                 kHealthyNullDreyf * 0.97);
        putField(parameters, layout->scaleCorr + c * layout->coefficientStride, FieldType::I16,
                 kHealthyScaleCorr * 0.97);
    } else {
        putField(parameters, layout->nullDreyf, FieldType::F32, 0.0);
        putField(parameters, layout->scaleCorr, FieldType::F32, 0.0);
    }
    // The segment of the channel's own cells (channels may sit in segments of their own).
    resealAround(parameters, model, layout->nullDreyf + c * layout->coefficientStride);
    if (layout->rezhim >= 0) {
        const int dac = (channel - 1) * layout->dacStride;
        putField(parameters, layout->zero05 + dac, FieldType::U16, kDefaultZero05 * 1.03);
        putField(parameters, layout->scale05 + dac, FieldType::U16, kDefaultScale05 * 0.97);
        putField(parameters, layout->zero420 + dac, FieldType::U16, kDefaultZero420 * 1.03);
        putField(parameters, layout->scale420 + dac, FieldType::U16, kDefaultScale420 * 0.97);
        resealAround(parameters, model, layout->zero05 + dac);
    }
    device->writeMemory(SpaceParameters, 0, parameters);

    {
        QMutexLocker lock(&mutex_);
        wirings_.append(wiring);
    }
    // Runs under the device's lock: it only takes the bench's own.
    std::weak_ptr<Wiring> weak = wiring;
    device->setInputHook([this, weak](const QByteArray& p, QByteArray& measurement) {
        if (const auto w = weak.lock()) {
            refresh(*w, p, measurement);
        }
    });
    return true;
}

std::shared_ptr<SimBench::Wiring> SimBench::wiringOf(const SimDevice* device) const
{
    QMutexLocker lock(&mutex_);
    std::shared_ptr<Wiring> wiring;
    for (const auto& w : wirings_) {
        if (w->identity == device) {
            wiring = w;
        }
    }
    return wiring;
}

bool SimBench::unplug(const std::shared_ptr<SimDevice>& device, bool unplugged)
{
    const std::shared_ptr<Wiring> wiring = wiringOf(device.get());
    if (!wiring) {
        return false;
    }
    QMutexLocker lock(&mutex_);
    wiring->unplugged = unplugged;
    wiring->heldSince.invalidate(); // the next answer reads anew
    return true;
}

bool SimBench::spoilReading(const std::shared_ptr<SimDevice>& device, double current, float reading)
{
    const std::shared_ptr<Wiring> wiring = wiringOf(device.get());
    if (!wiring) {
        return false;
    }
    QMutexLocker lock(&mutex_);
    wiring->spoiled = Wiring::Spoiled{current, reading};
    return true;
}

bool SimBench::tune(const std::shared_ptr<SimDevice>& device, double inputDetune)
{
    const std::shared_ptr<Wiring> wiring = wiringOf(device.get());
    if (!wiring) {
        return false;
    }
    const SimModel& model = device->model();
    const BenchLayout& l = *wiring->layout;
    const BenchTruth& t = wiring->truth;
    QByteArray parameters = device->memory(SpaceParameters);
    const int c = wiring->inputChannel - 1;
    const double factor = 1.0 + inputDetune;
    if (l.wholeCoefficients) {
        // (code + NullDreyf) x ScaleCorr / 40000000 = factor x current.
        putField(parameters, l.nullDreyf + c * l.coefficientStride, FieldType::I16, -t.inputOffset);
        putField(parameters, l.scaleCorr + c * l.coefficientStride, FieldType::I16,
                 std::round(kAdcScale / t.inputGain * factor));
    } else {
        // (1 + ScaleCorr / 1000) x raw + NullDreyf / 1000 = factor x current.
        const double slope = factor / t.inputGain;
        putField(parameters, l.scaleCorr, FieldType::F32, (slope - 1.0) * 1000.0);
        putField(parameters, l.nullDreyf, FieldType::F32, -slope * t.inputOffset * 1000.0);
    }
    resealAround(parameters, model, l.nullDreyf + c * l.coefficientStride);
    if (l.rezhim >= 0) {
        const int dac = (wiring->channel - 1) * l.dacStride;
        putField(parameters, l.zero05 + dac, FieldType::U16, t.zero05);
        putField(parameters, l.scale05 + dac, FieldType::U16, t.scale05);
        putField(parameters, l.zero420 + dac, FieldType::U16, t.zero420);
        putField(parameters, l.scale420 + dac, FieldType::U16, t.scale420);
        resealAround(parameters, model, l.zero05 + dac);
    }
    return device->writeMemory(SpaceParameters, 0, parameters);
}

void SimBench::setNoiseless(bool noiseless)
{
    QMutexLocker lock(&mutex_);
    noiseless_ = noiseless;
}

double SimBench::noise(double amplitude)
{
    if (noiseless_) {
        return 0.0;
    }
    std::uniform_real_distribution<double> spread(-amplitude, amplitude);
    return spread(random_);
}

void SimBench::refresh(Wiring& wiring, const QByteArray& parameters, QByteArray& measurement)
{
    QMutexLocker lock(&mutex_);
    lastAddressed_ = wiring.device;
    const BenchLayout& l = *wiring.layout;
    const int c = wiring.inputChannel - 1;
    const double current = calibrator_->outputCurrent();
    if (current != wiring.heldCurrent || !wiring.heldSince.isValid() ||
        wiring.heldSince.hasExpired(kMeasurementCycleMs)) {
        wiring.heldCurrent = current;
        wiring.heldRaw = wiring.unplugged ? kUnpluggedRaw
                                          : wiring.truth.inputGain * current + wiring.truth.inputOffset +
                                                noise(wiring.truth.inputNoise);
        wiring.heldSince.start();
    }
    double raw = wiring.heldRaw;
    if (l.wholeCoefficients) {
        raw = std::clamp(std::round(raw), -32768.0, 32767.0);
        putField(measurement, l.raw + c * l.rawStride, FieldType::I16, raw);
    } else {
        putField(measurement, l.raw, FieldType::F32, raw);
    }
    putField(measurement, l.value + c * l.valueStride, FieldType::F32, wiring.shownValue(parameters, raw));
    if (wiring.spoiled && std::fabs(current - wiring.spoiled->current) < kSpoiledCurrentTolerance) {
        putField(measurement, l.value + c * l.valueStride, FieldType::F32, wiring.spoiled->reading);
        if (!l.wholeCoefficients) {
            putField(measurement, l.raw, FieldType::F32, wiring.spoiled->reading);
        }
    }
    if (l.temperatureCode >= 0) {
        // The device's temperature byte sits just before the raw reading.
        const double celsius = static_cast<std::int8_t>(measurement.at(l.raw - 1));
        putField(measurement, l.temperatureCode, FieldType::U16, std::round(l.codeAt25 - (celsius - 25.0) * 28.0));
    }
}

double SimBench::outputCurrentOf(const SimDevice& device) const
{
    const std::shared_ptr<Wiring> wiring = wiringOf(&device);
    if (!wiring) {
        return 0.0;
    }
    const QByteArray parameters = device.memory(SpaceParameters);
    const double raw = wiring->truth.inputGain * calibrator_->outputCurrent() + wiring->truth.inputOffset;
    return wiring->outputCurrent(parameters, wiring->shownValue(parameters, raw));
}

double SimBench::measuredByCalibrator()
{
    std::shared_ptr<SimDevice> device;
    double noiseNow = 0.0;
    {
        QMutexLocker lock(&mutex_);
        device = lastAddressed_.lock();
        noiseNow = noise(kOutputNoise);
    }
    // The device is asked without the bench's lock: its hook takes that lock.
    return device ? std::max(0.0, outputCurrentOf(*device) + noiseNow) : 0.0;
}

} // namespace velt::sim
