/*
 * Helpers the readings page uses around a run. Before polling starts, preReadParameters reads the
 * kind's parameter segments of space 0 into the session's image. The typed period is turned into
 * the millisecond period the poller needs. measurementReader builds the read the poller repeats
 * each cycle. Each displayed cycle's time of day and its five chart values are taken from the
 * decoded measurement and the image those pre-reads filled.
 */
#include "readings/ReadingsCycle.h"

#include "device/MemoryAccess.h"
#include "device/MemoryImage.h"
#include "shell/DeviceSession.h"
#include "readings/ReadingsPoller.h"

#include <QLocale>
#include <climits>
#include <cmath>
#include <limits>

namespace velt {

QString timeOfDayText(const QTime& time, const QLocale& locale)
{
    // The locale's long time format names the time zone; the readings do not.
    QString format = locale.timeFormat(QLocale::LongFormat);
    // Every 't' letter goes, then trimming drops the space it leaves; for example "HH:mm:ss t"
    // becomes "HH:mm:ss".
    format.remove(QLatin1Char('t'));
    return locale.toString(time, format.trimmed());
}

std::vector<PreReadSegment> preReadSegments(DeviceKind kind)
{
    switch (kind) {
    case DeviceKind::TwoChannel:
        return {{9, 48}};
    case DeviceKind::FourChannel:
        return {{62, 70}};
    case DeviceKind::OneChannel11:
    case DeviceKind::Indicator:
        return {{9, 14}, {49, 21}};
    case DeviceKind::OneChannel12:
        return {{14, 8}, {62, 47}};
    }
    return {};
}

bool preReadParameters(MemoryAccess& memory, DeviceKind kind)
{
    std::vector<PreReadSegment> segments = preReadSegments(kind);
    // The setpoints need no second read once the relay page has read them.
    if (memory.session().relayDataRead && segments.size() > 1) {
        segments.pop_back();
    }
    double start = 0;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        // The last segment always ends at 100, so two segments report 0–60 then 60–100 and a
        // single one reports 0–100.
        const double end = i + 1 == segments.size() ? 100 : 60;
        if (!memory.readSegment(segments[i].position, segments[i].length, {start, end})) {
            return false;
        }
        start = end;
    }
    return true;
}

std::optional<int> pollPeriodMs(double seconds, DeviceKind kind)
{
    // Written as a negated comparison so a NaN period is refused as well as a short one; for
    // example, 0.05 s for the indicator gives nothing.
    if (!(seconds >= minimumPollPeriodSeconds(kind))) {
        return std::nullopt;
    }
    const double ms = std::round(seconds * 1000.0);
    // Clamped before the cast because converting a double beyond int's range is undefined; for
    // example, 0.1 s gives 100, and 1e7 s gives 1e10 ms, held at INT_MAX.
    return ms >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(ms);
}

std::function<std::optional<QByteArray>(bool)> measurementReader(MemoryAccess& memory, DeviceKind kind)
{
    const int size = measurementBlockSize(kind);
    // memory is captured by reference, so the MemoryAccess must outlive every call of the returned
    // reader; the block size is fixed when the reader is built.
    return [&memory, size](bool selectSpace) {
        return memory.readMemoryBlock(0, size, selectSpace, true, {0, 100}, SpaceMeasurement);
    };
}

ChartSlots chartSlotValues(DeviceKind kind, const QString& family, const Measurement& measurement,
                           const QByteArray& image)
{
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    // Every slot starts as NaN, and field also yields NaN when the image has no such value, so a
    // missing level shows as a gap rather than a zero.
    ChartSlots slots{none, none, none, none, none};
    const auto field = [&](const char* name, int channel) {
        return fieldValue(image, kind, family, name, channel).value_or(none);
    };
    switch (kind) {
    case DeviceKind::TwoChannel:
        slots[0] = measurement.values[0];
        slots[1] = measurement.values[1];
        break;
    case DeviceKind::FourChannel:
        // Copies the first four decoded values, one per channel, into slots 1–4.
        for (std::size_t ch = 0; ch < 4; ++ch) {
            slots[ch] = measurement.values[ch];
        }
        break;
    case DeviceKind::OneChannel11:
    case DeviceKind::Indicator:
        slots[0] = measurement.values[0];
        slots[2] = field("Level1", 1);
        slots[3] = field("Level2", 1);
        break;
    case DeviceKind::OneChannel12:
        slots[0] = measurement.values[0];
        slots[1] = field("Level", 1);
        slots[4] = field("Level", 2);
        slots[2] = field("Level", 3);
        slots[3] = field("Level", 4);
        break;
    }
    return slots;
}

} // namespace velt
