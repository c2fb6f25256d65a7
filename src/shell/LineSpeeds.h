#pragma once

#include <QStringList>
#include <optional>
#include <span>

namespace velt {

// One line speed with the reply time-outs that go with it: the device's and
// the calibrator's after opening a port at it, and the search's probes.
struct LineSpeed {
    int baud;
    int deviceTimeoutMs;
    int calibratorTimeoutMs; // 0: opening at this speed leaves the calibrator time-out as it was
    int searchTimeoutMs;
};

// The device speed list (cbSpeed) in order, indexes 0 to 9.
std::span<const LineSpeed> lineSpeeds();

// Entries of cbSpeed and of the calibrator's cbSpeedKALM (the first seven).
const QStringList& deviceSpeedList();
const QStringList& calibratorSpeedList();

constexpr int kDefaultSpeedIndex = 5; // 9600

// The row of a speed, nothing for a speed outside the list.
std::optional<LineSpeed> lineSpeedOf(int baud);
// Index of a speed in the device speed list, -1 when it is not there.
int speedIndexOfBaud(int baud);
// Speed of a device speed-list index, 0 outside the list.
int baudOfSpeedIndex(int index);

} // namespace velt
