// What the command line says about itself and about a port this user may
// not open.
#include "shell/AppVersion.h"
#include "support/SimulatorProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <grp.h>
#include <unistd.h>

using velt::test::CliRun;
using velt::test::runCli;

namespace {

// Both programs print the one version of the build; the window's answers
// without a display.
TEST(CliProgramInfo, VersionIsTheBuildsOne)
{
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(velt::applicationVersion()).hasMatch());
    const CliRun run = runCli({QStringLiteral("--version")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, QStringLiteral("velt-orn-cli ") + velt::applicationVersion() + QLatin1Char('\n'));

    QProcess window;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    window.setProcessEnvironment(environment);
    window.start(QStringLiteral(VELT_GUI_PATH), {QStringLiteral("--version")});
    ASSERT_TRUE(window.waitForFinished(60000));
    EXPECT_EQ(window.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(window.readAllStandardOutput()),
              QStringLiteral("velt-orn ") + velt::applicationVersion() + QLatin1Char('\n'));
}

// Asked for, the usage goes to stdout with success (so "--help | less" shows
// it); a wrong command line still gets it on stderr with the usage status.
TEST(CliProgramInfo, HelpGoesToStdoutAndUsageErrorsToStderr)
{
    struct Case {
        QStringList arguments;
        bool asked;
    };
    const Case cases[] = {
        {{QStringLiteral("--help")}, true},
        {{QStringLiteral("-h")}, true},
        {{QStringLiteral("--yes"), QStringLiteral("--help")}, true},
        {{QStringLiteral("history"), QStringLiteral("--help")}, true},
        {{}, false},
        {{QStringLiteral("--helpful")}, false},
        {{QStringLiteral("no-such-command")}, false},
        {{QStringLiteral("ports"), QStringLiteral("--help"), QStringLiteral("extra")}, false},
    };
    for (const Case& c : cases) {
        const std::string label = c.arguments.join(u' ').toStdString();
        const CliRun run = runCli(c.arguments);
        const QString& usage = c.asked ? run.out : run.err;
        const QString& other = c.asked ? run.err : run.out;
        EXPECT_EQ(run.exitCode, c.asked ? 0 : 64) << label;
        EXPECT_TRUE(usage.startsWith(QStringLiteral("usage: velt-orn-cli"))) << label;
        EXPECT_TRUE(usage.contains(QStringLiteral("  certificate "))) << label; // the whole usage
        EXPECT_TRUE(other.isEmpty()) << label << ": " << other.toStdString();
    }
}

// A user outside the port's group is told so and how to fix it, not just
// "Permission denied". Needs a superuser to act as another user.
TEST(CliProgramInfo, PortRefusedForWantOfPermissionSaysHowToGetIt)
{
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    const struct group* dialout = ::getgrnam("dialout");
    if (::geteuid() != 0 || setpriv.isEmpty() || dialout == nullptr) {
        GTEST_SKIP() << "needs a superuser, setpriv and the dialout group";
    }
    // A port file of root and dialout, as /dev/ttyUSB0 is, in a folder anyone may search.
    const QString folder = QDir::tempPath() + QStringLiteral("/velt-port-access-%1").arg(::getpid());
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                      QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    const QString port = folder + QStringLiteral("/ttyVELT0");
    {
        QFile file(port);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::chown(QFile::encodeName(port).constData(), 0, dialout->gr_gid), 0);
    QFile::setPermissions(port, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);

    QProcess process;
    process.start(setpriv, {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                            QStringLiteral("--clear-groups"), QStringLiteral(VELT_CLI_PATH),
                            QStringLiteral("exchange"), QStringLiteral("--port"), port, QStringLiteral(":1;0;")});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QDir(folder).removeRecursively();

    EXPECT_EQ(process.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.startsWith(QStringLiteral("[Открытие порта] Нет доступа к порту ") + port)) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("не входит в группу dialout"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("sudo usermod -aG dialout $USER"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("войдите в систему заново"))) << err.toStdString();
}

} // namespace
