// The verify and accept commands end to end: a device and the calibrator on
// their bench served on a pty by one process, the command run by another.
#include "support/SimulatorProcess.h"

#include "shell/TextCodec.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using velt::test::CliRun;
using velt::test::runCli;
using velt::test::SimulatorProcess;

namespace {

// Fixture for verify and accept. SetUp only writes the settings file, so every test must call
// serve before run, since run reads simulator->link().
class CliVerifyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Connection]\r\nDeviceTypeVELT4Chanel=42\r\nDeviceTypeVELT2Chanel=49\r\nDeviceTypeVELT1Chanel=50\r\n"
                   "[Delays]\r\nSettingTimeADC=60\r\nSettingTimeDAC=60\r\nSettingTimeDACMode=60\r\n"
                   "TimeBetweenMeasurements=30\r\n");
    }

    // A two-channel converter at address 1 with channel 2 on the bench.
    void serve(bool tuned)
    {
        // The calibrator sits at address 7, wired by "1:2". "--tuned" is added only when the
        // device should pass.
        QStringList extra{QStringLiteral("--calibrator"), QStringLiteral("7:9600"), QStringLiteral("--wire"),
                          QStringLiteral("1:2")};
        if (tuned) {
            extra << QStringLiteral("--tuned");
        }
        simulator = std::make_unique<SimulatorProcess>(QStringList{QStringLiteral("0:1:9600")}, settings, extra);
        ASSERT_TRUE(simulator->ready());
    }

    // Fixes the channel to 2 and points both the device and the calibrator at the same pty. Extra
    // options are appended after the fixed --calibrator-address 7.
    CliRun run(const QString& command, const QStringList& more)
    {
        return runCli(QStringList{QStringLiteral("--settings"), settings, command, QStringLiteral("--port"),
                                  simulator->link(), QStringLiteral("--calibrator-port"), simulator->link(),
                                  QStringLiteral("--calibrator-address"), QStringLiteral("7"),
                                  QStringLiteral("--channel"), QStringLiteral("2")} +
                      more);
    }

    // Declared before settings, whose initialiser calls dir.filePath.
    QTemporaryDir dir;
    QString settings = dir.filePath(QStringLiteral("VELT_ORN.ini"));
    std::unique_ptr<SimulatorProcess> simulator;
};

TEST_F(CliVerifyTest, WellCalibratedPassesAndWritesItsReport)
{
    serve(true);
    const QString report = dir.filePath(QStringLiteral("r.rep"));
    // Class "0,1" appears in the report as "Класс точности 0.1", and --coef07 adds the 0.7 factor.
    // The report path lies in the fixture's temporary directory.
    const CliRun verify = run(QStringLiteral("verify"), {QStringLiteral("--modes"), QStringLiteral("adc,420"),
                                                         QStringLiteral("--class"), QStringLiteral("0,1"),
                                                         QStringLiteral("--coef07"), QStringLiteral("--report"), report});
    ASSERT_EQ(verify.exitCode, 0) << verify.err.toStdString();
    // Splitting without SkipEmptyParts keeps empty lines, but first() is still the first printed
    // line.
    const QStringList lines = verify.out.split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral("]  Поверка канала 2 началась.")));
    EXPECT_TRUE(verify.out.contains(QStringLiteral("]  Измерение №3  ")));
    // Exactly one edRelError line per requested mode: the ADC one first, then the 4-20 mA one.
    const QStringList fields = lines.filter(QRegularExpression(QStringLiteral("^edRelError")));
    ASSERT_EQ(fields.size(), 2);
    EXPECT_TRUE(fields.at(0).startsWith(QStringLiteral("edRelError2ACP=0")));
    EXPECT_TRUE(fields.at(1).startsWith(QStringLiteral("edRelError2CAP420=0")));
    EXPECT_TRUE(verify.out.contains(QStringLiteral("Канал преобразования режима 4-20 мА: Прибор успешно прошёл поверку\nrun=")));

    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The report is CP1251 text with CR LF line ends. Seven terminated lines split into eight
    // pieces, the last one empty.
    const QStringList reportLines = velt::fromCp1251(file.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_EQ(reportLines.size(), 8); // seven lines, each ended by CR LF
    EXPECT_TRUE(reportLines.at(0).startsWith(QStringLiteral("Поверка ВЕЛТ 5160/T1X  №")));
    EXPECT_EQ(reportLines.at(2), QStringLiteral("Класс точности 0.1, коэффициент 0.7"));
    EXPECT_EQ(reportLines.at(5), QStringLiteral("--\t\t--\t\t--\t\t--"));
    // Row 6 holds four columns separated by double tabs: the ADC error, two "--" placeholders,
    // then the 4-20 mA error, with the same numbers stdout printed.
    EXPECT_EQ(reportLines.at(6), fields.at(0).section('=', 1) + QStringLiteral("\t\t--\t\t--\t\t") +
                                     fields.at(1).section('=', 1));
}

// Exit code 3 is kept for a verification that ran to the end and failed. Stdout still ends with
// the verdict and a run id.
TEST_F(CliVerifyTest, MiscalibratedDeviceFailsWithItsOwnExitStatus)
{
    serve(false);
    const CliRun verify = run(QStringLiteral("verify"), {QStringLiteral("--modes"), QStringLiteral("adc")});
    EXPECT_EQ(verify.exitCode, 3) << verify.err.toStdString();
    EXPECT_TRUE(verify.out.contains(QStringLiteral("Канал измерения: Прибор не прошёл поверку\nrun=")));

    // accept prints four edRelError2 lines carrying OTK=, and fails with 3 as well.
    const CliRun accept = run(QStringLiteral("accept"), {QStringLiteral("--class"), QStringLiteral("0.5")});
    EXPECT_EQ(accept.exitCode, 3) << accept.err.toStdString();
    EXPECT_EQ(accept.out.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^edRelError2.*OTK="))).size(), 4);

    // A channel the device does not have, and no calibrator on the line.
    EXPECT_EQ(runCli({QStringLiteral("--settings"), settings, QStringLiteral("verify"), QStringLiteral("--port"),
                      simulator->link(), QStringLiteral("--calibrator-port"), simulator->link(),
                      QStringLiteral("--channel"), QStringLiteral("5")})
                  .exitCode,
              64);
    // A second --calibrator-address 9 follows the fixed 7. With no calibrator answering there, the
    // expected exit code is 2.
    const CliRun noCalibrator = run(QStringLiteral("verify"), {QStringLiteral("--calibrator-address"), QStringLiteral("9")});
    EXPECT_EQ(noCalibrator.exitCode, 2) << noCalibrator.err.toStdString();
}

} // namespace
