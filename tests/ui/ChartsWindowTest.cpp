// The charts window as a user drives it: slot toggles and colours, points from
// the readings, navigation buttons on the chart's axes, clearing, printing
// and export, and the colours kept in the settings file.
#include "ui/dialogs/ChartsWindow.h"
#include "WindowFixture.h"
#include "shell/SettingsFile.h"
#include "support/FileSizeLimit.h"
#include "support/ScriptedOperator.h"

#include <QCategoryAxis>
#include <QChart>
#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QLineSeries>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace velt::test {
namespace {

// The time of day of a time axis position (milliseconds since the epoch).
QTime timeOf(double x)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(x))).time();
}

class ChartsWindowTest : public ::testing::Test {
protected:
    ChartsWindowTest() : window_(nullptr, {0xFF0000u, 0u, 0x8000u, 255u}, op_) {}

    QPushButton* button(const QString& name) const
    {
        auto* b = findControl<QPushButton>(&window_, name);
        EXPECT_NE(b, nullptr) << name.toStdString();
        return b;
    }
    QLineSeries* series(int slot) const
    {
        for (QAbstractSeries* s : window_.chart()->series()) {
            if (s->name() == seriesName_[slot]) {
                return qobject_cast<QLineSeries*>(s);
            }
        }
        return nullptr;
    }
    QCategoryAxis* valueAxis() const
    {
        return qobject_cast<QCategoryAxis*>(window_.chart()->axes(Qt::Vertical).value(0));
    }
    QCategoryAxis* timeAxis() const
    {
        return qobject_cast<QCategoryAxis*>(window_.chart()->axes(Qt::Horizontal).value(0));
    }

    ScriptedOperator op_;
    ChartsWindow window_;
    QHash<int, QString> seriesName_{{1, QStringLiteral("Канал 1")}, {2, QStringLiteral("Канал 2")}};
    QTemporaryDir dir_;
};

TEST_F(ChartsWindowTest, ToggleAddsAnEmptyLineAndReleasingItLosesThePoints)
{
    window_.addPoint(1, QTime(10, 0, 0), 1.0, 0);
    EXPECT_TRUE(window_.chart()->series().isEmpty());

    button(QStringLiteral("btnAddCurrent1"))->click();
    button(QStringLiteral("btnAddCurrent2"))->click();
    ASSERT_NE(series(1), nullptr);
    ASSERT_NE(series(2), nullptr);
    // The lines take the stored colours, shown or not.
    EXPECT_EQ(series(1)->color(), QColor(Qt::blue));
    EXPECT_EQ(series(2)->color(), QColor(Qt::black));

    window_.addPoint(1, QTime(10, 0, 0), 1.0, 0);
    window_.addPoint(2, QTime(10, 0, 0), 2.0, 0);
    window_.addPoint(1, QTime(10, 0, 1), 1.5, 1);
    EXPECT_EQ(window_.pointCount(1), 2);
    EXPECT_EQ(window_.pointCount(2), 1);

    button(QStringLiteral("btnAddCurrent1"))->click();
    EXPECT_EQ(series(1), nullptr);
    EXPECT_FALSE(window_.isSlotOn(1));
    button(QStringLiteral("btnAddCurrent1"))->click();
    EXPECT_EQ(window_.pointCount(1), 0);
    EXPECT_EQ(window_.pointCount(2), 1);

    // A shown window puts the points on its lines once the event loop runs.
    window_.show();
    window_.addPoint(1, QTime(10, 0, 2), 3.0, 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(series(1)->count(), 1);
    EXPECT_EQ(series(2)->count(), 1);
    // The time axis: times of day with seconds, one label a second here.
    EXPECT_EQ(timeAxis()->categoriesLabels(), (QStringList{QStringLiteral("10:00:01"), QStringLiteral("10:00:02")}));
}

// Readings that start put the lines of the device's slots on at once, as
// their toggles then show; a line the user turned off stays off.
TEST_F(ChartsWindowTest, StartedReadingsShowTheirLinesAtOnceUnlessTurnedOff)
{
    window_.setSlotButtonCount(DeviceKind::FourChannel, QString());
    window_.show();
    EXPECT_FALSE(window_.chart()->title().isEmpty()); // no line: the hint says what to do
    window_.setFirstPoint();
    for (int slot = 1; slot <= 4; ++slot) {
        EXPECT_TRUE(button(QStringLiteral("btnAddCurrent%1").arg(slot))->isChecked()) << slot;
        EXPECT_TRUE(window_.isSlotOn(slot)) << slot;
        window_.addPoint(slot, QTime(9, 0, 0), 4.0 * slot, 0);
    }
    EXPECT_FALSE(window_.isSlotOn(5)); // not a slot of this device
    EXPECT_TRUE(window_.chart()->title().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(series(1)->count(), 1);
    EXPECT_EQ(series(2)->count(), 1);

    button(QStringLiteral("btnAddCurrent2"))->click(); // turned off by the user
    window_.clearCharts();
    window_.setFirstPoint();
    EXPECT_FALSE(window_.isSlotOn(2));
    EXPECT_TRUE(window_.isSlotOn(1));
    EXPECT_TRUE(window_.isSlotOn(3));
}

// A saved chart names the device, its serial number and when it was made;
// the screen keeps its own title.
TEST_F(ChartsWindowTest, ASavedChartCarriesTheDeviceItsSerialNumberAndTheDate)
{
    ASSERT_TRUE(dir_.isValid());
    window_.deviceText = [] { return QStringLiteral("ВЕЛТ 5160-12, зав. № 05-0042"); };
    const QString title = window_.outputTitle(QDateTime(QDate(2026, 12, 13), QTime(14, 5, 0)));
    EXPECT_TRUE(title.startsWith(QStringLiteral("ВЕЛТ 5160-12, зав. № 05-0042, "))) << title.toStdString();
    EXPECT_TRUE(title.contains(QStringLiteral("2026"))) << title.toStdString();
    EXPECT_TRUE(title.contains(QStringLiteral("14:05"))) << title.toStdString();
    window_.deviceText = [] { return QString(); };
    EXPECT_TRUE(window_.outputTitle(QDateTime::currentDateTime()).startsWith(QStringLiteral("Прибор не прочитан, ")));

    window_.deviceText = [] { return QStringLiteral("ВЕЛТ 5160-12, зав. № 05-0042"); };
    button(QStringLiteral("btnAddCurrent1"))->click();
    window_.addPoint(1, QTime(10, 0, 0), 1.0, 0);
    window_.show();
    const QString pdfPath = dir_.filePath(QStringLiteral("plot.pdf"));
    ASSERT_TRUE(window_.exportChart(pdfPath));
    QFile pdf(pdfPath);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // The document's title, as the PDF keeps it: a string of UTF-16 code units.
    QByteArray utf16;
    for (const QChar c : QStringLiteral("зав. № 05-0042")) {
        utf16.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.contains(utf16));
    EXPECT_TRUE(window_.chart()->title().isEmpty()); // the screen's own title is back
}

// A line that runs past midnight for hours keeps every point of its recent
// span and the lowest and highest of every interval before it: a bounded
// number of points, and every older peak still on the chart.
TEST_F(ChartsWindowTest, LongReadingsKeepRecentDetailAndEveryOlderPeak)
{
    window_.setDetailSpans(10 * 60 * 1000.0, 10 * 1000.0); // 10 minutes whole, 10 s intervals before
    button(QStringLiteral("btnAddCurrent1"))->click();
    const QTime start(22, 0, 0);
    constexpr int kPoints = 3 * 36000; // three hours at 0.1 s
    int most = 0;
    for (int i = 0; i < kPoints; ++i) {
        double value = std::sin(i / 300.0);
        if (i == 18000) {
            value = 50.0; // 22:30, long thinned by the end
        } else if (i == 50001) {
            value = -50.0; // past midnight
        }
        window_.addPoint(1, start.addMSecs(i * 100), value, quint64(i));
        most = std::max(most, window_.pointCount(1));
    }
    // Full detail for at most 1.25 × 10 minutes, two points per 10 s before.
    EXPECT_LE(most, 7500 + 2 * 1080 + 10);
    EXPECT_LT(window_.pointCount(1), kPoints / 10);
    EXPECT_GE(window_.pointCount(1), 6000); // the recent span whole

    window_.show();
    window_.flushPoints();
    const QList<QPointF> drawn = series(1)->points();
    const auto has = [&drawn](double y) {
        return std::any_of(drawn.begin(), drawn.end(), [y](const QPointF& p) { return p.y() == y; });
    };
    EXPECT_TRUE(has(50.0));
    EXPECT_TRUE(has(-50.0));
    // The time goes on past midnight: three hours wide, not a day folded back.
    EXPECT_NEAR(timeAxis()->max() - timeAxis()->min(), (kPoints - 1) * 100.0, 1.0);
    EXPECT_TRUE(std::is_sorted(drawn.begin(), drawn.end(),
                               [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); }));
}

TEST_F(ChartsWindowTest, SlotsFollowTheDeviceAndTitleTheSetpointLines)
{
    window_.setSlotButtonCount(DeviceKind::OneChannel12, QStringLiteral("7"));
    QStringList shown;
    for (int slot = 1; slot <= kChartSlots; ++slot) {
        QPushButton* toggle = button(QStringLiteral("btnAddCurrent%1").arg(slot));
        EXPECT_EQ(button(QStringLiteral("btnCurrent%1Color").arg(slot))->isVisibleTo(&window_),
                  toggle->isVisibleTo(&window_));
        if (toggle->isVisibleTo(&window_)) {
            shown << toggle->text();
        }
    }
    EXPECT_EQ(shown, (QStringList{"Канал 1", "Уст. 1", "Уст. 3", "Уст. 4", "Уст. 2"}));
    button(QStringLiteral("btnAddCurrent5"))->click();
    seriesName_[5] = QStringLiteral("Уставка 2");
    EXPECT_NE(series(5), nullptr);
    EXPECT_EQ(series(5)->color(), QColor(Qt::yellow));

    window_.setSlotButtonCount(DeviceKind::TwoChannel, QStringLiteral("1"));
    EXPECT_FALSE(button(QStringLiteral("btnAddCurrent3"))->isVisibleTo(&window_));
    EXPECT_EQ(button(QStringLiteral("btnAddCurrent2"))->text(), QStringLiteral("Канал 2"));
}

TEST_F(ChartsWindowTest, ColourButtonsRecolourTheLineAndAreStoredWhenTheWindowHides)
{
    window_.setDialogs(
        {[](const QColor&) { return std::optional<QColor>(QColor(0x10, 0x20, 0x30)); }, nullptr, nullptr});
    window_.show();
    button(QStringLiteral("btnAddCurrent2"))->click();
    // Slot 2 shows the stored colour (black), not its design-time red.
    EXPECT_EQ(series(2)->color(), QColor(Qt::black));
    button(QStringLiteral("btnCurrent2Color"))->click();
    EXPECT_EQ(series(2)->color(), QColor(0x10, 0x20, 0x30));
    // A colour change of a slot without a line just sets its button.
    button(QStringLiteral("btnCurrent1Color"))->click();
    EXPECT_EQ(window_.storedGraphColors()[1], 0u);

    QSignalSpy closed(&window_, &ChartsWindow::closed);
    button(QStringLiteral("SpeedButton15"))->click();
    EXPECT_FALSE(window_.isVisible());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(window_.storedGraphColors(), (std::array<std::uint32_t, 4>{0x302010u, 0x302010u, 0x8000u, 255u}));
    // The line and its colour survive hiding.
    EXPECT_EQ(series(2)->color(), QColor(0x10, 0x20, 0x30));
}

TEST_F(ChartsWindowTest, NavigationButtonsMoveTheChartsAxes)
{
    button(QStringLiteral("btnAddCurrent1"))->click();
    window_.addPoint(1, QTime(10, 0, 0), 1000.0, 1);
    window_.addPoint(1, QTime(10, 0, 10), 3000.0, 2);
    // A hidden window keeps the points until it is shown or asked.
    EXPECT_EQ(series(1)->count(), 0);
    window_.flushPoints();
    EXPECT_EQ(series(1)->count(), 2);
    // The data take 5 % to 95 % of the automatic axis: 1/18 of their span either side.
    const double margin = 2000.0 / 18;
    double low = 1000.0 - margin, high = 3000.0 + margin;
    EXPECT_DOUBLE_EQ(valueAxis()->min(), low);
    EXPECT_DOUBLE_EQ(valueAxis()->max(), high);
    EXPECT_EQ(valueAxis()->categoriesLabels(), (QStringList{"1,000", "1,500", "2,000", "2,500", "3,000"}));
    EXPECT_EQ(timeOf(timeAxis()->min()), QTime(10, 0, 0));
    EXPECT_EQ(timeOf(timeAxis()->max()), QTime(10, 0, 10));

    button(QStringLiteral("SpeedButton3"))->click();
    const double step = (high - low) / 10;
    low += step, high += step;
    EXPECT_DOUBLE_EQ(valueAxis()->min(), low);
    EXPECT_DOUBLE_EQ(valueAxis()->max(), high);
    button(QStringLiteral("SpeedButton2"))->click();
    const double centre = (low + high) / 2;
    low = centre - (centre - low) / 2, high = centre + (high - centre) / 2;
    EXPECT_NEAR(valueAxis()->min(), low, 1e-3);
    EXPECT_NEAR(valueAxis()->max(), high, 1e-3);
    button(QStringLiteral("SpeedButton7"))->click();
    EXPECT_EQ(timeOf(timeAxis()->min()), QTime(10, 0, 1));
    button(QStringLiteral("SpeedButton8"))->click();
    EXPECT_EQ(timeOf(timeAxis()->min()), QTime(9, 59, 56));
    EXPECT_EQ(timeOf(timeAxis()->max()), QTime(10, 0, 16));

    // Auto-scale mode is off: new points leave the vertical axis alone until "A".
    window_.addPoint(1, QTime(10, 0, 20), 5000.0, 3);
    EXPECT_NEAR(valueAxis()->max(), high, 1e-3);
    button(QStringLiteral("SpeedButton9"))->click();
    EXPECT_DOUBLE_EQ(valueAxis()->max(), 5000.0 + 4000.0 / 18);
    EXPECT_EQ(timeOf(timeAxis()->max()), QTime(10, 0, 20));
}

TEST_F(ChartsWindowTest, AnHourLongLineReachesTheChartThinnedAndZoomingShowsEveryPoint)
{
    button(QStringLiteral("btnAddCurrent1"))->click();
    window_.resize(900, 560);
    window_.show();
    constexpr int kPoints = 36000; // an hour at 0.1 s
    const auto value = [](int i) { return std::sin(i / 50.0) + (i == 20000 ? 5.0 : 0.0); };
    const QTime start(8, 0, 0);
    for (int i = 0; i < kPoints; ++i) {
        window_.addPoint(1, start.addMSecs(i * 100), value(i), quint64(i));
    }
    window_.flushPoints();
    EXPECT_EQ(window_.pointCount(1), kPoints);
    QList<QPointF> shown = series(1)->points();
    EXPECT_LT(shown.size(), 2 * 900);
    const auto [low, high] = std::minmax_element(shown.begin(), shown.end(),
                                                 [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
    EXPECT_DOUBLE_EQ(high->y(), value(20000));
    EXPECT_LT(low->y(), -0.9999);

    // Six halvings leave under a minute in view: every point of it is drawn.
    for (int i = 0; i < 6; ++i) {
        button(QStringLiteral("SpeedButton6"))->click();
    }
    const double from = timeAxis()->min();
    const double to = timeAxis()->max();
    shown = series(1)->points();
    const auto inView = [&](const QPointF& p) { return p.x() >= from && p.x() <= to; };
    const auto viewed = std::count_if(shown.begin(), shown.end(), inView);
    EXPECT_LT(to - from, 60000.0);
    EXPECT_NEAR(double(viewed), (to - from) / 100.0, 1.5);
}

TEST_F(ChartsWindowTest, ClearEmptiesEveryLineAndTheNextPointRefitsTheAxis)
{
    button(QStringLiteral("btnAddCurrent1"))->click();
    button(QStringLiteral("btnAddCurrent2"))->click();
    window_.addPoint(1, QTime(10, 0, 0), 1.0, 5);
    window_.addPoint(2, QTime(10, 0, 0), 9.0, 5);
    button(QStringLiteral("btnClearAll"))->click();
    EXPECT_EQ(window_.pointCount(1), 0);
    EXPECT_EQ(window_.pointCount(2), 0);
    window_.addPoint(1, QTime(10, 0, 1), 4.0, 6);
    window_.flushPoints();
    EXPECT_DOUBLE_EQ(valueAxis()->min(), 3.9);
    EXPECT_DOUBLE_EQ(valueAxis()->max(), 4.1);
}

TEST_F(ChartsWindowTest, PrintingReportsAFailureAndPrintsWhenThePrinterWorks)
{
    ASSERT_TRUE(dir_.isValid());
    button(QStringLiteral("btnAddCurrent1"))->click();
    window_.addPoint(1, QTime(10, 0, 0), 1.0, 0);
    window_.show();

    QString output = dir_.filePath(QStringLiteral("missing/printed.pdf"));
    window_.setDialogs({nullptr,
                        [&output](QPrinter& printer) {
                            printer.setOutputFormat(QPrinter::PdfFormat);
                            printer.setOutputFileName(output);
                            return true;
                        },
                        nullptr});
    button(QStringLiteral("SpeedButton10"))->click();
    EXPECT_TRUE(showedOnly(op_,
                           QStringLiteral("Не удалось напечатать график. Проверьте наcтройки подключения к принтеру!"),
                           QStringLiteral("Ошибка"), MessageIcon::Information));

    op_.clear();
    output = dir_.filePath(QStringLiteral("printed.pdf"));
    button(QStringLiteral("SpeedButton10"))->click();
    EXPECT_TRUE(op_.messages().isEmpty());
    QFile printed(output);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(printed.read(5).startsWith("%PDF"));
}

TEST_F(ChartsWindowTest, ExportWritesPngAndPdfAndReportsAnUnwritablePath)
{
    ASSERT_TRUE(dir_.isValid());
    button(QStringLiteral("btnAddCurrent1"))->click();
    window_.addPoint(1, QTime(10, 0, 0), 1.0, 0);
    window_.addPoint(1, QTime(10, 0, 5), 2.0, 1);
    window_.show();

    QString chosen = dir_.filePath(QStringLiteral("plot"));
    window_.setDialogs({nullptr, nullptr, [&chosen](const QString&) { return chosen; }});
    button(QStringLiteral("btnExportChart"))->click();
    const QImage image(dir_.filePath(QStringLiteral("plot.png")));
    EXPECT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 100);

    chosen = dir_.filePath(QStringLiteral("plot.PDF"));
    button(QStringLiteral("btnExportChart"))->click();
    QFile pdf(chosen);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF"));
    EXPECT_TRUE(op_.messages().isEmpty());

    const QString bad = dir_.filePath(QStringLiteral("missing/plot.png"));
    EXPECT_FALSE(window_.exportChart(bad));
    EXPECT_TRUE(showedOnly(op_, QStringLiteral("Не удалось сохранить график в файл %1").arg(bad),
                           QStringLiteral("Ошибка"), MessageIcon::Information));

    // A picture that cannot be written whole (the disk fills) leaves the
    // earlier one as it was.
    const QString earlier = dir_.filePath(QStringLiteral("plot.png"));
    QFile earlierFile(earlier);
    ASSERT_TRUE(earlierFile.open(QIODevice::ReadOnly));
    const QByteArray before = earlierFile.readAll();
    earlierFile.close();
    {
        const FileSizeLimit fullDisk(512);
        EXPECT_FALSE(window_.exportChart(earlier));
    }
    ASSERT_TRUE(earlierFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlierFile.readAll(), before);
}

TEST_F(ChartsWindowTest, ThreeDBoxGivesThePlotADepthShadow)
{
    auto* box = findControl<QCheckBox>(&window_, QStringLiteral("View3D"));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(window_.chart()->isDropShadowEnabled());
    box->click();
    EXPECT_TRUE(window_.chart()->isDropShadowEnabled());
    box->click();
    EXPECT_FALSE(window_.chart()->isDropShadowEnabled());
}

class ChartsInMainWindow : public WindowFixture {};

TEST_F(ChartsInMainWindow, ColoursChosenInTheChartsWindowAreWrittenBackAtExit)
{
    MainWindow& window = open();
    ChartsWindow* charts = window.chartsWindow();
    ASSERT_NE(charts, nullptr);
    charts->setDialogs(
        {[](const QColor&) { return std::optional<QColor>(QColor(0x11, 0x22, 0x33)); }, nullptr, nullptr});
    charts->show();
    findControl<QPushButton>(charts, QStringLiteral("btnCurrent4Color"))->click();
    closeWindow();

    ScriptedOperator quiet;
    const Settings settings = loadSettings(settingsPath_, quiet);
    EXPECT_EQ(settings.graphColor, (std::array<std::uint32_t, 4>{0xFF0000u, 0u, 0x8000u, 0x332211u}));
}

// Sessions that never open the charts window write back the colours they read.
TEST_F(ChartsInMainWindow, ColoursStayAsSavedOverSessionsThatNeverShowTheCharts)
{
    writeSettings("[Connection]\r\nExtraPorts=/dev/ttyVELTA\r\n[Interface]\r\nGraph1Color=255\r\n"
                  "Graph2Color=65280\r\nGraph3Color=16711680\r\nGraph4Color=1193046\r\n");
    const std::array<std::uint32_t, 4> saved{0x0000FFu, 0x00FF00u, 0xFF0000u, 0x123456u};
    for (int session = 0; session < 2; ++session) {
        open();
        closeWindow();
        ScriptedOperator quiet;
        EXPECT_EQ(loadSettings(settingsPath_, quiet).graphColor, saved) << session;
    }
}

} // namespace
} // namespace velt::test
