#pragma once

#include "shell/DeviceKind.h"

#include <QByteArray>
#include <QLocale>
#include <QStringList>
#include <array>
#include <optional>

namespace velt {

// The live measurement data a device keeps in its memory space 1, decoded.
struct Measurement {
    int channels = 0;                              // channels with a value
    std::array<double, 4> values{};                // measured values
    std::array<double, 4> adc{};                   // ADC codes (kinds 2-4: the ADC value)
    int temperature = 0;                           // degrees Celsius
    std::optional<int> temperatureAdc;             // temperature sensor code (not kind 1)
    std::optional<int> errorField;                 // what edErr shows (kinds 0, 2-4)
    std::array<std::optional<int>, 4> errorText{}; // index into the error texts, per channel
    // A channel whose value or ADC value came as no finite number: a failed
    // measurement. Both are NaN then and the channel shows "Err".
    std::array<bool, 4> noNumber{};
};

// Size of the measurement block of a kind (17, 31, 12, 12, 15 bytes).
int measurementBlockSize(DeviceKind kind);

// Decodes the block read from address 0 of space 1; nothing when it is shorter
// than the kind's block. The error text of a channel is the one that applies
// last in the kind's order (kind 0: range state, not ready, ADC fault, error;
// kind 1: range state, not ready, error for every channel; kinds 2-4: the
// state character), and "Err" for a channel whose numbers are no numbers.
std::optional<Measurement> decodeMeasurement(DeviceKind kind, const QByteArray& block);

// The texts the indicator shows for its error states, indexes 0-6:
// "Err", "AdC", "NrdY", "Lo", "Hi", "Cut", "-FL-".
const QStringList& measurementErrorTexts();

// A measured value in fixed format with the channel's digits (0-6) and the
// locale's decimal separator.
QString formatReading(double value, int digits, const QLocale& locale);

// What one displayed cycle shows: the channel texts (an error text in place
// of the value when errors are shown, always for a value that is no number), the ADC texts, the temperature and the
// archive row's items after the time of day.
struct ShownCycle {
    QStringList channelTexts;
    QStringList adcTexts;
    QString temperature;
    QString errorField; // edErr, empty for kind 1
    QStringList rowItems;
};
ShownCycle showCycle(DeviceKind kind, const Measurement& measurement, const std::array<int, 4>& digits, bool showErrors,
                     const QLocale& locale);

} // namespace velt
