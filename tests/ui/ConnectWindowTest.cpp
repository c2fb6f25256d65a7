/*
 * Connection tests of the main window against the simulated bus: connecting to each demonstration
 * address identifies the device and shapes the window, with status panels, type entry, unit lists,
 * button states and the single success message all checked. Further cases cover the button caption
 * used when messages are off, an address that stays silent, addresses refused before any request
 * is sent, the one-time permission for address 0, and connecting from another page, which checks
 * only the type. Picking a type by hand without a device, a connected kind overriding the chooser,
 * and the factory layout complete the set. Every case goes through DemoWindowFixture's open,
 * connectTo, bus() and the recorded messages in op_.
 */
#include "DemoWindowFixture.h"

#include "device/Connect.h"
#include "sim/SimDevice.h"
#include "sim/SimFault.h"
#include "ui/services/ControlTables.h"
#include "ui/widgets/PageControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace velt::test {
namespace {

class ConnectWindowTest : public DemoWindowFixture {
protected:
    int comboCount(const char* name) const { return find<QComboBox>(name)->count(); }

    // After any connection attempt, good or failed, these three link buttons must be enabled
    // again.
    void expectLinkButtonsFree()
    {
        for (const char* name : {"btnConnect", "btnConnectKALM", "btnSearch"}) {
            EXPECT_TRUE(enabled(name)) << name;
        }
    }
};

// Expected state after connecting to one address: version text for status panel 2, temperature
// text for panel 1, the chooser entry index and its name, the kind, the family, the unit count and
// the channel count.
struct DeviceCase {
    int address;
    const char* version;
    const char* temperature;
    int entry;
    const char* entryName;
    DeviceKind kind;
    const char* family;
    int units; // entries of cbOtobrVelichina1 and 2
    int channels;
};

TEST_F(ConnectWindowTest, ConnectingIdentifiesEachDeviceAndShowsIt)
{
    MainWindow& window = open({QStringLiteral("/mxa")});
    // A two-channel converter of family "2": its kind's entry presets family
    // "1", so the family shows whether the entry's change handler ran.
    auto family2 = *sim::configForModel(0, 7, 9600, 49);
    family2.family = QStringLiteral("2");
    family2.version = "V5162.7";
    // Shown as "31 °C" in the case that expects this device's version.
    family2.temperature = 31.4;
    bus()->addDevice(family2);

    const DeviceCase cases[] = {
        {1, "V5161.3", "24 °C", 0, "ВЕЛТ 5160 Т10/T11/T12", DeviceKind::TwoChannel, "1", 7, 2},
        {2, "V5164x.2", "24 °C", 1, "ВЕЛТ 5160 Т12-4", DeviceKind::FourChannel, "4x", 7, 4},
        {3, "V51641.1", "24 °C", 4, "ВЕЛТ 5160 Т11-XX/Т12-XX", DeviceKind::FourChannel, "41", 0, 4},
        {4, "V5166.3", "24 °C", 2, "ВЕЛТ 5160 Т12-11", DeviceKind::OneChannel11, "6", 8, 1},
        {5, "V5165.0", "24 °C", 5, "ОРН 310/Т2-5", DeviceKind::Indicator, "5", 8, 1},
        {6, "V5167.1", "24 °C", 3, "ВЕЛТ 5160 Т12-12", DeviceKind::OneChannel12, "7", 8, 1},
        {7, "V5162.7", "31 °C", 0, "ВЕЛТ 5160 Т10/T11/T12", DeviceKind::TwoChannel, "2", 6, 2},
    };
    // One window connects to every address in turn, so each case also checks that the previous
    // device's state is replaced.
    for (const DeviceCase& c : cases) {
        SCOPED_TRACE(c.address);
        op_.clear();
        bool completed = false;
        // connectTo reports through its return value whether the attempt ran, and through
        // completed whether the connection succeeded.
        ASSERT_TRUE(connectTo(QString::number(c.address), &completed));
        EXPECT_TRUE(completed);

        EXPECT_EQ(window.windowTitle(), kWindowCaptionConnected);
        EXPECT_EQ(window.statusPanels()->panelText(2), QString::fromLatin1(c.version));
        EXPECT_EQ(window.statusPanels()->panelText(1), QString::fromUtf8(c.temperature));
        EXPECT_EQ(page().chbSetPriborType->currentIndex(), c.entry);
        EXPECT_EQ(page().edSetPriborType->text(), QString::fromUtf8(c.entryName));
        // Once connected, the entry-name edit is shown and the demonstration label is hidden.
        EXPECT_FALSE(page().edSetPriborType->isHidden());
        EXPECT_TRUE(page().lbPriborTypeDemo->isHidden());
        EXPECT_EQ(page().lbPriborType->text(), QStringLiteral("Тип подключенного прибора"));
        EXPECT_TRUE(hidden("gbConnectionKALM"));

        const DeviceSession& session = window.session();
        EXPECT_EQ(session.address, c.address);
        EXPECT_EQ(session.identity().kind, c.kind);
        EXPECT_EQ(session.identity().familyMajVer, QString::fromLatin1(c.family));
        EXPECT_EQ(session.identity().channelCount, c.channels);
        EXPECT_TRUE(session.identity().connected);
        EXPECT_EQ(comboCount("cbOtobrVelichina1"), c.units);
        EXPECT_EQ(comboCount("cbOtobrVelichina2"), c.units);

        // One success message, from the connection; nothing from the framing.
        EXPECT_TRUE(showedOnly(op_, QStringLiteral("Связь установлена."), QStringLiteral("Установка связи"),
                               MessageIcon::Information));

        // The operation controls are back, the write buttons wait for a read.
        expectLinkButtonsFree();
        EXPECT_TRUE(enabled("btnParamRead1"));
        EXPECT_TRUE(enabled("btnEEPROMRead"));
        EXPECT_TRUE(enabled("btnConnectionWrite"));
        // Writes stay disabled until a read has supplied valid data; the next test shows the
        // automatic read enabling them.
        EXPECT_FALSE(enabled("btnParamWrite1"));
        // The caption timer is running after a connection that succeeded.
        EXPECT_TRUE(window.captionTimer()->isActive());
        EXPECT_EQ(page().btnConnect->text(), QStringLiteral("Установить связь"));
    }
}

TEST_F(ConnectWindowTest, WithMessagesOffTheButtonSaysSoAndTheAutomaticReadEnablesTheWrites)
{
    // The settings text turns messages off from the start.
    MainWindow& window = open({}, "[Interface]\r\nEnableMessages=0\r\n");
    window.session().waitScale = 0;
    page().chbAutoEEPROMRead->setChecked(true);
    bool completed = false;
    ASSERT_TRUE(connectTo(QStringLiteral("2"), &completed));
    EXPECT_TRUE(completed);
    EXPECT_TRUE(op_.messages().isEmpty());
    EXPECT_EQ(page().btnConnect->text(), QStringLiteral("OK, установлена!"));
    // Point size 13, the same caption font the coefficient buttons use for their success reports.
    EXPECT_EQ(page().btnConnect->font().pointSize(), 13);
    EXPECT_TRUE(enabled("btnParamWrite1")); // valid data were read
    EXPECT_EQ(window.windowTitle(), kWindowCaptionConnected);

    // With messages on, the text says what happened.
    window.menu().mnuMessages->setChecked(true);
    ASSERT_TRUE(connectTo(QStringLiteral("2")));
    ASSERT_EQ(op_.messages().size(), 1);
    // With the automatic read on, the message also says the parameters were read.
    EXPECT_EQ(op_.messages()[0].text, QStringLiteral("Связь установлена. Параметры прочитаны."));

    // Without the automatic read nothing claims the parameters were read.
    page().chbAutoEEPROMRead->setChecked(false);
    op_.clear();
    ASSERT_TRUE(connectTo(QStringLiteral("2")));
    ASSERT_EQ(op_.messages().size(), 1);
    EXPECT_EQ(op_.messages()[0].text, QStringLiteral("Связь установлена."));
    // No read took place, so the parameter write stays disabled.
    EXPECT_FALSE(enabled("btnParamWrite1"));
}

TEST_F(ConnectWindowTest, ASilentAddressLeavesTheWindowNotConnected)
{
    MainWindow& window = open();
    // A first good connection, so the failed one below must tear down a connected state.
    ASSERT_TRUE(connectTo(QStringLiteral("1")));
    op_.clear();

    // Starts as true so that false afterwards shows connectTo wrote it.
    bool completed = true;
    ASSERT_TRUE(connectTo(QStringLiteral("9"), &completed));
    EXPECT_FALSE(completed);
    EXPECT_TRUE(
        showedOnly(op_, QStringLiteral("Прибор не ответил."), QStringLiteral("Проверка связи"), MessageIcon::Error));

    EXPECT_EQ(window.windowTitle(), kWindowCaption);
    EXPECT_FALSE(window.session().identity().connected);
    expectLinkButtonsFree();
    EXPECT_FALSE(enabled("btnConnectionWrite"));
    EXPECT_FALSE(enabled("btnParamRead1"));
    EXPECT_FALSE(window.framing().isRunning());
    // Timer1 runs again only after a connection that ended well.
    EXPECT_FALSE(window.captionTimer()->isActive());
    // The kind of the last connection stays.
    EXPECT_EQ(window.session().identity().kind, DeviceKind::TwoChannel);
    EXPECT_EQ(page().edSetPriborType->text(), QStringLiteral("ВЕЛТ 5160 Т10/T11/T12"));
}

struct RangeCase {
    const char* title;
    QStringList args;
    const char* address;
    const char* message;
};

TEST_F(ConnectWindowTest, AnAddressOutsideTheRangeIsRefusedBeforeAnythingIsSent)
{
    // Without /mxa the range is 1-254 and text that is not a number gets the same message; with
    // /mxa the range is 0-255, so 256 is refused.
    const RangeCase cases[] = {
        {"user 0", {}, "0", "Сетевой адрес прибора должен лежать в пределах 1-254!"},
        {"user 255", {}, "255", "Сетевой адрес прибора должен лежать в пределах 1-254!"},
        {"not a number", {}, "#", "Сетевой адрес прибора должен лежать в пределах 1-254!"},
        {"factory 256", {QStringLiteral("/mxa")}, "256", "Сетевой адрес прибора должен лежать в пределах 0-255!"},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.title);
        // A new window for each case; op_ is emptied at the end of the case.
        MainWindow& window = open(c.args);
        page().edAdres->setText(QString::fromUtf8(c.address));
        page().btnConnect->click();
        EXPECT_TRUE(showedOnly(op_, QString::fromUtf8(c.message), QStringLiteral("Ошибка"), MessageIcon::Error));
        EXPECT_FALSE(window.framing().isRunning());
        // No request reached the bus: the check runs before anything is sent.
        EXPECT_TRUE(bus()->requests().isEmpty());
        EXPECT_EQ(window.windowTitle(), kWindowCaption);
        expectLinkButtonsFree();
        op_.clear();
    }
}

TEST_F(ConnectWindowTest, AddressZeroIsAllowedOnceAfterAFoundDeviceWithIt)
{
    MainWindow& window = open();
    // Address 0 reaches every device: only the first one answers here.
    for (int address = 2; address <= 6; ++address) {
        for (int reply = 0; reply < 3; ++reply) {
            ASSERT_TRUE(bus()->injectFaultForAddress(address, sim::Fault{}));
        }
    }
    // Set directly on the session; the successful connection below consumes it.
    window.session().address0Allowed = true;
    bool completed = false;
    ASSERT_TRUE(connectTo(QStringLiteral("0"), &completed));
    EXPECT_TRUE(completed);
    EXPECT_EQ(window.session().address, 0);
    // Exactly one request matching this text was sent for address 0.
    EXPECT_EQ(bus()->requestCount(":0;0;"), 1);
    EXPECT_EQ(window.windowTitle(), kWindowCaptionConnected);
    EXPECT_FALSE(window.session().address0Allowed);

    // The permission is used up: the next attempt is checked against 1-254.
    op_.clear();
    bus()->clearRequests();
    // The edit still holds "0", and with the permission gone it is refused like any user address.
    page().btnConnect->click();
    ASSERT_EQ(op_.messages().size(), 1);
    EXPECT_EQ(op_.messages()[0].text, QStringLiteral("Сетевой адрес прибора должен лежать в пределах 1-254!"));
    EXPECT_TRUE(bus()->requests().isEmpty());
}

TEST_F(ConnectWindowTest, FromAnotherPageOnlyTheTypeIsChecked)
{
    MainWindow& window = open();
    // A page other than the first: the connection then checks only the type.
    window.PageControl1()->setCurrentIndex(1);
    bool completed = false;
    ASSERT_TRUE(connectTo(QStringLiteral("4"), &completed));
    EXPECT_TRUE(completed);
    // One request only, and no version is read, so panel 2 stays empty.
    EXPECT_EQ(bus()->requests().size(), 1);
    EXPECT_EQ(bus()->requestCount(";0;"), 1);
    EXPECT_EQ(window.windowTitle(), kWindowCaptionConnected);
    EXPECT_TRUE(window.statusPanels()->panelText(2).isEmpty());
    // The kind is not read: the default one stays.
    EXPECT_EQ(window.session().identity().kind, DeviceKind::TwoChannel);
}

struct EntryCase {
    int entry;
    const char* family;
    DeviceKind kind;
    int channels;
    int units;       // cbOtobrVelichina1 and 2
    int sharedUnits; // cbOtobrVelichina: copied only for the families that say so
};

TEST_F(ConnectWindowTest, PickingADeviceTypeWithoutADeviceShapesTheWindow)
{
    MainWindow& window = open();
    // Checksum width and block size are taken before any pick, to show that picking entries
    // changes neither.
    const int checksum = window.session().identity().checksumWidth;
    const int block = window.session().identity().blockSize;
    // Entries are visited out of order and entry 1 twice, so the switch between several pairs of
    // kinds is checked; entry 4 shows 0 units in its own lists but 8 in the shared one.
    const EntryCase cases[] = {
        {0, "1", DeviceKind::TwoChannel, 2, 7, 7},   {1, "4x", DeviceKind::FourChannel, 4, 7, 7},
        {2, "6", DeviceKind::OneChannel11, 1, 8, 8}, {4, "41", DeviceKind::FourChannel, 4, 0, 8},
        {3, "7", DeviceKind::OneChannel12, 1, 8, 8}, {1, "4x", DeviceKind::FourChannel, 4, 7, 7},
        {5, "5", DeviceKind::Indicator, 1, 8, 8},
    };
    QComboBox* combo = page().chbSetPriborType;
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.entry);
        // As the person does it: the arrow key picks the entry.
        combo->setCurrentIndex(c.entry == 0 ? 1 : c.entry - 1);
        QTest::keyClick(combo, c.entry == 0 ? Qt::Key_Up : Qt::Key_Down);
        ASSERT_EQ(combo->currentIndex(), c.entry);
        const DeviceSession& session = window.session();
        EXPECT_EQ(session.identity().familyMajVer, QString::fromLatin1(c.family));
        EXPECT_EQ(session.identity().kind, c.kind);
        EXPECT_EQ(session.identity().channelCount, c.channels);
        EXPECT_EQ(comboCount("cbOtobrVelichina1"), c.units);
        EXPECT_EQ(comboCount("cbOtobrVelichina2"), c.units);
        EXPECT_EQ(comboCount("cbOtobrVelichina"), c.sharedUnits);
        EXPECT_EQ(session.identity().checksumWidth, checksum);
        EXPECT_EQ(session.identity().blockSize, block);
    }
    // No messages and no requests: picking a type works with no device at all.
    EXPECT_TRUE(op_.messages().isEmpty());
    EXPECT_TRUE(bus()->requests().isEmpty());
}

// Once a device is connected its kind decides the layouts that memory work
// uses: the demonstration chooser is hidden and a pick changes nothing.
TEST_F(ConnectWindowTest, ConnectedDeviceKeepsItsKindWhateverTheChooserSays)
{
    MainWindow& window = open();
    QComboBox* combo = page().chbSetPriborType;
    EXPECT_FALSE(combo->isHidden());
    ASSERT_TRUE(connectTo(QStringLiteral("4"))); // the one-channel T12-11
    const DeviceIdentity connected = window.session().identity();
    ASSERT_TRUE(connected.connected);
    ASSERT_EQ(connected.kind, DeviceKind::OneChannel11);
    EXPECT_TRUE(combo->isHidden());
    EXPECT_FALSE(find<QLineEdit>("edSetPriborType")->isHidden());

    combo->setCurrentIndex(4); // the four-channel XX entry, as a stray signal would
    // setCurrentIndex does not emit activated, so the signal is emitted by hand, as a stray pick
    // would send it.
    Q_EMIT combo->activated(4);
    const DeviceIdentity after = window.session().identity();
    EXPECT_EQ(after.kind, DeviceKind::OneChannel11);
    EXPECT_EQ(after.familyMajVer, connected.familyMajVer);
    EXPECT_EQ(after.channelCount, connected.channelCount);
    // The chooser is put back on entry 2, the one matching the connected kind.
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_EQ(comboCount("cbOtobrVelichina1"), 8); // the one-channel units stay

    // A connection that fails leaves no device connected: the chooser is back.
    bus()->setPresent(false);
    bool completed = true;
    ASSERT_TRUE(connectTo(QStringLiteral("4"), &completed));
    EXPECT_FALSE(completed);
    EXPECT_FALSE(combo->isHidden());
}

// The factory window shows the calibrator group with its whole caption, and
// hiding that group after a connection does not move the page.
TEST_F(ConnectWindowTest, FactoryLinkGroupsKeepTheirWidthAndCaptions)
{
    MainWindow& window = open({QStringLiteral("/mxa")});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* kalm = find<QAbstractButton>("btnConnectKALM");
    // At least its size-hint width, so the calibrator button's caption is not cut off.
    EXPECT_GE(kalm->width(), kalm->sizeHint().width());
    // Geometry taken before connecting, to be compared after the calibrator group is hidden.
    const QRect options = find<QWidget>("lvPortList")->geometry();
    const QRect link = find<QWidget>("gbConnection")->geometry();
    ASSERT_TRUE(connectTo(QStringLiteral("1")));
    // Lets the pending layout changes take effect before the geometry is measured again.
    QCoreApplication::processEvents();
    EXPECT_TRUE(hidden("gbConnectionKALM"));
    EXPECT_EQ(find<QWidget>("lvPortList")->geometry().left(), options.left());
    EXPECT_EQ(find<QWidget>("gbConnection")->geometry().width(), link.width());
}

} // namespace
} // namespace velt::test
