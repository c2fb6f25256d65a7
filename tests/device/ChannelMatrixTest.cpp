/*
 * Checks the channel-matrix functions for each device kind, family string and configuration byte:
 * which input/output cells get buttons, how a button name maps to its cell and back, and which
 * calibration channels and page inputs are on. Every check is a direct call on plain values, with
 * no device or process involved.
 */
#include "device/ChannelMatrix.h"

#include <gtest/gtest.h>

using namespace velt;

namespace {

TEST(ChannelMatrix, ButtonsPerKindAndConfiguration)
{
    struct Case {
        DeviceKind kind;
        const char* family;
        int config;
        // Expected cells in the order matrixCells returns them. An empty list means the device has
        // no matrix.
        QList<MatrixCell> cells; // {input, output}
    };
    // Configuration byte 7 gives the same four diagonal cells as ConfigFourFour.
    const Case cases[] = {
        {DeviceKind::OneChannel12, "7", ConfigFourFour, {{1, 1}, {1, 2}}},
        {DeviceKind::FourChannel, "41", ConfigOneFour, {{1, 1}, {1, 2}, {1, 3}, {1, 4}}},
        {DeviceKind::FourChannel, "42", ConfigTwoFour, {{1, 1}, {1, 2}, {2, 3}, {2, 4}}},
        {DeviceKind::FourChannel, "41", ConfigFourFour, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        // A configuration byte the device should not hold counts as "4 - 4".
        {DeviceKind::FourChannel, "41", 7, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        // Kinds with channel pages have no matrix.
        {DeviceKind::FourChannel, "4x", ConfigOneFour, {}},
        {DeviceKind::TwoChannel, "1", ConfigOneFour, {}},
        {DeviceKind::Indicator, "5", ConfigFourFour, {}},
    };
    for (const Case& c : cases) {
        // The trace names the kind, family and configuration of each failing case.
        SCOPED_TRACE(testing::Message() << toInt(c.kind) << " " << c.family << " " << c.config);
        EXPECT_EQ(matrixCells(c.kind, QString::fromLatin1(c.family), c.config), c.cells);
    }
}

TEST(ChannelMatrix, ButtonNamesCarryOutputThenInput)
{
    // The output comes first in the name: cell {input 1, output 3} becomes btn_3_1, and parsing
    // returns it unchanged.
    EXPECT_EQ(matrixButtonName({1, 3}), QStringLiteral("btn_3_1"));
    EXPECT_EQ(matrixCellOfName(QStringLiteral("btn_3_1")), (MatrixCell{1, 3}));
    // Each rejected name breaks one rule: a missing part, a non-digit, a zero index, no btn_
    // prefix with numbers, or a third number.
    for (const char* bad : {"btn_3", "btn_x_1", "btn_0_1", "btnParamRead", "btn_1_2_3"}) {
        EXPECT_FALSE(matrixCellOfName(QString::fromLatin1(bad))) << bad;
    }
    EXPECT_EQ(combinedPanelTitle({1, 3}), QStringLiteral("Входной канал 1, Выходной канал 3"));
}

// Which ADC calibration and verification channels a device offers: the
// shared-input variant only those its configuration feeds.
TEST(ChannelMatrix, CalibrationChannelsFollowTheConfiguration)
{
    struct Case {
        DeviceKind kind;
        const char* family;
        int config;
        // One flag per channel 1-4, indexed by channel - 1.
        std::array<bool, 4> enabled;
    };
    const Case cases[] = {
        {DeviceKind::FourChannel, "41", ConfigOneFour, {true, false, false, false}},
        {DeviceKind::FourChannel, "41", ConfigTwoFour, {true, true, false, false}},
        {DeviceKind::FourChannel, "42", ConfigFourFour, {true, true, true, true}},
        {DeviceKind::FourChannel, "4x", ConfigOneFour, {true, true, true, true}},
        {DeviceKind::TwoChannel, "1", ConfigOneFour, {true, true, false, false}},
        {DeviceKind::OneChannel12, "7", ConfigFourFour, {true, false, false, false}},
    };
    for (const Case& c : cases) {
        for (int channel = 1; channel <= 4; ++channel) {
            EXPECT_EQ(calibrationChannelEnabled(c.kind, QString::fromLatin1(c.family), c.config, channel),
                      c.enabled.at(static_cast<std::size_t>(channel - 1)))
                << toInt(c.kind) << " " << c.family << " config " << c.config << " channel " << channel;
        }
    }
    // With the one-four configuration input 1 stays open and input 4 is locked; two-four locks
    // input 3; four-four leaves input 2 open.
    EXPECT_FALSE(pageInputLocked(ConfigOneFour, 1));
    EXPECT_TRUE(pageInputLocked(ConfigOneFour, 4));
    EXPECT_TRUE(pageInputLocked(ConfigTwoFour, 3));
    EXPECT_FALSE(pageInputLocked(ConfigFourFour, 2));
}

} // namespace
