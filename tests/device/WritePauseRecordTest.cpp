#include "device/WritePauseRecord.h"

#include "device/MemoryFixture.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velt;
using namespace velt::test;

namespace {

// The pause files go to a runtime folder of the test's own.
class WritePauseRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid());
        previous = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", previous); }

    QTemporaryDir runtime;
    QByteArray previous;
};

TEST_F(WritePauseRecordTest, TheNextCommandOnThePortFindsWhatIsLeftOfThePause)
{
    const QString port = QStringLiteral("/dev/pts/7");
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    DeviceSession session;
    session.writePauseEndsAtMs = now + 500;
    keepWritePause(port, session);

    EXPECT_TRUE(writePauseFile(port).startsWith(runtime.path() + QLatin1Char('/')));
    EXPECT_EQ(keptWritePauseLeft(port, now), 500);
    EXPECT_EQ(keptWritePauseLeft(port, now + 300), 200);
    EXPECT_EQ(keptWritePauseLeft(port, now + 900), 0);
    // Every port keeps its own pause.
    EXPECT_EQ(keptWritePauseLeft(QStringLiteral("/dev/pts/8"), now), 0);
    EXPECT_NE(writePauseFile(port), writePauseFile(QStringLiteral("/dev/pts_7")));
}

TEST_F(WritePauseRecordTest, OnlyARunningPauseIsKeptAndNoneHoldsLongerThanThePause)
{
    const QString port = QStringLiteral("SIM1");
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    DeviceSession session;
    session.writePauseEndsAtMs = now - 10; // over before the command ended
    keepWritePause(port, session);
    EXPECT_FALSE(QFile::exists(writePauseFile(port)));

    // A damaged file or a clock set back never holds a command longer than the pause.
    QFile file(writePauseFile(port));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::number(now + 60'000));
    file.close();
    EXPECT_EQ(keptWritePauseLeft(port, now), kWritePauseMs);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("not a time");
    file.close();
    EXPECT_EQ(keptWritePauseLeft(port, now), 0);
}

// A closed memory write tells the session when its pause ends; a write
// that is not closed starts none.
TEST_F(WritePauseRecordTest, AClosedWriteMarksTheEndOfItsPause)
{
    MemoryFixture f(0, 40);
    const QByteArray block = f.device->memory(SpaceParameters).left(9);
    ASSERT_TRUE(f.memory.writeMemoryBlock(block, 0, {0, 100}, Closing::None, SpaceParameters));
    EXPECT_EQ(f.session.writePauseEndsAtMs.load(), 0);

    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    ASSERT_TRUE(f.memory.writeMemoryBlock(block, 0, {0, 100}, Closing::Close44, SpaceParameters));
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    EXPECT_GE(f.session.writePauseEndsAtMs.load(), before + kWritePauseMs);
    EXPECT_LE(f.session.writePauseEndsAtMs.load(), after + kWritePauseMs);
}

} // namespace
