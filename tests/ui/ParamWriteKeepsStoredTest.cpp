// A parameter write from the window encodes only what the user changed: the
// numbers the page shows rounded keep the bytes the device holds.
#include "DemoWindowFixture.h"

#include "device/MemoryImage.h"
#include "sim/SimDevice.h"

#include <QLocale>

namespace velt::test {
namespace {

// Adds to the demo fixture a lookup of the simulated device at a bus address.
class ParamWriteKeepsStoredTest : public DemoWindowFixture {
protected:
    std::shared_ptr<sim::SimDevice> deviceAt(int address) const
    {
        // Stations that are not SimDevice are skipped. The result is null when no device has the
        // address.
        for (const auto& station : bus()->stations()) {
            if (auto device = std::dynamic_pointer_cast<sim::SimDevice>(station); device && device->address() == address) {
                return device;
            }
        }
        return nullptr;
    }
};

TEST_F(ParamWriteKeepsStoredTest, ChangingTheDigitsKeepsTheOutputMaximumAsStored)
{
    openConnected(QStringLiteral("1"));
    const auto device = deviceAt(1);
    ASSERT_TRUE(device);
    ASSERT_EQ(device->kind(), DeviceKind::TwoChannel);
    QByteArray memory = device->memory(0);
    // Plants 98.7654 in channel 1's OutputMax, which has more digits than the page shows. The
    // image is then sealed for 9 and 48 and written back to the device.
    ASSERT_TRUE(setFieldValue(memory, DeviceKind::TwoChannel, "1", "OutputMax", 1, 98.7654));
    sealSegment(memory, 9, 48, DeviceKind::TwoChannel);
    ASSERT_TRUE(device->writeMemory(0, 0, memory));
    // This is the byte offset of that field, so its four bytes can be compared after the write.
    const int at = fieldOffset(*findField(DeviceKind::TwoChannel, "1", "OutputMax", 1), 1);

    ASSERT_TRUE(runOperation([this] { find<QPushButton>("btnParamRead1")->click(); }));
    // The page shows the value with the default locale at five significant digits, so 98.7654
    // reads as 98.765.
    EXPECT_EQ(find<QLineEdit>("edOutputMax1")->text(), QLocale().toString(98.765, 'g', 5));
    find<QLineEdit>("edNumChars1")->setText(QStringLiteral("3"));
    // Drops the read's messages so that the write starts with none recorded.
    op_.clear();
    ASSERT_TRUE(runOperation([this] { find<QPushButton>("btnParamWrite1")->click(); }));

    const QByteArray after = device->memory(0);
    EXPECT_EQ(*fieldValue(after, DeviceKind::TwoChannel, "1", "NumChars", 1), 3.0);
    // Only NumChars was edited, so OutputMax must keep the planted bytes and must not be
    // re-encoded from the rounded 98.765.
    EXPECT_EQ(after.mid(at, 4), memory.mid(at, 4));
}

} // namespace
} // namespace velt::test
