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

// Fixture shared by the settings-page tests: each test gets a new temporary directory, a new
// settings file and a new simulator process serving four devices. Values written in one test
// therefore never carry into another. Within one test, the device keeps what each command wrote.
class CliSettingsTest : public ::testing::Test {
protected:
    // The settings file is written before the simulator is built, because its path is handed to
    // the SimulatorProcess constructor along with the four device specs.
    CliSettingsTest()
    {
        {
            // The inner braces close the QFile before the simulator starts, so the whole text is
            // on disk by then.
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

    // Builds the command line in a fixed order: settings, the command, the simulator's pty, the
    // address, then the page and its values. For example, run("page-read", 2, {"relays"}) ends in
    // "--address 2 relays".
    CliRun run(const QString& command, int address, const QStringList& more)
    {
        return runCli(QStringList{QStringLiteral("--settings"), settings, command, QStringLiteral("--port"),
                                  simulator->link(), QStringLiteral("--address"), QString::number(address)} +
                      more);
    }

    // Splits stdout into lines and drops the empty ones. A later contains() then matches whole
    // lines only, so "btn_7_3=2" does not match a line reading "btn_7_3=20".
    static QStringList lines(const QString& text) { return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

    // Declared before settings because settings is initialised from dir.filePath. Members are
    // destroyed in reverse order, so the simulator stops before the directory and its file are
    // removed.
    QTemporaryDir dir;
    QString settings = dir.filePath(QStringLiteral("VELT_ORN.ini"));
    std::unique_ptr<SimulatorProcess> simulator;
};

// Device 2 is the one-input two-output converter. Its relay table is written cell by cell and then
// read back in a separate process.
TEST_F(CliSettingsTest, TheRelayTableCellsAreAddressedByTheirControlNames)
{
    ASSERT_TRUE(simulator->ready());
    const CliRun written = run(QStringLiteral("page-write"), 2,
                               {QStringLiteral("relays"), QStringLiteral("btn_7_3=2"), QStringLiteral("btn_2_3=1"),
                                QStringLiteral("btn_1_6=2"), QStringLiteral("ed_5_3=-12.5"),
                                QStringLiteral("edNewMazhoriki=0.95")});
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
    // The write's own output already shows 0.95 stored as 1, so the read-back below checks for 1
    // rather than the value that was sent.
    EXPECT_TRUE(lines(written.out).contains(QStringLiteral("edNewMazhoriki=1")));

    // A second process reads the page, which proves the values reached the simulated device and
    // not only the writer's memory.
    const CliRun read = run(QStringLiteral("page-read"), 2, {QStringLiteral("relays")});
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
    for (const char* line : {"btn_7_3=2", "btn_2_3=1", "btn_1_6=2", "ed_5_3=-12.5", "edNewMazhoriki=1"}) {
        EXPECT_TRUE(lines(read.out).contains(QString::fromLatin1(line))) << line;
    }
}

// Each case writes some controls of one page on one device, then reads the page back and expects
// every written line unchanged.
TEST_F(CliSettingsTest, FixedRelaysIndicationAndOtherSettingsRoundTrip)
{
    ASSERT_TRUE(simulator->ready());
    struct Case {
        int address;
        const char* page;
        QStringList set;
    };
    // Addresses follow the fixture: 1 is the one-channel converter, 2 the one-input two-output
    // one, 3 the four-channel XX variant. Address 1 appears twice, on different pages.
    const Case cases[] = {
        {1, "relays", {"edLevel1=55.5", "btnUMoreLevel12=1", "btnLevelMoreU12=0", "edMazhoriki=7"}},
        {3, "indication", {"edBrightness=4", "cbIndicationRegime=1", "edChanel=3", "edIndicationTime=20"}},
        {1, "other", {"edPass=9999", "chbManualCorrection=1"}},
        {2, "other", {"edLCDBrightness=8", "edLEDsBrightness=2"}},
    };
    // All cases run against the same simulator, so later cases see whatever earlier ones wrote.
    for (const Case& c : cases) {
        const CliRun written =
            run(QStringLiteral("page-write"), c.address, QStringList{QString::fromLatin1(c.page)} + c.set);
        // The ASSERT ends the whole test at the first failed write, before its read is attempted.
        ASSERT_EQ(written.exitCode, 0) << c.page << written.err.toStdString();
        const CliRun read = run(QStringLiteral("page-read"), c.address, {QString::fromLatin1(c.page)});
        ASSERT_EQ(read.exitCode, 0) << c.page << read.err.toStdString();
        // Only the lines that were set are checked. Other controls of the page may read anything.
        for (const QString& line : c.set) {
            EXPECT_TRUE(lines(read.out).contains(line)) << c.page << " " << line.toStdString();
        }
    }
}

// Exit code 64 marks a request refused as a usage error. Exit code 1 marks a value that the page's
// own checks reject.
TEST_F(CliSettingsTest, RefusesPagesTheDeviceLacksAndValuesOutOfRange)
{
    ASSERT_TRUE(simulator->ready());
    // The two-channel converter has none of the three pages.
    for (const char* page : {"relays", "indication", "other"}) {
        // Device 4 is the two-channel converter, so each of the three pages is refused for it.
        EXPECT_EQ(run(QStringLiteral("page-read"), 4, {QString::fromLatin1(page)}).exitCode, 64) << page;
    }
    // A control of the other kind's relay editor is not on this device's page.
    EXPECT_EQ(run(QStringLiteral("page-write"), 1, {QStringLiteral("relays"), QStringLiteral("btn_1_1=1")}).exitCode,
              64);

    // Device 2 accepted edLCDBrightness=8 in the round-trip test, so 9 is the first value past the
    // range named in the message.
    const CliRun refused =
        run(QStringLiteral("page-write"), 2, {QStringLiteral("other"), QStringLiteral("edLCDBrightness=9")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("Яркость ЖКИ индикатора должна лежать в диапазоне 0..8!")));
    // Device 1 accepted edMazhoriki=7 earlier, while 0 falls outside the range named in the
    // message.
    const CliRun zero =
        run(QStringLiteral("page-write"), 1, {QStringLiteral("relays"), QStringLiteral("edMazhoriki=0")});
    EXPECT_EQ(zero.exitCode, 1);
    EXPECT_TRUE(zero.err.contains(QStringLiteral("Задержка срабатывания реле должна лежать в пределах 1..8!")));
    // Confirms the refused 9 never reached the device. The fixture is fresh, so the page holds the
    // simulator's starting value.
    const CliRun after = run(QStringLiteral("page-read"), 2, {QStringLiteral("other")});
    EXPECT_FALSE(lines(after.out).contains(QStringLiteral("edLCDBrightness=9")));
}

// page-write takes for each control only what the window's control could
// hold on the device: anything else is a usage error naming the control and
// what it accepts (refused before the page's write runs); a number that is
// no finite number the field holds gets the field's own message from the
// write's checks, and the device keeps what it had.
TEST_F(CliSettingsTest, PageWriteTakesOnlyWhatTheWindowsControlsCouldHold)
{
    ASSERT_TRUE(simulator->ready());
    // exitCode 64 means refused before the write runs; 1 means refused by the write's checks. says
    // is a substring expected in stderr.
    struct Case {
        int address;
        QStringList page; // the page and its target
        QStringList set;
        int exitCode;
        const char* says;
    };
    // The params page for channel 1, reused by most cases as the page and its target.
    const QStringList channel1{QStringLiteral("params"), QStringLiteral("--channel"), QStringLiteral("1")};
    // The cases cover four kinds of bad input: list indexes out of range or not numbers, check
    // boxes other than 0 or 1, radio and "<"/">" groups with two or no buttons set, and NaN,
    // infinity or 1e39 where a finite number is required.
    const Case cases[] = {
        {4, channel1, {"cbRezhim1=5"}, 64, "cbRezhim1 accepts a list index 0-3"},
        {4, channel1, {"cbRezhim1=abc"}, 64, "cbRezhim1 accepts a list index 0-3"},
        {3, {"params", "--channel", "4"}, {"cbRezhim4=300"}, 64, "cbRezhim4 accepts a list index 0-3"},
        {4, channel1, {"chbSQRT1=2"}, 64, "chbSQRT1 accepts 0 or 1"},
        {3, channel1, {"rb14=1", "rb24=1"}, 64, "rb14 and rb24 cannot both be 1"},
        {3, channel1, {"rb44=0"}, 64, "one of rb14, rb24, rb44 must be 1"},
        {1, {"relays"}, {"btnLevelMoreU11=1", "btnUMoreLevel11=1"}, 64, "cannot both be 1"},
        {2, {"relays"}, {"btn_1_6=3"}, 64, "btn_1_6 accepts a state 0-2"},
        {3, {"indication"}, {"cbIndicationRegime=3"}, 64, "cbIndicationRegime accepts a list index 0-2"},
        {3,
         {"params", "--input", "1", "--output", "3"},
         {"edNumChars=1"},
         64,
         "the channel matrix of this device has no button for input 1, output 3"},
        {4, channel1, {"edInputMin1=nan"}, 1, "Мимнимальное значение диапазона преобразования входного сигнала"},
        {1, channel1, {"chbObriv1=0", "cbObrivCurrent1=1e39"}, 1, "Ток ошибки должен быть числом!"},
        {2, {"params", "--input", "1", "--output", "2"}, {"edNumUsred=nan"}, 1,
         "Число усреднений должно лежать в пределах 0..255!"},
        {1, {"relays"}, {"edLevel2=inf"}, 1, "Уставка 2 должна быть числом!"},
    };
    for (const Case& c : cases) {
        // Joins the page arguments and values into one label, e.g. "relays edLevel2=inf", so a
        // failing case can be told apart.
        const std::string label = (c.page + c.set).join(' ').toStdString();
        const bool checkedByTheWrite = c.exitCode == 1;
        // The page is read beforehand only for write-checked cases (exit 1). The usage cases leave
        // before reaching the device, so their empty CliRun is never looked at.
        const CliRun before = checkedByTheWrite ? run(QStringLiteral("page-read"), c.address, c.page) : CliRun{};
        const CliRun refused = run(QStringLiteral("page-write"), c.address, c.page + c.set);
        EXPECT_EQ(refused.exitCode, c.exitCode) << label;
        // The message is matched as a substring, so text printed around it does not matter.
        EXPECT_TRUE(refused.err.contains(QString::fromUtf8(c.says))) << label << refused.err.toStdString();
        if (checkedByTheWrite) {
            ASSERT_EQ(before.exitCode, 0) << label << before.err.toStdString();
            // The whole page output must be identical before and after, which proves the refused
            // write changed nothing on the device.
            EXPECT_EQ(run(QStringLiteral("page-read"), c.address, c.page).out, before.out) << label;
        }
    }
    // Reading a pair the matrix does not have is refused as well.
    EXPECT_EQ(run(QStringLiteral("page-read"), 3,
                  {QStringLiteral("params"), QStringLiteral("--input"), QStringLiteral("2"), QStringLiteral("--output"),
                   QStringLiteral("1")})
                  .exitCode,
              64);
}

// A radio button or a "<"/">" button set alone selects it and releases the
// others of its group, as clicking it in the window does.
TEST_F(CliSettingsTest, AButtonSetAloneSelectsItAndReleasesItsGroup)
{
    ASSERT_TRUE(simulator->ready());
    struct Case {
        int address;
        QStringList page;
        const char* set;
        QStringList after;
    };
    const QStringList channel1{QStringLiteral("params"), QStringLiteral("--channel"), QStringLiteral("1")};
    // Each after list names the whole group: the button that was set and every button it releases.
    const Case cases[] = {
        {3, channel1, "rb14=1", {"rb14=1", "rb24=0", "rb44=0"}},
        {3, channel1, "rb24=1", {"rb14=0", "rb24=1", "rb44=0"}},
        {1, {"relays"}, "btnUMoreLevel11=1", {"btnLevelMoreU11=0", "btnUMoreLevel11=1"}},
        {1, {"relays"}, "btnLevelMoreU11=1", {"btnLevelMoreU11=1", "btnUMoreLevel11=0"}},
    };
    // The cases share one device, so the second case starts from the first case's rb14=1 and shows
    // rb24=1 releasing it.
    for (const Case& c : cases) {
        const CliRun written = run(QStringLiteral("page-write"), c.address, c.page + QStringList{c.set});
        ASSERT_EQ(written.exitCode, 0) << c.set << written.err.toStdString();
        // The read's exit code is not checked. A failed read simply yields no matching lines.
        const CliRun read = run(QStringLiteral("page-read"), c.address, c.page);
        for (const QString& line : c.after) {
            EXPECT_TRUE(lines(read.out).contains(line)) << c.set << ": " << line.toStdString();
        }
    }
}

} // namespace
