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

// Runs the CLI as separate processes against a simulator process serving devices on a pty link,
// and checks the exit-status contract of the exchange and ports commands. The first test sends
// real request bodies and checks the replies with checkReply and replyData; the second checks exit
// 1 for a port that cannot be opened and exit 64 with usage text for malformed command lines. The
// third proves that a request body is validated before any port is opened, using a port that does
// not exist as the probe. The last checks that ports merges the ExtraPorts entries from the
// settings into one sorted list, whichever way --settings is written.
TEST(CliExchange, ReplyWithValidChecksumOverTheSimulator)
{
    // Two devices on one link: address 1 at 9600 bit/s and address 7 at 19200 bit/s; each exchange
    // must use the speed of the device it addresses.
    SimulatorProcess simulator({QStringLiteral("0:1:9600"), QStringLiteral("2:7:19200")});
    ASSERT_TRUE(simulator.ready());

    const CliRun typeCode = runCli({QStringLiteral("exchange"), QStringLiteral("--port"), simulator.link(),
                                    QStringLiteral("--speed"), QStringLiteral("9600"), QStringLiteral(":1;0;")});
    EXPECT_EQ(typeCode.exitCode, 0) << typeCode.err.toStdString();
    // trimmed drops the newline the CLI prints after the reply.
    const QByteArray reply = typeCode.out.trimmed().toLatin1();
    // checkReply is given the reply with its CR terminator restored, since the printed line no
    // longer carries it.
    EXPECT_EQ(checkReply(reply + "\r", false).verdict, ReplyVerdict::Valid);
    EXPECT_EQ(replyData(reply), QByteArray("49"));

    const CliRun version = runCli({QStringLiteral("exchange"), QStringLiteral("--port"), simulator.link(),
                                   QStringLiteral("--speed"), QStringLiteral("19200"), QStringLiteral(":7;254;")});
    EXPECT_EQ(version.exitCode, 0);
    // The reply opens with "!" and the address it came from, so only the prefix is fixed.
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
    // A port that cannot be opened is exit 1, with the stage in brackets at the start of stderr.
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.startsWith(QStringLiteral("[Открытие порта] ")));

    // Each of these is malformed before any device is reached: no --port, a speed not accepted, an
    // unknown command, no arguments, an unknown option, and a simulate device spec the command
    // refuses.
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

// A well-formed body goes on to the exchange (here: a port that cannot be
// opened); any other is a usage error that says what is wrong with it.
TEST(CliExchange, BodyShapeIsCheckedBeforeAnything)
{
    // A case with a null fault must pass validation and reach the port, which then fails to open;
    // any other must stop at the body check with that fault in the message.
    const struct {
        QString body;
        const char* fault; // nothing: the body is accepted
    } cases[] = {
        {":1;0;", nullptr},
        {":12;40;2;", nullptr},
        {":1;41;100;0;", nullptr},
        {":1;43;0AFF;", nullptr},
        {":0;0;", nullptr},
        {"", "does not start with \":\""},
        {" :1;0;", "does not start with \":\""},
        {"1;0;", "does not start with \":\""},
        {":1;0", "does not end with \";\""},
        {":1;0;50730", "does not end with \";\""},
        {":;0;", "the address \"\" is not decimal digits"},
        {":x1;0;", "the address \"x1\" is not decimal digits"},
        {":-1;0;", "the address \"-1\" is not decimal digits"},
        {":1;", "no command after the address"},
        {":1;;0;", "field 1 after the address is empty"},
        {":1;40;;", "field 2 after the address is empty"},
        {":1;0;\r", "holds a CR at character 6"},
        {":1;0;\r:2;0;", "holds a CR at character 6"},
        {":1;0;\n", "character 6 (U+000A) is not printable ASCII"},
        {":1;\t0;", "character 4 (U+0009) is not printable ASCII"},
        {QStringLiteral(":1;й;"), "character 4 (U+0439) is not printable ASCII"},
        {QStringLiteral(":1;0;\u007f"), "character 6 (U+007F) is not printable ASCII"},
    };
    for (const auto& c : cases) {
        // The trace carries the body so a failure shows which input was tried.
        SCOPED_TRACE(c.body.toStdString());
        const CliRun run = runCli({QStringLiteral("exchange"), QStringLiteral("--port"),
                                   QStringLiteral("/nonexistent/port"), QStringLiteral("--quiet"), c.body});
        // Exit 1 with the port-opening message proves the body passed the shape check, since the
        // port is only reached afterwards.
        if (c.fault == nullptr) {
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_TRUE(run.err.startsWith(QStringLiteral("[Открытие порта] "))) << run.err.toStdString();
            continue;
        }
        // Character positions in the messages count from 1: in ":1;\t0;" the tab is at index 3,
        // reported as character 4.
        EXPECT_EQ(run.exitCode, 64);
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("bad request body: "))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.fault))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("usage:")));
        // The port-opening message must not appear, so a refused body never leads to opening the
        // port.
        EXPECT_FALSE(run.err.contains(QStringLiteral("[Открытие порта]")));
    }
}

TEST(CliPorts, ExtraPortsFromTheSettingsJoinTheSortedList)
{
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("VELT_ORN.ini"));
    QFile file(settings);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // ExtraPorts is a semicolon-separated list; this one holds an empty entry between COM2 and
    // COM10.
    file.write("[Connection]\r\nExtraPorts=/tmp/zz-line;COM2;;COM10\r\n");
    file.close();

    const CliRun run = runCli({QStringLiteral("--settings"), settings, QStringLiteral("ports")});
    EXPECT_EQ(run.exitCode, 0);
    // The joined form --settings=path must give output identical to the two-word form.
    const CliRun joined = runCli({QStringLiteral("--settings=") + settings, QStringLiteral("ports")});
    EXPECT_EQ(joined.exitCode, 0);
    EXPECT_EQ(joined.out, run.out);
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains(QStringLiteral("/tmp/zz-line")));
    // Plain string order puts COM10 before COM2, since '1' sorts before '2'.
    EXPECT_LT(lines.indexOf(QStringLiteral("COM10")), lines.indexOf(QStringLiteral("COM2")));
    QStringList sorted = lines;
    // std::sort compares QStrings by code unit, so the printed list must already be in that order.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(lines, sorted);
}
