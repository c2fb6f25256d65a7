#pragma once

#include "shell/DeviceKind.h"

#include <QByteArray>
#include <optional>

namespace velt {

// Raw codes below this are a channel that is not connected.
constexpr double kTooSmallCode = -11500.0;

// The raw code, measured value and temperature code of a channel in a
// measurement block (decoded as the readings decode it); nothing when the
// block is too short.
struct ChannelReading {
    double raw = 0;
    double value = 0;
    std::optional<int> temperatureCode; // kinds 2 and 3
    bool isNumber = true;               // false: the value or the code came as no number
};
std::optional<ChannelReading> channelReading(DeviceKind kind, const QByteArray& block, int channel);

} // namespace velt
