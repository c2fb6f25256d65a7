// The readings command end to end: simulated devices served on a pty by one
// process, the readings polled by another; Ctrl+C leaves a readable archive.
#include "shell/TextCodec.h"
#include "support/SimulatorProcess.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>
#include <signal.h>

#include <gtest/gtest.h>

using velt::test::CliRun;
using velt::test::runCli;
using velt::test::SimulatorProcess;

namespace {

// Two devices and a settings file whose [Measure] section sets two decimals for the printed
// values.
class CliReadingsTest : public ::testing::Test {
protected:
    CliReadingsTest()
    {
        {
            QFile file(settings);
            if (file.open(QIODevice::WriteOnly)) {
                file.write("[Connection]\r\nDeviceTypeVELT4Chanel=42\r\nDeviceTypeVELT2Chanel=49\r\n"
                           "DeviceTypeVELT1Chanel=50\r\n[Measure]\r\nNumSignesToDisplay1=2\r\n");
            }
        }
        // A one-channel converter at address 1 and a two-channel one at 4.
        simulator = std::make_unique<SimulatorProcess>(
            QStringList{QStringLiteral("2:1:9600"), QStringLiteral("0:4:9600")}, settings);
    }

    // The same argument list serves both runCli and the QProcess of the Ctrl+C test. The readings
    // command and the address come before the test's extra options.
    QStringList arguments(const QString& address, const QStringList& more) const
    {
        return QStringList{QStringLiteral("--settings"),
                           settings,
                           QStringLiteral("readings"),
                           QStringLiteral("--port"),
                           simulator->link(),
                           QStringLiteral("--address"),
                           address} +
               more;
    }

    // The archive's lines (CP1251, CR LF), the empty rest after the last CR LF dropped.
    static QStringList archiveLines(const QString& path)
    {
        QFile file(path);
        // A missing archive gives an empty list, so the size assertions fail instead of any index
        // going out of range.
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        // Splitting "a\r\nb\r\n" on CR LF gives "a", "b" and an empty last part. The empty part is
        // removed next, leaving two lines.
        QStringList lines = velt::fromCp1251(file.readAll()).split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty()) {
            lines.removeLast();
        }
        return lines;
    }

    QTemporaryDir dir;
    QString settings = dir.filePath(QStringLiteral("VELT_ORN.ini"));
    std::unique_ptr<SimulatorProcess> simulator;
};

TEST_F(CliReadingsTest, PrintsOneRowPerCycleAndArchivesThem)
{
    ASSERT_TRUE(simulator->ready());
    const QString archive = dir.filePath(QStringLiteral("one.dat"));
    // Three cycles at the 0.1 s period, archived to a plain-text file.
    const CliRun run = runCli(
        arguments(QStringLiteral("1"), {QStringLiteral("--cycles"), QStringLiteral("3"), QStringLiteral("--period"),
                                        QStringLiteral("0.1"), QStringLiteral("--archive"), archive}));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList rows = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 3);
    for (const QString& row : rows) {
        const QStringList items = row.split(QLatin1Char('\t'));
        ASSERT_EQ(items.size(), 3) << row.toStdString(); // time of day, value, temperature
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(items.at(0)).hasMatch());
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^-?\\d+\\.\\d\\d$")).match(items.at(1)).hasMatch())
            << items.at(1).toStdString(); // two decimals from the settings
    }
    const QStringList lines = archiveLines(archive);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines.at(1), QStringLiteral("Time\t\t\tКанал 1\t\t\tTdevice"));
    for (int i = 0; i < 3; ++i) {
        // The archive separates columns with runs of tabs. Empty parts are skipped so the fields
        // match the single-tab fields of the printed row.
        EXPECT_EQ(lines.at(i + 2).split(QLatin1Char('\t'), Qt::SkipEmptyParts), rows.at(i).split(QLatin1Char('\t')));
    }
}

TEST_F(CliReadingsTest, RefusesABadPeriodOrAMissingFolder)
{
    ASSERT_TRUE(simulator->ready());
    struct Case {
        const char* address;
        QStringList more;
        const char* message;
    };
    // The smallest period depends on the device: address 4 refuses 0.5 s, and address 1 refuses
    // 0.05 s. Text that is not a number gets the same message as a period too small. The "none"
    // folder is never created, so neither archive file can be made.
    const Case cases[] = {
        {"4", {QStringLiteral("--period"), QStringLiteral("0.5")}, "Период опроса должен быть не меньше 1 с!"},
        {"1", {QStringLiteral("--period"), QStringLiteral("0.05")}, "Период опроса должен быть не меньше 0.1 с!"},
        {"1", {QStringLiteral("--period"), QStringLiteral("x")}, "Период опроса должен быть не меньше 0.1 с!"},
        {"1", {QStringLiteral("--archive"), dir.filePath(QStringLiteral("none/a.dat"))}, "[Создание файла]"},
        {"1",
         {QStringLiteral("--archive"), dir.filePath(QStringLiteral("none/a.xlsx"))},
         "[Установка связи с Microsoft Excel] Не удалось открыть книгу"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // --cycles 2 comes before the case's own options.
        const CliRun run = runCli(arguments(QString::fromLatin1(c.address),
                                            QStringList{QStringLiteral("--cycles"), QStringLiteral("2")} + c.more));
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message))) << run.err.toStdString();
        // Only our own message: one line, no library's line beside it.
        EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << run.err.toStdString();
    }
}

TEST_F(CliReadingsTest, CtrlCStopsWithTheArchiveClosedAndReadable)
{
    ASSERT_TRUE(simulator->ready());
    const QString archive = dir.filePath(QStringLiteral("long.dat"));
    QProcess process;
    // Started directly rather than through runCli, because the test must signal the process while
    // it runs.
    process.start(QStringLiteral(VELT_CLI_PATH),
                  arguments(QStringLiteral("4"),
                            {QStringLiteral("--cycles"), QStringLiteral("100000"), QStringLiteral("--period"),
                             QStringLiteral("1"), QStringLiteral("--archive"), archive}));
    ASSERT_TRUE(process.waitForStarted(10000));
    QByteArray out;
    // Waits until at least two rows have been printed, so the archive holds rows when the signal
    // arrives. The loop stops if no output comes within 10 s.
    while (out.count('\n') < 2 && process.waitForReadyRead(10000)) {
        out += process.readAllStandardOutput();
    }
    ASSERT_GE(out.count('\n'), 2);
    // SIGINT is sent to the process id, as Ctrl+C would send it from a terminal.
    ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), SIGINT), 0);
    ASSERT_TRUE(process.waitForFinished(10000));
    out += process.readAllStandardOutput();
    // NormalExit shows the program caught the signal and exited on its own with 130, rather than
    // being killed by it.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 130);

    const QStringList rows = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList lines = archiveLines(archive);
    // Two more lines than printed rows: each printed row, including those printed just before the
    // signal, reached the archive.
    ASSERT_EQ(lines.size(), rows.size() + 2);
    EXPECT_EQ(lines.at(1), QStringLiteral("Time\t\t\tКанал 1\t\t\tКанал 2\t\t\tTdevice"));
    EXPECT_EQ(lines.last().split(QLatin1Char('\t'), Qt::SkipEmptyParts), rows.last().split(QLatin1Char('\t')));
}

} // namespace
