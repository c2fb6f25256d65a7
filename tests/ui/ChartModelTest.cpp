// The charts window's arithmetic: slot rules per device, navigation, the
// first-point fit and auto-scale mode, the value format and colour form.
#include "ui/dialogs/ChartModel.h"

#include <QColor>
#include <gtest/gtest.h>

namespace velt {
namespace {

struct SlotCase {
    const char* name;
    int channels;
    const char* family;
    // Captions of the visible slots in slot order 1..5; "" for a hidden slot.
    std::array<const char*, kChartSlots> captions;
};

class GraphButtons : public ::testing::TestWithParam<SlotCase> {};

TEST_P(GraphButtons, ShowsAndCaptionsTheDevicesSlots)
{
    const SlotCase& c = GetParam();
    const auto slots = graphButtonsFor(c.channels, QString::fromLatin1(c.family));
    for (int i = 0; i < kChartSlots; ++i) {
        const QString expected = QString::fromUtf8(c.captions[std::size_t(i)]);
        EXPECT_EQ(slots[std::size_t(i)].visible, !expected.isEmpty()) << "slot " << i + 1;
        if (!expected.isEmpty()) {
            EXPECT_EQ(slots[std::size_t(i)].caption, expected) << "slot " << i + 1;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    PerDevice, GraphButtons,
    ::testing::Values(SlotCase{"TwoChannel", 2, "1", {"Канал 1", "Канал 2", "", "", ""}},
                      SlotCase{"FourChannel", 4, "4x", {"Канал 1", "Канал 2", "Канал 3", "Канал 4", ""}},
                      SlotCase{"FourChannelXX", 4, "41", {"Канал 1", "Канал 2", "Канал 3", "Канал 4", ""}},
                      SlotCase{"OneChannel", 1, "6", {"Канал 1", "", "Уст. 1", "Уст. 2", ""}},
                      SlotCase{"Indicator", 1, "5", {"Канал 1", "", "Уст. 1", "Уст. 2", ""}},
                      SlotCase{"OneInTwoOut", 1, "7", {"Канал 1", "Уст. 1", "Уст. 3", "Уст. 4", "Уст. 2"}},
                      SlotCase{"UnknownOneChannel", 1, "", {"Канал 1", "", "", "", ""}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(GraphButtonsLayout, SetpointTitlesAndSecondRowPositionsFollowTheFamily)
{
    const auto seven = graphButtonsFor(1, QStringLiteral("7"));
    EXPECT_EQ(seven[1].title, QStringLiteral("Уставка 1"));
    EXPECT_EQ(seven[4].title, QStringLiteral("Уставка 2"));
    EXPECT_EQ(seven[2].title, QStringLiteral("Уставка 3"));
    EXPECT_EQ(seven[3].title, QStringLiteral("Уставка 4"));
    EXPECT_EQ(seven[2].row, 1);
    EXPECT_EQ((std::array{seven[2].toggleLeft, seven[2].colorLeft, seven[3].toggleLeft, seven[3].colorLeft}),
              (std::array{75, 128, 147, 200}));

    const auto four = graphButtonsFor(4, QStringLiteral("4x"));
    EXPECT_EQ(four[2].title, QStringLiteral("Канал 3"));
    EXPECT_EQ((std::array{four[2].toggleLeft, four[2].colorLeft, four[3].toggleLeft, four[3].colorLeft}),
              (std::array{3, 56, 75, 128}));

    const auto six = graphButtonsFor(1, QStringLiteral("6"));
    EXPECT_EQ(six[2].title, QStringLiteral("Уставка 1"));
    EXPECT_EQ(six[3].title, QStringLiteral("Уставка 2"));
}

// A model whose left axis is set by hand to [min, max].
ChartModel withLeft(double minimum, double maximum)
{
    ChartModel model;
    model.setLeft(minimum, maximum);
    return model;
}

TEST(ChartNavigation, ScrollingUpTwiceMovesBothLimitsByTwentyPercentOfTheStartingSpan)
{
    ChartModel model = withLeft(10.0, 20.0);
    model.scrollVertical(+1);
    model.scrollVertical(+1);
    EXPECT_DOUBLE_EQ(model.left().minimum, 12.0);
    EXPECT_DOUBLE_EQ(model.left().maximum, 22.0);
    EXPECT_FALSE(model.autoScale());
    model.scrollVertical(-1);
    EXPECT_DOUBLE_EQ(model.left().minimum, 11.0);
    EXPECT_DOUBLE_EQ(model.left().maximum, 21.0);
}

TEST(ChartNavigation, HorizontalScrollAndZoomLeaveAutoScaleModeAlone)
{
    ChartModel model;
    model.setBottom(1000.0, 2000.0);
    model.scrollHorizontal(+1);
    EXPECT_DOUBLE_EQ(model.bottom().minimum, 1100.0);
    EXPECT_DOUBLE_EQ(model.bottom().maximum, 2100.0);
    model.scrollHorizontal(-1);
    model.scrollHorizontal(-1);
    EXPECT_DOUBLE_EQ(model.bottom().minimum, 900.0);
    model.zoomHorizontal(0.5);
    EXPECT_DOUBLE_EQ(model.bottom().minimum, 1150.0);
    EXPECT_DOUBLE_EQ(model.bottom().maximum, 1650.0);
    model.zoomHorizontal(2.0);
    EXPECT_DOUBLE_EQ(model.bottom().minimum, 900.0);
    EXPECT_DOUBLE_EQ(model.bottom().maximum, 1900.0);
    EXPECT_TRUE(model.autoScale());
    EXPECT_FALSE(model.bottom().automatic);
}

TEST(ChartNavigation, VerticalZoomHalvesOrDoublesTheSpanAboutASinglePrecisionCentre)
{
    ChartModel model = withLeft(-2.0, 6.0);
    model.zoomVertical(0.5);
    EXPECT_DOUBLE_EQ(model.left().minimum, 0.0);
    EXPECT_DOUBLE_EQ(model.left().maximum, 4.0);
    model.zoomVertical(2.0);
    EXPECT_DOUBLE_EQ(model.left().minimum, -2.0);
    EXPECT_DOUBLE_EQ(model.left().maximum, 6.0);
    EXPECT_FALSE(model.autoScale());

    // 0.1 is not a single-precision number: the centre moves to float(0.1),
    // and each limit keeps half its distance from that centre.
    ChartModel fine = withLeft(0.0, 0.2);
    fine.zoomVertical(0.5);
    const double c = double(0.1f);
    EXPECT_DOUBLE_EQ(fine.left().minimum, c - c / 2);
    EXPECT_DOUBLE_EQ(fine.left().maximum, c + (0.2 - c) / 2);
    EXPECT_NE(fine.left().minimum, 0.05);
}

// An automatic left axis puts the data on 5 % to 95 % of its height: a
// margin of 1/18 of the data's span either side.
double margin(double low, double high)
{
    return (high - low) / 18.0;
}

TEST(ChartAutoScale, FlatLinesLieInsideThePlotNotOnItsFrame)
{
    ChartModel model;
    for (int k = 0; k < 5; ++k) {
        model.plotPoint(0, 1000.0 * k, 4.0, true);
        model.plotPoint(1, 1000.0 * k, 20.0, true);
    }
    const AxisLimits& left = model.left();
    EXPECT_NEAR((4.0 - left.minimum) / left.span(), 0.05, 1e-12);
    EXPECT_NEAR((left.maximum - 20.0) / left.span(), 0.05, 1e-12);

    // One flat line alone has no span to take a share of: it gets ±0.1.
    ChartModel single;
    for (int k = 0; k < 5; ++k) {
        single.plotPoint(0, 1000.0 * k, 12.0, true);
    }
    EXPECT_DOUBLE_EQ(single.left().minimum, 11.9);
    EXPECT_DOUBLE_EQ(single.left().maximum, 12.1);
}

TEST(ChartAutoScale, AutoScaleButtonsFollowTheDataUnlessTheFirstPointIsPending)
{
    ChartModel model;
    model.plotPoint(0, 1000.0, 1.0, true);
    model.plotPoint(1, 3000.0, 5.0, true);
    EXPECT_DOUBLE_EQ(model.left().minimum, 1.0 - margin(1, 5));
    EXPECT_DOUBLE_EQ(model.left().maximum, 5.0 + margin(1, 5));
    EXPECT_DOUBLE_EQ(model.bottom().minimum, 1000.0);
    EXPECT_DOUBLE_EQ(model.bottom().maximum, 3000.0);

    model.scrollVertical(+1);
    model.scrollHorizontal(+1);
    // A new point while auto-scale mode is off leaves the scrolled axis.
    model.plotPoint(0, 4000.0, 9.0, true);
    EXPECT_DOUBLE_EQ(model.left().maximum, 5.0 + margin(1, 5) + (4.0 + 2 * margin(1, 5)) / 10);

    model.autoScaleVertical();
    EXPECT_TRUE(model.autoScale());
    EXPECT_DOUBLE_EQ(model.left().maximum, 9.0 + margin(1, 9));
    EXPECT_FALSE(model.bottom().automatic);
    model.autoScaleHorizontal();
    EXPECT_DOUBLE_EQ(model.bottom().maximum, 4000.0);

    // With the first-point flag set, "A" leaves the left axis as it is.
    model.zoomVertical(0.5);
    model.setFirstPoint(true);
    const AxisLimits zoomed = model.left();
    model.autoScaleAll();
    EXPECT_FALSE(model.left().automatic);
    EXPECT_DOUBLE_EQ(model.left().minimum, zoomed.minimum);
    EXPECT_TRUE(model.bottom().automatic);
    EXPECT_TRUE(model.autoScale());
}

TEST(ChartAutoScale, FirstPointFitsTheAxisAroundItselfUntilTheCounterMovesOn)
{
    ChartModel model;
    model.setFirstPoint(true);
    // Cycle 0: the fit; the flag stays for the next cycle.
    model.plotPoint(0, 0.0, 4.0, false);
    EXPECT_DOUBLE_EQ(model.left().minimum, 3.9);
    EXPECT_DOUBLE_EQ(model.left().maximum, 4.1);
    EXPECT_TRUE(model.firstPoint());
    // Cycle 1: the axis is no longer automatic, so no new fit; the flag clears.
    model.plotPoint(0, 100.0, 7.0, true);
    EXPECT_DOUBLE_EQ(model.left().maximum, 4.1);
    EXPECT_FALSE(model.firstPoint());
    // Cycle 2: auto-scale mode makes the axis follow all the data.
    model.plotPoint(0, 200.0, 5.0, true);
    EXPECT_DOUBLE_EQ(model.left().minimum, 4.0 - margin(4, 7));
    EXPECT_DOUBLE_EQ(model.left().maximum, 7.0 + margin(4, 7));
}

TEST(ChartAutoScale, AfterClearingTheNextPointRefitsOnlyAnAutomaticAxis)
{
    ChartModel model;
    model.plotPoint(0, 0.0, 1.0, true);
    model.plotPoint(0, 10.0, 3.0, true);
    model.clearAll();
    EXPECT_TRUE(model.firstPoint());
    model.plotPoint(0, 20.0, 50.0, true);
    EXPECT_DOUBLE_EQ(model.left().minimum, 49.9);
    EXPECT_DOUBLE_EQ(model.left().maximum, 50.1);
    EXPECT_FALSE(model.firstPoint());
    // The cleared points no longer count once the axis follows the data.
    model.plotPoint(0, 30.0, 52.0, true);
    EXPECT_DOUBLE_EQ(model.left().minimum, 50.0 - margin(50, 52));
    EXPECT_DOUBLE_EQ(model.left().maximum, 52.0 + margin(50, 52));

    ChartModel scrolled = withLeft(0.0, 10.0);
    scrolled.clearAll();
    scrolled.plotPoint(0, 0.0, 50.0, true);
    EXPECT_DOUBLE_EQ(scrolled.left().maximum, 10.0);
}

TEST(ChartAutoScale, ARemovedSlotsPointsLeaveTheAutomaticRange)
{
    ChartModel model;
    model.plotPoint(0, 0.0, 1.0, true);
    model.plotPoint(1, 0.0, 100.0, true);
    model.plotPoint(0, 10.0, 2.0, true);
    EXPECT_DOUBLE_EQ(model.left().maximum, 100.0 + margin(1, 100));
    model.forgetSlot(1);
    EXPECT_DOUBLE_EQ(model.left().maximum, 2.0 + margin(1, 2));
}

TEST(ChartFormat, ValuesShowGroupsAndAtMostFourDecimalsWithoutTrailingZeros)
{
    const struct {
        double value;
        const char* c;
        const char* ru;
    } cases[] = {
        {0.0, "0", "0"},
        {12.5, "12.5", "12,5"},
        {1234567.891, "1,234,567.891", "1 234 567,891"},
        {-0.123456, "-0.1235", "-0,1235"},
        {4.00001, "4", "4"},
        {-0.00001, "0", "0"},
    };
    const QLocale c = QLocale::c();
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    for (const auto& k : cases) {
        EXPECT_EQ(formatAxisValue(k.value, c), QString::fromUtf8(k.c)) << k.value;
        // The Russian group separator is a no-break space.
        EXPECT_EQ(formatAxisValue(k.value, ru), QString::fromUtf8(k.ru).replace(u' ', QChar(0x00A0))) << k.value;
    }
}

// Time labels: the time of day with the locale's separator, on whole steps,
// none twice, however short or long the visible range.
TEST(ChartFormat, TimeLabelsAreTimesOfDayOnWholeStepsAndNeverRepeat)
{
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    constexpr double kMidnight = 1.0e12; // any X for the day's 00:00:00
    const auto at = [](int h, int m, double s) { return kMidnight + ((h * 60 + m) * 60 + s) * 1000; };
    const struct {
        double from, to;
        QStringList labels;
    } cases[] = {
        // Four seconds: one label a second.
        {at(6, 42, 30.4), at(6, 42, 34.4),
         {"06:42:31", "06:42:32", "06:42:33", "06:42:34"}},
        // Half a second: one whole second inside.
        {at(6, 42, 31.8), at(6, 42, 32.3), {"06:42:32"}},
        // A minute: ten seconds apart.
        {at(23, 59, 0), at(23, 59, 59), {"23:59:00", "23:59:10", "23:59:20", "23:59:30", "23:59:40", "23:59:50"}},
        // Three hours: every half hour.
        {at(9, 0, 0.5), at(12, 0, 0), {"09:30:00", "10:00:00", "10:30:00", "11:00:00", "11:30:00", "12:00:00"}},
    };
    for (const auto& c : cases) {
        QStringList labels;
        double last = c.from;
        for (const TimeTick& tick : timeAxisTicks(c.from, c.to, kMidnight, ru)) {
            EXPECT_GE(tick.x, c.from);
            EXPECT_LE(tick.x, c.to);
            EXPECT_GE(tick.x, last);
            last = tick.x;
            labels << tick.label;
        }
        EXPECT_EQ(labels, c.labels);
        EXPECT_LE(labels.size(), 7);
        EXPECT_EQ(labels.removeDuplicates(), 0);
    }
    // An empty or reversed range has none.
    EXPECT_TRUE(timeAxisTicks(at(1, 0, 0), at(1, 0, 0), kMidnight, ru).isEmpty());
}

TEST(ChartColors, SettingsFormIsBlueGreenRed)
{
    EXPECT_EQ(colorFromBgr(0xFF0000u), QColor(Qt::blue));
    EXPECT_EQ(colorFromBgr(0x0000FFu), QColor(Qt::red));
    EXPECT_EQ(bgrFromColor(QColor(0x12, 0x34, 0x56)), 0x563412u);
    EXPECT_EQ(colorFromBgr(bgrFromColor(QColor(1, 2, 3))), QColor(1, 2, 3));
}

} // namespace
} // namespace velt
