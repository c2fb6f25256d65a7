// The simulated bench end to end: the calibrator link keys in currents, the
// device's memory is read and written over its own line, and the two
// calibrations computed the way the procedures compute them bring a
// miscalibrated device into tolerance.
#include "calibrator/CalibratorFixture.h"
#include "link/Frame.h"
#include "sim/SimBench.h"
#include "sim/SimSetup.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

using namespace velt;

namespace {

// Where a model keeps the fields of the calibrated channel (memory map of the
// device), and its measurement block.
struct Channel {
    int model;
    int channel;
    bool wholeCoefficients;
    int nullDreyf, scaleCorr;  // int16 or float32
    int inputMin, inputMax;    // float32
    int outputMin, outputMax;  // float32
    int rezhim, rezhimShift;   // bits of the output mode
    int zero420, scale420;     // uint16
    int blockSize, value, raw; // measurement block: float32 value, int16 code or float32 raw
    QList<int> segmentStarts;  // of the parameter memory, with its end
};

const Channel kChannels[] = {
    {0, 1, true, 57, 59, 15, 19, 31, 35, 11, 0, 73, 75, 17, 1, 10, {0, 9, 57, 69, 87, 96}},
    {1, 3, true, 20, 22, 94, 98, 102, 106, 134, 0, 49, 51, 31, 14, 26, {0, 9, 12, 29, 62, 132, 154, 162}},
    {2, 1, false, 23, 27, 13, 17, 71, 75, 70, 0, 89, 91, 12, 1, 6, {0, 9, 23, 36, 45, 49, 70, 85, 97}},
};

template <typename T> T get(const QByteArray& bytes, int offset)
{
    T value{};
    std::memcpy(&value, bytes.constData() + offset, sizeof(T));
    return value;
}

template <typename T> void put(QByteArray& bytes, int offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

class BenchTest : public ::testing::TestWithParam<Channel>, public velt::test::CalibratorFixture {
protected:
    BenchTest()
    {
        const Channel& c = GetParam();
        settings.measurementSamples = 3;
        deviceBus->setWireTimeScale(0.0);
        auto config = sim::configForModel(c.model, 1, 9600, 0);
        device = deviceBus->addDevice(*config);
        EXPECT_TRUE(bench.wire(device, c.channel));
        session.portList = {sim::kSimDevicePort};
        maker = sim::simLineMaker({{sim::kSimCalibratorPort, bus}, {sim::kSimDevicePort, deviceBus}});
        session.calibratorSetupPending = true;
    }

    void ask(const QByteArray& fields, QByteArray* reply = nullptr)
    {
        QByteArray answer;
        ASSERT_EQ(exchange.transact(":1;" + fields, &answer), ExchangeResult::Success) << fields.constData();
        if (reply) {
            *reply = answer;
        }
    }

    QByteArray readSpace(int space, int count)
    {
        ask("40;" + QByteArray::number(space) + ';');
        ask("41;0;");
        QByteArray reply;
        ask("42;" + QByteArray::number(count) + ';', &reply);
        return hexTextToBytes(replyData(reply)).value_or(QByteArray());
    }

    QByteArray parameters() { return readSpace(0, static_cast<int>(GetParam().segmentStarts.last())); }

    // Writes the parameter memory back, every segment sealed with its checksum.
    void writeParameters(QByteArray p)
    {
        const QList<int>& starts = GetParam().segmentStarts;
        for (qsizetype s = 1; s + 1 < starts.size(); ++s) {
            sim::sealBlock(p, starts[s], starts[s + 1], device->kind());
        }
        ask("40;0;");
        ask("41;9;");
        ask("43;" + bytesToHexText(p.mid(9)) + ';');
        ask("44;1;");
    }

    // The channel's input and output ranges and its output in the 4-20 mA mode.
    void setRanges(float inputMin, float inputMax)
    {
        const Channel& c = GetParam();
        QByteArray p = parameters();
        put(p, c.inputMin, inputMin);
        put(p, c.inputMax, inputMax);
        put(p, c.outputMin, 4.0f);
        put(p, c.outputMax, 20.0f);
        p[c.rezhim] = static_cast<char>((p.at(c.rezhim) & ~(0x07 << c.rezhimShift)) | (3 << c.rezhimShift));
        writeParameters(p);
    }

    struct Reading {
        double raw;
        double value;
    };
    Reading deviceReading()
    {
        const Channel& c = GetParam();
        const QByteArray block = readSpace(1, c.blockSize);
        const double raw = c.wholeCoefficients ? get<std::int16_t>(block, c.raw) : get<float>(block, c.raw);
        return {raw, get<float>(block, c.value)};
    }

    // The mean raw reading of three at a current the calibrator generates.
    double meanRawAt(const char* current)
    {
        EXPECT_EQ(link.setOutput(CalibratorMode::Current, QString::fromLatin1(current)), 0);
        double sum = 0.0;
        for (int i = 0; i < 3; ++i) {
            sum += deviceReading().raw;
        }
        return sum / 3.0;
    }

    // What the calibrator measures of the output with the input range pinned
    // at the nominal current, the way the output calibration drives a point.
    double calibratorAtNominal(float nominal)
    {
        setRanges(nominal, nominal);
        EXPECT_TRUE(link.measureOutputCurrent(2, {}, {}, {}));
        return session.calibratorReading[2].load();
    }

    std::shared_ptr<sim::SimBus> deviceBus = std::make_shared<sim::SimBus>();
    std::shared_ptr<sim::SimDevice> device;
    sim::SimBench bench{calibrator};
};

} // namespace

TEST_P(BenchTest, ReadingsFollowTheDeviceCoefficientsAndCalibrationBringsThemIntoTolerance)
{
    const Channel& c = GetParam();
    setRanges(4.0f, 20.0f);

    // What the device shows is what its stored coefficients make of its raw reading.
    for (const char* current : {"4.000", "12.000", "20.000"}) {
        SCOPED_TRACE(current);
        ASSERT_EQ(link.setOutput(CalibratorMode::Current, QString::fromLatin1(current)), 0);
        const QByteArray p = parameters();
        const Reading r = deviceReading();
        const double expected =
            c.wholeCoefficients
                ? (r.raw + get<std::int16_t>(p, c.nullDreyf)) * get<std::int16_t>(p, c.scaleCorr) / 40000000.0
                : (1.0 + get<float>(p, c.scaleCorr) / 1000.0) * r.raw + get<float>(p, c.nullDreyf) / 1000.0;
        EXPECT_NEAR(r.value, expected, 1e-4);
        // Miscalibrated on purpose: a few percent off.
        const double nominal = QByteArray(current).toDouble();
        EXPECT_GT(std::abs(r.value - nominal), 0.01 * nominal);
        EXPECT_LT(std::abs(r.value - nominal), 0.1 * nominal);
    }

    // Input calibration from the mean raw readings at 4 and 20 mA.
    const double m = meanRawAt("4.000");
    const double l = meanRawAt("20.000");
    QByteArray p = parameters();
    if (c.wholeCoefficients) {
        const auto z = static_cast<std::int16_t>(std::trunc((4.0 * l - 20.0 * m) / 16.0));
        const auto k = static_cast<std::int16_t>(std::trunc(16.0 / (l - m) * 40000000.0));
        EXPECT_GE(z, settings.adcI04[0].min);
        EXPECT_LE(z, settings.adcI04[0].max);
        EXPECT_GE(k, settings.adcI20[0].min);
        EXPECT_LE(k, settings.adcI20[0].max);
        put(p, c.nullDreyf, z);
        put(p, c.scaleCorr, k);
    } else {
        const double s = (16.0 / (l - m) - 1.0) * 1000.0;
        const double z = (4.0 - m * (s / 1000.0 + 1.0)) * 1000.0;
        EXPECT_LT(std::abs(s), 99.0);
        EXPECT_LT(std::abs(z), 99.0);
        put(p, c.scaleCorr, static_cast<float>(s));
        put(p, c.nullDreyf, static_cast<float>(z));
    }
    writeParameters(p);
    ASSERT_EQ(link.setOutput(CalibratorMode::Current, QStringLiteral("12.000")), 0);
    EXPECT_NEAR(deviceReading().value, 12.0, 0.005);

    // Output calibration of the 4-20 mA mode from what the calibrator measures.
    EXPECT_GT(std::abs(calibratorAtNominal(12.0f) - 12.0), 0.05);
    const double f = calibratorAtNominal(4.0f);
    const double g = calibratorAtNominal(20.0f);
    p = parameters();
    const double e = get<std::uint16_t>(p, c.zero420);
    const double h = get<std::uint16_t>(p, c.scale420);
    const auto zero = static_cast<std::uint16_t>((4.0 - f) / (g - f) * h + e);
    const auto scale = static_cast<std::uint16_t>((20.0 - f) / (g - f) * h + e - zero);
    EXPECT_GE(zero, settings.dacI04[0].min);
    EXPECT_LE(zero, settings.dacI04[0].max);
    EXPECT_GE(scale, settings.dacI20[0].min);
    EXPECT_LE(scale, settings.dacI20[0].max);
    put(p, c.zero420, zero);
    put(p, c.scale420, scale);
    writeParameters(p);
    EXPECT_NEAR(calibratorAtNominal(12.0f), 12.0, 0.003);
    EXPECT_TRUE(op.messages().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Models, BenchTest, ::testing::ValuesIn(kChannels),
                         [](const ::testing::TestParamInfo<Channel>& param) {
                             return "model" + std::to_string(param.param.model) + "channel" +
                                    std::to_string(param.param.channel);
                         });
