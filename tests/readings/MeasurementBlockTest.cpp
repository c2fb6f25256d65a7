/*
 * Checks that raw measurement blocks from each device kind decode into a Measurement, and that
 * showCycle turns it into display texts. The helpers write little-endian fields at fixed byte
 * offsets into zeroed blocks. Each test then decodes a block and calls showCycle with per-channel
 * decimal counts, an error-display flag and a locale. The tests cover status values and the texts
 * they select, four-channel range and not-ready states, one-channel state characters, non-finite
 * numbers shown as "Err", and the exact block sizes below which decoding is refused.
 */
#include "readings/MeasurementBlock.h"

#include <QtEndian>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

using namespace velt;

namespace {

// The Russian locale uses a comma as the decimal separator, so 12.3456789 shown with 4 decimals
// reads "12,3457".
const QLocale kRussian(QLocale::Russian, QLocale::Russia);

// bit_cast keeps the float's exact bit pattern, so NaN and infinity land in the block unchanged;
// offset + 4 must lie inside the block, and nothing checks it.
void putF32(QByteArray& block, int offset, float value)
{
    qToLittleEndian(std::bit_cast<std::uint32_t>(value), block.data() + offset);
}
// Writes any integer type little-endian at offset; the block must already have sizeof(T) bytes
// there.
template <typename T> void put(QByteArray& block, int offset, T value)
{
    qToLittleEndian(value, block.data() + offset);
}

// Two-channel layout, 17 bytes: status at 0, channel floats at 1 and 5, signed temperature at 9,
// int16 ADC values at 10 and 12, uint16 temperature ADC at 14; byte 16 stays zero.
QByteArray twoChannelBlock(std::uint8_t status)
{
    QByteArray block(17, '\0');
    block[0] = static_cast<char>(status);
    putF32(block, 1, 12.3456789f);
    putF32(block, 5, -4.5f);
    // -7 is stored as the byte 0xF9 and must be read back signed to show "-7".
    block[9] = static_cast<char>(-7);
    put<std::int16_t>(block, 10, 5210);
    put<std::int16_t>(block, 12, -120);
    put<std::uint16_t>(block, 14, 2870);
    return block;
}

} // namespace

TEST(MeasurementBlock, TwoChannelValuesAndTheLastErrorThatApplies)
{
    struct Case {
        std::uint8_t status;
        const char* channel1; // with the error display on
        const char* channel2;
    };
    // Each status value selects per-channel texts; when several texts could apply, the expected
    // one is the last that applies, e.g. 0x0E gives "Hi" on channel 1 and "Cut" on channel 2.
    const Case cases[] = {
        {0x00, "12,3457", "-4,5000"}, {0x41, "Err", "Err"}, {0x01, "Lo", "-4,5000"},   {0x0E, "Hi", "Cut"},
        {0x13, "NrdY", "-4,5000"},    {0x90, "AdC", "AdC"}, {0x24, "12,3457", "NrdY"},
    };
    for (const Case& c : cases) {
        const auto m = decodeMeasurement(DeviceKind::TwoChannel, twoChannelBlock(c.status));
        ASSERT_TRUE(m);
        // The list holds decimals per channel: 4 and 4 turn 12.3456789 and -4.5 into "12,3457" and
        // "-4,5000".
        const ShownCycle on = showCycle(DeviceKind::TwoChannel, *m, {4, 4, 4, 4}, true, kRussian);
        EXPECT_EQ(on.channelTexts, (QStringList{QString::fromUtf8(c.channel1), QString::fromUtf8(c.channel2)}))
            << int(c.status);
        // With the error display off, the numbers always show, and the raw status appears in
        // decimal in errorField, e.g. 0x41 gives "65".
        const ShownCycle off = showCycle(DeviceKind::TwoChannel, *m, {4, 4, 4, 4}, false, kRussian);
        EXPECT_EQ(off.channelTexts, (QStringList{QStringLiteral("12,3457"), QStringLiteral("-4,5000")}));
        EXPECT_EQ(off.errorField, QString::number(c.status));
    }
    const auto m = decodeMeasurement(DeviceKind::TwoChannel, twoChannelBlock(0));
    // In the C locale, 0 decimals round 12.3456789 to "12" and 6 decimals give "-4.500000", both
    // with a point.
    const ShownCycle shown = showCycle(DeviceKind::TwoChannel, *m, {0, 6, 4, 4}, false, QLocale::c());
    EXPECT_EQ(shown.channelTexts, (QStringList{QStringLiteral("12"), QStringLiteral("-4.500000")}));
    EXPECT_EQ(shown.adcTexts, (QStringList{QStringLiteral("5210"), QStringLiteral("-120")}));
    EXPECT_EQ(shown.temperature, QStringLiteral("-7"));
    // The row holds the channel texts followed by the temperature, without the ADC values.
    EXPECT_EQ(shown.rowItems, (QStringList{QStringLiteral("12"), QStringLiteral("-4.500000"), QStringLiteral("-7")}));
    EXPECT_EQ(m->temperatureAdc, 2870);
}

TEST(MeasurementBlock, FourChannelRangeStatesNotReadyAndError)
{
    // Four-channel layout, 31 bytes: range states at 0–3, byte 4, error byte at 5, four floats
    // from 6, four int16 ADC values from 22, temperature at 30.
    QByteArray block(31, '\0');
    block[1] = 1; // channel 2: text 3 "Lo"
    block[2] = 3; // channel 3: text 5 "Cut", then not ready wins
    block[4] = 0x04;
    for (int ch = 0; ch < 4; ++ch) {
        // The values are 1000.5, 2001, 3001.5 and 4002, and the ADC values are 4000–4003; with 1
        // decimal, channel 4 shows "4002,0".
        putF32(block, 6 + 4 * ch, 1000.5f * static_cast<float>(ch + 1));
        put<std::int16_t>(block, 22 + 2 * ch, static_cast<std::int16_t>(4000 + ch));
    }
    block[30] = 31;
    auto m = decodeMeasurement(DeviceKind::FourChannel, block);
    ASSERT_TRUE(m);
    EXPECT_EQ(showCycle(DeviceKind::FourChannel, *m, {1, 1, 1, 1}, true, kRussian).channelTexts,
              (QStringList{QStringLiteral("1000,5"), QStringLiteral("Lo"), QStringLiteral("NrdY"),
                           QStringLiteral("4002,0")}));
    EXPECT_EQ(m->adc[3], 4003);
    EXPECT_EQ(m->temperature, 31);
    // A zero byte 5 leaves errorField false.
    EXPECT_FALSE(m->errorField);

    block[5] = 0x01; // error: every channel
    m = decodeMeasurement(DeviceKind::FourChannel, block);
    // The error byte overrides the range and not-ready texts as well, so channels 2 and 3 become
    // "Err" too.
    EXPECT_EQ(showCycle(DeviceKind::FourChannel, *m, {1, 1, 1, 1}, true, kRussian).channelTexts,
              QStringList(4, QStringLiteral("Err")));
}

TEST(MeasurementBlock, OneChannelStatesAndTheKind4Extras)
{
    // One-channel layout: state character at 0, value float at 1, temperature at 5, ADC float at
    // 6, uint16 at 10, error byte at 12; the 11 kind uses the first 12 bytes, the 12 kind all 15.
    QByteArray block(15, '\0');
    putF32(block, 1, 42.5f);
    block[5] = 23;
    putF32(block, 6, 1234.56789f);
    put<std::uint16_t>(block, 10, 2870);
    block[12] = 9;
    // The characters '0' and '7' select no state text, so the formatted value shows.
    const std::pair<char, const char*> states[] = {{'1', "Cut"},  {'2', "NrdY"}, {'3', "Lo"},      {'4', "Hi"},
                                                   {'5', "-FL-"}, {'6', "Err"},  {'0', "42,5000"}, {'7', "42,5000"}};
    for (const auto& [state, text] : states) {
        block[0] = state;
        const auto m = decodeMeasurement(DeviceKind::OneChannel11, block.left(12));
        ASSERT_TRUE(m);
        const ShownCycle shown = showCycle(DeviceKind::OneChannel11, *m, {4, 4, 4, 4}, true, kRussian);
        EXPECT_EQ(shown.channelTexts, QStringList{QString::fromUtf8(text)}) << state;
        EXPECT_EQ(shown.errorField, QString::number(state)); // the state character's code
        // The ADC value is a float formatted like a value: 1234.56789 with 4 decimals gives
        // "1234,5679".
        EXPECT_EQ(shown.adcTexts, QStringList{QStringLiteral("1234,5679")});
        EXPECT_EQ(shown.rowItems.size(), 2);
    }
    block[0] = '0';
    const auto m = decodeMeasurement(DeviceKind::OneChannel12, block);
    // Two decimals on channel 1 give "42,50"; this kind's errorField comes from byte 12 rather
    // than from the state character.
    const ShownCycle shown = showCycle(DeviceKind::OneChannel12, *m, {2, 4, 4, 4}, true, kRussian);
    EXPECT_EQ(shown.errorField, QStringLiteral("9"));
    EXPECT_EQ(shown.rowItems, (QStringList{QStringLiteral("42,50"), QStringLiteral("23"), QStringLiteral("2870")}));
}

// A value or ADC value that is no number is a failed reading of its channel:
// "Err" whether errors are shown or not, NaN for the chart (which leaves
// NaN out), and the other channels as they are.
TEST(MeasurementBlock, ReadingsThatAreNoNumbersShowErrAndFeedNothing)
{
    // NaN and both infinities count as "no number".
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        DeviceKind kind;
        QByteArray block;
        int offset; // of the spoiled number
        float value;
        int channel; // 0-based
    };
    QByteArray four(31, '\0');
    putF32(four, 6, 1.5f);
    putF32(four, 10, 2.5f);
    QByteArray one(15, '\0');
    one[0] = '0';
    putF32(one, 1, 42.5f);
    putF32(one, 6, 1234.5f);
    // Each case spoils one float at its offset; the last case spoils only the ADC value, yet still
    // expects channel 0 to be marked as no number with a NaN value.
    const Case cases[] = {
        {DeviceKind::TwoChannel, twoChannelBlock(0), 5, nan, 1},
        {DeviceKind::FourChannel, four, 6, -inf, 0},
        {DeviceKind::OneChannel11, one.left(12), 1, inf, 0},
        {DeviceKind::OneChannel12, one, 6, nan, 0}, // the ADC value alone
    };
    for (const Case& c : cases) {
        // Works on a copy so the shared base blocks stay intact for the other cases.
        QByteArray block = c.block;
        putF32(block, c.offset, c.value);
        const auto m = decodeMeasurement(c.kind, block);
        ASSERT_TRUE(m);
        const auto ch = static_cast<std::size_t>(c.channel);
        EXPECT_TRUE(m->noNumber.at(ch)) << static_cast<int>(c.kind);
        EXPECT_TRUE(std::isnan(m->values.at(ch)));
        for (const bool showErrors : {false, true}) {
            const ShownCycle shown = showCycle(c.kind, *m, {4, 4, 4, 4}, showErrors, kRussian);
            EXPECT_EQ(shown.channelTexts.at(c.channel), QStringLiteral("Err")) << static_cast<int>(c.kind);
            EXPECT_EQ(shown.adcTexts.at(c.channel), QStringLiteral("Err"));
        }
        // Only the spoiled channel is affected; every other channel keeps a finite value.
        for (int other = 0; other < m->channels; ++other) {
            if (other != c.channel) {
                EXPECT_FALSE(m->noNumber.at(static_cast<std::size_t>(other)));
                EXPECT_TRUE(std::isfinite(m->values.at(static_cast<std::size_t>(other))));
            }
        }
    }
}

TEST(MeasurementBlock, ShortBlocksAreRefused)
{
    // Indicator blocks have the same 12-byte size as OneChannel11 blocks.
    const std::pair<DeviceKind, int> sizes[] = {{DeviceKind::TwoChannel, 17},
                                                {DeviceKind::FourChannel, 31},
                                                {DeviceKind::OneChannel11, 12},
                                                {DeviceKind::Indicator, 12},
                                                {DeviceKind::OneChannel12, 15}};
    for (const auto& [kind, size] : sizes) {
        EXPECT_EQ(measurementBlockSize(kind), size);
        // One byte short is refused, while a block of exact size is accepted even when it is all
        // zeros.
        EXPECT_FALSE(decodeMeasurement(kind, QByteArray(size - 1, '\0')));
        EXPECT_TRUE(decodeMeasurement(kind, QByteArray(size, '\0')));
    }
    // 12345.678 gets no thousands separator even under the Russian locale.
    EXPECT_EQ(formatReading(12345.678, 1, kRussian), QStringLiteral("12345,7")); // no group separator
}
