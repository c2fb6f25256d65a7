// The settings file named by --settings: what is no settings file stops the
// command with a message at once instead of running it on other settings.
#include "support/SimulatorProcess.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using velt::test::CliRun;
using velt::test::runCli;

namespace {

TEST(CliSettingsFile, WhatIsNoSettingsFileStopsTheCommandWithAMessage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        QString path;
        QString reason;
    } cases[] = {
        {QStringLiteral("/dev/zero"), QStringLiteral("Это не обычный файл")},
        {dir.path(), QStringLiteral("Это не обычный файл")},
    };
    for (const auto& c : cases) {
        const CliRun run = runCli({QStringLiteral("--settings"), c.path, QStringLiteral("ports")});
        EXPECT_EQ(run.exitCode, 1) << c.path.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("Файл настроек «%1» не прочитан: %2.").arg(c.path, c.reason)))
            << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
    // A missing file is no fault: the defaults apply.
    EXPECT_EQ(runCli({QStringLiteral("--settings"), dir.filePath(QStringLiteral("none.ini")), QStringLiteral("ports")})
                  .exitCode,
              0);
}

} // namespace
