/*
 * Checks two cycle helpers. pollPeriodMs turns a period in seconds into milliseconds; it refuses
 * periods below each device kind's minimum and NaN, and clamps huge periods to INT_MAX.
 * chartSlotValues fills five chart slots from the measured values and, for some kinds, from
 * setpoints read from a memory image that setFieldValue writes; unused slots are NaN.
 */
#include "readings/ReadingsCycle.h"
#include "device/MemoryImage.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace velt;

namespace {

TEST(ReadingsCycle, PollPeriodHoldsTheKindsMinimum)
{
    struct Case {
        DeviceKind kind;
        double seconds;
        // An empty optional means the period is refused.
        std::optional<int> ms;
    };
    // TwoChannel refuses 0.5 s but accepts 1 s, FourChannel refuses 0.999 s, OneChannel11 refuses
    // 0.05 s, and Indicator accepts 0.1 s.
    const Case cases[] = {
        {DeviceKind::TwoChannel, 0.5, std::nullopt},
        {DeviceKind::FourChannel, 0.999, std::nullopt},
        {DeviceKind::TwoChannel, 1.0, 1000},
        {DeviceKind::OneChannel11, 0.05, std::nullopt},
        {DeviceKind::Indicator, 0.1, 100},
        {DeviceKind::OneChannel12, 0.5, 500},
        {DeviceKind::OneChannel12, std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {DeviceKind::OneChannel12, 1e30, INT_MAX}, // held at the longest wait, not overflowed
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pollPeriodMs(c.seconds, c.kind), c.ms) << toInt(c.kind) << " " << c.seconds;
    }
}

TEST(ReadingsCycle, ChartSlotsPerKind)
{
    // A zeroed image holds every setpoint at zero until setFieldValue writes it.
    QByteArray image(1024, '\0');
    Measurement m;
    m.values = {1.5, 2.5, 3.5, 4.5};

    const ChartSlots two = chartSlotValues(DeviceKind::TwoChannel, QString(), m, image);
    EXPECT_EQ(two[0], 1.5);
    EXPECT_EQ(two[1], 2.5);
    EXPECT_TRUE(std::isnan(two[2]) && std::isnan(two[3]) && std::isnan(two[4]));

    const ChartSlots four = chartSlotValues(DeviceKind::FourChannel, QString(), m, image);
    EXPECT_EQ(four[3], 4.5);
    EXPECT_TRUE(std::isnan(four[4]));

    // Kind 4: setpoint 1 in slot 2, setpoint 2 in slot 5, 3 and 4 in slots 3 and 4.
    for (int setpoint = 1; setpoint <= 4; ++setpoint) {
        // Setpoint n of the "Level" field is given the value 10·n.
        ASSERT_TRUE(setFieldValue(image, DeviceKind::OneChannel12, QString(), "Level", setpoint, setpoint * 10.0));
    }
    const ChartSlots twelve = chartSlotValues(DeviceKind::OneChannel12, QString(), m, image);
    // Traced: slot 0 holds the value 1.5, then setpoint 1 (10), setpoint 3 (30), setpoint 4 (40),
    // and setpoint 2 (20) in the last slot.
    EXPECT_EQ(twelve, (ChartSlots{1.5, 10.0, 30.0, 40.0, 20.0}));

    // Kind 2: Level1 and Level2 in slots 3 and 4.
    QByteArray one(1024, '\0');
    // A fresh image keeps the fields written for kind 12 out of this case.
    ASSERT_TRUE(setFieldValue(one, DeviceKind::OneChannel11, QString(), "Level1", 1, 7.0));
    ASSERT_TRUE(setFieldValue(one, DeviceKind::OneChannel11, QString(), "Level2", 1, 8.0));
    const ChartSlots eleven = chartSlotValues(DeviceKind::OneChannel11, QString(), m, one);
    EXPECT_EQ(eleven[0], 1.5);
    EXPECT_EQ(eleven[2], 7.0);
    EXPECT_EQ(eleven[3], 8.0);
    EXPECT_TRUE(std::isnan(eleven[1]) && std::isnan(eleven[4]));
}

} // namespace
