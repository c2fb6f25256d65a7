/*
 * Drives the main window through WindowFixture to check that the settings file fills the
 * connection, measurement and precision controls at start-up, and that closing the window writes
 * back what the controls show. Each test writes a settings file with CRLF line ends and opens the
 * window with command-line arguments: "/mxa" for the factory mode, "--demo" for the simulator
 * ports, none for the user mode. It then reads named controls through find<>. Tests that check the
 * write-back close the window and read the file again through loadSettings.
 */
#include "WindowFixture.h"

#include "link/Exchange.h"
#include "link/Frame.h"
#include "shell/SettingsFile.h"
#include "sim/SimLine.h"
#include "ui/PortListing.h"
#include "ui/pages/MeasurementPage.h"
#include "ui/widgets/UpDown.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <thread>

namespace velt::test {
namespace {

// Adds nothing to WindowFixture and only gives these tests their own suite name.
class SettingsControlsTest : public WindowFixture {};

TEST_F(SettingsControlsTest, SettingsFeedTheControls)
{
    // Only NumSignesToDisplay3 is set, so the first display field keeps the value it has without a
    // setting, checked below as 4.
    writeSettings("[Connection]\r\nPort=/dev/ttyVELTB\r\nSpeed=19200\r\nAddress=17\r\nAutoReadEEPROM=1\r\n"
                  "PortKALM=/dev/ttyVELTA\r\nSpeedKALM=4800\r\nAddressKALM=3\r\nAdvancedSearch=1\r\n"
                  "ExtraPorts=/dev/ttyVELTA;/dev/ttyVELTB\r\n"
                  "[Param]\r\nVerificationADCDAC020Mode=0\r\nTemperGrad=1\r\n"
                  "[Precision]\r\nAccuracyGrade=2\r\n\xD1oef07=0\r\n"
                  "[Measure]\r\nNumSignesToDisplay3=6\r\nMeasureDiagnostics=0\r\nEnableSavingToFile=1\r\n"
                  "[Interface]\r\nEnableMessages=0\r\n"
                  "[Delays]\r\nSettingTimeADC=1500\r\n"
                  "[ExtraUnits]\r\npsi=0.145\r\nbar=1\r\n");
    MainWindow& window = open({QStringLiteral("/mxa")});

    EXPECT_EQ(find<QComboBox>("cbPORTI")->currentText(), QLatin1String(kPortB));
    EXPECT_EQ(find<QComboBox>("cbSpeed")->currentText(), QStringLiteral("19200"));
    EXPECT_EQ(find<QLineEdit>("edAdres")->text(), QStringLiteral("17"));
    EXPECT_TRUE(find<QCheckBox>("chbAutoEEPROMRead")->isChecked());
    EXPECT_EQ(find<QComboBox>("cbPORTIKALM")->currentText(), QLatin1String(kPortA));
    EXPECT_EQ(find<QComboBox>("cbSpeedKALM")->currentText(), QStringLiteral("4800"));
    EXPECT_EQ(find<UpDown>("updAddresKALM")->value(), 3);
    EXPECT_TRUE(find<QCheckBox>("chbAdvancedSearchParam")->isChecked());
    EXPECT_FALSE(find<QGroupBox>("gbSearchOptions")->isHidden());
    EXPECT_TRUE(find<QCheckBox>("chbNeedGradT")->isChecked());
    // The single AccuracyGrade value sets both the verification grade combo and the acceptance
    // grade combo.
    EXPECT_EQ(find<QComboBox>("chbClassTochnosti")->currentIndex(), 2);
    EXPECT_EQ(find<QComboBox>("chbClassTochnostiOTK")->currentIndex(), 2);
    EXPECT_FALSE(find<QCheckBox>("chbCoef07")->isChecked());
    EXPECT_EQ(find<UpDown>("updNumCharsIzmerenie3")->value(), 6);
    EXPECT_EQ(find<UpDown>("updNumCharsIzmerenie1")->value(), 4);
    EXPECT_FALSE(find<QAction>("mnuErrorDiagEnable")->isChecked());
    EXPECT_TRUE(find<QCheckBox>("chbArchSost")->isChecked());
    EXPECT_FALSE(find<QAction>("mnuMessages")->isChecked());
    // EnableMessages=0 reaches both the menu check and the window's own flag.
    EXPECT_FALSE(window.messagesEnabled());
    // The timer interval is in milliseconds, which is how SettingTimeADC is taken over.
    EXPECT_EQ(window.settlingTimer()->interval(), 1500);
    // Two ExtraUnits keys give two combo items, and the first key, psi, is current.
    EXPECT_EQ(find<QComboBox>("cbExtraUnits")->count(), 2);
    EXPECT_EQ(find<QComboBox>("cbExtraUnits")->currentText(), QStringLiteral("psi"));

    // Only the 0-20 mA error column is hidden (for the two channels of the
    // two-channel converter the window starts shaped for).
    for (int channel = 1; channel <= 4; ++channel) {
        const QString n = QString::number(channel);
        // toUtf8().constData() turns the built name into the const char* that find<> takes.
        EXPECT_TRUE(find<QLineEdit>(("edRelError" + n + "CAP020").toUtf8().constData())->isHidden());
        EXPECT_TRUE(find<QLabel>(("lbRelError" + n + "CAP020").toUtf8().constData())->isHidden());
        EXPECT_EQ(find<QLineEdit>(("edRelError" + n + "ACP").toUtf8().constData())->isHidden(), channel > 2);
        EXPECT_EQ(find<QLineEdit>(("edRelError" + n + "CAP420").toUtf8().constData())->isHidden(), channel > 2);
    }
    // Speed 19200 is index 6 of the speed list, and both the shown index and the connection index
    // follow it.
    EXPECT_EQ(window.session().shownSpeedIndex, 6);
    EXPECT_EQ(window.session().connectionSpeedIndex, 6);
    EXPECT_EQ(window.session().address, 17);
}

TEST_F(SettingsControlsTest, StartUpFillsTheFixedLists)
{
    open({QStringLiteral("/mxa")});
    // Index 3 of the mode list is the 4-20 mA range, and cbRezhim holds four modes.
    EXPECT_EQ(find<QComboBox>("cbRezhim3")->itemText(3), QStringLiteral("4-20 mA"));
    EXPECT_EQ(find<QComboBox>("cbRezhim")->count(), 4);
    EXPECT_EQ(find<QComboBox>("cbObrivCurrent4")->itemText(1), QStringLiteral("3.7"));
    EXPECT_EQ(find<QComboBox>("cbOtobrVelichina2")->itemText(1), QStringLiteral("°С"));
    EXPECT_EQ(find<QComboBox>("chbClassTochnosti")->itemText(3), QStringLiteral("0.25"));
    EXPECT_EQ(find<QListWidget>("clbSpeedSearchOptions")->count(), 10);
    auto* ports = find<QListWidget>("clbPortSearchList");
    // Every port in the search list starts checked.
    ASSERT_GE(ports->count(), 2);
    for (int i = 0; i < ports->count(); ++i) {
        EXPECT_EQ(ports->item(i)->checkState(), Qt::Checked);
    }
}

TEST_F(SettingsControlsTest, SettingsWrittenAtExitHoldWhatTheControlsShow)
{
    MainWindow& window = open({QStringLiteral("/mxa")});
    // Each control is changed in place, and nothing reaches the file until closeWindow.
    find<QComboBox>("cbPORTI")->setCurrentText(QLatin1String(kPortB));
    find<QComboBox>("cbSpeed")->setCurrentText(QStringLiteral("2400"));
    find<UpDown>("updAddres")->setValue(77);
    find<QComboBox>("cbPORTIKALM")->setCurrentText(QLatin1String(kPortB));
    find<QAction>("mnuMessages")->trigger(); // toggles off
    find<QCheckBox>("chbAdvancedSearchParam")->setChecked(true);
    find<UpDown>("updNumCharsIzmerenie2")->setValue(1);
    find<QComboBox>("chbClassTochnosti")->setCurrentIndex(2);
    EXPECT_FALSE(window.messagesEnabled());
    // Closing the window writes the settings file that loadSettings then reads back.
    closeWindow();

    ScriptedOperator reader;
    const Settings saved = loadSettings(settingsPath_, reader);
    EXPECT_EQ(saved.port, QLatin1String(kPortB));
    EXPECT_EQ(saved.speed, 2400);
    EXPECT_EQ(saved.address, 77);
    EXPECT_EQ(saved.portKalm, QLatin1String(kPortB));
    EXPECT_FALSE(saved.enableMessages);
    EXPECT_TRUE(saved.advancedSearch);
    // numSignesToDisplay is zero-based, so index 1 holds what updNumCharsIzmerenie2 showed.
    EXPECT_EQ(saved.numSignesToDisplay[1], 1);
    EXPECT_EQ(saved.accuracyGrade, 2);
}

TEST_F(SettingsControlsTest, PortNotInTheListFallsBackToTheFirstAndIsWrittenAsShown)
{
    writeSettings("[Connection]\r\nPort=COM77\r\nExtraPorts=/dev/ttyVELTA;/dev/ttyVELTB\r\n");
    MainWindow& window = open();
    // Once the system's ports are listed (none here), COM77 is known to be absent.
    auto* listing = window.findChild<PortListing*>();
    ASSERT_NE(listing, nullptr);
    // The lister returns no system ports, so the combo holds only the ExtraPorts entries and COM77
    // has no entry.
    listing->setLister([] { return QList<SystemPort>{}; });
    window.show();
    // Up to 500 rounds of 10 ms, about five seconds, are allowed for the listing to finish.
    for (int i = 0; i < 500 && !listing->listed(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ASSERT_TRUE(listing->listed());
    auto* ports = find<QComboBox>("cbPORTI");
    // The absent port falls back to index 0, and the file later records that entry, not COM77.
    EXPECT_EQ(ports->currentIndex(), 0);
    const QString shown = ports->currentText();
    closeWindow();

    ScriptedOperator reader;
    EXPECT_EQ(loadSettings(settingsPath_, reader).port, shown);
}

// An address the user mode's range does not hold is shown at its nearest
// bound, and the session addresses what the edit shows.
TEST_F(SettingsControlsTest, SessionAddressFollowsTheEditInEveryMode)
{
    struct Case {
        const char* address;
        bool factory;
        int shown;
    };
    // In the user mode the shown address is held to 1..254, so 0 shows as 1 and 255 as 254. The
    // factory mode keeps 0 and 255, and 17 lies inside both ranges.
    const Case cases[] = {{"0", false, 1}, {"255", false, 254}, {"0", true, 0}, {"255", true, 255}, {"17", false, 17}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address) + (c.factory ? " factory" : " user"));
        writeSettings(QByteArray("[Connection]\r\nPort=/dev/ttyVELTA\r\nExtraPorts=/dev/ttyVELTA\r\nAddress=") +
                      c.address + "\r\nAddressKALM=" + c.address + "\r\n");
        // Opening with no arguments gives the user mode.
        MainWindow& window = open(c.factory ? QStringList{QStringLiteral("/mxa")} : QStringList{});
        EXPECT_EQ(find<QLineEdit>("edAdres")->text(), QString::number(c.shown));
        EXPECT_EQ(window.session().address, c.shown);
        // AddressKALM gets the same address, and the session's calibrator address only has to
        // equal what the spin box shows.
        EXPECT_EQ(window.session().calibratorAddress, find<UpDown>("updAddresKALM")->value());
        // One step down checks that a later edit still reaches the session, not only the loaded
        // value.
        find<UpDown>("updAddres")->stepBy(-1);
        EXPECT_EQ(window.session().address, find<UpDown>("updAddres")->value());
        // Each case closes the window so that the next case opens on its own settings file.
        closeWindow();
    }
}

TEST_F(SettingsControlsTest, DemoModeAddsTheSimulatorPortsAndSelectsThem)
{
    MainWindow& window = open({QStringLiteral("--demo")});
    auto* ports = find<QComboBox>("cbPORTI");
    // The demo selects SIM1 for the device and SIM2 for the calibrator.
    EXPECT_EQ(ports->currentText(), QStringLiteral("SIM1"));
    EXPECT_GE(ports->findText(QStringLiteral("SIM2")), 0);
    EXPECT_EQ(find<QComboBox>("cbPORTIKALM")->currentText(), QStringLiteral("SIM2"));
    EXPECT_GE(find<QListWidget>("clbPortSearchList")->findItems(QStringLiteral("SIM1"), Qt::MatchExactly).size(), 1);
    ASSERT_NE(window.demoLines(), nullptr);

    // SIM1 carries a two-channel device at address 1 that answers with its type code.
    DeviceSession& session = window.session();
    // The session takes the combo's index so that the exchange opens SIM1.
    session.selectedPortIndex = ports->currentIndex();
    // Exchange is built directly from the window's session, settings, operator and line maker,
    // without going through the page buttons.
    Exchange exchange(session, window.settings(), op_, window.lineMaker());
    QByteArray reply;
    // Ports are opened by workers, never on the window thread.
    ExchangeResult result = ExchangeResult::Failed;
    std::thread worker([&] { result = exchange.transact(QByteArrayLiteral(":1;0;"), &reply); });
    // join waits for the transaction, so result and reply are read only after the worker ends.
    worker.join();
    // On failure the operator's messages are printed to show the reason.
    ASSERT_EQ(result, ExchangeResult::Success) << op_.messageTexts().join(u'|').toStdString();
    // replyData takes the data part of the reply, which is compared as a number with the
    // two-channel type code from the settings.
    EXPECT_EQ(replyData(reply).toInt(), window.settings().deviceTypeVelt2Chanel);
}

TEST_F(SettingsControlsTest, WithoutDemoThereAreNoSimulatorPorts)
{
    MainWindow& window = open();
    // findText gives -1 when no item has that text.
    EXPECT_LT(find<QComboBox>("cbPORTI")->findText(QStringLiteral("SIM1")), 0);
    EXPECT_EQ(window.demoLines(), nullptr);
}

// The demonstration mode shows the simulator's ports; they never reach the
// file, where they would replace the ports of the next normal start. A real
// port chosen in the demonstration mode is written as usual.
TEST_F(SettingsControlsTest, SimulatorPortsAreNotWrittenBack)
{
    const struct {
        const char* name;
        const char* devicePort; // selected before closing; nullptr: as opened
        const char* calibratorPort;
        const char* savedDevicePort;
        const char* savedCalibratorPort;
    } cases[] = {
        {"simulator ports as the demonstration selects them", nullptr, nullptr, kPortB, kPortA},
        {"a real device port, the simulated calibrator", kPortA, "SIM2", kPortA, kPortA},
        {"the simulated device, a real calibrator port", "SIM1", kPortB, kPortB, kPortB},
    };
    // A simulator port leaves the file's value for that combo as it was. In case two the
    // calibrator keeps kPortA, and in case three the device keeps kPortB, as in case one; a real
    // port chosen in the other combo is written.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rewrites the file, so what an earlier case wrote does not carry over.
        writeSettings("[Connection]\r\nPort=/dev/ttyVELTB\r\nPortKALM=/dev/ttyVELTA\r\n"
                      "ExtraPorts=/dev/ttyVELTA;/dev/ttyVELTB\r\n");
        open({QStringLiteral("--demo")});
        // The case data rests on the demo having selected SIM1, so the case stops if it has not.
        ASSERT_EQ(find<QComboBox>("cbPORTI")->currentText(), QStringLiteral("SIM1"));
        if (c.devicePort != nullptr) {
            find<QComboBox>("cbPORTI")->setCurrentText(QLatin1String(c.devicePort));
            find<QComboBox>("cbPORTIKALM")->setCurrentText(QLatin1String(c.calibratorPort));
        }
        closeWindow();

        ScriptedOperator reader;
        const Settings saved = loadSettings(settingsPath_, reader);
        EXPECT_EQ(saved.port, QString::fromLatin1(c.savedDevicePort));
        EXPECT_EQ(saved.portKalm, QString::fromLatin1(c.savedCalibratorPort));
    }
}

} // namespace
} // namespace velt::test
