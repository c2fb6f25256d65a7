#include "shell/DeviceSession.h"
#include "shell/DeviceDescription.h"
#include "shell/MemoryLayout.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <latch>
#include <thread>

using namespace velt;

namespace {

DeviceIdentity identityOf(DeviceKind kind, const char* family)
{
    const KindDescription& info = kindDescription(kind);
    DeviceIdentity identity;
    identity.kind = kind;
    identity.familyMajVer = QString::fromLatin1(family);
    identity.channelCount = info.inputChannels;
    identity.checksumWidth = info.checksumWidth;
    identity.blockSize = 10 + toInt(kind);
    identity.connected = true;
    return identity;
}

} // namespace

// The worker replaces the identity while the window reads it: every read is
// one whole identity, never the kind of one device with the layout of another.
TEST(DeviceSessionTest, IdentityIsReadAndReplacedWhole)
{
    DeviceSession session;
    const DeviceIdentity four = identityOf(DeviceKind::FourChannel, "41");
    const DeviceIdentity one = identityOf(DeviceKind::OneChannel11, "6");
    session.setIdentity(four);

    // The writer starts once the reader has read, and goes on until the
    // reader has read many times, so the two overlap however the threads are
    // scheduled.
    constexpr int kWrites = 20000;
    constexpr int kReadsDuringWrites = 1000;
    std::latch readerStarted(1);
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::thread writer([&] {
        readerStarted.wait();
        for (int i = 0; i < kWrites || reads.load() < kReadsDuringWrites; ++i) {
            session.setIdentity(i % 2 == 0 ? one : four);
            session.updateIdentity([&](DeviceIdentity& identity) { identity = i % 2 == 0 ? four : one; });
        }
        done = true;
    });
    int mixed = 0;
    do {
        const DeviceIdentity seen = session.identity();
        const DeviceIdentity& expected = seen.kind == DeviceKind::FourChannel ? four : one;
        mixed += (seen.familyMajVer != expected.familyMajVer || seen.channelCount != expected.channelCount ||
                  seen.checksumWidth != expected.checksumWidth || seen.blockSize != expected.blockSize)
                     ? 1
                     : 0;
        if (reads.fetch_add(1) == 0) {
            readerStarted.count_down();
        }
    } while (!done);
    writer.join();
    EXPECT_GE(reads.load(), kReadsDuringWrites);
    EXPECT_EQ(mixed, 0);
}

TEST(DeviceSessionTest, ImagesStartAtTheirKindsSizeAndAreReplacedWhole)
{
    DeviceSession session;
    for (int kind = 0; kind < kDeviceKindCount; ++kind) {
        const auto k = static_cast<DeviceKind>(kind);
        EXPECT_EQ(session.image(k).size(), imageSize(k)) << kind;
        EXPECT_EQ(session.image(k).count('\0'), imageSize(k)) << kind;
    }
    session.setImage(DeviceKind::Indicator, QByteArray(107, '\x5A'));
    EXPECT_EQ(session.image(DeviceKind::Indicator), QByteArray(107, '\x5A'));
    EXPECT_EQ(session.image(DeviceKind::OneChannel11).count('\0'), 107);
}

// Every wait of device work ends early when its operation is cancelled, and
// a new operation starts with no cancel request.
TEST(DeviceSessionTest, WaitsEndWhenTheOperationIsCancelled)
{
    DeviceSession session;
    EXPECT_TRUE(session.wait(0));
    EXPECT_TRUE(session.wait(5));

    const CancelToken token = session.beginOperation();
    QElapsedTimer timer;
    timer.start();
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        session.cancelOperation();
    });
    // A minute unless cancelled; the cancel comes after 50 ms.
    EXPECT_FALSE(session.wait(60000));
    canceller.join();
    EXPECT_LT(timer.elapsed(), 30000);
    EXPECT_TRUE(token.cancelled());
    EXPECT_FALSE(session.wait(0)); // still the cancelled operation

    session.beginOperation();
    EXPECT_TRUE(session.wait(1));
    EXPECT_TRUE(token.cancelled()); // the earlier token stays cancelled
}

TEST(DeviceSessionTest, WaitScaleShortensEveryWait)
{
    DeviceSession session;
    session.waitScale = 0.0;
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(session.wait(60000));
    EXPECT_LT(timer.elapsed(), 30000);
}
