/*
 * Tests the page of other settings on kinds 2, 3 and 4 against a simulated device: its read, its
 * checked write, and the segment write used by the step runner. A read fills the controls and
 * marks session flags; a write checks the controls, encodes them into the session image, writes
 * the affected segments, and leaves them sealed. While a procedure runs, kinds 2 and 3 write the
 * image without taking the controls, and the indicator keeps a copy of bytes 9 to 22 in step with
 * reads and writes.
 */
#include "device/MemoryFixture.h"
#include "device/MemoryImage.h"
#include "device/OtherSettings.h"

#include <gtest/gtest.h>

using namespace velt;
using namespace velt::test;

namespace {

// Decodes a named field from the device's space-0 memory with an empty family; the field must
// exist, as the value is dereferenced unchecked.
double deviceField(MemoryFixture& f, const char* name)
{
    return *fieldValue(f.device->memory(0), f.kind(), QString(), name);
}

TEST(OtherSettings, ReadChangeAndWriteKindsTwoThreeAndFour)
{
    for (const int model : {2, 3, 4}) {
        // The fixture is built with 16 as its second argument, unlike the 40 used for whole-memory
        // reads.
        MemoryFixture f(model, 16);
        ControlState state;
        ASSERT_TRUE(readOtherPage(f.memory, state)) << model;
        // The read shows exactly the controls the kind lists for this page, in the same order.
        EXPECT_EQ(state.names(), otherControls(f.kind()));
        EXPECT_TRUE(f.session.readingsPreReadDone);
        state.set(QStringLiteral("chbManualCorrection"), QStringLiteral("1"));
        state.set(QStringLiteral("chbTemperatureCorrection"), QStringLiteral("0"));
        state.set(QStringLiteral("edPass"), QStringLiteral("9999"));
        // Only kind 4 has the two brightness controls.
        if (model == 4) {
            state.set(QStringLiteral("edLCDBrightness"), QStringLiteral("8"));
            state.set(QStringLiteral("edLEDsBrightness"), QStringLiteral("0"));
        }
        ASSERT_TRUE(writeOtherPage(f.memory, state)) << model << f.op.messageTexts().join('|').toStdString();
        EXPECT_EQ(deviceField(f, "ManualCorrection"), 1) << model;
        EXPECT_EQ(deviceField(f, "TemperatureCorrection"), 0) << model;
        EXPECT_EQ(deviceField(f, "Pass"), 9999) << model;
        if (model == 4) {
            EXPECT_EQ(deviceField(f, "LCDBrightness"), 8);
            EXPECT_EQ(deviceField(f, "LEDsBrightness"), 0);
        }
        // Every segment still passes its checksum after the write.
        EXPECT_FALSE(firstBadSegment(f.device->memory(0), memoryLayout(f.kind(), QString()))) << model;
        // A single ";44;0;" request is sent for the whole write.
        EXPECT_EQ(f.sent(";44;0;").size(), 1) << model;
        ControlState back;
        ASSERT_TRUE(readOtherPage(f.memory, back));
        // A fresh read shows every control with the text that was written.
        for (const QString& name : state.names()) {
            EXPECT_EQ(back.text(name), state.text(name)) << model << name.toStdString();
        }
    }
}

// The segments in their order with the progress after each.
TEST(OtherSettings, SegmentsAndProgress)
{
    MemoryFixture f(2, 16);
    ControlState state;
    ASSERT_TRUE(readOtherPage(f.memory, state));
    // The read sends two ";41;" requests, at 9 and at 85, in that order.
    EXPECT_EQ(f.sent(";41;").size(), 2);
    EXPECT_TRUE(f.sent(";41;").at(0).contains(";41;9;"));
    EXPECT_TRUE(f.sent(";41;").at(1).contains(";41;85;"));
    EXPECT_TRUE(f.op.progress().contains(50));
    EXPECT_EQ(f.op.progress().last(), 100);
}

TEST(OtherSettings, RefusedValuesSendNothing)
{
    struct Case {
        int model;
        const char* control;
        const char* value;
        const char* message;
    };
    // The password must be a whole number from 0 to 9999, so 10000, -1 and 12.5 are all refused.
    const char* const pass = "Пароль должен лежать в диапазоне 0..9999!";
    const Case cases[] = {
        {2, "edPass", "10000", pass},
        {3, "edPass", "-1", pass},
        {4, "edPass", "12.5", pass},
        {4, "edLCDBrightness", "9", "Яркость ЖКИ индикатора должна лежать в диапазоне 0..8!"},
        {4, "edLEDsBrightness", "-1", "Яркость сетодиодных ин дикаторов должна лежать в диапазоне 0..8!"},
    };
    for (const Case& c : cases) {
        MemoryFixture f(c.model, 16);
        ControlState state;
        ASSERT_TRUE(readOtherPage(f.memory, state));
        state.set(QString::fromLatin1(c.control), QString::fromLatin1(c.value));
        // The session image before the write, to show a refused value changes nothing.
        const QByteArray before = f.session.image(f.kind());
        EXPECT_FALSE(writeOtherPage(f.memory, state)) << c.control;
        EXPECT_EQ(f.op.messageTexts(), QStringList{QString::fromUtf8(c.message)}) << c.control;
        EXPECT_EQ(f.session.image(f.kind()), before);
        EXPECT_TRUE(f.sent(";43;").isEmpty()) << c.control;
    }
}

// While a procedure runs, kinds 2 and 3 write the image as the procedure
// prepared it: the controls are neither checked nor taken. Kind 4 always checks.
TEST(OtherSettings, DuringAProcedureTheOneChannelKindsWriteTheImageAsItStands)
{
    MemoryFixture f(3, 16);
    ControlState state;
    ASSERT_TRUE(readOtherPage(f.memory, state));
    QByteArray image = f.session.image(f.kind());
    // The image gets a password the controls do not show, 4321, while the control is later set to
    // the out-of-range 10000.
    setFieldValue(image, f.kind(), QString(), "Pass", 1, 4321);
    f.session.setImage(f.kind(), image);
    // While the guard lives the session counts as running ADC calibration.
    const RunGuard run(f.session.run, GuardedRun::AdcCalibration);
    state.set(QStringLiteral("edPass"), QStringLiteral("10000"));
    ASSERT_TRUE(writeOtherPage(f.memory, state));
    EXPECT_TRUE(f.op.messageTexts().isEmpty());
    // The device holds the image's 4321, not the control's 10000, and no message was shown.
    EXPECT_EQ(deviceField(f, "Pass"), 4321);

    MemoryFixture four(4, 16);
    // The state is reset and refilled from the kind-4 device.
    ASSERT_TRUE(readOtherPage(four.memory, state = {}));
    const RunGuard fourRun(four.session.run, GuardedRun::AdcCalibration);
    state.set(QStringLiteral("edPass"), QStringLiteral("10000"));
    // Kind 4 checks even during the procedure, so 10000 is refused with one message.
    EXPECT_FALSE(writeOtherPage(four.memory, state));
    EXPECT_EQ(four.op.messageTexts().size(), 1);
}

// The indicator's copy of segment 9-22 follows what the group read and wrote.
TEST(OtherSettings, TheIndicatorKeepsItsCopyForTheFinishingRoutines)
{
    MemoryFixture f(3, 16);
    ControlState state;
    ASSERT_TRUE(readOtherPage(f.memory, state));
    EXPECT_TRUE(f.session.parametersRead);
    // Reading sets parametersRead and copies 14 bytes starting at offset 9.
    EXPECT_EQ(f.session.indicatorSettingsCopy.get(), f.device->memory(0).mid(9, 14));
    state.set(QStringLiteral("chbManualCorrection"), QStringLiteral("1"));
    ASSERT_TRUE(writeOtherPage(f.memory, state));
    EXPECT_EQ(f.session.indicatorSettingsCopy.get().size(), 14);
    // The copy follows the write: byte 1 has bit 0x08 set once chbManualCorrection is on.
    EXPECT_EQ(static_cast<std::uint8_t>(f.session.indicatorSettingsCopy.get().at(1)) & 0x08, 0x08);
}

// The step runner's write: the image as it stands, no checks, every segment.
TEST(OtherSettings, TheSegmentWriteTakesTheImageAsItIs)
{
    MemoryFixture f(4, 16);
    // The session is given the device memory the way a read would leave it.
    f.session.takeFromDevice(f.kind(), 0, f.device->memory(0)); // as a read leaves it
    QByteArray image = f.device->memory(0);
    image.resize(154);
    // 65000 lies outside the control's 0 to 9999 range, so its arrival proves the image is written
    // without checks.
    setFieldValue(image, f.kind(), QString(), "Pass", 1, 65000);
    f.session.setImage(f.kind(), image);
    ASSERT_TRUE(writeOtherSettingsSegments(f.memory));
    EXPECT_EQ(deviceField(f, "Pass"), 65000);
    EXPECT_TRUE(f.op.messageTexts().isEmpty());
}

} // namespace
