// The calibrator command end to end: a simulated calibrator served on a pty
// by one process, the command run by another through QSerialPort.
#include "support/SimulatorProcess.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using velt::test::CliRun;
using velt::test::runCli;
using velt::test::SimulatorProcess;

namespace {

// Runs the CLI's calibrator command as its own process against a simulator process that serves a
// converter and a calibrator on one pty link. SetUpTestSuite starts that simulator once for the
// whole suite and TearDownTestSuite deletes it, so both tests share one running device and each
// first asserts ready(). calibrator() builds the argument list, with --settings placed ahead of
// the command word, and port() supplies the simulator's link. One test checks the printed results
// of identify, generate and measure; the other runs a table of failures through their exit codes
// and the start of stderr.
class CliCalibratorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        simulator = new SimulatorProcess({QStringLiteral("0:1:9600")}, {},
                                         {QStringLiteral("--calibrator"), QStringLiteral("7:9600")});
    }
    static void TearDownTestSuite()
    {
        delete simulator;
        simulator = nullptr;
    }

    CliRun calibrator(const QStringList& arguments, const QString& settings = {})
    {
        QStringList all;
        if (!settings.isEmpty()) {
            all << QStringLiteral("--settings") << settings;
        }
        all << QStringLiteral("calibrator") << arguments;
        return runCli(all);
    }
    QString port() const { return simulator->link(); }

    static SimulatorProcess* simulator;
};

// One definition for the whole suite; it points at a live simulator only between SetUpTestSuite
// and TearDownTestSuite.
SimulatorProcess* CliCalibratorTest::simulator = nullptr;

} // namespace

TEST_F(CliCalibratorTest, IdentifyGenerateAndMeasure)
{
    // Without a started simulator every later call would only time out on a link that does not
    // exist, so the test stops here instead.
    ASSERT_TRUE(simulator->ready());
    const CliRun identify = calibrator({QStringLiteral("identify"), QStringLiteral("--port"), port(),
                                        QStringLiteral("--address"), QStringLiteral("7")});
    EXPECT_EQ(identify.exitCode, 0) << identify.err.toStdString();
    // Results come as name=value lines; the model code 15 here is the one the failure table
    // contradicts through its settings file.
    EXPECT_EQ(identify.out, QStringLiteral("model=15\nname=КАЛМ7000\n"));

    // Options in any order, a comma as separator; the mode setup (64 64) goes
    // before the digits of 12.5.
    const CliRun generate = calibrator({QStringLiteral("--address"), QStringLiteral("7"), QStringLiteral("generate"),
                                        QStringLiteral("--port"), port(), QStringLiteral("12,5")});
    EXPECT_EQ(generate.exitCode, 0) << generate.err.toStdString();
    EXPECT_EQ(generate.out, QStringLiteral("keys=64 64 52 68 69 51 64\n"));

    // Nothing is wired to its input: it measures no current.
    const CliRun measure =
        calibrator({QStringLiteral("measure"), QStringLiteral("--port"), port(), QStringLiteral("--address"),
                    QStringLiteral("7"), QStringLiteral("--speed"), QStringLiteral("9600")});
    EXPECT_EQ(measure.exitCode, 0) << measure.err.toStdString();
    // A measured current prints as one line with four decimals, so a zero reading is "0.0000".
    EXPECT_EQ(measure.out, QStringLiteral("0.0000\n"));
}

TEST_F(CliCalibratorTest, FailuresFollowTheExitContract)
{
    ASSERT_TRUE(simulator->ready());
    QTemporaryDir dir;
    // This settings file goes to one case only: it sets the KALM7000 model code to 16 while the
    // simulated calibrator reports model=15, so identify must refuse the device type and exit 1.
    const QString otherModels = dir.filePath(QStringLiteral("VELT_ORN.ini"));
    QFile file(otherModels);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The ini is written with CRLF line ends, as the other settings files in these tests are.
    file.write("[Connection]\r\nDeviceTypeKALM7000=16\r\n");
    file.close();

    struct Case {
        const char* name;
        QStringList arguments;
        QString settings;
        int exitCode;
        QString err; // the start of stderr
    };
    const QString p = port();
    // The exit codes this table pins down: 1 for a refused address or device type, 2 when nothing
    // answers at address 9, and 64 for each usage error: an unknown action, generate with no
    // current, a current with two commas, and a speed outside the calibrator's list.
    const Case cases[] = {
        {"address out of range",
         {"measure", "--port", p, "--address", "255"},
         {},
         1,
         "[Ошибка] Сетевой адрес КАЛМ должен лежать в пределах 0-254!\n"},
        {"nobody at the address",
         {"measure", "--port", p, "--address", "9"},
         {},
         2,
         "[Проверка связи] КАЛМ не ответил.\n"},
        {"another model code",
         {"identify", "--port", p, "--address", "7"},
         otherModels,
         1,
         "[Проверка типа прибора] Данный прибор не относится к типам КАЛМ7000, КАЛМ390. Изменить тип можно в "
         "ini-файле.\n"},
        {"unknown action", {"calibrate", "--port", p}, {}, 64, "usage:"},
        {"generate without a current", {"generate", "--port", p}, {}, 64, "usage:"},
        {"current that is no number", {"generate", "4,0,0", "--port", p}, {}, 64, "bad current"},
        {"calibrator speed list", {"identify", "--port", p, "--speed", "38400"}, {}, 64, "speed 38400 is not in"},
    };
    for (const Case& c : cases) {
        // Labels any failed expectation with the case name, since all cases share the same three
        // checks.
        SCOPED_TRACE(c.name);
        const CliRun run = calibrator(c.arguments, c.settings);
        EXPECT_EQ(run.exitCode, c.exitCode);
        // Only the start of stderr is fixed, so text after the first message, such as the rest of
        // a usage listing, may change freely.
        EXPECT_TRUE(run.err.startsWith(c.err)) << run.err.toStdString();
        // Each failure must leave stdout empty, so scripts reading the output never see partial
        // results.
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
}
