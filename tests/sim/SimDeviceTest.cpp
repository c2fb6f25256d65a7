// One simulated device: identification, memory images, memory commands.
#include "sim/SimDevice.h"
#include "link/Frame.h"
#include "sim/SimBus.h"
#include "sim/SimSetup.h"

#include <gtest/gtest.h>

using namespace velt;
using namespace velt::sim;

namespace {

// A line with one device of the model at address 7, 9600 bit/s.
struct OneDevice {
    // Each fixture puts exactly one device, made from configForModel, at address 7 on a line
    // running at 9600 bit/s.
    explicit OneDevice(int modelCode, int typeCode = 42)
        : device(bus.addDevice(*configForModel(modelCode, 7, 9600, typeCode)))
    {
    }

    // The reply to a request body, checked; fails the test when not valid.
    QByteArray ask(const QByteArray& body, bool decodeErrors = false)
    {
        // Any reply that checkReply does not find valid fails the test, and the body is printed
        // with the failure.
        const ReplyCheck check = checkReply(bus.respond(buildFrame(body), 9600), decodeErrors);
        EXPECT_EQ(check.verdict, ReplyVerdict::Valid) << body.constData();
        return check.reply;
    }
    // Returns only the reply's data field, such as "$0" or the hex text of a read.
    QByteArray data(const QByteArray& body) { return replyData(ask(body)); }

    // Reads count bytes of a space from an address with 40, 41 and 42 in
    // blocks of at most eight bytes, the way the program reads memory.
    QByteArray read(int space, int address, int count)
    {
        // Command 40 selects the space and command 41 sets the start address, with 0 as its second
        // field, before any block is read.
        EXPECT_EQ(data(":7;40;" + QByteArray::number(space) + ';'), "$0");
        EXPECT_EQ(data(":7;41;" + QByteArray::number(address) + ";0;"), "$0");
        QByteArray bytes;
        // Reading 31 bytes, for example, takes blocks of 8, 8, 8 and 7 bytes.
        for (int done = 0; done < count; done += 8) {
            const int n = std::min(8, count - done);
            const auto block = hexTextToBytes(data(":7;42;" + QByteArray::number(n) + ';'));
            EXPECT_TRUE(block.has_value());
            // A block that is not hex text adds nothing, so the mismatch shows up in the caller's
            // comparison.
            bytes += block.value_or(QByteArray());
        }
        return bytes;
    }

    SimBus bus;
    std::shared_ptr<SimDevice> device;
};

// For a version such as "ABCD41.2" the last "." is at index 6, so mid(4, 2) gives "41". Without a
// ".", the length is negative and QString::mid returns everything from the fifth character on.
QString familyOf(const QByteArray& version)
{
    // The program's rule: from the fifth character up to the last ".".
    const QString text = QString::fromLatin1(version);
    return text.mid(4, text.lastIndexOf(QLatin1Char('.')) - 4);
}

} // namespace

// Each model must identify itself with the type code from its config (55 here), report its version
// family, and answer its own temperature request.
TEST(SimDevice, AnswersIdentificationWithValidFrames)
{
    struct Case {
        int model;
        const char* family;
    };
    const Case cases[] = {{0, "1"}, {1, "4x"}, {kModelXX, "41"}, {2, "6"}, {3, "5"}, {4, "7"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        OneDevice line(c.model, 55);
        EXPECT_EQ(line.ask(":7;0;"), buildFrame("!7;55;"));
        const QByteArray version = line.data(":7;254;");
        EXPECT_EQ(familyOf(version), QString::fromLatin1(c.family));
        EXPECT_EQ(line.device->model().code, c.model);
        // The temperature request of the kind; "." whatever the locale.
        const QByteArray n = QByteArray::number(line.device->model().temperatureValue);
        EXPECT_EQ(line.data(":7;1;" + n + ';'), "23.6");
    }
}

// Checks the parameter image of each model: its size, its segment starts, and a checksum that
// closes each segment.
TEST(SimDevice, EveryModelHasSealedMemoryOfItsSizes)
{
    struct Sizes {
        int model;
        int parameters;
        int segments;
        int notes;
        int measurement;
    };
    const Sizes table[] = {{0, 96, 5, 0, 17},   {1, 162, 7, 256, 31}, {kModelXX, 165, 8, 201, 31},
                           {2, 97, 8, 256, 12}, {3, 97, 8, 256, 12},  {4, 154, 11, 256, 15}};
    for (const Sizes& s : table) {
        SCOPED_TRACE(s.model);
        const SimDevice device(*configForModel(s.model, 3, 9600, 42));
        const SimModel& model = device.model();
        const QByteArray parameters = device.memory(SpaceParameters);
        ASSERT_EQ(parameters.size(), s.parameters);
        ASSERT_EQ(static_cast<int>(model.segmentStarts.size()), s.segments);
        EXPECT_EQ(model.segmentStarts.front(), 0);
        const int w = checksumWidth(model.kind);
        // Each segment ends where the next one starts, or at the end of the parameters for the
        // last one. Its final w bytes hold the checksum of the bytes before them, low byte first.
        for (std::size_t i = 0; i < model.segmentStarts.size(); ++i) {
            const int start = model.segmentStarts[i];
            const int end = i + 1 < model.segmentStarts.size() ? model.segmentStarts[i + 1] : s.parameters;
            // Each segment needs at least one data byte before its checksum.
            ASSERT_LT(start + w, end);
            const std::uint16_t sum = ksumBlock(parameters.mid(start, end - w - start), model.kind);
            EXPECT_EQ(static_cast<std::uint8_t>(parameters.at(end - w)), sum & 0xFF) << "segment " << i;
            if (w == 2) {
                EXPECT_EQ(static_cast<std::uint8_t>(parameters.at(end - 1)), sum >> 8) << "segment " << i;
            }
        }
        // The connection bytes carry the device's address and speed index 5 (9600).
        EXPECT_EQ(parameters.at(9), 3);
        EXPECT_EQ(parameters.at(10) & model.speedIndexMask, 5);
        EXPECT_EQ(device.memory(SpaceMeasurement).size(), s.measurement);
        EXPECT_EQ(device.memory(SpaceMeasurement).at(model.measurementTemperatureOffset), 24); // 23.6 rounded

        const QByteArray notes = device.memory(SpaceNotes);
        // Model 0 has an empty notes space, so there is nothing to check for it.
        if (s.notes == 0) {
            EXPECT_TRUE(notes.isEmpty());
            continue;
        }
        // Only the first s.notes bytes are sealed; the notes space can be longer, as the XX
        // variant's settings at address 203 show.
        const QByteArray sealed = notes.left(s.notes);
        const std::uint16_t sum = ksumBlock(sealed.left(s.notes - w), model.kind);
        EXPECT_EQ(static_cast<std::uint8_t>(sealed.at(s.notes - w)), sum & 0xFF);
        EXPECT_TRUE(notes.startsWith("\xC8\xEC\xE8\xF2\xE0\xF2\xEE\xF0 V516")); // "Имитатор " in Windows-1251
    }
}

TEST(SimDevice, FloatFieldsAreLittleEndian)
{
    // InputMax of channel 1 of the two-channel converter at offset 19 is 100.0f.
    const SimDevice device(*configForModel(0, 1, 9600, 49));
    // The float is stored lowest byte first, so 0x42C80000 appears as the bytes 00 00 C8 42.
    EXPECT_EQ(device.memory(SpaceParameters).mid(19, 4), QByteArray::fromHex("0000c842"));
}

TEST(SimDevice, MemoryReadBackMatchesEverySpace)
{
    OneDevice line(kModelXX);
    const SimDevice& device = *line.device;
    // Reading through commands 40 to 42 must give back each space byte for byte.
    EXPECT_EQ(line.read(SpaceParameters, 0, 165), device.memory(SpaceParameters));
    EXPECT_EQ(line.read(SpaceMeasurement, 0, 31), device.memory(SpaceMeasurement));
    EXPECT_EQ(line.read(SpaceNotes, 0, 201), device.memory(SpaceNotes).left(201));
    // The XX variant's three settings after its notes.
    EXPECT_EQ(line.read(SpaceNotes, 203, 3), QByteArray::fromHex("030000"));
    // Selecting a space starts again at address 0, without command 41.
    line.data(":7;40;0;");
    // The two reads of four bytes return bytes 0–3 and then 4–7, so each read moves the pointer
    // on.
    EXPECT_EQ(hexTextToBytes(line.data(":7;42;4;")), device.memory(SpaceParameters).left(4));
    EXPECT_EQ(hexTextToBytes(line.data(":7;42;4;")), device.memory(SpaceParameters).mid(4, 4));
}

TEST(SimDevice, WriteThenReadBack)
{
    OneDevice line(2);
    EXPECT_EQ(line.data(":7;40;3;"), "$0");
    EXPECT_EQ(line.data(":7;41;10;0;"), "$0");
    // Bytes 0A FF 12 go to addresses 10–12, and the next write puts 34 at 13. Reading six bytes
    // from 9 shows the untouched zeros at 9 and 14 around them.
    EXPECT_EQ(line.data(":7;43;0AFF12;"), "$0");
    EXPECT_EQ(line.data(":7;43;34;"), "$0"); // the pointer moved on
    EXPECT_EQ(line.read(SpaceScratch, 9, 6), QByteArray::fromHex("000aff123400"));
    // Command 44 closes the write sequence.
    EXPECT_EQ(line.data(":7;44;0;"), "$0");
}

TEST(SimDevice, RefusesTheNthBlockWriteAndKeepsItsMemory)
{
    OneDevice line(2);
    // With the count set to 2, the second block write is refused.
    line.device->refuseBlockWrite(2);
    EXPECT_EQ(line.data(":7;40;3;"), "$0");
    EXPECT_EQ(line.data(":7;41;10;0;"), "$0");
    EXPECT_EQ(line.data(":7;43;0A;"), "$0");
    EXPECT_EQ(line.data(":7;43;0B;"), "$1"); // refused: nothing taken, the pointer stays
    EXPECT_EQ(line.data(":7;43;0C;"), "$0"); // only the one write is refused
    // 0A sits at 10. The refused 0B left the pointer at 11, so 0C landed there, and 12 stays zero.
    EXPECT_EQ(line.read(SpaceScratch, 10, 3), QByteArray::fromHex("0a0c00"));
    line.device->refuseBlockWrite(1);
    line.device->refuseBlockWrite(0); // called off
    EXPECT_EQ(line.data(":7;40;3;"), "$0");
    EXPECT_EQ(line.data(":7;43;0D;"), "$0");
}

TEST(SimDevice, RefusesWhatDoesNotFit)
{
    OneDevice line(0);
    struct Case {
        const char* body;
        const char* status;
    };
    // The cases run in order and share state. After 41;90 the pointer is at 90, so a 7-byte read
    // or a 7-byte write would pass 96, while reading 6 bytes ends exactly at 96.
    const Case cases[] = {
        {":7;40;4;", "$1"}, // no space 4
        {":7;40;2;", "$0"}, // kind 0 has an empty notes space
        {":7;42;1;", "$1"}, // ... so nothing can be read there
        {":7;40;0;", "$0"},
        {":7;41;97;0;", "$1"}, // past the 96 parameter bytes
        {":7;41;90;0;", "$0"},
        {":7;42;7;", "$1"}, // 90 + 7 > 96
        {":7;42;2147483647;", "$1"}, // a count that would overflow the end
        {":7;43;00000000000000;", "$1"},
        {":7;43;0g;", "$1"},   // not hex text
        {":7;43;0a;", "$1"},   // lower case is not hex text either
        {":7;42;6;", nullptr}, // the last six bytes are still readable
        {":7;99;", "$2"},      // unknown command
    };
    const QByteArray before = line.device->memory(SpaceParameters);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const QByteArray data = line.data(c.body);
        if (c.status) {
            EXPECT_EQ(data, c.status);
        } else {
            EXPECT_EQ(hexTextToBytes(data), before.right(6));
        }
    }
    // No refused command may change the parameter image.
    EXPECT_EQ(line.device->memory(SpaceParameters), before);
}

TEST(SimDevice, IgnoresFramesNotForItOrDamaged)
{
    OneDevice line(1);
    const QByteArray good = buildFrame(":7;0;");
    QByteArray damaged = good;
    damaged[3] = '1'; // ":7;1;" with the checksum of ":7;0;"
    // Frames for address 8, with a checksum that does not match, sent as raw text without framing,
    // or without the leading ":" must all get no reply at all.
    const QByteArray cases[] = {buildFrame(":8;0;"), damaged, QByteArray(":7;0;\r"), buildFrame("7;0;")};
    for (const QByteArray& frame : cases) {
        EXPECT_TRUE(line.bus.respond(frame, 9600).isEmpty()) << frame.constData();
    }
    // Noise before the ":" of a good frame does not hide it.
    EXPECT_FALSE(line.bus.respond("\x7F" + good, 9600).isEmpty());
    // The device also answers a frame sent to address 0.
    EXPECT_FALSE(line.bus.respond(buildFrame(":0;0;"), 9600).isEmpty());
}

TEST(SimDevice, TakesUpWrittenAddressAndSpeedAfterClosing)
{
    // Model 4 keeps its speed index in the low four bits of offset 10, so the new byte keeps the
    // high four bits as they were.
    OneDevice line(4); // speed index in bits 0-3 of offset 10
    const QByteArray speedByte = line.device->memory(SpaceParameters).mid(10, 1);
    line.data(":7;40;0;");
    line.data(":7;41;9;0;");
    const QByteArray newBytes = QByteArray(1, 12) + char((speedByte.at(0) & 0xF0) | 7); // address 12, 38400
    line.data(":7;43;" + bytesToHexText(newBytes) + ';');
    EXPECT_EQ(line.device->address(), 7); // still the old settings until the write is closed
    // The reply to the closing command still comes from address 7; the new settings apply only
    // after it.
    EXPECT_EQ(line.ask(":7;44;0;"), buildFrame("!7;$0;"));
    EXPECT_EQ(line.device->address(), 12);
    EXPECT_EQ(line.device->baud(), 38400);
    // After the close, the old speed gets no answer at the new address, and only 38400 bit/s
    // works.
    EXPECT_TRUE(line.bus.respond(buildFrame(":12;0;"), 9600).isEmpty());
    EXPECT_EQ(checkReply(line.bus.respond(buildFrame(":12;0;"), 38400), false).verdict, ReplyVerdict::Valid);
}

TEST(SimDevice, MeasuredValueAndTemperatureGoToTheMeasurementBlock)
{
    SimDevice device(*configForModel(1, 1, 9600, 42));
    // Model 1 takes channel 4 but refuses channel 5.
    EXPECT_TRUE(device.setMeasuredValue(4, 20.0f));
    EXPECT_FALSE(device.setMeasuredValue(5, 1.0f));
    device.setTemperature(-5.4);
    const QByteArray block = device.memory(SpaceMeasurement);
    // 20.0f is written little-endian at offset 18, and −5.4 is stored as −5 at offset 30.
    EXPECT_EQ(block.mid(18, 4), QByteArray::fromHex("0000a041"));
    EXPECT_EQ(block.at(30), -5);
}

TEST(SimSetup, ParsesDeviceOptions)
{
    Settings settings;
    settings.deviceTypeVelt4Chanel = 40;
    settings.deviceTypeVelt2Chanel = 41;
    settings.deviceTypeVelt1Chanel = 43;
    struct Case {
        const char* option;
        int model; // -1: refused
        int address;
        int baud;
        int typeCode;
    };
    // The type code depends on the model: model 0 takes the two-channel code, models 1 and XX take
    // the four-channel code, and models 2–4 take the one-channel code. Refused options include
    // model 5, address 0 or 256, speed 9601, a missing or extra field, and a model that is not a
    // number.
    const Case cases[] = {
        {"0:1:9600", 0, 1, 9600, 41},   {"1:2:19200", 1, 2, 19200, 40}, {"41:3:115200", kModelXX, 3, 115200, 40},
        {"2:254:300", 2, 254, 300, 43}, {"3:5:9600", 3, 5, 9600, 43},   {"4:6:4800", 4, 6, 4800, 43},
        {"5:1:9600", -1, 0, 0, 0},      {"0:0:9600", -1, 0, 0, 0},      {"0:256:9600", -1, 0, 0, 0},
        {"0:1:9601", -1, 0, 0, 0},      {"0:1", -1, 0, 0, 0},           {"x:1:9600", -1, 0, 0, 0},
        {"0:1:9600:1", -1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        const auto config = parseDeviceOption(QString::fromLatin1(c.option), settings);
        ASSERT_EQ(config.has_value(), c.model >= 0);
        if (!config) {
            continue;
        }
        EXPECT_EQ(SimDevice(*config).model().code, c.model);
        EXPECT_EQ(config->address, c.address);
        EXPECT_EQ(config->baud, c.baud);
        EXPECT_EQ(config->typeCode, c.typeCode);
    }
}

TEST(SimSetup, DemoBusHasEveryModelAtItsAddress)
{
    Settings settings;
    settings.deviceTypeVelt1Chanel = 50;
    const auto bus = standardDemoBus(settings);
    const int models[] = {0, 1, kModelXX, 2, 3, 4};
    // The first three stations keep the type codes of a default Settings; the one-channel models
    // take the 50 set above.
    const int typeCodes[] = {49, 42, 42, 50, 50, 50};
    for (int address = 1; address <= 6; ++address) {
        SCOPED_TRACE(address);
        const auto device = bus->deviceAt(address);
        ASSERT_TRUE(device);
        EXPECT_EQ(device->model().code, models[address - 1]);
        EXPECT_EQ(device->baud(), 9600);
        const QByteArray body = ':' + QByteArray::number(address) + ";0;";
        const ReplyCheck check = checkReply(bus->respond(buildFrame(body), 9600), false);
        EXPECT_EQ(replyData(check.reply).toInt(), typeCodes[address - 1]);
    }
}
