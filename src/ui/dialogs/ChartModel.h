#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <array>
#include <cstdint>

class QColor;

namespace velt {

// The state of the charts window that needs no widgets: which slots a device
// shows, the limits of the vertical (left) and time (bottom) axes, the
// auto-scale mode, the first-point flag and the extent of the plotted data.
// The window mirrors the limits onto its chart after every change.

constexpr int kChartSlots = 5;

// How one slot (toggle and colour button) looks for a device.
struct ChartSlotShape {
    bool visible = false;
    QString caption; // toggle button text
    QString title;   // series title in the legend
    int row = 0;     // 0 first row of the tool panel, 1 second row
    int toggleLeft = 0;
    int colorLeft = 0;
};

// setSlotButtonCount's rules for a device with this many channels and this
// family code; index 0 is slot 1.
std::array<ChartSlotShape, kChartSlots> graphButtonsFor(int channelCount, const QString& family);

// Default colour of each slot before any stored colour is applied.
std::array<std::uint32_t, kChartSlots> defaultSlotColors();

// Colours are kept as 0x00BBGGRR, the settings file's form.
QColor colorFromBgr(std::uint32_t bgr);
std::uint32_t bgrFromColor(const QColor& color);

// The left axis label text: "#,##0.####" (group separators, at most four
// decimals, no trailing zeros) in the locale's separators.
QString formatAxisValue(double value, const QLocale& locale);

// One label of the time axis: where it stands and what it reads.
struct TimeTick {
    double x = 0; // milliseconds, as the points' X
    QString label;
};

// The time axis labels over [minimum, maximum] (milliseconds; midnight is
// the X of the plotted day's 00:00:00): ticks at the whole multiples of the
// smallest step of 1, 2, 5, 10, 15 or 30 seconds, 1, 2, 5, 10, 15 or 30
// minutes, or 1, 2, 3, 6 or 12 hours that gives at most seven of them, each
// the time of day with hours, minutes and seconds as the locale writes them
// ("06:42:32"), so no two labels read alike.
QList<TimeTick> timeAxisTicks(double minimum, double maximum, double midnight, const QLocale& locale);

struct AxisLimits {
    double minimum = 0.0;
    double maximum = 1.0;
    bool automatic = true; // follow the data
    double span() const { return maximum - minimum; }
};

class ChartModel {
public:
    const AxisLimits& left() const { return left_; }
    const AxisLimits& bottom() const { return bottom_; }
    bool autoScale() const { return autoScale_; }
    bool firstPoint() const { return firstPoint_; }
    void setFirstPoint(bool set) { firstPoint_ = set; }

    // An automatic left axis spans the data on 5 % to 95 % of its height, so
    // no line lies on the plot's frame; data of no extent get ±0.1.
    // One point of a cycle for a slot whose series exists: on the first-point
    // flag an automatic left axis is fitted to value ± 0.1 (the flag is
    // cleared once the cycle counter is past 0); otherwise auto-scale mode
    // makes the left axis automatic again. Then the point joins the data.
    void plotPoint(int slot, double x, double y, bool cycleCounterPastZero);

    // The slot's series was removed or emptied: its points no longer count.
    void forgetSlot(int slot);
    // "Очистить": every series emptied and the next point fits the axis.
    void clearAll();

    // The navigation buttons.
    void autoScaleAll();                  // "A"
    void autoScaleVertical();             // SpeedButton12
    void autoScaleHorizontal();           // SpeedButton13
    void scrollVertical(int direction);   // +1 up, -1 down, by span / 10
    void scrollHorizontal(int direction); // +1 right, -1 left, by span / 10
    void zoomVertical(double factor);     // 0.5 zoom in, 2 zoom out
    void zoomHorizontal(double factor);

    // Sets limits as the chart kit's SetMinMax does: the axis stops following the data.
    void setLeft(double minimum, double maximum);
    void setBottom(double minimum, double maximum);

private:
    struct Extent {
        bool empty = true;
        double minX = 0, maxX = 0, minY = 0, maxY = 0;
    };
    // Brings automatic axes to the extent of the data.
    void follow();

    AxisLimits left_;
    AxisLimits bottom_;
    bool autoScale_ = true;
    bool firstPoint_ = false;
    std::array<Extent, kChartSlots> extents_{};
};

} // namespace velt
