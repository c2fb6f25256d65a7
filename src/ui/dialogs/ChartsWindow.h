#pragma once

#include "shell/DeviceKind.h"
#include "ui/dialogs/ChartModel.h"
#include "ui/dialogs/LineThinning.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QTime>
#include <QWidget>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

class QCategoryAxis;
class QDateTime;
class QPainter;
class QChart;
class QChartView;
class QCheckBox;
class QLineSeries;
class QPrinter;
class QPushButton;

namespace velt {

class Operator;

// The charts window TForm4 ("Графики"): one line per slot plotted against the
// time of day, with the slot toggles and colour buttons, the navigation
// buttons, "Очистить", printing and export to PDF or PNG. Hiding the window
// does not stop points from being added.
//
// What the readings call, on the window thread:
//   - setFirstPoint() when readings start: the first cycle fits the vertical
//     axis, and the toggles of the slots the device fills go down (unless
//     the user turned one off), so the running lines show at once;
//   - isSlotOn(slot) tells whether slot 1..5 has a line (its toggle is down);
//   - addPoint(slot, timeOfDay, value, cycleCounter) for every slot of the
//     cycle (a slot whose toggle is up is skipped), which also applies the
//     first-point fit and the auto-scale mode;
//   - clearCharts() empties every line (the "Очистить" button);
//   - setSlotButtonCount(kind, family) after connecting (the main window
//     calls it whenever the kind changes).
class ChartsWindow : public QWidget {
    Q_OBJECT
public:
    // storedColors: Graph1Color..Graph4Color as 0x00BBGGRR.
    ChartsWindow(QWidget* owner, const std::array<std::uint32_t, 4>& storedColors, Operator& op);

    // Slots are numbered 1..5 as the buttons are.
    bool isSlotOn(int slot) const;
    void addPoint(int slot, const QTime& timeOfDay, double value, quint64 cycleCounter);
    void setFirstPoint();
    void clearCharts();
    void setSlotButtonCount(DeviceKind kind, const QString& family);
    // Every slot's toggle goes up: the lines and their points are removed.
    void releaseSlots();

    // Colours of slots 1..4 as stored when the window was last hidden;
    // storeColors() stores the buttons' colours now (at exit, while shown).
    const std::array<std::uint32_t, 4>& storedGraphColors() const { return storedColors_; }
    void storeColors();

    // The window keeps every point of the last kFullDetailMs of each line
    // and, before that, the lowest and highest point of every
    // kOlderIntervalMs (see thinOlderPoints); each line of the chart holds only the
    // lowest and highest point of every pixel column of the visible range
    // (see ThinnedLine), so a line an hour long costs the chart no more than
    // a short one. New points reach the lines in batches, when the event loop
    // next runs; while the window is hidden they wait until it is shown. This
    // puts them on the chart now.
    void flushPoints();

    static constexpr double kFullDetailMs = 2 * 3600 * 1000.0;
    static constexpr double kOlderIntervalMs = 10 * 1000.0;
    // Other spans, for tests and benchmarks.
    void setDetailSpans(double fullDetailMs, double olderIntervalMs)
    {
        fullDetailMs_ = fullDetailMs;
        olderIntervalMs_ = olderIntervalMs;
    }

    const ChartModel& model() const { return model_; }
    QChart* chart() const { return chart_; }
    // Points of the slot's line since its toggle went down or "Очистить".
    int pointCount(int slot) const;

    // Writes the chart to a PNG or (by the ".pdf" suffix) a PDF file; a failure
    // is shown to the user and gives false.
    bool exportChart(const QString& path);
    // Prints the chart on a printer already set up; false on any failure.
    bool printChart(QPrinter& printer);
    // What a saved or printed chart says of itself: the device with its
    // serial number (from deviceText) and the date and time it was made.
    QString outputTitle(const QDateTime& when) const;
    // The connected device and its serial number as the user knows them
    // (empty when no device was read); the main window sets it.
    std::function<QString()> deviceText;

    // The modal dialogs the buttons run; tests replace them.
    struct Dialogs {
        std::function<std::optional<QColor>(const QColor& initial)> chooseColor;
        std::function<bool(QPrinter& printer)> setUpPrinter;
        std::function<QString(const QString& filter)> chooseSaveFile;
    };
    void setDialogs(Dialogs dialogs) { dialogs_ = std::move(dialogs); }
    // The settings' last dialog folder, where the save dialog opens and which
    // it updates (none: the dialog's own default).
    void setLastFolder(QString* lastFolder) { lastFolder_ = lastFolder; }

Q_SIGNALS:
    // The window was hidden (also by "Закрыть"): btnFormGraph goes up.
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildToolPanel(QWidget* panel);
    void buildChart();
    QPushButton* navButton(QWidget* parent, const char* name, const QString& glyph, const QString& hint,
                           std::function<void()> action);
    void slotToggled(int index, bool down);
    void chooseSlotColor(int index);
    void setSlotColor(int index, const QColor& color);
    void askAndPrint();
    void askAndExport();
    // Puts the model's axis limits on the chart.
    void applyLimits();
    void rebuildValueLabels(double minimum, double maximum);
    void rebuildTimeLabels(double minimum, double maximum);
    void messageFailure(const QString& text);
    void scheduleFlush();
    // The width of the plot in pixels, which sets the thinning's columns.
    int plotPixels() const;
    // The chart's title on the screen: a hint while no line is on.
    void showHint();
    // Draws the output title centred in band.
    void renderTitle(QPainter& painter, const QRectF& band);
    // Renders the output title and the chart below it into target.
    void renderTitled(QPainter& painter, const QRectF& target);

    Operator& op_;
    ChartModel model_;
    Dialogs dialogs_;
    QString* lastFolder_ = nullptr;
    std::array<std::uint32_t, 4> storedColors_;
    std::array<QColor, kChartSlots> colors_;
    std::array<ChartSlotShape, kChartSlots> shapes_;
    std::array<QPushButton*, kChartSlots> toggles_{};
    // The user turned the slot's line off: a new start of readings leaves it off.
    std::array<bool, kChartSlots> userReleased_{};
    std::array<QPushButton*, kChartSlots> colorButtons_{};
    std::array<QLineSeries*, kChartSlots> series_{};
    // Every point of each line; a deque grows without copying what it holds,
    // so no point waits for an hour of points to move.
    std::array<std::deque<QPointF>, kChartSlots> points_;
    std::array<ThinnedLine, kChartSlots> thinned_;
    std::array<std::size_t, kChartSlots> thinnedCount_{}; // points of points_ fed to thinned_
    std::array<std::size_t, kChartSlots> olderCount_{};   // leading points of points_ already thinned by interval
    double fullDetailMs_ = kFullDetailMs;
    double olderIntervalMs_ = kOlderIntervalMs;
    // Readings past midnight go on to the right: the days since the first point.
    double lastX_ = 0;
    double dayOffset_ = 0;
    bool flushScheduled_ = false;
    QChart* chart_ = nullptr;
    QChartView* view_ = nullptr;
    QCategoryAxis* timeAxis_ = nullptr;
    QCategoryAxis* valueAxis_ = nullptr;
    QCheckBox* view3D_ = nullptr;
};

} // namespace velt
