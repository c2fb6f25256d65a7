#include "device/WritePauseRecord.h"

#include "device/MemoryFixture.h"
#include "shell/AppPaths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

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

// Without a runtime folder (runuser, cron, ssh) the records go to a folder
// of the user's own, never the shared temporary folder, and an ended pause
// leaves no record behind.
TEST(WritePausePrivateFolderTest, RecordsStayInTheUsersOwnFolderAndEndedOnesGo)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray previousRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray previousCache = qgetenv("XDG_CACHE_HOME");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));

    const QString port = QStringLiteral("/dev/ttyUSB0");
    const QString record = writePauseFile(port);
    const QString folder = home.filePath(QStringLiteral("cache/velt-orn-run"));
    EXPECT_EQ(QFileInfo(record).absolutePath(), folder);
    EXPECT_NE(QFileInfo(record).absolutePath(), QDir::tempPath()); // not the shared folder itself
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    DeviceSession session;
    session.writePauseEndsAtMs = now + 400;
    keepWritePause(port, session);
    ASSERT_TRUE(QFile::exists(record));
    // A record another run left behind whose pause is long over.
    const QString stale = writePauseFile(QStringLiteral("/dev/ttyUSB1"));
    QFile old(stale);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray::number(now - 60'000));
    old.close();

    removeEndedWritePauses(now);
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(record)); // still running
    removeEndedWritePauses(now + 401);
    EXPECT_FALSE(QFile::exists(record));

    // The next command waits the pause out and leaves no record of it.
    session.writePauseEndsAtMs = QDateTime::currentMSecsSinceEpoch() + 100;
    keepWritePause(port, session);
    ASSERT_TRUE(QFile::exists(record));
    waitOutKeptWritePause(port);
    EXPECT_FALSE(QFile::exists(record));

    qputenv("XDG_RUNTIME_DIR", previousRuntime);
    qputenv("XDG_CACHE_HOME", previousCache);
}

// A folder of that name is taken only when it is the user's own and closed to others.
TEST(WritePausePrivateFolderTest, AFolderOthersCanEnterOrALinkIsNotTaken)
{
    QTemporaryDir cache;
    ASSERT_TRUE(cache.isValid());
    const QString folder = cache.filePath(QStringLiteral("velt-orn-run"));
    const QByteArray encoded = QFile::encodeName(folder);

    EXPECT_EQ(privateRuntimeFolder(QString(), cache.path()), folder); // made
    ASSERT_EQ(::chmod(encoded.constData(), 0755), 0);
    EXPECT_EQ(privateRuntimeFolder(QString(), cache.path()), QString());
    ASSERT_EQ(::chmod(encoded.constData(), 0700), 0);
    EXPECT_EQ(privateRuntimeFolder(QString(), cache.path()), folder);

    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QFile::link(QDir::tempPath(), folder));
    EXPECT_EQ(privateRuntimeFolder(QString(), cache.path()), QString());
    // The session's runtime folder is used as it is.
    EXPECT_EQ(privateRuntimeFolder(cache.path(), QStringLiteral("/nonexistent")), cache.path());
}

} // namespace
