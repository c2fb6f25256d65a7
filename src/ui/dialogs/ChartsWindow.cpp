/*
 * Shows up to five slots of readings as line series over the time of day in a top-level window,
 * with a tool panel of slot toggles, colour buttons, navigation buttons, clear, print and save. A
 * point goes through addPoint: its time of day becomes an X on a fixed day (moved on by a day
 * after midnight), ChartModel updates the axis limits, and the point joins the slot's store, whose
 * older part is thinned, before a flush is scheduled for the next pass of the event loop.
 * flushPoints thins each store to the plot's pixel columns, hands the result to the series and
 * then mirrors the model's limits onto the two category axes, rebuilding their labels only when a
 * range changed. The navigation buttons change only the model and then flush, so the axes follow
 * them. Slots 1-4 keep their colours in storedColors_: the colours are written back on a hide that
 * is not spontaneous and applied again on such a show.
 */
#include "ui/dialogs/ChartsWindow.h"

#include "readings/ArchiveName.h"
#include "shell/DateTimeLocale.h"
#include "shell/DeviceDescription.h"
#include "shell/FileWrite.h"
#include "shell/Operator.h"
#include "ui/dialogs/OlderPoints.h"
#include "ui/services/DialogFolder.h"
#include "ui/widgets/Widgets.h"

#include <QBuffer>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QColorDialog>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QImage>
#include <QFontMetrics>
#include <QPixmap>
#include <QLegend>
#include <QLineSeries>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace velt {

namespace {

// The day every time of day is put on: a fixed one, so that the time axis
// shows times only and no daylight-saving change falls inside it.
const QDate kPlotDay(2000, 1, 3);

// Set as the chart's title by showHint while no slot has a series, and cleared as soon as one
// exists.
const QString kNoLinesHint = QStringLiteral("Линий нет: включите их кнопками каналов вверху окна");

// Slot buttons are placed by absolute geometry inside the fixed slot panel, not by a layout: with
// 25-pixel rows a button in row 0 stands at y 2 and one in row 1 at y 27, each 23 pixels high.
constexpr int kSlotButtonWidth = 52;
constexpr int kColorButtonWidth = 20;
constexpr int kRowHeight = 25;

// The X of the plotted day's midnight, worked out once: a local time
// conversion per point would cost more than everything else a point does.
double plotMidnight()
{
    // The static is set on the first call only; the conversion uses the local time zone, so the
    // value differs between machines but not between calls.
    static const qint64 midnight = QDateTime(kPlotDay, QTime(0, 0)).toMSecsSinceEpoch();
    return double(midnight);
}

// Example: 06:42:32 is 24 152 000 ms after the start of the day, so its X is that much past
// plotMidnight().
double xOf(const QTime& timeOfDay)
{
    return plotMidnight() + timeOfDay.msecsSinceStartOfDay();
}

// Removes every category by its label, so the axis is empty before its labels are rebuilt.
void clearLabels(QCategoryAxis* axis)
{
    for (const QString& label : axis->categoriesLabels()) {
        axis->remove(label);
    }
}

// A step of 1, 2 or 5 times a power of ten giving about six labels over the span.
double labelStep(double span)
{
    // Example: a span of 20 gives raw 3.33 and power 1; 3.33 exceeds 1 and 2 but not 5, so the
    // step is 5 and the labels fall at 0, 5, 10, 15, 20. Callers pass only a positive finite span.
    const double raw = span / 6;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0}) {
        if (raw <= m * power) {
            return m * power;
        }
    }
    return 10 * power;
}

} // namespace

ChartsWindow::ChartsWindow(QWidget* owner, const std::array<std::uint32_t, 4>& storedColors, Operator& op)
    : QWidget(owner, Qt::Window), op_(op), storedColors_(storedColors)
{
    setObjectName(QStringLiteral("TForm4"));
    setWindowTitle(QStringLiteral("Графики"));
    resize(900, 560);

    // Slots 1-4 take the stored colours from the start, so that storing the
    // colours of a window never shown gives back what was stored; slot 5
    // keeps its default.
    const auto defaults = defaultSlotColors();
    // storedColors_ holds four colours against five slots, so the index check gives slot 5 its
    // default.
    for (std::size_t i = 0; i < std::size_t(kChartSlots); ++i) {
        colors_[i] = colorFromBgr(i < storedColors_.size() ? storedColors_[i] : defaults[i]);
    }
    // A cancelled colour dialog returns an invalid colour, which becomes no choice at all.
    dialogs_.chooseColor = [this](const QColor& initial) -> std::optional<QColor> {
        const QColor chosen = QColorDialog::getColor(initial, this);
        return chosen.isValid() ? std::optional<QColor>(chosen) : std::nullopt;
    };
    dialogs_.setUpPrinter = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted;
    };
    // Starts in the remembered folder when one is kept and remembers the chosen path; an empty
    // result means the user cancelled.
    dialogs_.chooseSaveFile = [this](const QString& filter) {
        const QString folder = lastFolder_ != nullptr ? dialogFolder(*lastFolder_, QString()) : QString();
        const QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить графики"), folder, filter);
        if (lastFolder_ != nullptr) {
            rememberDialogFolder(*lastFolder_, chosen);
        }
        return chosen;
    };

    auto* layout = new QVBoxLayout(this);
    auto* tools = makePanel(this, QStringLiteral("pnTools"));
    layout->addWidget(tools);
    // The tool panel is built before the chart because buildChart connects view3D_, which
    // buildToolPanel creates, and setSlotButtonCount needs the toggles.
    buildToolPanel(tools);
    buildChart();
    layout->addWidget(view_, 1);

    // FormCreate: the slots of the kind chosen in the main window; auto-scale mode is on.
    setSlotButtonCount(DeviceKind::TwoChannel, QString());
    // Labels both axes from the model's starting limits; no series exists yet, so showHint puts
    // the hint in the title.
    applyLimits();
    showHint();
}

void ChartsWindow::buildToolPanel(QWidget* panel)
{
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);

    auto* slotPanel = makePanel(panel, QStringLiteral("pnGraphButtons"));
    // Sized for two rows of buttons; setSlotButtonCount places the buttons within it.
    slotPanel->setFixedSize(226, 2 * kRowHeight + 4);
    for (int i = 0; i < kChartSlots; ++i) {
        const int n = i + 1;
        QPushButton* toggle =
            makeButton(slotPanel, QStringLiteral("btnAddCurrent%1").arg(n), QStringLiteral("Канал %1").arg(n));
        toggle->setCheckable(true);
        QFont small = toggle->font();
        // One point smaller than the button's font, never below 7.
        small.setPointSize(std::max(7, small.pointSize() - 1));
        toggle->setFont(small);
        // Slot 5's hint names channel 2, as the product has always shown it.
        toggle->setToolTip(QStringLiteral("Добавить/удалить график для канала %1").arg(n == 5 ? 2 : n));
        // toggled also fires when code calls setChecked, so this path creates or removes the
        // series whoever changed the state.
        connect(toggle, &QPushButton::toggled, this, [this, i](bool down) { slotToggled(i, down); });
        // clicked fires only for the user: a slot the user turned off is remembered, and
        // setFirstPoint leaves it off.
        connect(toggle, &QPushButton::clicked, this, [this, i](bool down) { userReleased_[std::size_t(i)] = !down; });
        QPushButton* color = makeButton(slotPanel, QStringLiteral("btnCurrent%1Color").arg(n), QStringLiteral("●"));
        connect(color, &QPushButton::clicked, this, [this, i] { chooseSlotColor(i); });
        toggles_[std::size_t(i)] = toggle;
        colorButtons_[std::size_t(i)] = color;
        // No series exists yet, so this only colours the button's glyph.
        setSlotColor(i, colors_[std::size_t(i)]);
    }
    row->addWidget(slotPanel);

    struct Nav {
        const char* name;
        const char* glyph;
        const char* hint;
        std::function<void()> action;
    };
    // Each action only changes the model's limits; navButton adds the flush that thins the lines
    // for the new range and updates the axes.
    const Nav navs[] = {
        {"SpeedButton9", "A", "Автомасштаб графиков", [this] { model_.autoScaleAll(); }},
        {"SpeedButton12", "A↕", "Автомасштаб по вертикальной оси", [this] { model_.autoScaleVertical(); }},
        {"SpeedButton13", "A↔", "Автомасштаб по горизонтальной оси", [this] { model_.autoScaleHorizontal(); }},
        {"SpeedButton3", "↑", "Сместить окно вверх", [this] { model_.scrollVertical(+1); }},
        {"SpeedButton4", "↓", "Сместить окно вниз", [this] { model_.scrollVertical(-1); }},
        {"SpeedButton1", "←", "Сместить окно влево", [this] { model_.scrollHorizontal(-1); }},
        {"SpeedButton7", "→", "Сместить окно вправо", [this] { model_.scrollHorizontal(+1); }},
        {"SpeedButton2", "+↕", "Увеличить масштаб по вертикальной оси", [this] { model_.zoomVertical(0.5); }},
        {"SpeedButton5", "−↕", "Уменьшить масштаб по вертикальной оси", [this] { model_.zoomVertical(2.0); }},
        {"SpeedButton6", "+↔", "Увеличить масштаб по горизонтальной оси", [this] { model_.zoomHorizontal(0.5); }},
        {"SpeedButton8", "−↔", "Уменьшить масштаб по горизонтальной оси", [this] { model_.zoomHorizontal(2.0); }},
    };
    for (const Nav& nav : navs) {
        row->addWidget(
            navButton(panel, nav.name, QString::fromUtf8(nav.glyph), QString::fromUtf8(nav.hint), nav.action));
    }

    view3D_ = makeCheck(panel, QStringLiteral("View3D"), QStringLiteral("3D"));
    view3D_->setToolTip(QStringLiteral("Трехмерный вид графиков"));
    row->addWidget(view3D_);

    QPushButton* clear = makeButton(panel, QStringLiteral("btnClearAll"), QStringLiteral("Очистить"));
    clear->setToolTip(QStringLiteral("Удалить все уже добавленные на графики данные"));
    connect(clear, &QPushButton::clicked, this, &ChartsWindow::clearCharts);
    row->addWidget(clear);

    QPushButton* print = makeButton(panel, QStringLiteral("SpeedButton10"), QStringLiteral("Печать"));
    print->setToolTip(QStringLiteral("Печать графиков"));
    connect(print, &QPushButton::clicked, this, &ChartsWindow::askAndPrint);
    row->addWidget(print);

    QPushButton* save = makeButton(panel, QStringLiteral("btnExportChart"), QStringLiteral("Сохранить"));
    save->setToolTip(QStringLiteral("Сохранить графики в файл PDF или PNG"));
    connect(save, &QPushButton::clicked, this, &ChartsWindow::askAndExport);
    row->addWidget(save);

    row->addStretch(1);
    QPushButton* close = makeButton(panel, QStringLiteral("SpeedButton15"), QStringLiteral("Закрыть"));
    close->setToolTip(QStringLiteral("Закрыть окно графиков (это не остановит добавление значений на графики)"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    row->addWidget(close);
}

QPushButton* ChartsWindow::navButton(QWidget* parent, const char* name, const QString& glyph, const QString& hint,
                                     std::function<void()> action)
{
    QPushButton* button = makeButton(parent, QString::fromLatin1(name), glyph);
    button->setToolTip(hint);
    button->setFixedWidth(34);
    // Without this flush the axes would keep showing the old limits, since applyLimits runs only
    // from a flush, a slot removal or construction.
    connect(button, &QPushButton::clicked, this, [this, action = std::move(action)] {
        action();
        // The visible range moved: the lines are thinned for it anew.
        flushPoints();
    });
    return button;
}

void ChartsWindow::buildChart()
{
    chart_ = new QChart();
    chart_->setObjectName(QStringLiteral("Chart1"));
    chart_->legend()->setVisible(true);
    chart_->legend()->setAlignment(Qt::AlignTop);
    chart_->legend()->setMarkerShape(QLegend::MarkerShapeRectangle);

    // Times of day with seconds on whole steps, so no two labels read alike.
    timeAxis_ = new QCategoryAxis(chart_);
    timeAxis_->setTitleText(QStringLiteral("Время"));
    // Each label stands at its category's end value, so the labels sit exactly on the tick values
    // that rebuildTimeLabels and rebuildValueLabels append.
    timeAxis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    chart_->addAxis(timeAxis_, Qt::AlignBottom);

    valueAxis_ = new QCategoryAxis(chart_);
    valueAxis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    chart_->addAxis(valueAxis_, Qt::AlignLeft);

    view_ = new QChartView(chart_, this);
    view_->setObjectName(QStringLiteral("ChartView1"));
    view_->setRenderHint(QPainter::Antialiasing, false);

    // A wider or narrower plot has other pixel columns to thin the lines for.
    connect(chart_, &QChart::plotAreaChanged, this, &ChartsWindow::scheduleFlush);

    // Qt Charts draws no three-dimensional lines: "3D" gives the plot panel a
    // depth shadow instead (the kit's own drop shadow of the chart background).
    connect(view3D_, &QCheckBox::toggled, chart_, &QChart::setDropShadowEnabled);
}

void ChartsWindow::setSlotButtonCount(DeviceKind kind, const QString& family)
{
    // The shapes come from the device kind's input channel count and the family code.
    shapes_ = graphButtonsFor(kindDescription(kind).inputChannels, family);
    for (int i = 0; i < kChartSlots; ++i) {
        const ChartSlotShape& shape = shapes_[std::size_t(i)];
        QPushButton* toggle = toggles_[std::size_t(i)];
        QPushButton* color = colorButtons_[std::size_t(i)];
        const int top = 2 + shape.row * kRowHeight;
        toggle->setGeometry(shape.toggleLeft, top, kSlotButtonWidth, kRowHeight - 2);
        color->setGeometry(shape.colorLeft, top, kColorButtonWidth, kRowHeight - 2);
        toggle->setText(shape.caption);
        // Hiding a slot's buttons leaves its toggle's state and any existing series untouched.
        toggle->setVisible(shape.visible);
        color->setVisible(shape.visible);
        // Slot 1 keeps its title; the others take the device's.
        if (i > 0 && series_[std::size_t(i)] != nullptr) {
            series_[std::size_t(i)]->setName(shape.title);
        }
    }
}

// Turns on every visible slot the user has not turned off; setChecked on an unchecked toggle emits
// toggled, which creates the series, while an already checked toggle changes nothing.
void ChartsWindow::setFirstPoint()
{
    model_.setFirstPoint(true);
    for (std::size_t i = 0; i < std::size_t(kChartSlots); ++i) {
        if (shapes_[i].visible && !userReleased_[i]) {
            toggles_[i]->setChecked(true);
        }
    }
}

void ChartsWindow::showHint()
{
    const bool anyLine = std::any_of(series_.begin(), series_.end(), [](const QLineSeries* s) { return s != nullptr; });
    chart_->setTitle(anyLine ? QString() : kNoLinesHint);
}

void ChartsWindow::releaseSlots()
{
    // Each checked toggle emits toggled(false), which removes its series and its points;
    // userReleased_ is unchanged because no click occurs.
    for (QPushButton* toggle : toggles_) {
        toggle->setChecked(false);
    }
}

bool ChartsWindow::isSlotOn(int slot) const
{
    // Slot numbers here are 1-based; anything outside 1-5 counts as off.
    return slot >= 1 && slot <= kChartSlots && series_[std::size_t(slot - 1)] != nullptr;
}

int ChartsWindow::pointCount(int slot) const
{
    // Counts the points kept in the slot's store, older ones already thinned, not the points the
    // series draws.
    return isSlotOn(slot) ? int(points_[std::size_t(slot - 1)].size()) : 0;
}

void ChartsWindow::addPoint(int slot, const QTime& timeOfDay, double value, quint64 cycleCounter)
{
    if (!isSlotOn(slot)) {
        return;
    }
    // One day in milliseconds; half of it is the threshold for a midnight crossing.
    constexpr double kDayMs = 24 * 3600 * 1000.0;
    double x = xOf(timeOfDay) + dayOffset_;
    // A point more than half a day behind the latest X is taken as the next day. Example: after a
    // point at 23:59:50 (midnight + 86 390 000), a point at 00:00:05 gives midnight + 5 000, which
    // is far below the threshold, so dayOffset_ grows by 86 400 000 and the point lands at
    // midnight + 86 405 000. lastX_ of 0 means nothing plotted since start or clear. The offset is
    // shared, so every slot moves on together.
    if (lastX_ != 0 && x < lastX_ - kDayMs / 2) {
        dayOffset_ += kDayMs; // past midnight
        x += kDayMs;
    }
    // A point slightly earlier than the latest does not pull lastX_ back.
    lastX_ = std::max(lastX_, x);
    // A nonzero cycle counter lets the model clear its first-point flag.
    model_.plotPoint(slot - 1, x, value, cycleCounter != 0);
    const auto i = std::size_t(slot - 1);
    std::deque<QPointF>& points = points_[i];
    points.emplace_back(x, value);
    // Once the full-detail span has grown by a quarter, what has left it is
    // thinned (at a whole interval, so no interval is thinned twice).
    const double detailStart = points[olderCount_[i]].x();
    // Example with a full-detail span of 600 000 ms and an interval of 60 000 ms: thinning starts
    // once the span passes 750 000 ms, and at x = 1 000 000 the cut is floor(400 000 / 60 000) *
    // 60 000 = 360 000.
    if (x - detailStart > fullDetailMs_ * 1.25) {
        const double before = std::floor((x - fullDetailMs_) / olderIntervalMs_) * olderIntervalMs_;
        // When the store was changed, the pixel-thinned line no longer matches it, so it is
        // emptied and the next flush rebuilds it from the whole store.
        if (thinOlderPoints(points, olderCount_[i], before, olderIntervalMs_)) {
            thinned_[i].clear();
            thinnedCount_[i] = 0;
        }
    }
    scheduleFlush();
}

void ChartsWindow::scheduleFlush()
{
    // Many points arriving together cost one flush; nothing is scheduled while hidden, as
    // showEvent flushes on showing.
    if (!flushScheduled_ && isVisible()) {
        flushScheduled_ = true;
        QTimer::singleShot(0, this, [this] {
            // A flush run in the meantime (a navigation button, print or save) clears the flag, so
            // the queued call does nothing.
            if (flushScheduled_) {
                flushPoints();
            }
        });
    }
}

int ChartsWindow::plotPixels() const
{
    // Before the chart is first laid out its plot area is empty: the view's
    // width is near enough.
    const int plot = int(chart_->plotArea().width());
    // Below 50 pixels the plot area is taken as not yet laid out; the fallback is never under 400.
    return plot >= 50 ? plot : std::max(view_->width(), 400);
}

void ChartsWindow::flushPoints()
{
    // Cleared first, so a queued flush after this one does nothing.
    flushScheduled_ = false;
    const AxisLimits& x = model_.bottom();
    const ThinningGrid grid = thinningGrid(x.minimum, x.maximum, plotPixels());
    for (std::size_t i = 0; i < std::size_t(kChartSlots); ++i) {
        QLineSeries* series = series_[i];
        if (series == nullptr) {
            continue;
        }
        ThinnedLine& line = thinned_[i];
        const std::deque<QPointF>& points = points_[i];
        const bool sameGrid = line.grid().sameBuckets(grid) && line.grid().to == grid.to;
        // Nothing to do when the grid is unchanged and every stored point has already been fed to
        // the line.
        if (sameGrid && thinnedCount_[i] == points.size()) {
            continue;
        }
        // When the buckets match and the line accepts the new end, only the points added since the
        // last flush are appended; otherwise the line is rebuilt from the whole store.
        if (!line.grid().sameBuckets(grid) || !line.extendTo(grid.to)) {
            line.rebuild(points, grid);
        } else {
            for (std::size_t k = thinnedCount_[i]; k < points.size(); ++k) {
                line.append(points[k]);
            }
        }
        thinnedCount_[i] = points.size();
        // The series gets all its points at once, which redraws it once.
        series->replace(line.points());
    }
    applyLimits();
}

void ChartsWindow::clearCharts()
{
    for (std::size_t i = 0; i < std::size_t(kChartSlots); ++i) {
        // The series stay on the chart and empty, so their slots remain on.
        points_[i].clear();
        thinned_[i].clear();
        thinnedCount_[i] = 0;
        olderCount_[i] = 0;
        if (series_[i] != nullptr) {
            series_[i]->clear();
        }
    }
    // With lastX_ at 0 the next point starts on the plotted day again and no midnight test is made
    // for it.
    lastX_ = 0;
    dayOffset_ = 0;
    // The axes take the model's new limits at the next flush.
    model_.clearAll();
}

void ChartsWindow::slotToggled(int index, bool down)
{
    QLineSeries*& series = series_[std::size_t(index)];
    // A toggle already matching the slot's state changes nothing.
    if (down && series == nullptr) {
        series = new QLineSeries(this);
        series->setName(index == 0 ? QStringLiteral("Канал 1") : shapes_[std::size_t(index)].title);
        // The chart's theme colours a series as it is added: the slot's colour comes after.
        chart_->addSeries(series);
        // A one-pixel line, drawn without the joins a wider pen needs (they
        // cost more than the rest of a redraw).
        QPen pen = series->pen();
        pen.setWidth(1);
        series->setPen(pen);
        series->setColor(colors_[std::size_t(index)]);
        series->attachAxis(timeAxis_);
        series->attachAxis(valueAxis_);
        showHint();
    } else if (!down && series != nullptr) {
        // removeSeries hands the series back to the caller, so it is deleted here.
        chart_->removeSeries(series);
        delete series;
        series = nullptr;
        points_[std::size_t(index)].clear();
        thinned_[std::size_t(index)].clear();
        thinnedCount_[std::size_t(index)] = 0;
        olderCount_[std::size_t(index)] = 0;
        // The slot's extent no longer stretches the automatic axes, and the limits are mirrored at
        // once.
        model_.forgetSlot(index);
        applyLimits();
        showHint();
    }
}

void ChartsWindow::chooseSlotColor(int index)
{
    // A cancelled dialog keeps the slot's colour.
    if (const std::optional<QColor> chosen = dialogs_.chooseColor(colors_[std::size_t(index)])) {
        setSlotColor(index, *chosen);
    }
}

void ChartsWindow::setSlotColor(int index, const QColor& color)
{
    colors_[std::size_t(index)] = color;
    // The colour button's glyph shows the slot's colour as #rrggbb.
    colorButtons_[std::size_t(index)]->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    if (QLineSeries* series = series_[std::size_t(index)]) {
        series->setColor(color);
    }
}

void ChartsWindow::storeColors()
{
    // Only slots 1-4 are stored; slot 5's colour is not written back.
    for (std::size_t i = 0; i < storedColors_.size(); ++i) {
        storedColors_[i] = bgrFromColor(colors_[i]);
    }
}

void ChartsWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Points added while hidden were never flushed, so the series catch up here.
    flushPoints();
    // A show by restoring a minimised window is spontaneous and keeps the colours as they are; a
    // shown window takes the stored ones again.
    if (!event->spontaneous()) {
        for (std::size_t i = 0; i < storedColors_.size(); ++i) {
            setSlotColor(int(i), colorFromBgr(storedColors_[i]));
        }
    }
}

void ChartsWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A hide by minimising the main window is not a close.
    if (!event->spontaneous()) {
        storeColors();
        Q_EMIT closed();
    }
}

void ChartsWindow::applyLimits()
{
    const AxisLimits& x = model_.bottom();
    const AxisLimits& y = model_.left();
    // Labels are rebuilt only when an axis's range differs from the model's limits, which were set
    // from the same values, so an unchanged range costs nothing.
    if (timeAxis_->min() != x.minimum || timeAxis_->max() != x.maximum) {
        rebuildTimeLabels(x.minimum, x.maximum);
    }
    if (valueAxis_->min() != y.minimum || valueAxis_->max() != y.maximum) {
        rebuildValueLabels(y.minimum, y.maximum);
    }
}

void ChartsWindow::rebuildTimeLabels(double minimum, double maximum)
{
    clearLabels(timeAxis_);
    timeAxis_->setStartValue(minimum);
    for (const TimeTick& tick : timeAxisTicks(minimum, maximum, plotMidnight(), dateTimeLocale())) {
        // Each label ends a category that begins at the previous one, so a tick at or below the
        // minimum is left out.
        if (tick.x > minimum) {
            timeAxis_->append(tick.label, tick.x);
        }
    }
    // The range last, as for the value axis.
    timeAxis_->setRange(minimum, maximum);
}

void ChartsWindow::rebuildValueLabels(double minimum, double maximum)
{
    clearLabels(valueAxis_);
    valueAxis_->setStartValue(minimum);
    // An empty, reversed or overflowing span gets no labels, only its range.
    if (maximum > minimum && std::isfinite(maximum - minimum)) {
        const double step = labelStep(maximum - minimum);
        const QLocale locale;
        // Ticks are counted in whole steps, with a little slack at the top,
        // so that a limit such as 20.1 gets its label despite rounding.
        // A span lost in the rounding of huge limits gets no labels.
        const double first = std::ceil(minimum / step);
        // Example: limits 0 and 20.1 give step 5, first 0 and last floor(4.02) = 4, so ticks 0, 5,
        // 10, 15, 20; 0 is not above the minimum, leaving labels 5 to 20.
        const double last = std::floor(maximum / step + 1e-9);
        // Caps the loop at about a hundred ticks and keeps both ends well inside the range of long
        // long before the casts.
        const bool countable = last - first < 100 && std::abs(first) < 1e15 && std::abs(last) < 1e15;
        QString lastLabel;
        for (auto k = static_cast<long long>(first); countable && k <= static_cast<long long>(last); ++k) {
            const double tick = k == 0 ? 0.0 : double(k) * step;
            const QString label = formatAxisValue(tick, locale);
            // With four decimals, neighbouring ticks can read alike: at step 0.00002, 0.00002 and
            // 0.00004 both read 0, so only the first is kept.
            if (tick > minimum && label != lastLabel) {
                valueAxis_->append(label, tick);
                lastLabel = label;
            }
        }
    }
    // The range last: the axis lays out its labels when the range changes,
    // not when categories change.
    valueAxis_->setRange(minimum, maximum);
}

void ChartsWindow::messageFailure(const QString& text)
{
    // Failures are reported through the operator's message with the Information icon.
    op_.showMessage(text, QStringLiteral("Ошибка"), MessageIcon::Information);
}

QString ChartsWindow::outputTitle(const QDateTime& when) const
{
    // The device text comes from the deviceText callback when one is set; an empty result reads as
    // no device read.
    QString device = deviceText ? deviceText() : QString();
    if (device.isEmpty()) {
        device = QStringLiteral("Прибор не прочитан");
    }
    return device + QStringLiteral(", ") + localDateTimeText(when, dateTimeLocale());
}

void ChartsWindow::renderTitle(QPainter& painter, const QRectF& band)
{
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(Qt::black);
    painter.drawText(band, Qt::AlignCenter, outputTitle(QDateTime::currentDateTime()));
}

void ChartsWindow::renderTitled(QPainter& painter, const QRectF& target)
{
    // The title is drawn above the chart, not put in it: the chart lays out
    // a new title only when the event loop next runs.
    QFont bold = font();
    bold.setBold(true);
    // The band is three lines of the bold font measured on the painter's own device, so a
    // high-resolution printer gets a band in its own pixels rather than the screen's.
    const qreal band = QFontMetricsF(bold, painter.device()).height() * 3;
    renderTitle(painter, QRectF(target.left(), target.top(), target.width(), band));
    view_->render(&painter, QRectF(target.left(), target.top() + band, target.width(), target.height() - band));
}

bool ChartsWindow::printChart(QPrinter& printer)
{
    // Brings every pending point and the current limits onto the chart before it is drawn.
    flushPoints();
    QPainter painter;
    if (!painter.begin(&printer)) {
        return false;
    }
    renderTitled(painter, QRectF(painter.viewport()));
    // Reports failure when the painter cannot start on the printer or cannot finish.
    return painter.end();
}

void ChartsWindow::askAndPrint()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    // A cancelled print dialog prints nothing and shows no message.
    if (!dialogs_.setUpPrinter(printer)) {
        return;
    }
    if (!printChart(printer)) {
        messageFailure(QStringLiteral("Не удалось напечатать график. Проверьте наcтройки подключения к принтеру!"));
    }
}

bool ChartsWindow::exportChart(const QString& path)
{
    flushPoints();
    // The picture is made in memory and saved whole: an existing file is
    // replaced only by a complete one.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    bool ok = false;
    // Any suffix but pdf, in any case, is written as PNG.
    if (QFileInfo(path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0) {
        QPdfWriter pdf(&buffer);
        pdf.setPageOrientation(QPageLayout::Landscape);
        pdf.setTitle(outputTitle(QDateTime::currentDateTime()));
        QPainter painter;
        if (painter.begin(&pdf)) {
            renderTitled(painter, QRectF(painter.viewport()));
            ok = painter.end();
        }
    } else {
        // The PNG is the view at its size on screen, with a white band of three lines of the
        // window's font above it for the title.
        const QPixmap chart = view_->grab();
        const int band = QFontMetrics(font()).height() * 3;
        QImage picture(chart.width(), chart.height() + band, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        renderTitle(painter, QRectF(0, 0, chart.width(), band));
        painter.drawPixmap(0, band, chart);
        painter.end();
        ok = picture.save(&buffer, "PNG");
    }
    // The file is written only when the picture was made.
    ok = ok && writeWholeFile(path, bytes);
    if (!ok) {
        messageFailure(QStringLiteral("Не удалось сохранить график в файл %1").arg(path));
    }
    return ok;
}

void ChartsWindow::askAndExport()
{
    // An empty path means the dialog was cancelled.
    QString path = dialogs_.chooseSaveFile(QStringLiteral("PNG (*.png);;PDF (*.pdf)"));
    if (path.isEmpty()) {
        return;
    }
    const QString suffix = QFileInfo(path).suffix().toLower();
    // A path without a known suffix is saved as PNG: "graph" becomes "graph.png" and "graph.txt"
    // becomes "graph.txt.png"; "PDF" is lowered and taken as pdf.
    if (suffix != QLatin1String("png") && suffix != QLatin1String("pdf")) {
        path += QStringLiteral(".png");
    }
    exportChart(path);
}

} // namespace velt
