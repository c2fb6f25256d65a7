// The command-line tool end to end: a simulator served on a pty by one
// process, exchanges sent by another through QSerialPort.
#include "link/Frame.h"
#include "support/SimulatorProcess.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velt;
using velt::test::CliRun;
using velt::test::runCli;
using velt::test::SimulatorProcess;

TEST(CliExchange, ReplyWithValidChecksumOverTheSimulator)
{
    SimulatorProcess simulator({QStringLiteral("0:1:9600"), QStringLiteral("2:7:19200")});
    ASSERT_TRUE(simulator.ready());

    const CliRun typeCode = runCli({QStringLiteral("exchange"), QStringLiteral("--port"), simulator.link(),
                                    QStringLiteral("--speed"), QStringLiteral("9600"), QStringLiteral(":1;0;")});
    EXPECT_EQ(typeCode.exitCode, 0) << typeCode.err.toStdString();
    const QByteArray reply = typeCode.out.trimmed().toLatin1();
    EXPECT_EQ(checkReply(reply + "\r", false).verdict, ReplyVerdict::Valid);
    EXPECT_EQ(replyData(reply), QByteArray("49"));

    const CliRun version = runCli({QStringLiteral("exchange"), QStringLiteral("--port"), simulator.link(),
                                   QStringLiteral("--speed"), QStringLiteral("19200"), QStringLiteral(":7;254;")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith(QStringLiteral("!7;V5166.")));

    // The device at 19200 does not hear 9600; silence is exit status 2, quietly.
    const CliRun wrongSpeed = runCli({QStringLiteral("exchange"), QStringLiteral("--port"), simulator.link(),
                                      QStringLiteral("--speed"), QStringLiteral("9600"), QStringLiteral("--no-retry"),
                                      QStringLiteral(":7;0;")});
    EXPECT_EQ(wrongSpeed.exitCode, 2);
    EXPECT_TRUE(wrongSpeed.out.isEmpty());
    EXPECT_TRUE(wrongSpeed.err.isEmpty());
}

TEST(CliExchange, FailuresAndUsage)
{
    const CliRun missing = runCli({QStringLiteral("exchange"), QStringLiteral("--port"),
                                   QStringLiteral("/nonexistent/port"), QStringLiteral("--quiet"),
                                   QStringLiteral(":1;0;")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.startsWith(QStringLiteral("[Открытие порта] ")));

    for (const QStringList& bad : {QStringList{QStringLiteral("exchange"), QStringLiteral(":1;0;")},
                                   QStringList{QStringLiteral("exchange"), QStringLiteral("--port"), QStringLiteral("x"),
                                               QStringLiteral("--speed"), QStringLiteral("14400"),
                                               QStringLiteral(":1;0;")},
                                   QStringList{QStringLiteral("frobnicate")}, QStringList{},
                                   QStringList{QStringLiteral("ports"), QStringLiteral("--bogus")},
                                   QStringList{QStringLiteral("simulate"), QStringLiteral("--device"),
                                               QStringLiteral("9:1:9600")}}) {
        const CliRun run = runCli(bad);
        EXPECT_EQ(run.exitCode, 64) << bad.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("usage:")));
    }
}

TEST(CliPorts, ExtraPortsFromTheSettingsJoinTheSortedList)
{
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("VELT_ORN.ini"));
    QFile file(settings);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Connection]\r\nExtraPorts=/tmp/zz-line;COM2;;COM10\r\n");
    file.close();

    const CliRun run = runCli({QStringLiteral("--settings"), settings, QStringLiteral("ports")});
    EXPECT_EQ(run.exitCode, 0);
    const CliRun joined = runCli({QStringLiteral("--settings=") + settings, QStringLiteral("ports")});
    EXPECT_EQ(joined.exitCode, 0);
    EXPECT_EQ(joined.out, run.out);
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains(QStringLiteral("/tmp/zz-line")));
    EXPECT_LT(lines.indexOf(QStringLiteral("COM10")), lines.indexOf(QStringLiteral("COM2")));
    QStringList sorted = lines;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(lines, sorted);
}
