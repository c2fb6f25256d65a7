// A write the device refuses part-way, or that a stop from outside ends:
// the segment it broke is read back as it is before it is written again (so
// the page can be written again), a stop ends the write at the end of the
// segment in flight with its closing request, and either way the session's
// journal names what the device's memory now holds.
#include "device/MemoryFixture.h"
#include "device/MemoryImage.h"
#include "device/MemoryPages.h"
#include "device/ParamPage.h"
#include "device/WriteState.h"
#include "shell/DeviceSession.h"

#include <gtest/gtest.h>

namespace velt {
namespace {

using namespace test;

const QString kPartly = QStringLiteral("Память прибора обновлена частично: в ней смесь старых и новых данных.");

// The device, with a stop asked from outside (the command line's signal)
// the moment its n-th block write arrives; the device still takes it.
class StopAtWrite : public sim::SimStation {
public:
    StopAtWrite(std::shared_ptr<sim::SimDevice> device, int n) : device_(std::move(device)), left_(n) {}
    void watch(RunState& run) { run_ = &run; }
    int address() const override { return device_->address(); }
    qint32 baud() const override { return device_->baud(); }
    std::optional<QByteArray> answer(const sim::SimRequest& request) override
    {
        if (request.command == 43 && --left_ == 0 && run_ != nullptr) {
            run_->requestStop();
        }
        return device_->answer(request);
    }

private:
    std::shared_ptr<sim::SimDevice> device_;
    RunState* run_ = nullptr;
    int left_;
};

TEST(PartialWrite, APageWhoseWriteTheDeviceRefusedPartWayIsWrittenAgainOnceReadBack)
{
    MemoryFixture f(0);
    const PageDefinition* page = findPage(QStringLiteral("params"));
    ASSERT_NE(page, nullptr);
    ControlState state;
    ASSERT_TRUE(page->read(f.memory, ParamTarget::page(1), state));
    state.set(QStringLiteral("edInputMax1"), QStringLiteral("50"));
    const QByteArray before = f.device->memory(SpaceParameters);

    // The channel segment 9-56 goes in six blocks of 8: the last one, with
    // the checksum, is refused, so the device keeps new data under the old sum.
    f.device->refuseBlockWrite(6);
    EXPECT_FALSE(page->write(f.memory, ParamTarget::page(1), state));
    const QByteArray broken = f.device->memory(SpaceParameters);
    ASSERT_NE(broken.mid(9, 48), before.mid(9, 48));
    EXPECT_EQ(broken.mid(49, 8), before.mid(49, 8));
    EXPECT_EQ(writtenStateText(f.session),
              QStringLiteral("Записаны не до конца (контрольная сумма может быть неверна): ППЗУ 9–56.\r\n") + kPartly);
    EXPECT_TRUE(memoryPartlyWritten(f.session));

    // The next write reads the broken segment as it is and seals it anew.
    f.session.writeJournal.clear();
    f.op.clear();
    EXPECT_TRUE(page->write(f.memory, ParamTarget::page(1), state)) << f.op.messageTexts().join('|').toStdString();
    EXPECT_EQ(fieldValue(f.device->memory(SpaceParameters), DeviceKind::TwoChannel, QString(), "InputMax", 1), 50.0);
    EXPECT_TRUE(f.memory.readSegments(memoryLayout(DeviceKind::TwoChannel, QString()), {0, 100}));
    EXPECT_EQ(writtenStateText(f.session), QStringLiteral("Записаны: ППЗУ 9–56."));
    EXPECT_FALSE(memoryPartlyWritten(f.session));
}

TEST(PartialWrite, ASegmentWhoseWriteFailedIsNotWrittenAgainWithoutBeingRead)
{
    MemoryFixture f(0);
    f.device->refuseBlockWrite(3);
    ASSERT_TRUE(f.memory.holdSegments({{9, 48}}));
    EXPECT_FALSE(f.memory.writeSegment(9, 48, {0, 100}, Closing::Close44));
    const int writes = f.bus->requestCount(";43;");
    // Written straight from the image, without the read a page write makes first.
    EXPECT_FALSE(f.memory.writeSegment(9, 48, {0, 100}, Closing::Close44));
    EXPECT_EQ(f.bus->requestCount(";43;"), writes);
    EXPECT_EQ(f.op.messageTexts().value(f.op.messageTexts().size() - 1),
              QStringLiteral("Данные для записи не прочитаны из подключенного прибора. Запись отменена."));
}

struct StopCase {
    int atBlock;     // the block write during which the stop comes
    int writtenUpTo; // one past the last byte the device then holds new
    const char* state;
};

TEST(PartialWrite, AStopFromOutsideEndsTheWriteAtTheEndOfTheSegmentInFlight)
{
    // Kind 0 in blocks of 8: segments 0-8, 9-56, 57-68, 69-86, 87-95.
    const StopCase cases[] = {
        {1, 9, "Записаны: ППЗУ 0–8.\r\nНе записаны: ППЗУ 9–56, ППЗУ 57–68, ППЗУ 69–86, ППЗУ 87–95.\r\n"},
        {2, 57, "Записаны: ППЗУ 0–8, ППЗУ 9–56.\r\nНе записаны: ППЗУ 57–68, ППЗУ 69–86, ППЗУ 87–95.\r\n"},
        {9, 87, "Записаны: ППЗУ 0–8, ППЗУ 9–56, ППЗУ 57–68, ППЗУ 69–86.\r\nНе записаны: ППЗУ 87–95.\r\n"},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.atBlock);
        std::shared_ptr<StopAtWrite> stop;
        MemoryFixture f(0, 8, 1, [&stop, &c](std::shared_ptr<sim::SimDevice> device) {
            stop = std::make_shared<StopAtWrite>(std::move(device), c.atBlock);
            return stop;
        });
        stop->watch(f.session.run);
        const QByteArray before = f.device->memory(SpaceParameters);
        QByteArray bytes = before.left(96);
        for (int i = 0; i < bytes.size(); ++i) {
            if (i != 9 && i != 10) { // the device stays where it listens
                bytes[i] = static_cast<char>(bytes.at(i) ^ 0x5A);
            }
        }
        f.session.writeJournal.plan(SpaceParameters, 0, 96);
        EXPECT_FALSE(f.memory.writeMemoryBlock(bytes, 0, {0, 100}, Closing::Close44, SpaceParameters));
        const QByteArray after = f.device->memory(SpaceParameters);
        EXPECT_EQ(after.left(c.writtenUpTo), bytes.left(c.writtenUpTo));
        EXPECT_EQ(after.mid(c.writtenUpTo, 96 - c.writtenUpTo), before.mid(c.writtenUpTo, 96 - c.writtenUpTo));
        EXPECT_EQ(f.bus->requestCount(";44;0;"), 1); // closed after the segment in flight
        EXPECT_EQ(writtenStateText(f.session), QString::fromUtf8(c.state) + kPartly);
    }
}

} // namespace
} // namespace velt
