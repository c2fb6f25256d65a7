// A server password in the settings file: a file others may read is
// reported (never with the password), and writing the settings back keeps
// the file's mode and its [History] section as they were.
#include "records/HistorySettings.h"
#include "shell/SettingsFile.h"
#include "support/ScriptedOperator.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velt;
using velt::test::ScriptedOperator;

TEST(HistorySettingsTest, APasswordOthersMayReadIsReportedAndTheModeIsKept)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("VELT_ORN.ini"));
    const auto write = [&path](const QByteArray& database, QFile::Permissions mode) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[History]\r\nDatabase=" + database + "\r\n");
        file.close();
        ASSERT_TRUE(QFile::setPermissions(path, mode));
    };
    const QFile::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QFile::Permissions groupToo = ownerOnly | QFileDevice::ReadGroup;
    const QFile::Permissions everyone = groupToo | QFileDevice::ReadOther;

    write("postgresql://line:s3cret@db/velt", everyone);
    const QString warning = exposedPasswordWarning(path, readHistorySettings(path));
    EXPECT_TRUE(warning.contains(QStringLiteral("пароль"))) << warning.toStdString();
    EXPECT_TRUE(warning.contains(QStringLiteral("~/.pgpass")));
    EXPECT_FALSE(warning.contains(QStringLiteral("s3cret")));
    write("postgresql://line:s3cret@db/velt", groupToo);
    EXPECT_FALSE(exposedPasswordWarning(path, readHistorySettings(path)).isEmpty());
    write("postgresql://line:s3cret@db/velt", ownerOnly);
    EXPECT_TRUE(exposedPasswordWarning(path, readHistorySettings(path)).isEmpty());
    write("postgresql://line@db/velt", everyone);
    EXPECT_TRUE(exposedPasswordWarning(path, readHistorySettings(path)).isEmpty());

    // Written back at exit: the mode and the address as they were.
    write("postgresql://line:s3cret@db/velt", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    ScriptedOperator op;
    bool accepted = false;
    const Settings settings = loadSettings(path, op, &accepted);
    ASSERT_TRUE(accepted);
    ASSERT_TRUE(saveSettings(path, settings));
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::ReadGroup);
    EXPECT_EQ(readHistorySettings(path).database, QStringLiteral("postgresql://line:s3cret@db/velt"));
}
