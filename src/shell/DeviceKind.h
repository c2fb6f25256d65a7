#pragma once

#include <cstdint>

namespace velt {

// The connected device variant: 0 two-channel converter, 1 four-channel
// converter, 2 one-channel converter T12-11, 3 indicator, 4 one-input
// two-output converter T12-12. What each kind implies is in DeviceDescription.h.
enum class DeviceKind : std::uint8_t {
    TwoChannel = 0,
    FourChannel = 1,
    OneChannel11 = 2,
    Indicator = 3,
    OneChannel12 = 4,
};

constexpr int kDeviceKindCount = 5;

constexpr int toInt(DeviceKind kind)
{
    return static_cast<int>(kind);
}

} // namespace velt
