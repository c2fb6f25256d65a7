/*
 * Lays out the chart dialog's slot buttons, converts colours between QColor and a packed integer,
 * and makes time-of-day ticks and value labels for the axes. ChartModel keeps the axis limits and
 * one X/Y extent per slot. plotPoint and forgetSlot change an extent and then call follow, which
 * merges all the extents and moves each axis still marked automatic. The scroll, zoom and set
 * calls make an axis manual until an autoScale call restores it. firstPoint_ and autoScale_ decide
 * when the left axis may turn automatic again.
 */
#include "ui/dialogs/ChartModel.h"

#include <QColor>
#include <QRegularExpression>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <iterator>

namespace velt {

namespace {

// An automatic axis over data of no extent (one point, or a flat line) gets
// this much room either side, as the first point does.
constexpr double kFlatMargin = 0.1;
// The data take 5 % to 95 % of an automatic left axis: 1/18 of their span
// either side, so the lowest and highest lines stand clear of the frame.
constexpr double kSpanMargin = 1.0 / 18.0;
constexpr int kMostTimeLabels = 7;

// What the locale writes between hours and minutes (":" in most).
QString timeSeparator(const QLocale& locale)
{
    // Takes the first character after the hours field that is not a letter: in "HH:mm" the second
    // H is skipped and ":" returned, in "h.mm" it is "."; a format with no H or h gives ":".
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    const qsizetype hours = format.indexOf(QRegularExpression(QStringLiteral("[Hh]")));
    for (qsizetype i = hours + 1; hours >= 0 && i < format.size(); ++i) {
        if (!format.at(i).isLetter()) {
            return QString(format.at(i));
        }
    }
    return QStringLiteral(":");
}

bool isSetpointFamily(const QString& family)
{
    return family == QLatin1String("6") || family == QLatin1String("5");
}

} // namespace

std::array<ChartSlotShape, kChartSlots> graphButtonsFor(int channelCount, const QString& family)
{
    std::array<ChartSlotShape, kChartSlots> slots;
    for (int i = 0; i < kChartSlots; ++i) {
        slots[i].caption = QStringLiteral("Канал %1").arg(i + 1);
        slots[i].title = slots[i].caption;
    }
    // First row: slots 1, 2 and 5.
    slots[0].toggleLeft = 3, slots[0].colorLeft = 56;
    slots[1].toggleLeft = 75, slots[1].colorLeft = 128;
    slots[4].toggleLeft = 147, slots[4].colorLeft = 200;
    slots[2].row = slots[3].row = 1;

    // By channel count: 1 shows slot 1, 2 shows slots 1 and 2, 4 shows slots 1 to 4; slot 5 starts
    // hidden.
    slots[0].visible = channelCount >= 1;
    slots[1].visible = channelCount != 1;
    slots[2].visible = slots[3].visible = channelCount == 4;
    slots[4].visible = false;

    // Families "5" and "6" turn slots 3 and 4 into setpoints and show them whatever the channel
    // count.
    if (isSetpointFamily(family)) {
        slots[2].visible = slots[3].visible = true;
        slots[2].caption = QStringLiteral("Уст. 1"), slots[2].title = QStringLiteral("Уставка 1");
        slots[3].caption = QStringLiteral("Уст. 2"), slots[3].title = QStringLiteral("Уставка 2");
    }
    if (family == QLatin1String("7")) {
        // Setpoints 1..4 are plotted by slots 2, 5, 3 and 4.
        const int order[] = {1, 4, 2, 3};
        for (int n = 0; n < 4; ++n) {
            ChartSlotShape& slot = slots[order[n]];
            slot.visible = true;
            slot.caption = QStringLiteral("Уст. %1").arg(n + 1);
            slot.title = QStringLiteral("Уставка %1").arg(n + 1);
        }
        // Setpoints 3 and 4 sit under setpoints 1 and 2, at x 75 and 147, so the second row's
        // first place stays empty.
        slots[2].toggleLeft = 75, slots[2].colorLeft = 128;
        slots[3].toggleLeft = 147, slots[3].colorLeft = 200;
    } else {
        // Otherwise the second row starts at the left, under slots 1 and 2.
        slots[2].toggleLeft = 3, slots[2].colorLeft = 56;
        slots[3].toggleLeft = 75, slots[3].colorLeft = 128;
    }
    return slots;
}

std::array<std::uint32_t, kChartSlots> defaultSlotColors()
{
    // Blue, red, black, green, yellow.
    return {0xFF0000u, 0x0000FFu, 0x000000u, 0x008000u, 0x00FFFFu};
}

QColor colorFromBgr(std::uint32_t bgr)
{
    // Red is in the low byte and blue in bits 16..23: 0x123456 gives red 0x56, green 0x34, blue
    // 0x12. bgrFromColor packs them back the same way and drops alpha.
    return QColor(int(bgr & 0xFFu), int((bgr >> 8) & 0xFFu), int((bgr >> 16) & 0xFFu));
}

std::uint32_t bgrFromColor(const QColor& color)
{
    return std::uint32_t(color.red()) | (std::uint32_t(color.green()) << 8) | (std::uint32_t(color.blue()) << 16);
}

QList<TimeTick> timeAxisTicks(double minimum, double maximum, double midnight, const QLocale& locale)
{
    QList<TimeTick> ticks;
    // A reversed or empty range, an infinite span or a NaN bound gives no ticks.
    if (!(maximum > minimum) || !std::isfinite(maximum - minimum)) {
        return ticks;
    }
    constexpr qint64 kSecond = 1000, kMinute = 60 * kSecond, kHour = 60 * kMinute;
    constexpr qint64 kSteps[] = {kSecond,      2 * kSecond,  5 * kSecond,  10 * kSecond, 15 * kSecond,
                                 30 * kSecond, kMinute,      2 * kMinute,  5 * kMinute,  10 * kMinute,
                                 15 * kMinute, 30 * kMinute, kHour,        2 * kHour,    3 * kHour,
                                 6 * kHour,    12 * kHour,   24 * kHour};
    const double span = maximum - minimum;
    qint64 step = kSteps[std::size(kSteps) - 1];
    // Takes the smallest step that gives fewer than 7 intervals: a 60-second span skips 1, 2 and 5
    // s (60, 30, 12) and takes 10 s (6). From 7 days up no step qualifies, so 24 h stays.
    for (const qint64 candidate : kSteps) {
        if (span / double(candidate) < kMostTimeLabels) {
            step = candidate;
            break;
        }
    }
    // With 24 h steps, for example, a 30-day span gives 30 intervals, over the limit of 28.
    if (span / double(step) > 4 * kMostTimeLabels) {
        return ticks; // more days than a time of day can tell apart
    }
    const QString separator = timeSeparator(locale);
    const QString format = QStringLiteral("HH") + separator + QStringLiteral("mm") + separator + QStringLiteral("ss");
    // Ticks fall on whole multiples of step counted from midnight, from the first at or after
    // minimum up to maximum.
    for (auto k = qint64(std::ceil((minimum - midnight) / double(step))); midnight + double(k * step) <= maximum; ++k) {
        const qint64 ms = k * step;
        // The offset from midnight is wrapped into one day, negative offsets included: -1000 ms
        // becomes 86 399 000 ms, labelled 23:59:59.
        const QTime time = QTime(0, 0).addMSecs(int(((ms % (24 * kHour)) + 24 * kHour) % (24 * kHour)));
        ticks.append({midnight + double(ms), locale.toString(time, format)});
    }
    return ticks;
}

QString formatAxisValue(double value, const QLocale& locale)
{
    QLocale grouped = locale;
    // Group separators are forced on, whatever the locale's options say.
    grouped.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    // Four decimals, then trailing zeros and a bare point are trimmed: 2.5 gives "2.5000" and then
    // "2.5", 3 gives "3", and in an English locale 1234.5 gives "1,234.5".
    QString text = grouped.toString(value, 'f', 4);
    const QString point = grouped.decimalPoint();
    if (text.contains(point)) {
        while (text.endsWith(grouped.zeroDigit())) {
            text.chop(1);
        }
        if (text.endsWith(point)) {
            text.chop(point.size());
        }
    }
    // A tiny negative value rounds to "-0".
    if (text == grouped.negativeSign() + grouped.zeroDigit()) {
        text = grouped.zeroDigit();
    }
    return text;
}

void ChartModel::plotPoint(int slot, double x, double y, bool cycleCounterPastZero)
{
    // While firstPoint_ holds, a point on an automatic left axis sets it to y ± 0.1, and setLeft
    // makes the axis manual, so later points in this phase leave it alone: y 5 gives 4.9..5.1.
    if (firstPoint_) {
        if (left_.automatic) {
            setLeft(y - kFlatMargin, y + kFlatMargin);
        }
        // The first phase ends only with a point flagged cycleCounterPastZero; after that, with
        // autoScale_ on, every point makes the left axis automatic again.
        if (cycleCounterPastZero) {
            firstPoint_ = false;
        }
    } else if (autoScale_) {
        left_.automatic = true;
    }
    // The slot's own extent grows to take the point; the first point of an empty slot becomes its
    // whole extent.
    Extent& e = extents_[std::size_t(slot)];
    if (e.empty) {
        e = Extent{false, x, x, y, y};
    } else {
        e.minX = std::min(e.minX, x), e.maxX = std::max(e.maxX, x);
        e.minY = std::min(e.minY, y), e.maxY = std::max(e.maxY, y);
    }
    follow();
}

void ChartModel::forgetSlot(int slot)
{
    // An empty slot drops out of follow's merge; when every slot is empty, follow leaves both axes
    // where they were.
    extents_[std::size_t(slot)] = Extent{};
    follow();
}

void ChartModel::clearAll()
{
    // follow is not called here, so the axes keep their limits until the next point, and the
    // first-point phase starts again.
    extents_.fill(Extent{});
    firstPoint_ = true;
}

void ChartModel::autoScaleAll()
{
    autoScale_ = true;
    // During the first-point phase the left axis keeps the first point's y ± 0.1; with autoScale_
    // now on, it turns automatic with the first point after that phase ends.
    if (!firstPoint_) {
        left_.automatic = true;
    }
    bottom_.automatic = true;
    follow();
}

void ChartModel::autoScaleVertical()
{
    autoScale_ = true;
    if (!firstPoint_) {
        left_.automatic = true;
    }
    follow();
}

void ChartModel::autoScaleHorizontal()
{
    bottom_.automatic = true;
    follow();
}

void ChartModel::scrollVertical(int direction)
{
    // Scrolling or zooming the left axis turns autoScale_ off, so later points no longer make it
    // automatic; horizontal moves leave autoScale_ alone.
    autoScale_ = false;
    // A tenth of the span per step: 0..10 scrolled with direction 1 becomes 1..11.
    const double step = direction * left_.span() / 10;
    setLeft(left_.minimum + step, left_.maximum + step);
}

void ChartModel::scrollHorizontal(int direction)
{
    const double step = direction * bottom_.span() / 10;
    setBottom(bottom_.minimum + step, bottom_.maximum + step);
}

void ChartModel::zoomVertical(double factor)
{
    autoScale_ = false;
    // The centre is taken in single precision, as the chart kit's own arithmetic did.
    const double c = double(float((left_.maximum + left_.minimum) / 2));
    // A factor above 1 widens the axis around its centre: 0..10 with factor 2 gives -5..15, and
    // with 0.5 gives 2.5..7.5.
    setLeft(c - (c - left_.minimum) * factor, c + (left_.maximum - c) * factor);
}

void ChartModel::zoomHorizontal(double factor)
{
    const double c = (bottom_.maximum + bottom_.minimum) / 2;
    const double half = bottom_.span() / 2 * factor;
    setBottom(c - half, c + half);
}

void ChartModel::setLeft(double minimum, double maximum)
{
    // Every explicit setting makes the axis manual, so follow stops moving it.
    left_ = AxisLimits{minimum, maximum, false};
}

void ChartModel::setBottom(double minimum, double maximum)
{
    bottom_ = AxisLimits{minimum, maximum, false};
}

void ChartModel::follow()
{
    Extent all;
    for (const Extent& e : extents_) {
        if (e.empty) {
            continue;
        }
        if (all.empty) {
            all = e;
        } else {
            all.minX = std::min(all.minX, e.minX), all.maxX = std::max(all.maxX, e.maxX);
            all.minY = std::min(all.minY, e.minY), all.maxY = std::max(all.maxY, e.maxY);
        }
    }
    if (all.empty) {
        return;
    }
    if (left_.automatic) {
        // Data 0..18 get a margin of 1 on each side, giving -1..19, so they fill 18/20 of the
        // axis; a flat line at 5 gets 4.9..5.1.
        const double margin = all.maxY > all.minY ? (all.maxY - all.minY) * kSpanMargin : kFlatMargin;
        left_.minimum = all.minY - margin, left_.maximum = all.maxY + margin;
    }
    if (bottom_.automatic) {
        // A single instant gets a second either side (X is in milliseconds).
        const double margin = all.maxX > all.minX ? 0.0 : 1000.0;
        bottom_.minimum = all.minX - margin, bottom_.maximum = all.maxX + margin;
    }
}

} // namespace velt
