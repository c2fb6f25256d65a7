/*
 * Describes the parameter memory of each device kind as tables of FieldRow, and reads, writes and
 * seals fields in a raw byte image through those tables. Small constexpr builders assemble the
 * rows, and the six tables are built once on first use and handed out as spans by fieldTable.
 * findField picks a row by name and channel. fieldOffset and bitLowOf then turn the channel into a
 * byte and bit position, and fieldValue and setFieldValue decode or encode the stored type in
 * place, little-endian. The segment helpers compute the block checksum and compare or store it in
 * the last bytes of each segment.
 */
#include "device/MemoryImage.h"

#include "link/Frame.h"
#include "shell/DeviceDescription.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace velt {

namespace {

using T = FieldType;
using D = Display;

// A whole-byte field; channels > 0 numbers its control, stride bytes apart.
constexpr FieldRow plain(const char* name, const char* control, std::uint16_t offset, T type, D display,
                         std::uint8_t channels = 0, std::uint8_t stride = 0)
{
    // The offset given for a numbered field is that of its first channel; fieldOffset adds the
    // stride for each later channel.
    FieldRow row{name, control, offset, type};
    row.display = display;
    row.channels = channels;
    row.stride = stride;
    return row;
}

// A bit range of one byte; channels step bitStride bits or stride bytes.
constexpr FieldRow bits(const char* name, const char* control, std::uint16_t offset, std::uint8_t low,
                        std::uint8_t count, D display, std::uint8_t channels = 0, std::uint8_t bitStride = 0,
                        std::uint8_t stride = 0)
{
    // A channel moves either by bitStride bits inside the same byte or by stride bytes with the
    // same bits. For example, velt2's Rezhim steps 4 bits within byte 11, while velt1_12's Rezhim
    // keeps bits 0-1 and steps 5 bytes.
    FieldRow row{name, control, offset, T::Bits, low, count};
    row.display = display;
    row.channels = channels;
    row.bitStride = bitStride;
    row.stride = stride;
    return row;
}

constexpr FieldRow withChannel(FieldRow row, std::uint8_t first)
{
    // With one channel starting at first, the row answers only to that channel number. Two rows of
    // the same name can then cover channels 1 and 2 with different storage, and findField picks
    // between them by channel.
    row.channels = 1;
    row.firstChannel = first;
    return row;
}

constexpr FieldRow withHigh(FieldRow row, std::uint16_t offset, std::uint8_t bit, std::uint8_t count)
{
    // fieldValue takes count bits from bit `bit` of byte `offset` and places them above the row's
    // own bitCount bits.
    row.highOffset = offset;
    row.highBit = bit;
    row.highCount = count;
    return row;
}

constexpr FieldRow withCountFlag(FieldRow row, std::uint16_t offset, std::uint8_t bit)
{
    // The flag position is only recorded here; the rows in this file never read it themselves.
    row.countFlagOffset = offset;
    row.countFlagBit = bit;
    return row;
}

// Header of the CRC kinds (date at 4-6) and of the byte-sum kinds (5-7).
std::vector<FieldRow> header(int day)
{
    const auto at = static_cast<std::uint16_t>(day);
    // The serial number is at 0, the date at day to day+2, and the network address always at byte
    // 9, which checkConnection reads directly.
    return {plain("SerialNo", "", 0, T::U32, D::None), plain("Day", "", at, T::U8, D::None),
            plain("Month", "", static_cast<std::uint16_t>(at + 1), T::U8, D::None),
            plain("Year", "", static_cast<std::uint16_t>(at + 2), T::U8, D::None),
            plain("NetAddress", "", 9, T::U8, D::None)};
}

// The seven temperature correction bytes from an offset.
std::vector<FieldRow> temperatureCorrection(std::uint16_t at)
{
    const char* names[][2] = {{"GradTpart", "edGradTpart"}, {"Tmin", "edTmin"},   {"Tmax", "edTmax"},
                              {"AdcK1", "edAdcK1"},         {"AdcK2", "edAdcK2"}, {"DacK1", "edDacK1"},
                              {"DacK2", "edDacK2"}};
    std::vector<FieldRow> rows;
    // `at` is a by-value copy incremented per row, so the seven bytes are consecutive: from 87
    // they take 87 to 93.
    for (const auto& name : names) {
        rows.push_back(plain(name[0], name[1], at++, T::I8, D::Int));
    }
    return rows;
}

// The four DAC calibration words of each channel (or output), stride apart.
std::vector<FieldRow> dacCalibration(std::uint16_t at, std::uint8_t channels, std::uint8_t stride)
{
    // The four words lie 2 bytes apart, and each channel repeats them one stride later. With at 69
    // and stride 8, channel 2's NullDreif05 is at 77 and its MasKoef420 at 83.
    return {
        plain("NullDreif05", "ed05NullDreif", at, T::U16, D::Int, channels, stride),
        plain("MasKoef05", "ed05MasKoef", static_cast<std::uint16_t>(at + 2), T::U16, D::Int, channels, stride),
        plain("NullDreif420", "ed420NullDreif", static_cast<std::uint16_t>(at + 4), T::U16, D::Int, channels, stride),
        plain("MasKoef420", "ed420MasKoef", static_cast<std::uint16_t>(at + 6), T::U16, D::Int, channels, stride)};
}

void append(std::vector<FieldRow>& to, const std::vector<FieldRow>& rows)
{
    to.insert(to.end(), rows.begin(), rows.end());
}

std::vector<FieldRow> velt2Fields()
{
    std::vector<FieldRow> t = header(4);
    // NumChars channel 1 is bits 3-5 of byte 10. Channel 2 takes bits 6-7 of byte 10 as its low
    // two bits and bit 3 of byte 11 as its third. The per-channel bit rows step 4 bits, so channel
    // 2's Rezhim is bits 4-5 of byte 11 and its Obriv is bit 6. The float ranges step 8 bytes,
    // which puts channel 2's InputMin at 23 and OutputMax at 43.
    append(t, {
                  bits("SpeedIndex", "", 10, 0, 3, D::None),
                  withChannel(bits("NumChars", "edNumChars", 10, 3, 3, D::Int), 1),
                  withHigh(withChannel(bits("NumChars", "edNumChars", 10, 6, 2, D::Int), 2), 11, 3, 1),
                  bits("Rezhim", "cbRezhim", 11, 0, 2, D::Index, 2, 4),
                  bits("Obriv", "chbObriv", 11, 2, 1, D::Check, 2, 4),
                  bits("OtobrVelichina", "cbOtobrVelichina", 12, 0, 3, D::Units, 2, 4),
                  bits("SQRT", "chbSQRT", 12, 3, 1, D::Check, 2, 4),
                  plain("NumUsred", "edNumUsred", 13, T::U8, D::Int, 2, 1),
                  plain("InputMin", "edInputMin", 15, T::F32, D::Float5, 2, 8),
                  plain("InputMax", "edInputMax", 19, T::F32, D::Float5, 2, 8),
                  plain("OutputMin", "edOutputMin", 31, T::F32, D::Float5, 2, 8),
                  plain("OutputMax", "edOutputMax", 35, T::F32, D::Float5, 2, 8),
                  plain("ObrivCurrent", "cbObrivCurrent", 47, T::F32, D::Float5, 2, 4),
                  plain("NullDreyf", "edNullDreyf", 57, T::I16, D::Int, 2, 4),
                  plain("ScaleCorr", "edScaleCorr", 59, T::I16, D::Int, 2, 4),
                  plain("NullDreyfT", "edNullDreyfT", 65, T::I8, D::Int),
                  plain("ScaleCorrT1", "edScaleCorrT1", 66, T::I8, D::Int),
              });
    append(t, dacCalibration(69, 2, 8));
    append(t, temperatureCorrection(87));
    return t;
}

std::vector<FieldRow> velt4Fields(bool xx)
{
    std::vector<FieldRow> t = header(5);
    t.push_back(bits("SpeedIndex", "", 10, 0, 3, D::None));
    // NullDreyf and ScaleCorr interleave in 4-byte steps: channel 1 at 12 and 14, channel 2 at 16
    // and 18, up to channel 4 at 24 and 26.
    t.push_back(plain("NullDreyf", "edNullDreyf", 12, T::I16, D::Int, 4, 4));
    t.push_back(plain("ScaleCorr", "edScaleCorr", 14, T::I16, D::Int, 4, 4));
    // Four channels 8 bytes apart, so channel 4's calibration words start at 53.
    append(t, dacCalibration(29, 4, 8));
    // The ranges step 16 bytes, so channel 4's InputMin is at 110. The one-bit rows here use
    // stride 1 with bitStride 0, so each channel has bit 0 of its own byte.
    append(t, {
                  plain("InputMin", "edInputMin", 62, T::F32, D::Float5, 4, 16),
                  plain("InputMax", "edInputMax", 66, T::F32, D::Float5, 4, 16),
                  plain("OutputMin", "edOutputMin", 70, T::F32, D::Float5, 4, 16),
                  plain("OutputMax", "edOutputMax", 74, T::F32, D::Float5, 4, 16),
                  bits("SQRT", "chbSQRT", 126, 0, 1, D::Check, 4, 1),
                  plain("NumUsred", "edNumUsred", 127, T::U8, D::Int, 4, 1),
                  plain("Rezhim", "cbRezhim", 132, T::U8, D::Index, 4, 1),
                  bits("Obriv", "chbObriv", 136, 0, 1, D::Check, 4, 1),
                  plain("ObrivCurrent", "cbObrivCurrent", 137, T::F32, D::Float5, 4, 4),
                  plain("NumChars", "edNumChars", 154, T::U8, D::Int, 4, 1),
              });
    // The XX variant keeps brightness in its notes memory and has no LEDs to switch.
    if (xx) {
        // These rows have empty control names and Display::None, so controlName gives nothing for
        // them. Only the XX table has ChanelConfig and IndicationTime, at 162 and 163.
        append(t, {plain("Brightness", "", 158, T::U8, D::None), bits("LEDEn", "", 159, 0, 1, D::None, 4, 1),
                   bits("IndEn", "", 160, 0, 1, D::None, 4, 1), plain("ChanelConfig", "rb", 162, T::U8, D::Radio),
                   plain("IndicationTime", "edIndicationTime", 163, T::U8, D::Int)});
    } else {
        // Brightness is shown as the stored value plus one.
        append(t, {plain("Brightness", "edBrightness", 158, T::U8, D::PlusOne),
                   bits("LEDEn", "chbLEDEn", 159, 0, 1, D::Check, 4, 1),
                   bits("IndEn", "chbIndEn", 160, 0, 1, D::Check, 4, 1)});
    }
    return t;
}

// Kinds 2 and 3 share the layout; the indicator has no output.
std::vector<FieldRow> velt1Fields(bool withOutput)
{
    std::vector<FieldRow> t = header(4);
    // The single-channel rows are made with one channel, so their controls end in 1 (edInputMin1).
    // The relay, manual and temperature rows are unnumbered.
    append(t, {
                  bits("SpeedIndex", "", 10, 0, 3, D::None),
                  bits("ManualCorrection", "chbManualCorrection", 10, 3, 1, D::Check),
                  bits("NumChars", "edNumChars", 10, 4, 3, D::Int, 1),
                  bits("TemperatureCorrection", "chbTemperatureCorrection", 10, 7, 1, D::Check),
                  bits("OtobrVelichina", "cbOtobrVelichina", 11, 0, 3, D::Units, 1),
                  bits("SQRT", "chbSQRT", 11, 3, 1, D::Check, 1),
                  plain("NumUsred", "edNumUsred", 12, T::U8, D::Int, 1),
                  plain("InputMin", "edInputMin", 13, T::F32, D::Float5, 1),
                  plain("InputMax", "edInputMax", 17, T::F32, D::Float5, 1),
                  plain("NullDreyf", "edNullDreyf", 23, T::F32, D::Float5, 1),
                  plain("ScaleCorr", "edScaleCorr", 27, T::F32, D::Float5, 1),
                  plain("NullDreyfT", "edNullDreyfT", 31, T::I8, D::Int),
                  plain("ScaleCorrT1", "edScaleCorrT1", 32, T::I8, D::Int),
                  plain("ScaleCorrT2", "edScaleCorrT2", 33, T::I8, D::Int),
              });
    append(t, temperatureCorrection(36));
    // Each relay's mode byte is a separate row made with withChannel, so RelayMode channel 1 is
    // byte 57 and channel 2 is byte 66.
    append(t, {
                  plain("ManualScaleFactor", "edManualScaleFactor", 45, T::I8, D::Int),
                  plain("ManualNullDreyf", "edManualNullDreyf", 46, T::I8, D::Int),
                  plain("Level1", "edLevel1", 49, T::F32, D::Float6),
                  plain("Histeresis1", "edHisteresis1", 53, T::F32, D::Float6),
                  withChannel(plain("RelayMode", "", 57, T::U8, D::RelayLinks), 1),
                  plain("Level2", "edLevel2", 58, T::F32, D::Float6),
                  plain("Histeresis2", "edHisteresis2", 62, T::F32, D::Float6),
                  withChannel(plain("RelayMode", "", 66, T::U8, D::RelayLinks), 2),
                  plain("Mazhoriki", "edMazhoriki", 67, T::U8, D::Int),
              });
    // The indicator table omits every row from 70 to 92, but Pass stays at 93 in both tables.
    if (withOutput) {
        append(t, {
                      bits("Rezhim", "cbRezhim", 70, 0, 2, D::Index, 1),
                      bits("Obriv", "chbObriv", 70, 2, 1, D::Check, 1),
                      plain("OutputMin", "edOutputMin", 71, T::F32, D::Float5, 1),
                      plain("OutputMax", "edOutputMax", 75, T::F32, D::Float5, 1),
                      plain("ObrivCurrent", "cbObrivCurrent", 79, T::F32, D::Float5, 1),
                  });
        append(t, dacCalibration(85, 1, 0));
    }
    t.push_back(plain("Pass", "edPass", 93, T::U16, D::Int));
    return t;
}

std::vector<FieldRow> velt1_12Fields()
{
    std::vector<FieldRow> t = header(5);
    // SpeedIndex is four bits wide here and three in the other layouts. The count flag of NumUsred
    // is also listed as its own hidden row, UsredAsCount.
    append(t, {
                  bits("SpeedIndex", "", 10, 0, 4, D::None),
                  withCountFlag(plain("NumUsred", "edNumUsred", 14, T::U8, D::Tenths, 1), 15, 6),
                  bits("NumChars", "edNumChars", 15, 0, 3, D::Int, 1),
                  bits("SQRT", "chbSQRT", 15, 3, 1, D::Check, 1),
                  bits("ManualCorrection", "chbManualCorrection", 15, 4, 1, D::Check),
                  bits("TemperatureCorrection", "chbTemperatureCorrection", 15, 5, 1, D::Check),
                  bits("UsredAsCount", "", 15, 6, 1, D::None),
                  bits("OtobrVelichina", "cbOtobrVelichina", 16, 0, 3, D::Units, 1),
                  plain("LCDBrightness", "edLCDBrightness", 17, T::U8, D::Int),
                  plain("LEDsBrightness", "edLEDsBrightness", 18, T::U8, D::Int),
                  plain("Pass", "edPass", 19, T::U16, D::Int),
                  plain("InputMin", "edInputMin", 22, T::F32, D::Float5, 1),
                  plain("InputMax", "edInputMax", 26, T::F32, D::Float5, 1),
                  plain("NullDreyf", "edNullDreyf", 31, T::F32, D::Float5, 1),
                  plain("ScaleCorr", "edScaleCorr", 35, T::F32, D::Float5, 1),
                  plain("NullDreyfT", "edNullDreyfT", 39, T::I8, D::Int),
                  plain("ScaleCorrT1", "edScaleCorrT1", 40, T::I8, D::Int),
                  plain("ScaleCorrT2", "edScaleCorrT2", 41, T::I8, D::Int),
              });
    append(t, temperatureCorrection(43));
    // The four setpoints are 9 bytes apart, so channel 4's Level is at 89, its Histeresis at 93
    // and its LevelMode at bits 0-1 of byte 97. The relay bytes step 2 from 98. The outputs step 5
    // for mode and break current and 8 for the ranges.
    append(t, {
                  plain("ManualScaleFactor", "edManualScaleFactor", 51, T::I8, D::Int),
                  plain("ManualNullDreyf", "edManualNullDreyf", 52, T::I8, D::Int),
                  // The setpoint and relay tables are shown by the relay page's table.
                  plain("Level", "", 62, T::F32, D::None, 4, 9),
                  plain("Histeresis", "", 66, T::F32, D::None, 4, 9),
                  bits("LevelMode", "", 70, 0, 2, D::None, 4, 0, 9),
                  plain("RelayVsUst", "", 98, T::U8, D::None, 4, 2),
                  bits("RelayOnBreak", "", 99, 0, 1, D::None, 4, 0, 2),
                  bits("RelayForced", "", 99, 1, 2, D::None, 4, 0, 2),
                  withCountFlag(plain("NewMazhoriki", "edNewMazhoriki", 106, T::U8, D::Tenths), 107, 0),
                  bits("NewMazhorikiAsCount", "", 107, 0, 1, D::None),
                  bits("Rezhim", "cbRezhim", 109, 0, 2, D::Index, 2, 0, 5),
                  bits("Obriv", "chbObriv", 109, 2, 1, D::Check, 2, 0, 5),
                  plain("ObrivCurrent", "cbObrivCurrent", 110, T::F32, D::Float5, 2, 5),
                  plain("OutputMin", "edOutputMin", 120, T::F32, D::Float5, 2, 8),
                  plain("OutputMax", "edOutputMax", 124, T::F32, D::Float5, 2, 8),
              });
    append(t, dacCalibration(137, 2, 8));
    return t;
}

struct Tables {
    std::vector<FieldRow> velt2 = velt2Fields();
    std::vector<FieldRow> velt4 = velt4Fields(false);
    std::vector<FieldRow> velt4Xx = velt4Fields(true);
    std::vector<FieldRow> velt1 = velt1Fields(true);
    std::vector<FieldRow> t5 = velt1Fields(false);
    std::vector<FieldRow> velt1_12 = velt1_12Fields();
};

const Tables& tables()
{
    // A function-local static is built once on the first call, with thread-safe initialisation,
    // and lives until the program ends. The spans fieldTable returns into these vectors therefore
    // stay valid.
    static const Tables instance;
    return instance;
}

std::uint32_t readUnsigned(const QByteArray& image, int offset, int bytes)
{
    std::uint32_t value = 0;
    // The loop starts at the highest byte and shifts each lower byte in beneath it. Bytes 34 12
    // therefore give 0x1234. It handles up to 4 bytes.
    for (int i = bytes - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<std::uint8_t>(image.at(offset + i));
    }
    return value;
}

void writeUnsigned(QByteArray& image, int offset, int bytes, std::uint32_t value)
{
    // Least significant byte first; only the low 8 × bytes bits of value are written.
    for (int i = 0; i < bytes; ++i) {
        image[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

std::uint32_t mask(int count)
{
    // count must be below 32 for the shift to be defined. Every width in these tables is at most
    // 4.
    return (1u << count) - 1u;
}

int bitLowOf(const FieldRow& row, int channel)
{
    // Example: velt2's Rezhim channel 2 is at bit 0 + (2 - 1) × 4 = 4. A row with bitStride 0
    // keeps the same bits for every channel.
    return row.bitLow + (channel - row.firstIndex()) * row.bitStride;
}

} // namespace

std::span<const FieldRow> fieldTable(DeviceKind kind, const QString& family)
{
    const Tables& t = tables();
    switch (kind) {
    case DeviceKind::TwoChannel:
        return t.velt2;
    case DeviceKind::FourChannel:
        return isXxFamily(family) ? t.velt4Xx : t.velt4;
    case DeviceKind::OneChannel11:
        return t.velt1;
    case DeviceKind::Indicator:
        return t.t5;
    case DeviceKind::OneChannel12:
        return t.velt1_12;
    }
    // Reached only for a value outside the enum. The empty span makes findField find nothing.
    return {};
}

const FieldRow* findField(DeviceKind kind, const QString& family, const char* name, int channel)
{
    for (const FieldRow& row : fieldTable(kind, family)) {
        // Names repeat with disjoint channel ranges (velt2's NumChars, velt1's RelayMode), so the
        // first row whose range holds the channel wins. An unnumbered row answers only to channel
        // 1.
        if (std::strcmp(row.name, name) == 0 && channel >= row.firstIndex() && channel <= row.lastChannel()) {
            return &row;
        }
    }
    return nullptr;
}

int fieldOffset(const FieldRow& row, int channel)
{
    // Example: velt4's InputMin channel 3 is at 62 + 2 × 16 = 94. For a withChannel row,
    // firstIndex is that channel, so it always gets the row's own offset.
    return row.offset + (channel - row.firstIndex()) * row.stride;
}

QString controlName(const FieldRow& row, int channel)
{
    const QString stem = QString::fromLatin1(row.control);
    if (stem.isEmpty() || row.channels == 0) {
        return stem;
    }
    return stem + QString::number(channel);
}

double fieldValue(const QByteArray& image, const FieldRow& row, int channel)
{
    const int at = fieldOffset(row, channel);
    switch (row.type) {
    case T::U8:
        return readUnsigned(image, at, 1);
    case T::I8:
        // The signed types reinterpret the low bits, so a byte 0xFF reads as -1.
        return static_cast<std::int8_t>(readUnsigned(image, at, 1));
    case T::U16:
        return readUnsigned(image, at, 2);
    case T::I16:
        return static_cast<std::int16_t>(readUnsigned(image, at, 2));
    case T::U32:
        return readUnsigned(image, at, 4);
    case T::F32:
        // The raw bits are reinterpreted unchanged, so a file can yield NaN or infinity here.
        return std::bit_cast<float>(readUnsigned(image, at, 4));
    case T::Bits: {
        const int low = bitLowOf(row, channel);
        std::uint32_t value = (readUnsigned(image, at, 1) >> low) & mask(row.bitCount);
        if (row.highCount > 0) {
            // Example: velt2's NumChars channel 2, with bits 6-7 of byte 10 equal to 01 and bit 3
            // of byte 11 set, reads 1 | (1 << 2) = 5.
            value |= ((readUnsigned(image, row.highOffset, 1) >> row.highBit) & mask(row.highCount)) << row.bitCount;
        }
        return value;
    }
    }
    return 0;
}

namespace {

// The whole part of a value, when it has one that 64 bits hold: the integer
// fields keep its low bits. Converting anything else is undefined.
std::optional<std::int64_t> wholePart(double value)
{
    // The limit is 2^63. Values in [-2^63, 2^63) convert by truncation toward zero.
    constexpr double limit = 0x1p63;
    if (!std::isfinite(value) || value >= limit || value < -limit) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(value);
}

} // namespace

bool setFieldValue(QByteArray& image, const FieldRow& row, int channel, double value)
{
    const int at = fieldOffset(row, channel);
    if (row.type == T::F32) {
        // Floats go through fieldHolds, so a value beyond the float range never reaches the image
        // as infinity. A value inside the range is still rounded to float.
        if (!fieldHolds(row, value)) {
            return false;
        }
        writeUnsigned(image, at, 4, std::bit_cast<std::uint32_t>(static_cast<float>(value)));
        return true;
    }
    // Integer fields are not checked against their width. 2.7 stores 2, and a value too wide for
    // the field is cut to its low bits.
    const std::optional<std::int64_t> wholeValue = wholePart(value);
    if (!wholeValue) {
        return false;
    }
    // The conversion keeps the low 32 bits, so -1 becomes 0xFFFFFFFF and a U8 field then receives
    // 0xFF.
    const auto whole = static_cast<std::uint32_t>(*wholeValue);
    switch (row.type) {
    case T::U8:
    case T::I8:
        writeUnsigned(image, at, 1, whole);
        break;
    case T::U16:
    case T::I16:
        writeUnsigned(image, at, 2, whole);
        break;
    case T::U32:
        writeUnsigned(image, at, 4, whole);
        break;
    case T::Bits: {
        const int low = bitLowOf(row, channel);
        const std::uint32_t lowMask = mask(row.bitCount) << low;
        const std::uint32_t byte = readUnsigned(image, at, 1);
        // Example: writing 5 to velt2's NumChars channel 2. lowMask is 0xC0, and (5 << 6) & 0xC0 =
        // 0x40. Then 5 >> 2 = 1 goes into bit 3 of byte 11. Every other bit of both bytes is kept.
        writeUnsigned(image, at, 1, (byte & ~lowMask) | ((whole << low) & lowMask));
        if (row.highCount > 0) {
            const std::uint32_t highMask = mask(row.highCount) << row.highBit;
            const std::uint32_t high = readUnsigned(image, row.highOffset, 1);
            writeUnsigned(image, row.highOffset, 1,
                          (high & ~highMask) | (((whole >> row.bitCount) << row.highBit) & highMask));
        }
        break;
    }
    case T::F32:
        // Floats were written and returned above.
        break;
    }
    return true;
}

bool fieldHolds(const FieldRow& row, double value)
{
    if (!std::isfinite(value)) {
        return false;
    }
    if (row.type == T::F32) {
        // Doubles beyond the float maximum are refused. Smaller ones pass even though they lose
        // precision.
        return std::fabs(value) <= static_cast<double>(std::numeric_limits<float>::max());
    }
    // A fractional value is refused here, while setFieldValue would truncate it.
    if (value != std::trunc(value)) {
        return false;
    }
    switch (row.type) {
    case T::U8:
        return value >= 0 && value <= 0xFF;
    case T::I8:
        return value >= -0x80 && value <= 0x7F;
    case T::U16:
        return value >= 0 && value <= 0xFFFF;
    case T::I16:
        return value >= -0x8000 && value <= 0x7FFF;
    case T::U32:
        return value >= 0 && value <= 0xFFFFFFFF;
    case T::Bits:
        // The upper bound is exclusive: 2^(bitCount + highCount). velt2's NumChars channel 2
        // accepts 0 to 7.
        return value >= 0 && value < std::ldexp(1.0, row.bitCount + row.highCount);
    case T::F32:
        break;
    }
    return true;
}

std::optional<double> fieldValue(const QByteArray& image, DeviceKind kind, const QString& family, const char* name,
                                 int channel)
{
    const FieldRow* row = findField(kind, family, name, channel);
    if (!row) {
        return std::nullopt;
    }
    return fieldValue(image, *row, channel);
}

bool setFieldValue(QByteArray& image, DeviceKind kind, const QString& family, const char* name, int channel,
                   double value)
{
    const FieldRow* row = findField(kind, family, name, channel);
    if (!row) {
        return false;
    }
    return setFieldValue(image, *row, channel, value);
}

bool segmentSealed(const QByteArray& bytes, int start, int end, DeviceKind kind)
{
    const int w = checksumWidth(kind);
    // Example with w 2, start 0 and end 16: bytes 0-13 are summed and compared with byte 14 as the
    // low byte and byte 15 as the high byte.
    const std::uint16_t computed = ksumBlock(bytes.mid(start, end - w - start), kind);
    // With any width other than 2, only byte end - 1 is compared.
    std::uint16_t stored = static_cast<std::uint8_t>(bytes.at(end - w));
    if (w == 2) {
        stored |= static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes.at(end - 1)) << 8);
    }
    return stored == computed;
}

void sealSegment(QByteArray& bytes, int start, int length, DeviceKind kind)
{
    const int w = checksumWidth(kind);
    // This takes a length, not an end, and writes the sum into the last w bytes. With w 1, only
    // the sum's low byte is stored.
    const std::uint16_t sum = ksumBlock(bytes.mid(start, length - w), kind);
    writeUnsigned(bytes, start + length - w, w, sum);
}

std::optional<int> firstBadSegment(const QByteArray& bytes, const MemoryLayout& layout)
{
    for (int i = 0; i < layout.segmentCount(); ++i) {
        // Stops at the first mismatch and returns its 0-based index.
        if (!segmentSealed(bytes, layout.segmentStart(i), layout.segmentEnd(i), layout.kind)) {
            return i;
        }
    }
    return std::nullopt;
}

int dayOffset(DeviceKind kind)
{
    // A checksum width of 2 puts the date at 4; any other width puts it at 5.
    return checksumWidth(kind) == 2 ? 4 : 5;
}

} // namespace velt
