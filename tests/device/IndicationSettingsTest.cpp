/*
 * Tests the indication settings page against a simulated device held by MemoryFixture.
 * readIndicationPage fills a ControlState from device memory, the test edits controls by name, and
 * writeIndicationPage validates and sends them; a fresh read must then give back every control.
 * Where values go depends on the model. Family 41 splits them between the notes space and space 0,
 * while model 1 packs the switches and brightness into a sealed segment of space 0.
 */
#include "device/IndicationSettings.h"
#include "device/MemoryFixture.h"
#include "device/MemoryImage.h"

#include <gtest/gtest.h>

using namespace velt;
using namespace velt::test;

namespace {

// The XX variant keeps brightness - 1, the mode and channel - 1 raw in the
// notes memory at 203-205 and the indication time in segment 162-164.
TEST(IndicationPage, TheXxVariantWritesItsNotesBytesRaw)
{
    MemoryFixture f(41, 16);
    ControlState state;
    ASSERT_TRUE(readIndicationPage(f.memory, state));
    EXPECT_EQ(state.names(), indicationControls(f.kind(), QStringLiteral("41")));
    state.set(QStringLiteral("edBrightness"), QStringLiteral("4"));
    state.set(QStringLiteral("cbIndicationRegime"), QStringLiteral("1")); // "Ручной"
    state.set(QStringLiteral("edChanel"), QStringLiteral("3"));
    state.set(QStringLiteral("edIndicationTime"), QStringLiteral("17"));
    // The notes space is captured before the write so the bytes on either side of 203-205 can be
    // shown untouched.
    const QByteArray notesBefore = f.device->memory(2);
    ASSERT_TRUE(writeIndicationPage(f.memory, state)) << f.op.messageTexts().join('|').toStdString();

    const QByteArray notes = f.device->memory(2);
    // Brightness 4, mode 1 and channel 3 are stored as 3, 1 and 2.
    EXPECT_EQ(notes.mid(203, 3), QByteArray("\x03\x01\x02", 3));
    // Nothing else of the notes memory changed: no checksum was added.
    EXPECT_EQ(notes.left(203), notesBefore.left(203));
    EXPECT_EQ(notes.mid(206), notesBefore.mid(206));
    const QByteArray device = f.device->memory(0);
    EXPECT_EQ(static_cast<std::uint8_t>(device.at(163)), 17);
    // The segment of space 0 that holds the time still passes its checksum after the write.
    EXPECT_FALSE(firstBadSegment(device, memoryLayout(f.kind(), QStringLiteral("41"))));

    ControlState back;
    ASSERT_TRUE(readIndicationPage(f.memory, back));
    for (const QString& name : state.names()) {
        EXPECT_EQ(back.text(name), state.text(name)) << name.toStdString();
    }
}

TEST(IndicationPage, WithoutTheXxVariantTheSwitchesAndBrightnessGoToTheSegment)
{
    MemoryFixture f(1, 16);
    // High bits of the switch bytes set by someone else, the segment sealed.
    QByteArray memory = f.device->memory(0);
    memory[159] = static_cast<char>(0xF0);
    memory[160] = static_cast<char>(0xF0);
    // Resealed after the edit so the read below passes the checksum check.
    sealSegment(memory, 154, 8, f.kind());
    f.device->writeMemory(0, 0, memory);
    ControlState state;
    ASSERT_TRUE(readIndicationPage(f.memory, state));
    EXPECT_EQ(state.names(), indicationControls(f.kind(), f.session.identity().familyMajVer));
    // LED enables on channels 1 and 3 and the indicator enable on channel 4 only give masks 0x05
    // and 0x08.
    for (int n = 1; n <= 4; ++n) {
        state.set(QStringLiteral("chbLEDEn%1").arg(n), n % 2 == 1 ? QStringLiteral("1") : QStringLiteral("0"));
        state.set(QStringLiteral("chbIndEn%1").arg(n), n == 4 ? QStringLiteral("1") : QStringLiteral("0"));
    }
    state.set(QStringLiteral("edBrightness"), QStringLiteral("2"));
    ASSERT_TRUE(writeIndicationPage(f.memory, state));
    const QByteArray device = f.device->memory(0);
    // Brightness 2 is stored less one.
    EXPECT_EQ(static_cast<std::uint8_t>(device.at(158)), 1);
    EXPECT_EQ(static_cast<std::uint8_t>(device.at(159)), 0x05); // bits 4-7 written as zero
    EXPECT_EQ(static_cast<std::uint8_t>(device.at(160)), 0x08);
    ControlState back;
    ASSERT_TRUE(readIndicationPage(f.memory, back));
    for (const QString& name : state.names()) {
        EXPECT_EQ(back.text(name), state.text(name)) << name.toStdString();
    }
}

TEST(IndicationPage, RefusedValuesSendNothing)
{
    struct Case {
        int model;
        const char* control;
        const char* value;
        const char* message;
    };
    // Brightness must be a whole number from 1 to 4, the indication time 2 to 100 and the channel
    // 1 to 4. Values one past either end, and a fractional brightness, are refused.
    const Case cases[] = {
        {1, "edBrightness", "0", "Уровень яркости прибора должен лежать в пределах 1-4!"},
        {41, "edBrightness", "5", "Уровень яркости прибора должен лежать в пределах 1-4!"},
        {41, "edBrightness", "2.5", "Уровень яркости прибора должен лежать в пределах 1-4!"},
        {41, "edIndicationTime", "1", "Время индикации прибора должно лежать в пределах 2-100!"},
        {41, "edIndicationTime", "101", "Время индикации прибора должно лежать в пределах 2-100!"},
        {41, "edChanel", "5", "Номер канала прибора должен лежать в пределах 1-4!"},
        {41, "edChanel", "0", "Номер канала прибора должен лежать в пределах 1-4!"},
    };
    for (const Case& c : cases) {
        // A fresh fixture per row, so each refusal starts from an unwritten device.
        MemoryFixture f(c.model, 16);
        ControlState state;
        ASSERT_TRUE(readIndicationPage(f.memory, state));
        state.set(QString::fromLatin1(c.control), QString::fromLatin1(c.value));
        // The image is captured to show that the refused write changed nothing and that no ;43;
        // write frame reached the bus.
        const QByteArray before = f.session.image(f.kind());
        EXPECT_FALSE(writeIndicationPage(f.memory, state)) << c.control;
        EXPECT_EQ(f.op.messageTexts(), QStringList{QString::fromUtf8(c.message)}) << c.control << c.value;
        EXPECT_EQ(f.session.image(f.kind()), before);
        EXPECT_TRUE(f.sent(";43;").isEmpty()) << c.control;
    }
}

} // namespace
