#pragma once

#include "readings/MeasurementBlock.h"

#include <QString>
#include <QTime>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace velt {

class MemoryAccess;

// The time of day as the locale writes it, with seconds and without a time zone.
QString timeOfDayText(const QTime& time, const QLocale& locale);

// A parameter segment of space 0 the readings need before they start.
struct PreReadSegment {
    int position;
    int length;
};
std::vector<PreReadSegment> preReadSegments(DeviceKind kind);

// Reads the kind's segments into the session's image (progress to 100, or
// to 60 and then 100 for two segments); false when a read failed (reported).
bool preReadParameters(MemoryAccess& memory, DeviceKind kind);

// The poll period in milliseconds for a period typed in seconds; nothing when
// it is shorter than the kind allows. Very long periods are held at the
// largest one the timer can wait.
std::optional<int> pollPeriodMs(double seconds, DeviceKind kind);

// The measurement block read from address 0 of space 1, messages shown.
std::function<std::optional<QByteArray>(bool selectSpace)> measurementReader(MemoryAccess& memory, DeviceKind kind);

// The five chart slots of a cycle: kind 0 channels 1 and 2; kind 1 channels
// 1-4; kinds 2 and 3 the value in slot 1 and Level1, Level2 in slots 3 and 4;
// kind 4 the value in slot 1 and the levels of setpoints 1, 3, 4, 2 in slots
// 2, 3, 4, 5. The levels come from the memory image. A slot the kind does not
// fill holds NaN.
using ChartSlots = std::array<double, 5>;
ChartSlots chartSlotValues(DeviceKind kind, const QString& family, const Measurement& measurement,
                           const QByteArray& image);

} // namespace velt
