// velt-orn-cli calibrate end to end over a pty: the simulated bench served
// by one process, the calibration run by another; the log on stdout, the
// exit status by the result, a calibrator that does not answer exits 2.
#include "support/WiredBenchSuite.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using velt::test::CliRun;
using velt::test::runCli;
using velt::test::SimulatorProcess;
using velt::test::WiredBenchSuite;

namespace {

// Each test writes its own settings file into a temporary directory and runs the CLI against the
// suite's simulator.
class CliCalibrateTest : public WiredBenchSuite {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings = dir.filePath(QStringLiteral("VELT_ORN.ini"));
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Short settling and measurement delays keep a full CLI calibration quick; the file uses
        // CRLF line ends.
        file.write("[Delays]\r\nSettingTimeADC=200\r\nSettingTimeDAC=200\r\nTimeBetweenMeasurements=50\r\n");
    }

    // The device and the calibrator are reached over the same simulator link, and channel 2 is
    // always used; any extra options follow the fixed ones.
    CliRun calibrate(const QString& what, const QString& calibratorAddress, const QStringList& more = {})
    {
        const QString port = simulator->link();
        return runCli(QStringList{QStringLiteral("--settings"), settings, QStringLiteral("calibrate"), what,
                                  QStringLiteral("--port"), port, QStringLiteral("--calibrator-port"), port,
                                  QStringLiteral("--calibrator-address"), calibratorAddress,
                                  QStringLiteral("--channel"), QStringLiteral("2")} +
                      more);
    }

    QTemporaryDir dir;
    QString settings;
};

} // namespace

TEST_F(CliCalibrateTest, AdcAndDacPassWithTheLogOnStdout)
{
    ASSERT_TRUE(simulator->ready());
    // The calibrator answers at address 7. The run log goes to stdout and the result lines to
    // stderr.
    const CliRun adc = calibrate(QStringLiteral("adc"), QStringLiteral("7"));
    EXPECT_EQ(adc.exitCode, 0) << adc.err.toStdString();
    EXPECT_TRUE(adc.out.contains(QStringLiteral("  Градуировка канала 2 АЦП началась.\n"))) << adc.out.toStdString();
    EXPECT_TRUE(adc.out.contains(QStringLiteral("  Измерение №3  ")));
    EXPECT_TRUE(adc.err.contains(QStringLiteral("[Градуировка АЦП] Прибор успешно прошёл градуировку!")));

    // "--modes 420" limits the DAC run to the 4-20 mA mode, so the 0-5 mA mode must not appear.
    const CliRun dac = calibrate(QStringLiteral("dac"), QStringLiteral("7"), {QStringLiteral("--modes"), QStringLiteral("420")});
    EXPECT_EQ(dac.exitCode, 0) << dac.err.toStdString();
    EXPECT_TRUE(dac.err.contains(QStringLiteral("Канал 2 режима ЦАП 4-20 мА успешно прошёл градуировку!")));
    EXPECT_FALSE(dac.err.contains(QStringLiteral("0-5 мА")));
}

TEST_F(CliCalibrateTest, SilentCalibratorAndBadOptions)
{
    ASSERT_TRUE(simulator->ready());
    // Address 9 gets no answer, which gives status 2.
    EXPECT_EQ(calibrate(QStringLiteral("adc"), QStringLiteral("9")).exitCode, 2);
    // An unknown calibration kind and an unknown mode list are both refused with status 64, apart
    // from the 2 of a silent calibrator.
    EXPECT_EQ(calibrate(QStringLiteral("volts"), QStringLiteral("7")).exitCode, 64);
    EXPECT_EQ(calibrate(QStringLiteral("dac"), QStringLiteral("7"), {QStringLiteral("--modes"), QStringLiteral("010")})
                  .exitCode,
              64);
}

// Every refusal says why: a DAC calibration of the indicator (it has no
// current output) and a channel the device does not have.
TEST(CliCalibrateRefusals, EachRefusalPrintsItsReason)
{
    struct Case {
        const char* device;
        const char* what;
        const char* channel;
        const char* reason;
    };
    const Case cases[] = {
        {"3:1:9600", "dac", "1", "[Градуировка ЦАП] У индикатора нет токового выхода: градуировка ЦАП невозможна."},
        {"0:1:9600", "adc", "3", "[Ошибка] У прибора нет канала 3."},
        {"0:1:9600", "dac", "4", "[Ошибка] У прибора нет канала 4."},
    };
    // The indicator answers a type code of its own.
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("VELT_ORN.ini"));
    QFile file(settings);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The same settings file is read by the simulator and by the CLI.
    file.write("[Connection]\r\nDeviceTypeVELT1Chanel=51\r\n");
    file.close();
    for (const Case& c : cases) {
        // A fresh simulator per case gives each device spec its own bench.
        SimulatorProcess simulator({QString::fromLatin1(c.device)}, settings,
                                   {QStringLiteral("--calibrator"), QStringLiteral("7:9600")});
        ASSERT_TRUE(simulator.ready());
        const CliRun run = runCli({QStringLiteral("--settings"), settings, QStringLiteral("calibrate"),
                                   QString::fromLatin1(c.what), QStringLiteral("--port"),
                                   simulator.link(), QStringLiteral("--calibrator-port"), simulator.link(),
                                   QStringLiteral("--calibrator-address"), QStringLiteral("7"),
                                   QStringLiteral("--channel"), QString::fromLatin1(c.channel)});
        // Each refusal exits with status 1 and prints its reason on stderr.
        EXPECT_EQ(run.exitCode, 1) << c.reason;
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.reason))) << run.err.toStdString();
    }
}

// A device that reads NaN at the 20 mA point: the step fails naming the
// point, the run ends with the device given back, nothing is computed from
// the reading, and the exit status says it failed.
TEST(CliCalibrateNoNumber, AdcStopsAtAReadingThatIsNoNumber)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString settings = dir.filePath(QStringLiteral("VELT_ORN.ini"));
    {
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Type codes apart, so the one-channel converter is told from the others.
        file.write("[Delays]\r\nSettingTimeADC=200\r\nSettingTimeDAC=200\r\nTimeBetweenMeasurements=50\r\n"
                   "[Connection]\r\nDeviceTypeVELT4Chanel=42\r\nDeviceTypeVELT2Chanel=49\r\nDeviceTypeVELT1Chanel=51\r\n");
    }
    // One device, the calibrator at 7, and a bad reading that yields NaN at the 20 mA point, as
    // the test name states.
    SimulatorProcess simulator({QStringLiteral("2:1:9600")}, settings,
                               {QStringLiteral("--calibrator"), QStringLiteral("7:9600"), QStringLiteral("--wire"),
                                QStringLiteral("1:1"), QStringLiteral("--bad-reading"), QStringLiteral("1:20:nan")});
    ASSERT_TRUE(simulator.ready());
    const QString port = simulator.link();
    // Reads the device's ADC page, so the coefficients can be compared before and after the failed
    // run.
    const auto coefficients = [&] {
        return runCli({QStringLiteral("--settings"), settings, QStringLiteral("page-read"), QStringLiteral("--port"),
                       port, QStringLiteral("--address"), QStringLiteral("1"), QStringLiteral("adc")});
    };
    const CliRun before = coefficients();
    ASSERT_EQ(before.exitCode, 0) << before.err.toStdString();

    const CliRun adc = runCli({QStringLiteral("--settings"), settings, QStringLiteral("calibrate"), QStringLiteral("adc"),
                               QStringLiteral("--port"), port, QStringLiteral("--address"), QStringLiteral("1"),
                               QStringLiteral("--calibrator-port"), port, QStringLiteral("--calibrator-address"),
                               QStringLiteral("7"), QStringLiteral("--channel"), QStringLiteral("1")});
    // The failed step gives status 1, names the point, and prints no success line.
    EXPECT_EQ(adc.exitCode, 1) << adc.err.toStdString();
    EXPECT_TRUE(adc.err.contains(
        QStringLiteral("[Ошибка] Измеренное значение, полученное из прибора в точке 20 мА, не является числом")))
        << adc.err.toStdString();
    EXPECT_FALSE(adc.err.contains(QStringLiteral("успешно")));
    // The log shows the device's original parameters being restored after the failure.
    EXPECT_TRUE(adc.out.contains(QStringLiteral("Восстановление исходных параметров прибора"))) << adc.out.toStdString();

    const CliRun after = coefficients();
    // Identical page output shows nothing was computed or written from the bad reading.
    EXPECT_EQ(after.out, before.out);
}
