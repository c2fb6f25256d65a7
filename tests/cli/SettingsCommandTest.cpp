// page-read and page-write of the relay, indication and other settings pages
// end to end: simulated devices served on a pty, the commands run as their
// own process.
#include "support/SimulatorProcess.h"

#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include <gtest/gtest.h>

using velt::test::CliRun;
using velt::test::runCli;
using velt::test::SimulatorProcess;

namespace {

class CliSettingsTest : public ::testing::Test {
protected:
    CliSettingsTest()
    {
        {
            QFile file(settings);
            if (file.open(QIODevice::WriteOnly)) {
                file.write("[Connection]\r\nDeviceTypeVELT4Chanel=42\r\nDeviceTypeVELT2Chanel=49\r\n"
                           "DeviceTypeVELT1Chanel=51\r\n");
            }
        }
        // The one-channel converter at 1, the one-input two-output one at 2,
        // the four-channel XX variant at 3, the two-channel converter at 4.
        simulator = std::make_unique<SimulatorProcess>(
            QStringList{QStringLiteral("2:1:9600"), QStringLiteral("4:2:9600"), QStringLiteral("41:3:9600"),
                        QStringLiteral("0:4:9600")},
            settings);
    }

    CliRun run(const QString& command, int address, const QStringList& more)
    {
        return runCli(QStringList{QStringLiteral("--settings"), settings, command, QStringLiteral("--port"),
                                  simulator->link(), QStringLiteral("--address"), QString::number(address)} +
                      more);
    }

    static QStringList lines(const QString& text) { return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

    QTemporaryDir dir;
    QString settings = dir.filePath(QStringLiteral("VELT_ORN.ini"));
    std::unique_ptr<SimulatorProcess> simulator;
};

TEST_F(CliSettingsTest, TheRelayTableCellsAreAddressedByTheirControlNames)
{
    ASSERT_TRUE(simulator->ready());
    const CliRun written = run(QStringLiteral("page-write"), 2,
                               {QStringLiteral("relays"), QStringLiteral("btn_7_3=2"), QStringLiteral("btn_2_3=1"),
                                QStringLiteral("btn_1_6=2"), QStringLiteral("ed_5_3=-12.5"),
                                QStringLiteral("edNewMazhoriki=0.95")});
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
    EXPECT_TRUE(lines(written.out).contains(QStringLiteral("edNewMazhoriki=1")));

    const CliRun read = run(QStringLiteral("page-read"), 2, {QStringLiteral("relays")});
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
    for (const char* line : {"btn_7_3=2", "btn_2_3=1", "btn_1_6=2", "ed_5_3=-12.5", "edNewMazhoriki=1"}) {
        EXPECT_TRUE(lines(read.out).contains(QString::fromLatin1(line))) << line;
    }
}

TEST_F(CliSettingsTest, FixedRelaysIndicationAndOtherSettingsRoundTrip)
{
    ASSERT_TRUE(simulator->ready());
    struct Case {
        int address;
        const char* page;
        QStringList set;
    };
    const Case cases[] = {
        {1, "relays", {"edLevel1=55.5", "btnUMoreLevel12=1", "btnLevelMoreU12=0", "edMazhoriki=7"}},
        {3, "indication", {"edBrightness=4", "cbIndicationRegime=1", "edChanel=3", "edIndicationTime=20"}},
        {1, "other", {"edPass=9999", "chbManualCorrection=1"}},
        {2, "other", {"edLCDBrightness=8", "edLEDsBrightness=2"}},
    };
    for (const Case& c : cases) {
        const CliRun written =
            run(QStringLiteral("page-write"), c.address, QStringList{QString::fromLatin1(c.page)} + c.set);
        ASSERT_EQ(written.exitCode, 0) << c.page << written.err.toStdString();
        const CliRun read = run(QStringLiteral("page-read"), c.address, {QString::fromLatin1(c.page)});
        ASSERT_EQ(read.exitCode, 0) << c.page << read.err.toStdString();
        for (const QString& line : c.set) {
            EXPECT_TRUE(lines(read.out).contains(line)) << c.page << " " << line.toStdString();
        }
    }
}

TEST_F(CliSettingsTest, RefusesPagesTheDeviceLacksAndValuesOutOfRange)
{
    ASSERT_TRUE(simulator->ready());
    // The two-channel converter has none of the three pages.
    for (const char* page : {"relays", "indication", "other"}) {
        EXPECT_EQ(run(QStringLiteral("page-read"), 4, {QString::fromLatin1(page)}).exitCode, 64) << page;
    }
    // A control of the other kind's relay editor is not on this device's page.
    EXPECT_EQ(run(QStringLiteral("page-write"), 1, {QStringLiteral("relays"), QStringLiteral("btn_1_1=1")}).exitCode,
              64);

    const CliRun refused =
        run(QStringLiteral("page-write"), 2, {QStringLiteral("other"), QStringLiteral("edLCDBrightness=9")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("Яркость ЖКИ индикатора должна лежать в диапазоне 0..8!")));
    const CliRun zero =
        run(QStringLiteral("page-write"), 1, {QStringLiteral("relays"), QStringLiteral("edMazhoriki=0")});
    EXPECT_EQ(zero.exitCode, 1);
    EXPECT_TRUE(zero.err.contains(QStringLiteral("Задержка срабатывания реле должна лежать в пределах 1..8!")));
    const CliRun after = run(QStringLiteral("page-read"), 2, {QStringLiteral("other")});
    EXPECT_FALSE(lines(after.out).contains(QStringLiteral("edLCDBrightness=9")));
}

} // namespace
