// identify and search end to end: simulated devices served on a pty by one
// process, the command run by another through QSerialPort.
#include "support/SimulatorProcess.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using velt::test::CliRun;
using velt::test::runCli;
using velt::test::SimulatorProcess;

namespace {

// A settings file that gives the one-channel kinds a type code of their own.
class CliDeviceTest : public ::testing::Test {
protected:
    // The constructor writes the settings before any test starts a simulator with them, so the
    // simulated devices report the configured type codes 42, 49 and 50. If the file cannot be
    // opened, nothing is written.
    CliDeviceTest()
    {
        QFile file(settings);
        if (file.open(QIODevice::WriteOnly)) {
            file.write("[Connection]\r\nDeviceTypeVELT4Chanel=42\r\nDeviceTypeVELT2Chanel=49\r\n"
                       "DeviceTypeVELT1Chanel=50\r\n");
        }
    }

    // The --settings option goes before the arguments, so every command reads this fixture's file.
    CliRun run(const QStringList& arguments)
    {
        return runCli(QStringList{QStringLiteral("--settings"), settings} + arguments);
    }

    // dir is declared before settings, so it exists when settings calls dir.filePath.
    QTemporaryDir dir;
    QString settings = dir.filePath(QStringLiteral("VELT_ORN.ini"));
};

} // namespace

TEST_F(CliDeviceTest, IdentifyPrintsTheIdentityOfEachDevice)
{
    // Each spec reads kind:address:speed. For example, "1:3:115200" is the device that answers
    // identify at speed 115200 and address 3 with kind=1.
    SimulatorProcess simulator({QStringLiteral("1:3:115200"), QStringLiteral("3:5:9600")}, settings);
    ASSERT_TRUE(simulator.ready());

    const CliRun four =
        run({QStringLiteral("identify"), QStringLiteral("--port"), simulator.link(), QStringLiteral("--speed"),
             QStringLiteral("115200"), QStringLiteral("--address"), QStringLiteral("3")});
    EXPECT_EQ(four.exitCode, 0) << four.err.toStdString();
    // The exact stdout is compared. type=42 is the value the settings file sets, not a value built
    // into the program.
    EXPECT_EQ(four.out, QStringLiteral("kind=1\ntype=42\nversion=V5164x.2\nfamily=4x\ntemperature=24 °C\n"));

    const CliRun indicator =
        run({QStringLiteral("identify"), QStringLiteral("--port"), simulator.link(), QStringLiteral("--speed"),
             QStringLiteral("9600"), QStringLiteral("--address"), QStringLiteral("5")});
    EXPECT_EQ(indicator.exitCode, 0) << indicator.err.toStdString();
    EXPECT_EQ(indicator.out, QStringLiteral("kind=3\ntype=50\nversion=V5165.0\nfamily=5\ntemperature=24 °C\n"));
}

TEST_F(CliDeviceTest, IdentifyFailures)
{
    // A single kind 0 device at address 1 and speed 9600. Each case changes one detail from that.
    SimulatorProcess simulator({QStringLiteral("0:1:9600")}, settings);
    ASSERT_TRUE(simulator.ready());
    const QStringList base{QStringLiteral("identify"), QStringLiteral("--port"), simulator.link()};

    struct Case {
        QStringList extra;
        int exitCode;
        const char* err;
    };
    // A wrong speed or a wrong address gets no answer and exits 1. An address above 255 and an
    // address that is not a number get the same range message, also with exit 1, and nothing on
    // stdout.
    const Case cases[] = {
        {{QStringLiteral("--speed"), QStringLiteral("115200")}, 1, "[Проверка связи] Прибор не ответил.\n"},
        {{QStringLiteral("--address"), QStringLiteral("2")}, 1, "[Проверка связи] Прибор не ответил.\n"},
        {{QStringLiteral("--address"), QStringLiteral("256")},
         1,
         "[Ошибка] Сетевой адрес прибора должен лежать в пределах 0-255!\n"},
        {{QStringLiteral("--address"), QStringLiteral("x")},
         1,
         "[Ошибка] Сетевой адрес прибора должен лежать в пределах 0-255!\n"},
    };
    for (const Case& c : cases) {
        const CliRun result = run(base + c.extra);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.extra.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(result.err, QString::fromUtf8(c.err));
        EXPECT_TRUE(result.out.isEmpty());
    }

    // A missing --port, speed 14400, which the command does not accept, --address with no value,
    // and an unknown option are usage errors. Each exits 64 and prints the usage text.
    for (const QStringList& bad : {QStringList{QStringLiteral("identify")},
                                   base + QStringList{QStringLiteral("--speed"), QStringLiteral("14400")},
                                   base + QStringList{QStringLiteral("--address")},
                                   base + QStringList{QStringLiteral("--bogus"), QStringLiteral("1")}}) {
        const CliRun result = run(bad);
        EXPECT_EQ(result.exitCode, 64) << bad.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(result.err.contains(QStringLiteral("usage:")));
    }
}

TEST_F(CliDeviceTest, SearchListsTheDevicesFoundInOrder)
{
    // Two devices share speed 115200 at addresses 2 and 4. A third listens only at 9600, at
    // address 9.
    SimulatorProcess simulator(
        {QStringLiteral("0:2:115200"), QStringLiteral("41:4:115200"), QStringLiteral("3:9:9600")}, settings);
    ASSERT_TRUE(simulator.ready());
    const QString link = simulator.link();

    const CliRun range = run({QStringLiteral("search"), QStringLiteral("--port"), link, QStringLiteral("--speed"),
                              QStringLiteral("115200"), QStringLiteral("--addresses"), QStringLiteral("1-5")});
    EXPECT_EQ(range.exitCode, 0) << range.err.toStdString();
    // The lines are tab-separated as port, speed, address and a name for the kind, in rising
    // address order. The 9600 device is absent because only 115200 was probed.
    EXPECT_EQ(range.out,
              link + QStringLiteral("\t115200\t2\tТ10/T11/T12\n") + link + QStringLiteral("\t115200\t4\tТ1X-X4\n"));

    // One device per port: at 9600 only the indicator hears address 0; the
    // speeds are probed in list order whatever order they were given in.
    const CliRun oneDevice = run({QStringLiteral("search"), QStringLiteral("--port"), link, QStringLiteral("--speed"),
                                  QStringLiteral("19200"), QStringLiteral("--speed"), QStringLiteral("9600")});
    EXPECT_EQ(oneDevice.exitCode, 0) << oneDevice.err.toStdString();
    EXPECT_EQ(oneDevice.out, link + QStringLiteral("\t9600\t9\tОРН 310\n"));

    // Nothing listens at 57600. Finding nothing is not an error: the exit code is 0 and both
    // streams are empty.
    const CliRun nothing = run({QStringLiteral("search"), QStringLiteral("--port"), link, QStringLiteral("--speed"),
                                QStringLiteral("57600"), QStringLiteral("--addresses"), QStringLiteral("1-3")});
    EXPECT_EQ(nothing.exitCode, 0);
    EXPECT_TRUE(nothing.out.isEmpty());
    EXPECT_TRUE(nothing.err.isEmpty());
}

TEST_F(CliDeviceTest, SearchRangeErrorsAndUsage)
{
    // The port does not exist, so the range errors below must be reported before any port is
    // opened.
    const QStringList base{QStringLiteral("search"), QStringLiteral("--port"), QStringLiteral("/nonexistent/line")};
    struct Case {
        const char* range;
        const char* err;
    };
    // Each case breaks one rule: the maximum below the minimum, the minimum under 1, and the
    // maximum above 254. Each exits 1.
    const Case cases[] = {
        {"5-2", "[Ошибка] Максимальное значение диаппазона адресов должно быть больше минимального\n"},
        {"0-5", "[Ошибка] Минимальное значение диаппазона адресов должно лежать в пределах 1-254!\n"},
        {"1-255", "[Ошибка] Максимальное значение диаппазона адресов должно лежать в пределах 1-254!\n"},
    };
    for (const Case& c : cases) {
        const CliRun result = run(base + QStringList{QStringLiteral("--addresses"), QString::fromLatin1(c.range)});
        EXPECT_EQ(result.exitCode, 1) << c.range;
        EXPECT_EQ(result.err, QString::fromUtf8(c.err));
    }

    // A port that cannot be opened is passed over silently.
    const CliRun missing = run(base + QStringList{QStringLiteral("--speed"), QStringLiteral("115200")});
    EXPECT_EQ(missing.exitCode, 0);
    EXPECT_TRUE(missing.out.isEmpty());
    EXPECT_TRUE(missing.err.isEmpty());

    // A range without a dash, speed 14400, --port with no value and a stray word are usage errors
    // with exit 64. They are rejected before anything is probed.
    for (const QStringList& bad :
         {base + QStringList{QStringLiteral("--addresses"), QStringLiteral("5")},
          base + QStringList{QStringLiteral("--speed"), QStringLiteral("14400")},
          base + QStringList{QStringLiteral("--port")}, base + QStringList{QStringLiteral("extra")}}) {
        const CliRun result = run(bad);
        EXPECT_EQ(result.exitCode, 64) << bad.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(result.err.contains(QStringLiteral("usage:")));
    }
}
