// The live measurement block of memory space 1, of every kind (the first
// byte picks the kind, the second the shown digits and whether errors are
// shown): a block of the kind's size always decodes, every channel holds
// finite numbers or is marked a failed measurement, and the display shows
// each channel.
#include "FuzzSupport.h"

#include "readings/MeasurementBlock.h"

#include <QLocale>
#include <cmath>

using namespace velt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    const auto kind = static_cast<DeviceKind>(data[0] % kDeviceKindCount);
    const int digits = data[1] % 7;
    const bool showErrors = (data[1] & 0x80) != 0;
    const QByteArray block = fuzz::bytesOf(data + 2, size - 2);

    const auto measurement = decodeMeasurement(kind, block);
    const QString what =
        QStringLiteral("kind %1 block %2").arg(static_cast<int>(kind)).arg(QString::fromLatin1(block.toHex()));
    fuzz::require(measurement.has_value() == (block.size() >= measurementBlockSize(kind)),
                  "a block decodes exactly when it has the kind's size", what);
    if (!measurement) {
        return 0;
    }
    fuzz::require(measurement->channels >= 1 && measurement->channels <= 4, "channel count out of range", what);
    for (int c = 0; c < measurement->channels; ++c) {
        const double value = measurement->values.at(c);
        const double adc = measurement->adc.at(c);
        const bool finite = std::isfinite(value) && std::isfinite(adc);
        const bool failed = measurement->noNumber.at(c) && std::isnan(value) && std::isnan(adc);
        fuzz::require(finite != failed, "a channel is neither finite nor a failed measurement", what);
    }
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::Russian, QLocale::Russia)}) {
        const ShownCycle shown = showCycle(kind, *measurement, {digits, digits, digits, digits}, showErrors, locale);
        fuzz::require(shown.channelTexts.size() == measurement->channels, "the display lost a channel", what);
        for (int c = 0; c < measurement->channels; ++c) {
            if (measurement->noNumber.at(c)) {
                const QString& text = shown.channelTexts.at(c);
                fuzz::require(!text.isEmpty() && !text.contains(QStringLiteral("nan"), Qt::CaseInsensitive),
                              "a failed measurement shows no error text", what);
            }
        }
    }
    return 0;
}
