/*
 * Picks one channel's raw code, value and number flag out of a decoded measurement block. The
 * temperature code is added only for the OneChannel11 and Indicator kinds.
 */
#include "procedures/MeasurementDecoding.h"

#include "readings/MeasurementBlock.h"

#include <algorithm>

namespace velt {

std::optional<ChannelReading> channelReading(DeviceKind kind, const QByteArray& block, int channel)
{
    const std::optional<Measurement> measurement = decodeMeasurement(kind, block);
    if (!measurement) {
        return std::nullopt;
    }
    // The one-channel kinds answer for their only channel whichever is asked.
    const auto c = static_cast<std::size_t>(std::clamp(channel, 1, measurement->channels) - 1);
    ChannelReading reading;
    reading.value = measurement->values.at(c);
    reading.raw = measurement->adc.at(c);
    reading.isNumber = !measurement->noNumber.at(c);
    if (kind == DeviceKind::OneChannel11 || kind == DeviceKind::Indicator) {
        reading.temperatureCode = measurement->temperatureAdc;
    }
    return reading;
}

} // namespace velt
