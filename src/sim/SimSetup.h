#pragma once

#include "shell/DeviceIdentity.h"
#include "shell/Settings.h"
#include "sim/SimBus.h"
#include "sim/SimDevice.h"

#include <QString>
#include <memory>
#include <optional>

namespace velt::sim {

// A device from "KIND:ADDRESS:BAUD": KIND 0-4, or 41 for the four-channel XX
// variant; ADDRESS 1-255; BAUD one of the device line speeds. Nothing when the
// text is malformed or a value is out of range.
std::optional<SimDeviceConfig> parseDeviceOption(const QString& text, const Settings& settings);

// Where the demonstration line's devices answer: one speed, consecutive addresses.
struct DemoLineLayout {
    qint32 baud;
    int firstAddress;
    int lastAddress;
};
DemoLineLayout demoLineLayout();

// The demonstration line: one device of every kind and the XX variant at
// 9600 bit/s: kind 0 at address 1, kind 1 at 2, the XX variant at 3, kind 2
// at 4, kind 3 at 5, kind 4 at 6, with the type codes of the settings.
std::shared_ptr<SimBus> standardDemoBus(const Settings& settings);

// The identity a connection to the simulated device leaves in a session,
// for tests and tools that start from a connected device.
DeviceIdentity connectedIdentity(const SimDeviceConfig& config, int blockSize);

} // namespace velt::sim
