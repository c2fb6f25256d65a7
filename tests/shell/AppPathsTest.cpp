/*
 * Tests the lookup of the settings file, the demonstration settings and the user guide.
 * defaultSettingsPath is checked both against the running executable and against given program and
 * configuration folders. settingsPathFromArgs is checked on command lines, and prepareSettingsFile
 * on first and later starts. PrefixTree builds a temporary installation layout for each case and
 * is discarded after it.
 */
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
    // The executable named test_shell must lie in the folder of the default settings file. This
    // shows that the no-argument defaultSettingsPath resolves beside the running program, and the
    // path is printed on failure.
    EXPECT_TRUE(QFileInfo(settings.absolutePath() + QStringLiteral("/test_shell")).isExecutable())
        << settings.absoluteFilePath().toStdString();
}

TEST(AppPaths, SettingsOptionPicksAnotherFile)
{
    // An absent option, an option without a value, an empty value and an empty argument list all
    // give the fallback. The value may follow as the next argument after other options, or be
    // joined with '='.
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

// A temporary <prefix> with a bin folder, laid out as a case needs.
struct PrefixTree {
    // A tree is valid only when the temporary folder exists and bin could be made; every test
    // asserts this first.
    PrefixTree() { valid = dir.isValid() && folder("bin"); }
    QString path(const char* relative) const { return QDir(dir.path()).filePath(QLatin1String(relative)); }
    // mkpath also succeeds when the folder already exists.
    bool folder(const char* relative) const { return QDir(dir.path()).mkpath(QLatin1String(relative)); }
    bool file(const char* relative, const QByteArray& bytes = {}) const
    {
        QFile out(path(relative));
        // Parent folders are made before the file is opened. Success needs every byte written; the
        // empty default makes an empty file.
        return QDir().mkpath(QFileInfo(out).absolutePath()) && out.open(QIODevice::WriteOnly) &&
               out.write(bytes) == bytes.size();
    }
    QTemporaryDir dir;
    bool valid = false;
};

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
    // Only owner permissions are set: read and execute always, write when asked.
    const auto allowWrites = [](const QString& folder, bool writable) {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                          (writable ? QFileDevice::WriteOwner : QFileDevice::Permissions()));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrefixTree prefix;
        ASSERT_TRUE(prefix.valid);
        ASSERT_TRUE(!c.installation || prefix.folder("share/velt-orn"));
        ASSERT_TRUE(!c.fileBeside || prefix.file("bin/VELT_ORN.ini"));
        const QString bin = prefix.path("bin");
        allowWrites(bin, !c.readOnlyFolder);
        // If the folder is still writable after write permission was removed, as for a superuser,
        // the case cannot be tested. Write permission is restored and the case skipped.
        if (c.readOnlyFolder && QFileInfo(bin).isWritable()) {
            allowWrites(bin, true);
            continue; // a superuser writes any folder
        }
        const QString config = prefix.path("home/.config/velt-orn");
        // The second argument is the configuration folder. An existing file beside the program
        // wins even in an installation or a read-only folder, as the cases show.
        EXPECT_EQ(defaultSettingsPath(bin, config), (c.expectBeside ? bin : config) + QStringLiteral("/VELT_ORN.ini"));
        // Write permission is restored so the temporary tree can be removed.
        allowWrites(bin, true);
    }
}

// The first demonstration start copies the installed demonstration settings
// into a new configuration folder; later starts keep what the user has.
TEST(AppPaths, FirstDemoStartCopiesTheDemonstrationSettings)
{
    PrefixTree prefix;
    ASSERT_TRUE(prefix.valid);
    // Before share/velt-orn/demo/VELT_ORN.ini exists, no demonstration path is found.
    EXPECT_TRUE(installedDemoSettingsPath(prefix.path("bin")).isEmpty());
    const QByteArray demoSettings("[Connection]\r\nPort=SIM1\r\n");
    ASSERT_TRUE(prefix.file("share/velt-orn/demo/VELT_ORN.ini", demoSettings));
    // The installed file is made read-only for everyone, so the check at the end of this block
    // shows that the copy is still writable by its owner.
    QFile::setPermissions(prefix.path("share/velt-orn/demo/VELT_ORN.ini"),
                          QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    const QString demo = installedDemoSettingsPath(prefix.path("bin"));
    ASSERT_FALSE(demo.isEmpty());

    const QString settings = prefix.path("home/.config/velt-orn/VELT_ORN.ini");
    const auto settingsBytes = [&settings] {
        QFile in(settings);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };
    ASSERT_TRUE(prepareSettingsFile(settings, demo));
    EXPECT_EQ(settingsBytes(), demoSettings);
    EXPECT_TRUE(QFile::permissions(settings) & QFileDevice::WriteOwner);

    // The user's own settings now replace the copy, and a second preparation must leave them as
    // they are.
    ASSERT_TRUE(prefix.file("home/.config/velt-orn/VELT_ORN.ini", "[Connection]\r\nPort=/dev/ttyUSB0\r\n"));
    ASSERT_TRUE(prepareSettingsFile(settings, demo));
    EXPECT_EQ(settingsBytes(), QByteArray("[Connection]\r\nPort=/dev/ttyUSB0\r\n"));

    // Without a demonstration start only the folder is made.
    const QString other = prefix.path("elsewhere/VELT_ORN.ini");
    // An empty demonstration path still counts as success; the folder is made and no file is made.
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
        {"beside the program", true, false, "bin/guide.html"},
        {"in the shared documentation", false, true, "share/doc/velt-orn/guide.html"},
        {"both: the one beside the program", true, true, "bin/guide.html"},
        {"none", false, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrefixTree prefix;
        ASSERT_TRUE(prefix.valid);
        // The shared documentation folder always exists, so in the "none" case userGuidePath finds
        // the folder but no file in it.
        ASSERT_TRUE(prefix.folder("share/doc/velt-orn"));
        ASSERT_TRUE(!c.besideProgram || prefix.file("bin/guide.html"));
        ASSERT_TRUE(!c.inSharedDocs || prefix.file("share/doc/velt-orn/guide.html"));

        // userGuidePath is expected to return a canonical path, or an empty string when there is
        // no guide.
        const QString expected =
            c.expected == nullptr ? QString() : QFileInfo(prefix.path(c.expected)).canonicalFilePath();
        EXPECT_EQ(userGuidePath(prefix.path("bin")), expected);
    }
}

} // namespace
} // namespace velt
