/*
 * Checks the memory layout tables for each device kind and family against their sizes and against
 * the simulator. Layout sizes, field positions, value encoding and checksum sealing are tested
 * separately. The decode and whole-image tests read memory that sim::SimDevice builds from its own
 * tables, so a wrong offset or checksum in either set of tables shows up as a mismatch.
 */
#include "device/MemoryImage.h"
#include "link/Frame.h"
#include "shell/DeviceDescription.h"
#include "sim/SimDevice.h"
#include "sim/SimMemory.h"

#include <gtest/gtest.h>
#include <limits>
#include <optional>

using namespace velt;

namespace {

struct LayoutCase {
    DeviceKind kind;
    const char* family;
    int segments;
    int size;
    int fileSize;
};

TEST(MemoryLayout, SegmentsSizesAndFileSizesPerKind)
{
    // Each row gives segment count, layout size and file size. For kind TwoChannel, family "1",
    // the file is exactly the 96-byte layout, matching its notesSize of 0.
    const LayoutCase cases[] = {
        {DeviceKind::TwoChannel, "1", 5, 96, 96},      {DeviceKind::FourChannel, "4x", 7, 162, 418},
        {DeviceKind::FourChannel, "41", 8, 165, 421},  {DeviceKind::FourChannel, "42", 8, 165, 421},
        {DeviceKind::OneChannel11, "6", 8, 97, 353},   {DeviceKind::Indicator, "5", 8, 97, 353},
        {DeviceKind::OneChannel12, "7", 11, 154, 410},
    };
    for (const LayoutCase& c : cases) {
        const QString family = QString::fromLatin1(c.family);
        const MemoryLayout& layout = memoryLayout(c.kind, family);
        EXPECT_EQ(layout.segmentCount(), c.segments) << c.family;
        EXPECT_EQ(layout.totalSize, c.size) << c.family;
        EXPECT_EQ(memoryFileSize(c.kind, family), c.fileSize) << c.family;
        // The image can be larger than the layout; OneChannel11 holds 107 bytes for a 97-byte
        // layout.
        EXPECT_GE(imageSize(c.kind), layout.totalSize) << c.family;
    }
    EXPECT_EQ(imageSize(DeviceKind::OneChannel11), 107);
    EXPECT_EQ(notesSize(DeviceKind::FourChannel, QStringLiteral("41")), 201);
    EXPECT_EQ(notesSize(DeviceKind::Indicator, QStringLiteral("5")), 256);
    EXPECT_EQ(notesSize(DeviceKind::TwoChannel, QStringLiteral("1")), 0);
}

// Every byte of every field lies inside one segment and before its checksum:
// an offset typed wrong in a table lands on a checksum or across segments.
TEST(MemoryLayout, EveryFieldLiesInsideTheDataOfOneSegment)
{
    const std::pair<DeviceKind, const char*> layouts[] = {
        {DeviceKind::TwoChannel, "1"},   {DeviceKind::FourChannel, "4x"}, {DeviceKind::FourChannel, "41"},
        {DeviceKind::OneChannel11, "6"}, {DeviceKind::Indicator, "5"},    {DeviceKind::OneChannel12, "7"},
    };
    for (const auto& [kind, familyText] : layouts) {
        const QString family = QString::fromLatin1(familyText);
        const MemoryLayout& layout = memoryLayout(kind, family);
        const int w = checksumWidth(kind);
        QList<int> used(layout.totalSize, 0);
        for (const FieldRow& row : fieldTable(kind, family)) {
            for (int channel = row.firstIndex(); channel <= row.lastChannel(); ++channel) {
                const int at = fieldOffset(row, channel);
                // Bits, U8 and I8 take one byte, U32 and F32 take four, and every other type takes
                // two.
                const int width = row.type == FieldType::Bits || row.type == FieldType::U8 || row.type == FieldType::I8
                                      ? 1
                                      : (row.type == FieldType::U32 || row.type == FieldType::F32 ? 4 : 2);
                int segment = 0;
                // The segment is the last one whose start is at or below the field's offset. This
                // relies on segment starts rising with the index.
                while (segment + 1 < layout.segmentCount() && layout.segmentStart(segment + 1) <= at) {
                    ++segment;
                }
                // The field must end before the checksum of its segment, which takes the last w
                // bytes.
                EXPECT_LE(at + width, layout.segmentEnd(segment) - w)
                    << familyText << ' ' << row.name << " ch " << channel << " at " << at;
                if (row.type == FieldType::Bits) {
                    // Each channel's bits start at bitLow plus one stride per channel after the
                    // first, and must end within the byte's 8 bits.
                    EXPECT_LE(row.bitLow + (channel - row.firstIndex()) * row.bitStride + row.bitCount, 8)
                        << familyText << ' ' << row.name;
                }
            }
        }
    }
}

struct DecodeCase {
    int model;
    const char* field;
    int channel;
    double expected;
};

// The simulator builds its memory from tables of its own; our field table
// must read back what it wrote.
TEST(MemoryLayout, FieldTableReadsTheSimulatorsMemory)
{
    const DecodeCase cases[] = {
        {0, "NumChars", 1, 2},       {0, "NumChars", 2, 2},       {0, "Rezhim", 2, 3},
        {0, "OtobrVelichina", 2, 2}, {0, "InputMax", 2, 100},     {0, "ObrivCurrent", 2, 3.6f},
        {0, "ScaleCorr", 2, 20100},  {0, "MasKoef420", 2, 29950}, {0, "Tmin", 1, -40},
        {0, "SerialNo", 1, 172053},  {0, "Year", 1, 24},          {1, "ScaleCorr", 4, 20150},
        {1, "OutputMax", 3, 100},    {1, "NumChars", 4, 2},       {1, "IndEn", 4, 1},
        {1, "Day", 1, 15},           {41, "ChanelConfig", 1, 2},  {41, "IndicationTime", 1, 5},
        {2, "ScaleCorr", 1, 1.2f},   {2, "Level2", 1, 20},        {2, "RelayMode", 2, 4},
        {2, "MasKoef05", 1, 30000},  {3, "Mazhoriki", 1, 3},      {4, "NumUsred", 1, 10},
        {4, "Level", 4, 80},         {4, "RelayVsUst", 3, 0x10},  {4, "ObrivCurrent", 2, 3.6f},
        {4, "NewMazhoriki", 1, 5},   {4, "Month", 1, 3},
    };
    for (const DecodeCase& c : cases) {
        // Address 1, 9600 baud and type code 0 are enough for the simulator to lay out its memory.
        const auto config = sim::configForModel(c.model, 1, 9600, 0);
        ASSERT_TRUE(config);
        const sim::SimDevice device(*config);
        const auto value = fieldValue(device.memory(0), config->kind, config->family, c.field, c.channel);
        ASSERT_TRUE(value) << c.model << ' ' << c.field;
        // The float literals such as 3.6f become doubles, so they match a single-precision field
        // exactly.
        EXPECT_DOUBLE_EQ(*value, c.expected) << c.model << ' ' << c.field << " ch " << c.channel;
    }
}

TEST(MemoryLayout, BitFieldsKeepTheOtherBitsOfTheirBytes)
{
    QByteArray image(96, '\xFF');
    // The 0xFF fill elsewhere shows that bytes outside the field are left alone.
    image[10] = '\x07'; // speed index 7, the other bits clear
    image[11] = '\0';
    // The value 5 is split across byte 10 and byte 11, and both bytes are asserted.
    ASSERT_TRUE(setFieldValue(image, DeviceKind::TwoChannel, QString(), "NumChars", 2, 5));
    EXPECT_EQ(static_cast<std::uint8_t>(image.at(10)), 0x47); // bits 6-7 = 1, speed kept
    EXPECT_EQ(static_cast<std::uint8_t>(image.at(11)), 0x08); // bit 3 = 1
    EXPECT_EQ(fieldValue(image, DeviceKind::TwoChannel, QString(), "NumChars", 2), 5);

    // Byte 11 goes from 0x08 to 0x28: the new 0x20 is Rezhim, and NumChars' bit 3 stays.
    ASSERT_TRUE(setFieldValue(image, DeviceKind::TwoChannel, QString(), "Rezhim", 2, 2));
    EXPECT_EQ(static_cast<std::uint8_t>(image.at(11)), 0x28);
    // Byte 10 goes from 0x47 to 0x43: only the low three speed bits change, and NumChars' 0x40
    // stays.
    ASSERT_TRUE(setFieldValue(image, DeviceKind::TwoChannel, QString(), "SpeedIndex", 1, 3));
    EXPECT_EQ(static_cast<std::uint8_t>(image.at(10)), 0x43);

    QByteArray four(165, '\0');
    // Channel 3 sets 0x04 in byte 136.
    ASSERT_TRUE(setFieldValue(four, DeviceKind::FourChannel, QString(), "Obriv", 3, 1));
    EXPECT_EQ(four.at(136), '\x04');
    // Channel 5 is outside the row's channels, so nothing is written and false is returned.
    EXPECT_FALSE(setFieldValue(four, DeviceKind::FourChannel, QString(), "Obriv", 5, 1));
    // ChanelConfig is decoded for family "41" above, but the "4x" table has no such row.
    EXPECT_FALSE(findField(DeviceKind::FourChannel, QStringLiteral("4x"), "ChanelConfig"));
}

TEST(MemoryLayout, AFieldTakesOnlyAValueItCanStore)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        DeviceKind kind;
        const char* field;
        double value;
        // When stored holds a value, it is what fieldValue reads back after a successful set.
        std::optional<double> stored; // nothing: refused, the image unchanged
    } cases[] = {
        // A float keeps what single precision holds, far beyond any integer type.
        {DeviceKind::OneChannel11, "ObrivCurrent", 1e31, static_cast<double>(1e31f)},
        {DeviceKind::Indicator, "InputMax", -1999.5, -1999.5},
        {DeviceKind::OneChannel11, "ObrivCurrent", 1e39, std::nullopt},
        {DeviceKind::Indicator, "InputMax", nan, std::nullopt},
        {DeviceKind::Indicator, "InputMax", -inf, std::nullopt},
        // An integer keeps the low bits of its whole part, as it always has.
        {DeviceKind::TwoChannel, "NetAddress", 300, 44},
        {DeviceKind::TwoChannel, "NullDreyf", -5, -5},
        {DeviceKind::TwoChannel, "NetAddress", 1e31, std::nullopt},
        {DeviceKind::TwoChannel, "NetAddress", nan, std::nullopt},
        {DeviceKind::TwoChannel, "SpeedIndex", -inf, std::nullopt},
    };
    for (const auto& c : cases) {
        // The 0x5A fill lets the refused cases prove the image is byte-for-byte unchanged.
        QByteArray image(256, '\x5A');
        const QByteArray before = image;
        // The return value tells whether the value was stored, and must match whether a stored
        // value is expected.
        EXPECT_EQ(setFieldValue(image, c.kind, QString(), c.field, 1, c.value), c.stored.has_value())
            << c.field << ' ' << c.value;
        if (c.stored) {
            EXPECT_EQ(fieldValue(image, c.kind, QString(), c.field, 1), c.stored) << c.field << ' ' << c.value;
        } else {
            EXPECT_EQ(image, before) << c.field << ' ' << c.value;
        }
    }
}

TEST(MemoryLayout, SealStoresTheChecksumLeastSignificantByteFirst)
{
    QByteArray image(96, '\0');
    for (int i = 57; i < 67; ++i) {
        image[i] = static_cast<char>(i * 7);
    }
    // sealSegment takes a start and a length: 10 data bytes at 57..66, then a two-byte checksum at
    // 67 and 68.
    sealSegment(image, 57, 12, DeviceKind::TwoChannel);
    const std::uint16_t crc = ksumBlock(image.mid(57, 10), DeviceKind::TwoChannel);
    EXPECT_EQ(static_cast<std::uint8_t>(image.at(67)), crc & 0xFF);
    EXPECT_EQ(static_cast<std::uint8_t>(image.at(68)), crc >> 8);
    // segmentSealed takes an exclusive end instead, so 57 + 12 = 69.
    EXPECT_TRUE(segmentSealed(image, 57, 69, DeviceKind::TwoChannel));
    // Flipping one data bit must break the seal.
    image[60] = static_cast<char>(image.at(60) ^ 1);
    EXPECT_FALSE(segmentSealed(image, 57, 69, DeviceKind::TwoChannel));

    QByteArray sums(154, '\0');
    sums.replace(9, 3, "abc");
    // OneChannel12 uses a one-byte checksum. With length 5, bytes 9..12 are data and byte 13 holds
    // the sum. Zero byte 12 adds nothing, so the sum is ~(0x61 + 0x62 + 0x63) = ~0x126, whose low
    // byte is 0xD9.
    sealSegment(sums, 9, 5, DeviceKind::OneChannel12);
    EXPECT_EQ(static_cast<std::uint8_t>(sums.at(13)), static_cast<std::uint8_t>(~(0x61 + 0x62 + 0x63)));
}

TEST(MemoryLayout, SimulatedMemoryOfEveryModelPassesTheWholeImageCheck)
{
    for (const int model : {0, 1, 2, 3, 4, 41}) {
        const auto config = sim::configForModel(model, 1, 9600, 0);
        const sim::SimDevice device(*config);
        QByteArray memory = device.memory(0);
        const MemoryLayout& layout = memoryLayout(config->kind, config->family);
        // Simulated memory covers exactly the layout, with no image padding.
        ASSERT_EQ(memory.size(), layout.totalSize) << model;
        EXPECT_FALSE(firstBadSegment(memory, layout)) << model;
        // Flipping bit 4 of the first byte of segment 2 must be reported as segment 2, which is
        // the first failing index.
        memory[layout.segmentStart(2)] = static_cast<char>(memory.at(layout.segmentStart(2)) ^ 0x10);
        EXPECT_EQ(firstBadSegment(memory, layout), 2) << model;
    }
}

} // namespace
