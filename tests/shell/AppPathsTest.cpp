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
