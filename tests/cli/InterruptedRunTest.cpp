// Procedures on the command line are never left half-done: Ctrl+C during a
// calibration or a verification ends the run through its finish path, so
// the device's memory is afterwards exactly as before the run, and the
// command exits 130; a second Ctrl+C during the restore ends at once and
// says so. A channel that is not connected ends a calibration (nobody can
// connect it) instead of starting the settling again for ever.
#include "support/SimulatorProcess.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using velt::test::CliRun;
using velt::test::runCli;
using velt::test::runCliInterrupted;
using velt::test::SimulatorProcess;

namespace {

// The log line of the preparation; the command prints it once the next
// line begins, which is after the prepared parameters were written.
const QString kPrepared = QStringLiteral("Установка диапазонов преобразования");
const QString kRestoring = QStringLiteral("Восстановление исходных параметров прибора");

class CliInterruptedRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A long settling, so that the signal arrives while the run waits.
        file.write("[Delays]\r\nSettingTimeADC=4000\r\nSettingTimeDAC=4000\r\nTimeBetweenMeasurements=50\r\n");
    }

    // A two-channel converter at address 1, channel 2 on the calibrator's bench.
    void serve(const QString& wire = QStringLiteral("1:2"))
    {
        simulator = std::make_unique<SimulatorProcess>(
            QStringList{QStringLiteral("0:1:9600")}, settings,
            QStringList{QStringLiteral("--calibrator"), QStringLiteral("7:9600"), QStringLiteral("--wire"), wire});
        ASSERT_TRUE(simulator->ready());
    }

    // The device's whole memory as memory-save writes it.
    QByteArray memory(const QString& name)
    {
        const QString path = dir.filePath(name + QStringLiteral(".bin"));
        const CliRun save = runCli({QStringLiteral("--settings"), settings, QStringLiteral("memory-save"),
                                    QStringLiteral("--port"), simulator->link(), path});
        EXPECT_EQ(save.exitCode, 0) << save.err.toStdString();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    QStringList arguments(const QString& command, const QStringList& more) const
    {
        return QStringList{QStringLiteral("--settings"), settings, command} + more +
               QStringList{QStringLiteral("--port"), simulator->link(), QStringLiteral("--calibrator-port"),
                           simulator->link(), QStringLiteral("--calibrator-address"), QStringLiteral("7"),
                           QStringLiteral("--channel"), QStringLiteral("2")};
    }

    QTemporaryDir dir;
    QString settings = dir.filePath(QStringLiteral("VELT_ORN.ini"));
    std::unique_ptr<SimulatorProcess> simulator;
};

TEST_F(CliInterruptedRunTest, CtrlCRestoresTheDeviceAndExits130)
{
    const QStringList commands[] = {
        {QStringLiteral("calibrate"), QStringLiteral("adc")},
        {QStringLiteral("calibrate"), QStringLiteral("all")},
        {QStringLiteral("verify"), QStringLiteral("--modes"), QStringLiteral("adc,420")},
    };
    serve();
    for (const QStringList& command : commands) {
        const std::string title = command.join(' ').toStdString();
        const QByteArray before = memory(QStringLiteral("before"));
        ASSERT_FALSE(before.isEmpty());
        const CliRun run = runCliInterrupted(arguments(command.first(), command.mid(1)), kPrepared);
        EXPECT_EQ(run.exitCode, 130) << title << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("[Прерывание] Работа с прибором остановлена"))) << title;
        EXPECT_TRUE(run.out.contains(kRestoring)) << title << run.out.toStdString();
        // Nothing after the signal: no coefficients were computed or written.
        EXPECT_FALSE(run.err.contains(QStringLiteral("успешно"))) << title;
        EXPECT_EQ(memory(QStringLiteral("after")), before) << title;
    }
}

TEST_F(CliInterruptedRunTest, ASecondCtrlCEndsAtOnceAndSaysTheDeviceMayKeepItsPreparation)
{
    serve();
    const CliRun run = runCliInterrupted(arguments(QStringLiteral("calibrate"), {QStringLiteral("adc")}), kPrepared, 2);
    EXPECT_EQ(run.exitCode, 130) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("прибор может сохранить параметры, установленные для градуировки")))
        << run.err.toStdString();
}

TEST_F(CliInterruptedRunTest, AChannelNotConnectedEndsTheCalibrationWithTheDeviceRestored)
{
    serve(QStringLiteral("1:2:unplugged"));
    const QByteArray before = memory(QStringLiteral("before"));
    const CliRun run = runCli(arguments(QStringLiteral("calibrate"), {QStringLiteral("adc")}));
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("Измеренный ток слишком мал."))) << run.err.toStdString();
    EXPECT_EQ(run.err.count(QStringLiteral("Измеренный ток слишком мал.")), 1);
    EXPECT_TRUE(run.out.contains(kRestoring)) << run.out.toStdString();
    EXPECT_EQ(memory(QStringLiteral("after")), before);
}

} // namespace
