/*
 * Decodes the measurement block read from a device into a Measurement, and turns one Measurement
 * into the texts a displayed cycle shows. decodeMeasurement checks the block length against
 * measurementBlockSize, hands the bytes to the decoder for the kind's layout, then replaces any
 * channel whose value or ADC value is not finite with NaN and the "Err" text. showCycle reads that
 * result: errorText entries index measurementErrorTexts, and noNumber forces the error text
 * whatever showErrors says.
 */
#include "readings/MeasurementBlock.h"

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace velt {

namespace {

// Indexes into measurementErrorTexts, in the same order.
enum ErrorIndex { kErr = 0, kAdc = 1, kNotReady = 2, kLow = 3, kHigh = 4, kCut = 5, kFlash = 6 };

// The devices keep every number little-endian.
template <typename T> T read(const QByteArray& block, int offset)
{
    return qFromLittleEndian<T>(block.constData() + offset);
}

double f32(const QByteArray& block, int offset)
{
    // The four bytes are taken as a float's bit pattern, not converted from an integer value.
    return static_cast<double>(std::bit_cast<float>(read<std::uint32_t>(block, offset)));
}

// Fixed format as the window shows numbers: no group separators.
QLocale plain(QLocale locale)
{
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale;
}

// Kind 0: one status byte for both channels.
void decodeTwoChannel(const QByteArray& block, Measurement& m)
{
    m.channels = 2;
    const auto status = read<std::uint8_t>(block, 0);
    for (int ch = 0; ch < 2; ++ch) {
        std::optional<int>& text = m.errorText.at(static_cast<std::size_t>(ch));
        // Each channel has a two-bit range field, channel 0 in bits 0-1 and channel 1 in bits 2-3:
        // 1 gives Lo, 2 Hi, 3 Cut.
        const int range = (status >> (2 * ch)) & 0x3;
        if (range != 0) {
            text = range == 1 ? kLow : range == 2 ? kHigh : kCut;
        }
        // Later checks overwrite earlier ones: bit 4 or 5 (not ready, channel 0 or 1) beats the
        // range state, bit 7 (ADC fault) beats that, and bit 6 (error) beats all; the last two
        // apply to both channels.
        if ((status & (0x10 << ch)) != 0) {
            text = kNotReady;
        }
        if ((status & 0x80) != 0) {
            text = kAdc;
        }
        if ((status & 0x40) != 0) {
            text = kErr;
        }
    }
    // Channels 2 and 3 are left at 0 so the arrays stay four long for every kind.
    m.values = {f32(block, 1), f32(block, 5), 0, 0};
    m.temperature = read<std::int8_t>(block, 9);
    m.adc = {static_cast<double>(read<std::int16_t>(block, 10)), static_cast<double>(read<std::int16_t>(block, 12)), 0,
             0};
    m.temperatureAdc = read<std::uint16_t>(block, 14);
    m.errorField = status;
}

// Kind 1: a range state byte per channel, shared not-ready and error bytes.
void decodeFourChannel(const QByteArray& block, Measurement& m)
{
    m.channels = 4;
    const auto notReady = read<std::uint8_t>(block, 4);
    const auto error = read<std::uint8_t>(block, 5);
    for (int ch = 0; ch < 4; ++ch) {
        std::optional<int>& text = m.errorText.at(static_cast<std::size_t>(ch));
        // Bytes 0-3 hold each channel's range state; adding 2 maps 1, 2 and 3 to Lo, Hi and Cut.
        const int range = read<std::uint8_t>(block, ch);
        if (range != 0) {
            text = range + 2;
        }
        if ((notReady & (1 << ch)) != 0) {
            text = kNotReady;
        }
        // Bit 0 of the shared error byte sets Err on every channel.
        if ((error & 0x01) != 0) {
            text = kErr;
        }
        m.values.at(static_cast<std::size_t>(ch)) = f32(block, 6 + 4 * ch);
        m.adc.at(static_cast<std::size_t>(ch)) = read<std::int16_t>(block, 22 + 2 * ch);
    }
    // Kind 1 sets neither temperatureAdc nor errorField, so both stay empty.
    m.temperature = read<std::int8_t>(block, 30);
}

// Kinds 2-4: a state character.
void decodeOneChannel(DeviceKind kind, const QByteArray& block, Measurement& m)
{
    m.channels = 1;
    const char state = block.at(0);
    constexpr std::pair<char, int> kStates[] = {{'1', kCut},  {'2', kNotReady}, {'3', kLow},
                                                {'4', kHigh}, {'5', kFlash},    {'6', kErr}};
    // A state character outside '1' to '6' leaves the channel without an error text.
    for (const auto& [character, text] : kStates) {
        if (state == character) {
            m.errorText[0] = text;
        }
    }
    m.values[0] = f32(block, 1);
    m.temperature = read<std::int8_t>(block, 5);
    // Kinds 2-4 carry the ADC value as a float too, not as a 16-bit code.
    m.adc[0] = f32(block, 6);
    m.temperatureAdc = read<std::uint16_t>(block, 10);
    // OneChannel12 has its own status byte at offset 12; the other one-channel kinds show the
    // state character's byte value.
    m.errorField = kind == DeviceKind::OneChannel12 ? read<std::uint8_t>(block, 12)
                                                    : static_cast<int>(static_cast<std::uint8_t>(state));
}

} // namespace

int measurementBlockSize(DeviceKind kind)
{
    switch (kind) {
    case DeviceKind::TwoChannel:
        return 17;
    case DeviceKind::FourChannel:
        return 31;
    case DeviceKind::OneChannel11:
    case DeviceKind::Indicator:
        return 12;
    case DeviceKind::OneChannel12:
        return 15;
    }
    // A kind outside the switch gets 0, so any block passes the size check and the decoder leaves
    // the Measurement with no channels.
    return 0;
}

std::optional<Measurement> decodeMeasurement(DeviceKind kind, const QByteArray& block)
{
    // A short block is rejected before any offset is read, since the decoders read at fixed
    // offsets up to the kind's size.
    if (block.size() < measurementBlockSize(kind)) {
        return std::nullopt;
    }
    Measurement m;
    switch (kind) {
    case DeviceKind::TwoChannel:
        decodeTwoChannel(block, m);
        break;
    case DeviceKind::FourChannel:
        decodeFourChannel(block, m);
        break;
    case DeviceKind::OneChannel11:
    case DeviceKind::Indicator:
    case DeviceKind::OneChannel12:
        decodeOneChannel(kind, block, m);
        break;
    }
    // What is no number feeds no chart, archive or formula.
    for (std::size_t ch = 0; ch < static_cast<std::size_t>(m.channels); ++ch) {
        // Example: a value decoded as infinity makes both numbers NaN, sets noNumber and replaces
        // any earlier error text with Err.
        if (!std::isfinite(m.values.at(ch)) || !std::isfinite(m.adc.at(ch))) {
            m.noNumber.at(ch) = true;
            m.values.at(ch) = std::numeric_limits<double>::quiet_NaN();
            m.adc.at(ch) = std::numeric_limits<double>::quiet_NaN();
            m.errorText.at(ch) = kErr;
        }
    }
    return m;
}

const QStringList& measurementErrorTexts()
{
    static const QStringList texts{QStringLiteral("Err"), QStringLiteral("AdC"), QStringLiteral("NrdY"),
                                   QStringLiteral("Lo"),  QStringLiteral("Hi"),  QStringLiteral("Cut"),
                                   QStringLiteral("-FL-")};
    return texts;
}

QString formatReading(double value, int digits, const QLocale& locale)
{
    // Digits below 0 count as 0 and above 6 as 6.
    return plain(locale).toString(value, 'f', std::clamp(digits, 0, 6));
}

ShownCycle showCycle(DeviceKind kind, const Measurement& measurement, const std::array<int, 4>& digits, bool showErrors,
                     const QLocale& locale)
{
    ShownCycle shown;
    const bool oneChannel = measurement.channels == 1;
    for (int ch = 0; ch < measurement.channels; ++ch) {
        const auto index = static_cast<std::size_t>(ch);
        const std::optional<int>& error = measurement.errorText.at(index);
        const bool noNumber = measurement.noNumber.at(index);
        // An error text is shown only when the channel has one; with showErrors off, a finite
        // reading shows its number even when the device flagged an error.
        const QString text = (showErrors || noNumber) && error
                                 ? measurementErrorTexts().value(*error)
                                 : formatReading(measurement.values.at(index), digits.at(index), locale);
        shown.channelTexts.append(text);
        shown.rowItems.append(text);
        if (noNumber) {
            shown.adcTexts.append(text);
        } else {
            // One-channel kinds show the ADC value with four decimals; multi-channel kinds show
            // the code cut to an integer.
            shown.adcTexts.append(oneChannel ? plain(locale).toString(measurement.adc.at(index), 'f', 4)
                                             : QString::number(static_cast<int>(measurement.adc.at(index))));
        }
    }
    shown.temperature = QString::number(measurement.temperature);
    shown.rowItems.append(shown.temperature);
    // Only OneChannel12 adds the temperature code to the archive row.
    if (kind == DeviceKind::OneChannel12 && measurement.temperatureAdc) {
        shown.rowItems.append(QString::number(*measurement.temperatureAdc));
    }
    if (measurement.errorField) {
        shown.errorField = QString::number(*measurement.errorField);
    }
    return shown;
}

} // namespace velt
