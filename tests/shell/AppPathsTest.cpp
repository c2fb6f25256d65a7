#include "shell/AppPaths.h"

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velt {
namespace {

TEST(AppPaths, DefaultSettingsFileSitsBesideTheExecutable)
{
    const QFileInfo settings(defaultSettingsPath());
    EXPECT_EQ(settings.fileName(), QStringLiteral("VELT_ORN.ini"));
    EXPECT_TRUE(QFileInfo(settings.absolutePath() + QStringLiteral("/test_shell")).isExecutable())
        << settings.absoluteFilePath().toStdString();
}

TEST(AppPaths, SettingsOptionPicksAnotherFile)
{
    const QString fallback = defaultSettingsPath();
    const struct {
        QStringList args;
        QString expected;
    } cases[] = {
        {{"velt-orn"}, fallback},
        {{"velt-orn", "/mxa", "--settings", "/tmp/a.ini"}, "/tmp/a.ini"},
        {{"velt-orn-cli", "--settings=/tmp/b.ini", "connect"}, "/tmp/b.ini"},
        {{"velt-orn", "--settings"}, fallback},
        {{"velt-orn", "--settings="}, fallback},
        {{}, fallback},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(settingsPathFromArgs(c.args), c.expected) << c.args.join(' ').toStdString();
    }
}

// A portable copy keeps its settings beside the program; an installed one,
// whose folder is not the user's, in the user's configuration folder.
TEST(AppPaths, SettingsBesideAPortableProgramElseInTheUsersConfiguration)
{
    const struct {
        const char* name;
        bool installation; // <prefix>/share/velt-orn exists
        bool fileBeside;
        bool readOnlyFolder;
        bool expectBeside;
    } cases[] = {
        {"portable folder", false, false, false, true},
        {"portable folder with its file", false, true, false, true},
        {"installation", true, false, false, false},
        {"installation with a file beside the program", true, true, false, true},
        {"read-only folder", false, false, true, false},
        {"read-only folder with a writable file", false, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir prefix;
        ASSERT_TRUE(prefix.isValid());
        const QDir root(prefix.path());
        ASSERT_TRUE(root.mkpath(QStringLiteral("bin")));
        if (c.installation) {
            ASSERT_TRUE(root.mkpath(QStringLiteral("share/velt-orn")));
        }
        const QString bin = root.filePath(QStringLiteral("bin"));
        if (c.fileBeside) {
            QFile file(bin + QStringLiteral("/VELT_ORN.ini"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        if (c.readOnlyFolder) {
            QFile::setPermissions(bin, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            if (QFileInfo(bin).isWritable()) {
                QFile::setPermissions(bin, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
                continue; // a superuser writes any folder
            }
        }
        const QString config = root.filePath(QStringLiteral("home/.config/velt-orn"));
        EXPECT_EQ(defaultSettingsPath(bin, config),
                  (c.expectBeside ? bin : config) + QStringLiteral("/VELT_ORN.ini"));
        QFile::setPermissions(bin, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

// The first demonstration start copies the installed demonstration settings
// into a new configuration folder; later starts keep what the user has.
TEST(AppPaths, FirstDemoStartCopiesTheDemonstrationSettings)
{
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const QDir root(prefix.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("bin")));
    EXPECT_TRUE(installedDemoSettingsPath(root.filePath(QStringLiteral("bin"))).isEmpty());
    ASSERT_TRUE(root.mkpath(QStringLiteral("share/velt-orn/demo")));
    {
        QFile demo(root.filePath(QStringLiteral("share/velt-orn/demo/VELT_ORN.ini")));
        ASSERT_TRUE(demo.open(QIODevice::WriteOnly));
        demo.write("[Connection]\r\nPort=SIM1\r\n");
        demo.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    }
    const QString demo = installedDemoSettingsPath(root.filePath(QStringLiteral("bin")));
    ASSERT_FALSE(demo.isEmpty());

    const QString settings = root.filePath(QStringLiteral("home/.config/velt-orn/VELT_ORN.ini"));
    ASSERT_TRUE(prepareSettingsFile(settings, demo));
    QFile copied(settings);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("[Connection]\r\nPort=SIM1\r\n"));
    EXPECT_TRUE(copied.permissions() & QFileDevice::WriteOwner);
    copied.close();

    ASSERT_TRUE(copied.open(QIODevice::WriteOnly | QIODevice::Truncate));
    copied.write("[Connection]\r\nPort=/dev/ttyUSB0\r\n");
    copied.close();
    ASSERT_TRUE(prepareSettingsFile(settings, demo));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("[Connection]\r\nPort=/dev/ttyUSB0\r\n"));

    // Without a demonstration start only the folder is made.
    const QString other = root.filePath(QStringLiteral("elsewhere/VELT_ORN.ini"));
    ASSERT_TRUE(prepareSettingsFile(other, QString()));
    EXPECT_TRUE(QFileInfo(QFileInfo(other).absolutePath()).isDir());
    EXPECT_FALSE(QFileInfo::exists(other));
}

// An installation tree: <prefix>/bin holds the program, the guide lies
// beside it or in <prefix>/share/doc/velt-orn.
TEST(AppPaths, UserGuideBesideTheProgramElseInTheSharedDocumentation)
{
    const struct {
        const char* name;
        bool besideProgram;
        bool inSharedDocs;
        const char* expected; // relative to the prefix; nullptr: none
    } cases[] = {
        {"beside the program", true, false, "bin/README.md"},
        {"in the shared documentation", false, true, "share/doc/velt-orn/README.md"},
        {"both: the one beside the program", true, true, "bin/README.md"},
        {"none", false, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir prefix;
        ASSERT_TRUE(prefix.isValid());
        const QDir root(prefix.path());
        ASSERT_TRUE(root.mkpath(QStringLiteral("bin")));
        ASSERT_TRUE(root.mkpath(QStringLiteral("share/doc/velt-orn")));
        const auto place = [&](const char* relative) {
            QFile guide(root.filePath(QLatin1String(relative)));
            ASSERT_TRUE(guide.open(QIODevice::WriteOnly));
        };
        if (c.besideProgram) {
            place("bin/README.md");
        }
        if (c.inSharedDocs) {
            place("share/doc/velt-orn/README.md");
        }

        const QString expected = c.expected == nullptr
                                     ? QString()
                                     : QFileInfo(root.filePath(QLatin1String(c.expected))).canonicalFilePath();
        EXPECT_EQ(userGuidePath(root.filePath(QStringLiteral("bin"))), expected);
    }
}

} // namespace
} // namespace velt
