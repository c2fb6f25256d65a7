/*
 * Tests the simulated calibrator in three ways: parsing its option text into a config with a model
 * code, entering an output current through its keyboard requests, and the bench that feeds that
 * current into wired device inputs. Each request body is framed with buildFrame, parsed back with
 * parseRequest and answered directly by the calibrator, so no line or timing is involved. The
 * keyboard steps must run in order, because each key request changes the state that later requests
 * see.
 */
#include "sim/SimCalibrator.h"
#include "link/Frame.h"
#include "sim/SimBench.h"
#include "sim/SimSetup.h"

#include <gtest/gtest.h>

using namespace velt;
using namespace velt::sim;

namespace {

// The data field of the calibrator's answer to a request body.
QByteArray ask(SimCalibrator& calibrator, const QByteArray& body)
{
    // Framing the body and parsing it back gives the calibrator a request shaped exactly as one
    // that came in from the line.
    const auto request = parseRequest(buildFrame(body));
    EXPECT_TRUE(request.has_value());
    const auto reply = calibrator.answer(*request);
    // A missing reply becomes "(silent)", so it never matches a status such as "$0" or an empty
    // data field.
    return reply ? replyData(*reply) : QByteArray("(silent)");
}

void press(SimCalibrator& calibrator, const QList<int>& keys)
{
    for (const int key : keys) {
        // Key 0 is not sent as a key code: it sends the fixed follow-up request instead.
        if (key == 0) {
            EXPECT_EQ(ask(calibrator, ":1;11;469;1;1;1;"), "$0");
        } else {
            EXPECT_EQ(ask(calibrator, ":1;11;37;0;1;" + QByteArray::number(key) + ';'), "$0");
        }
    }
}

} // namespace

TEST(SimCalibratorTest, OptionsNameAddressSpeedAndModel)
{
    struct Case {
        const char* text;
        std::optional<int> model; // nothing: refused
    };
    // Without a third field the model is 15; 255 is still taken and 256 is refused, as are address
    // 256, speed 38400, a lone address and a model that is not a number.
    const Case cases[] = {
        {"7:9600", 15},
        {"0:300:50", 50},
        {"7:19200:255", 255},
        {"256:9600", std::nullopt},
        {"7:38400", std::nullopt},
        {"7:9600:256", std::nullopt},
        {"7", std::nullopt},
        {"7:9600:x", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto config = parseCalibratorOption(QString::fromLatin1(c.text));
        // The assertion stops the loop before *c.model is read, unless both sides agree that a
        // config exists.
        ASSERT_EQ(config.has_value(), c.model.has_value());
        if (config) {
            EXPECT_EQ(config->modelCode, *c.model);
        }
    }
}

TEST(SimCalibratorTest, TheKeyboardTakesDigitsOnlyInTheCurrentMode)
{
    SimCalibrator calibrator;
    // A fresh calibrator gives a current of 0.0000 before any key, which is the baseline the later
    // checks compare against.
    EXPECT_EQ(ask(calibrator, ":1;0;"), "15");
    EXPECT_EQ(ask(calibrator, ":1;1;1;"), "0.0000");

    // Without the mode setup the digits are dropped at the enter key.
    press(calibrator, {53, 0, 51, 0, 0, 0, 64, 0});
    EXPECT_FALSE(calibrator.inCurrentMode());
    EXPECT_EQ(calibrator.outputCurrent(), 0.0);

    // These two setup requests, with the presses that follow, switch the calibrator into current
    // mode; the sequence before them shows the digits are dropped without them.
    EXPECT_EQ(ask(calibrator, ":1;11;328;1;3;0;"), "$0");
    EXPECT_EQ(ask(calibrator, ":1;11;469;1;1;2;"), "$0");
    press(calibrator, {64, 0, 64, 0});
    EXPECT_TRUE(calibrator.inCurrentMode());
    // A follow-up without a key enters the last digit again: 4, 0, 0, 0.
    press(calibrator, {53, 0, 51, 0, 0, 0, 64, 0});
    // The second setup of the same keys gives 4.0, so digits now reach the output.
    EXPECT_DOUBLE_EQ(calibrator.outputCurrent(), 4.0);
    press(calibrator, {52, 0, 68, 0, 69, 0, 51, 0, 0, 64, 0});
    // A longer sequence replaces the previous value instead of adding to it: 4.0 becomes 12.5.
    EXPECT_DOUBLE_EQ(calibrator.outputCurrent(), 12.5);
    // An unknown key request gets status "$2" rather than silence.
    EXPECT_EQ(ask(calibrator, ":1;11;99;"), "$2");
}

// The bench wires channel 1 of each station on the demo bus, and each of these wirings must
// succeed, so the count equals the number of stations.
TEST(SimCalibratorTest, TheBenchFeedsTheCalibratorCurrentIntoEveryWiredInput)
{
    auto calibrator = std::make_shared<SimCalibrator>();
    SimBench bench(calibrator);
    Settings settings;
    auto bus = standardDemoBus(settings);
    int wired = 0;
    for (const auto& station : bus->stations()) {
        wired += bench.wire(std::dynamic_pointer_cast<SimDevice>(station), 1) ? 1 : 0;
    }
    EXPECT_EQ(wired, bus->stations().size());
    EXPECT_FALSE(bench.wire(bus->deviceAt(1), 3)); // the two-channel converter has no channel 3

    // The raw reading of the two-channel converter's channel 1 follows the
    // current; unwired channel 2 keeps its reading.
    const auto device = bus->deviceAt(1);
    // Decodes the raw reading of a channel as a signed little-endian 16-bit value at offset 10 + 2
    // × (channel − 1); channel 2, for example, uses bytes 12 and 13.
    const auto rawAt = [&](int channel) {
        bus->respond(buildFrame(":1;40;1;"), kAnyLineSpeed); // any request refreshes the block
        const QByteArray block = device->memory(SpaceMeasurement);
        return static_cast<qint16>(static_cast<quint8>(block.at(10 + 2 * (channel - 1))) |
                                   (static_cast<quint8>(block.at(11 + 2 * (channel - 1))) << 8));
    };
    // The readings before any current is set are the zero points that the later readings are
    // compared with.
    const qint16 atZero = rawAt(1);
    const qint16 secondAtZero = rawAt(2);
    EXPECT_EQ(ask(*calibrator, ":1;11;328;1;3;0;"), "$0");
    EXPECT_EQ(ask(*calibrator, ":1;11;469;1;1;2;"), "$0");
    press(*calibrator, {64, 0, 64, 0, 68, 0, 51, 0, 0, 0, 0, 64, 0});
    const BenchTruth truth = SimBench::truthFor(0);
    // The change from the zero reading must be 20 times the bench's gain for index 0, within twice
    // its noise plus one count.
    EXPECT_NEAR(rawAt(1) - atZero, 20.0 * truth.inputGain, 2.0 * truth.inputNoise + 1.0);
    EXPECT_EQ(rawAt(2), secondAtZero);
}
