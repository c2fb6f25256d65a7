// page-read and page-write of the coefficient pages end to end: simulated
// devices served on a pty, the commands run as their own process.
#include "support/SimulatorProcess.h"

#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include <gtest/gtest.h>

using velt::test::CliRun;
using velt::test::runCli;
using velt::test::SimulatorProcess;

namespace {

// Runs page-read and page-write of the coefficient pages against four simulated devices of
// different kinds on one pty link, each command in its own process. Each test gets a fresh
// fixture: the constructor writes a settings file with the model codes and then starts a simulator
// given that same file. run() builds the full argument list, with --settings, --port and --address
// ahead of the page words, and read() turns a page-read into its output lines. The tests write and
// read back one value per page, check that a refused value leaves the page unchanged, and check
// that pages a device lacks are usage errors.
class CliCoefficientTest : public ::testing::Test {
protected:
    CliCoefficientTest()
    {
        {
            // The inner braces close the QFile before the simulator is created, so the model codes
            // are on disk when the simulator is handed the same path.
            QFile file(settings);
            if (file.open(QIODevice::WriteOnly)) {
                file.write("[Connection]\r\nDeviceTypeVELT4Chanel=42\r\nDeviceTypeVELT2Chanel=49\r\n"
                           "DeviceTypeVELT1Chanel=51\r\n");
            }
        }
        // A two-channel converter at 1, a one-channel one at 2, a one-input
        // two-output one at 3 and an indicator at 4.
        simulator =
            std::make_unique<SimulatorProcess>(QStringList{QStringLiteral("0:1:9600"), QStringLiteral("2:2:9600"),
                                                           QStringLiteral("4:3:9600"), QStringLiteral("3:4:9600")},
                                               settings);
    }

    // Every command gets the same settings file and link; only the address and the trailing words
    // change, e.g. address 3 with {"dac", "--channel", "2", "ed420MasKoef2=65535"}.
    CliRun run(const QString& command, int address, const QStringList& more)
    {
        return runCli(QStringList{QStringLiteral("--settings"), settings, command, QStringLiteral("--port"),
                                  simulator->link(), QStringLiteral("--address"), QString::number(address)} +
                      more);
    }
    // EXPECT rather than ASSERT, since an ASSERT cannot return a value; a failed read still
    // returns whatever lines were printed.
    QStringList read(int address, const QStringList& page)
    {
        const CliRun result = run(QStringLiteral("page-read"), address, page);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        // Each line is one name=value pair, so a written assignment can be looked for verbatim
        // among them.
        return result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // dir is declared before settings because members initialise in declaration order and settings
    // is built from dir.filePath; destroyed in reverse order, the simulator stops before the
    // folder is removed.
    QTemporaryDir dir;
    QString settings = dir.filePath(QStringLiteral("VELT_ORN.ini"));
    std::unique_ptr<SimulatorProcess> simulator;
};

TEST_F(CliCoefficientTest, EveryPageWritesAndReadsBack)
{
    ASSERT_TRUE(simulator->ready());
    struct Case {
        int address;
        QStringList page;
        QString assignment;
    };
    const QString channel = QStringLiteral("--channel");
    const Case cases[] = {
        {1, {"adc"}, "edScaleCorr2=12345"},
        {2, {"adc"}, "edScaleCorrT2=-42"},
        {3, {"dac", channel, "2"}, "ed420MasKoef2=65535"},
        {2, {"dac", channel, "1"}, "ed05NullDreif1=40001"},
        {4, {"tcorr"}, "edAdcK1=-99"},
        {1, {"tcorr"}, "edTmax=127"},
        {2, {"manual"}, "edManualScaleFactor=-7"},
        {3, {"manual"}, "edManualNullDreyf=99"},
    };
    for (const Case& c : cases) {
        // The page words and the assignment travel together, e.g. "page-write ... dac --channel 2
        // ed420MasKoef2=65535".
        const CliRun written = run(QStringLiteral("page-write"), c.address, c.page + QStringList{c.assignment});
        // Stops at the first failed write, since reading back a value that was never stored proves
        // nothing.
        ASSERT_EQ(written.exitCode, 0) << c.assignment.toStdString() << written.err.toStdString();
        EXPECT_TRUE(read(c.address, c.page).contains(c.assignment)) << c.assignment.toStdString();
    }
}

TEST_F(CliCoefficientTest, RefusedValuesFailAndLeaveTheDeviceAsItWas)
{
    ASSERT_TRUE(simulator->ready());
    struct Case {
        int address;
        QStringList page;
        QString assignment;
        QString message;
    };
    const Case cases[] = {
        {1, {"adc"}, "edNullDreyf2=40000", "Смещение нуля для 2 канала должно лежать в пределах 0-32767!"},
        {3,
         {"dac", "--channel", "2"},
         "ed05NullDreif2=65536",
         "Смещение нуля режима 0-5 для 2 канала должно лежать в пределах 0-65536!"},
        {4, {"tcorr"}, "edAdcK1=100", "Коэффициент АЦП Ka должен лежать в пределах -99 .. 99!"},
    };
    for (const Case& c : cases) {
        // The page is read before the write so the refused write can be shown to change nothing.
        const QStringList before = read(c.address, c.page);
        const CliRun refused = run(QStringLiteral("page-write"), c.address, c.page + QStringList{c.assignment});
        // Exit 1 marks a value the command refuses, e.g. edNullDreyf2=40000 against a range of
        // 0-32767 or edAdcK1=100 against -99 .. 99.
        EXPECT_EQ(refused.exitCode, 1) << c.assignment.toStdString();
        EXPECT_TRUE(refused.err.contains(QStringLiteral("[Ошибка] ") + c.message)) << refused.err.toStdString();
        // The whole page must match line for line, not just the one field, so a partial write
        // would show.
        EXPECT_EQ(read(c.address, c.page), before) << c.assignment.toStdString();
    }
}

TEST_F(CliCoefficientTest, PagesTheDeviceLacksAreUsageErrors)
{
    ASSERT_TRUE(simulator->ready());
    const QString channel = QStringLiteral("--channel");
    const QList<std::pair<int, QStringList>> cases = {
        {4, {"dac", channel, "1"}}, // the indicator has no DAC
        {1, {"dac", channel, "3"}}, // two outputs only
        {1, {"dac"}},               // no channel
        {1, {"manual"}},            // no manual correction on kind 0
        {3, {"adc", channel, "1"}}, // the ADC page takes no channel
    };
    // Each pair is an address and page words that the device kind at that address cannot take.
    for (const auto& [address, page] : cases) {
        // Exit 64 means these are usage errors: the command refuses them before exchanging
        // anything with the device.
        EXPECT_EQ(run(QStringLiteral("page-read"), address, page).exitCode, 64) << page.join(' ').toStdString();
    }
}

} // namespace
