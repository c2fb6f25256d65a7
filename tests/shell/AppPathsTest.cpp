#include "shell/AppPaths.h"

#include "QtPrinters.h"

#include <QFileInfo>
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

} // namespace
} // namespace velt
