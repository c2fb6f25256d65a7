/*
 * Runs connectDevice against a simulated line and checks what each attempt leaves behind: the
 * requests on the bus, the session's identity, the window state recorded by the scripted operator,
 * the messages shown and the calls made through the connection hooks. ConnectTest joins gtest with
 * SimLineFixture, so the exchange, session, settings and operator are shared members. connect()
 * builds a request from the fixture's settings, and hooks() routes every hook into a HookLog.
 * Table-driven tests rebuild the bus and line maker for each case and clear the operator and log,
 * so no case sees another's stations, requests or recorded calls.
 */
#include "device/Connect.h"
#include "device/DeviceFixtures.h"
#include "link/Frame.h"
#include "sim/SimFault.h"

#include <gtest/gtest.h>

using namespace velt;
using velt::test::replyFrame;
using velt::test::ScriptedStation;

namespace {

const QString kNoAnswer = QStringLiteral("Прибор не ответил.");
const QString kForeign =
    QStringLiteral("Данный прибор не относится к типу ВЕЛТ или ОРН. Изменить тип можно в ini-файле.");
// Speed index passed in every request; the success test expects session.connectionSpeedIndex to
// end up with this same value.
constexpr int k115200 = 9;

// What the connection asked of the window through its hooks.
struct HookLog {
    // One (enable, write) pair per enability call, in call order. A plain success records (false,
    // false) then (true, false); a successful automatic memory read ends with (true, true).
    QList<std::pair<bool, bool>> enability;
    // Combo entries passed to selectKindEntry; an identified connection adds exactly one.
    QList<int> selectedTypes;
    // Counts reshapeForKind calls; failures and a procedure reconnect leave it at zero.
    int reshapes = 0;
};

class ConnectTest : public ::testing::Test, public velt::test::SimLineFixture {
protected:
    // Each lambda captures this, so the hooks write into the log the test holds when they are
    // called, even after the test resets it with log = {}.
    ConnectHooks hooks()
    {
        ConnectHooks h;
        h.enability = [this](bool enable, bool write) { log.enability.append({enable, write}); };
        h.selectKindEntry = [this](int index) { log.selectedTypes.append(index); };
        h.reshapeForKind = [this] { ++log.reshapes; };
        return h;
    }

    ConnectOutcome connect(int address = 1, bool identityPage = true)
    {
        // settings.enableMessages is read when connect() is called, so a test that turns messages
        // off first changes the request.
        return connectDevice(exchange, {address, 0, k115200, identityPage, settings.enableMessages}, hooks());
    }

    // The state every failed connection leaves: link buttons usable again.
    void expectStoppedWithButtonsEnabled()
    {
        // Even a failed run resets the progress bar to 0 as its last step.
        EXPECT_EQ(op.progress().last(), 0);
        EXPECT_EQ(op.lastEnabled(QStringLiteral("btnConnect")), true);
        EXPECT_EQ(op.lastEnabled(QStringLiteral("btnConnectKALM")), true);
        EXPECT_EQ(op.lastEnabled(QStringLiteral("btnSearch")), true);
        // No reshape and no identification: a failure never gets as far as adapting the window to
        // a kind.
        EXPECT_EQ(log.reshapes, 0);
        EXPECT_FALSE(session.identity().identified);
    }

    HookLog log;
};

} // namespace

// Each model is placed alone on a fresh bus. Its kind decides the temperature request and the
// combo entry chosen. The device reports 23.6 degrees, which shows as "24 °C" in both the outcome
// and status bar field 1.
TEST_F(ConnectTest, EveryModelIsIdentifiedWithItsVersionTypeAndTemperature)
{
    struct Case {
        int model;
        DeviceKind kind;
        const char* family;
        const char* version;
        const char* temperatureRequest;
        int comboEntry;
        const char* comboName;
    };
    const Case cases[] = {
        {0, DeviceKind::TwoChannel, "1", "V5161.3", ":1;1;2;", 0, "ВЕЛТ 5160 Т10/T11/T12"},
        {1, DeviceKind::FourChannel, "4x", "V5164x.2", ":1;1;5;", 1, "ВЕЛТ 5160 Т12-4"},
        {41, DeviceKind::FourChannel, "41", "V51641.1", ":1;1;5;", 4, "ВЕЛТ 5160 Т11-XX/Т12-XX"},
        {2, DeviceKind::OneChannel11, "6", "V5166.3", ":1;1;1;", 2, "ВЕЛТ 5160 Т12-11"},
        {3, DeviceKind::Indicator, "5", "V5165.0", ":1;1;1;", 5, "ОРН 310/Т2-5"},
        {4, DeviceKind::OneChannel12, "7", "V5167.1", ":1;1;1;", 3, "ВЕЛТ 5160 Т12-12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        // The exchange's line maker calls the fixture's maker member, so rebuilding both bus and
        // maker points the exchange at the new bus. The old bus is dropped together with its
        // stations and request log.
        bus = std::make_shared<sim::SimBus>();
        bus->setWireTimeScale(0.0);
        maker = sim::simLineMaker(bus);
        const auto device = addModel(c.model, 1, 115200);
        device->setTemperature(23.6);
        op.clear();
        log = {};
        // Cleared so that each case has to identify the device anew.
        session.updateIdentity([&](DeviceIdentity& id) { id.identified = false; });

        const ConnectOutcome outcome = connect();
        EXPECT_TRUE(outcome.completed);
        EXPECT_EQ(outcome.temperatureText, QStringLiteral("24 °C"));
        EXPECT_EQ(session.identity().kind, c.kind);
        EXPECT_EQ(session.identity().familyMajVer, QString::fromLatin1(c.family));
        EXPECT_EQ(session.identity().typeCode, device->config().typeCode);
        EXPECT_EQ(session.identity().versionText, QString::fromLatin1(c.version));
        // With the identity page on, the order is the type request (command 0), then the version
        // request (254), then the kind's temperature request.
        EXPECT_EQ(bus->requests(),
                  (QList<QByteArray>{buildFrame(":1;0;"), buildFrame(":1;254;"), buildFrame(c.temperatureRequest)}));
        EXPECT_EQ(log.selectedTypes, QList<int>{c.comboEntry});
        EXPECT_EQ(op.lastText(QStringLiteral("edSetPriborType")), QString::fromUtf8(c.comboName));
        EXPECT_EQ(op.lastText(QStringLiteral("StatusBar:1")), QStringLiteral("24 °C"));
        EXPECT_EQ(op.lastText(QStringLiteral("StatusBar:2")), QString::fromLatin1(c.version));
    }
}

TEST_F(ConnectTest, SuccessWalksTheProgressAndLeavesTheWindowConnected)
{
    // Model 0 is two-channel, so its type code is the fixture's deviceTypeVelt2Chanel value, 49,
    // which the outcome reports.
    addModel(0, 7, 115200);
    // Set beforehand to show that a completed connection clears it.
    session.address0Allowed = true;
    const ConnectOutcome outcome = connect(7);

    ASSERT_TRUE(outcome.completed);
    EXPECT_EQ(outcome.typeCode, 49);
    // Four steps of 25 after the first 10, then 100, then the reset to 0.
    EXPECT_EQ(op.progress(), (QList<int>{10, 35, 60, 85, 100, 0}));
    EXPECT_EQ(op.lastText(QStringLiteral("TForm1")), kWindowCaptionConnected);
    EXPECT_EQ(op.lastText(QStringLiteral("lbPriborType")), QStringLiteral("Тип подключенного прибора"));
    EXPECT_EQ(op.lastVisible(QStringLiteral("edSetPriborType")), true);
    EXPECT_EQ(op.lastVisible(QStringLiteral("chbSetPriborType")), false);
    EXPECT_EQ(op.lastVisible(QStringLiteral("lbPriborTypeDemo")), false);
    EXPECT_EQ(op.lastVisible(QStringLiteral("gbConnectionKALM")), false);
    EXPECT_EQ(op.lastEnabled(QStringLiteral("btnSearch")), true);
    ASSERT_EQ(op.messages().size(), 1);
    EXPECT_EQ(op.messages().first().text, QStringLiteral("Связь установлена."));
    EXPECT_EQ(op.messages().first().caption, QStringLiteral("Установка связи"));
    EXPECT_EQ(op.messages().first().icon, MessageIcon::Information);
    // Window controls are disabled at the start and re-enabled without write access at the end.
    EXPECT_EQ(log.enability, (QList<std::pair<bool, bool>>{{false, false}, {true, false}}));
    EXPECT_EQ(log.reshapes, 1);
    EXPECT_TRUE(session.identity().connected);
    EXPECT_TRUE(session.identity().identified);
    EXPECT_FALSE(session.address0Allowed);
    EXPECT_EQ(session.address, 7);
    EXPECT_EQ(session.connectionSpeedIndex, k115200);
}

TEST_F(ConnectTest, MessagesOffShowTheResultOnTheButton)
{
    addModel(0, 1, 115200);
    // With messages off, no dialog is shown; the result text goes onto btnConnect instead.
    settings.enableMessages = false;
    ASSERT_TRUE(connect().completed);
    EXPECT_TRUE(op.messages().isEmpty());
    EXPECT_EQ(op.lastText(QStringLiteral("btnConnect")), QStringLiteral("OK, установлена!@13"));
}

TEST_F(ConnectTest, ProcedureConnectionSkipsWindowWorkAndIdentityOffThePage)
{
    const auto device = addModel(1, 1, 115200);
    session.updateIdentity([&](DeviceIdentity& id) { id.kind = DeviceKind::Indicator; });
    // A byte of the four-channel image is changed and stored as if read from the device, to show
    // that a procedure reconnect leaves the image alone.
    QByteArray image = session.image(DeviceKind::FourChannel);
    image[5] = 'k';
    session.takeFromDevice(DeviceKind::FourChannel, 0, image);
    // Identity page off plus procedureReconnect: only the type check runs, with no window work.
    ConnectRequest request{1, 0, k115200, false, settings.enableMessages};
    request.procedureReconnect = true;
    const ConnectOutcome outcome = connectDevice(exchange, request, hooks());
    EXPECT_EQ(session.image(DeviceKind::FourChannel).at(5), 'k'); // what the run read is kept
    EXPECT_EQ(session.identity().typeCode, device->config().typeCode);

    EXPECT_TRUE(outcome.completed);
    EXPECT_TRUE(session.identity().identified);
    // Only the type request goes out; version and temperature are never asked.
    EXPECT_EQ(bus->requests(), QList<QByteArray>{buildFrame(":1;0;")});
    EXPECT_EQ(session.identity().kind, DeviceKind::Indicator); // no identity read: the kind stays
    EXPECT_TRUE(op.messages().isEmpty());
    EXPECT_EQ(log.reshapes, 0);
    // Status bar field 1 is never written, so it reads as an empty QString.
    EXPECT_EQ(op.lastText(QStringLiteral("StatusBar:1")), QString());
}

TEST_F(ConnectTest, SilentDeviceWrongSpeedOrAddress)
{
    // The device at 9600 cannot answer on the 115200 line, and address 3 has no station. Both
    // attempts take the same no-answer path.
    addModel(0, 1, 9600); // the line is at 115200
    addModel(0, 2, 115200);
    for (const int address : {1, 3}) {
        op.clear();
        // The kind is preset to show that a silent device leaves it unchanged.
        session.updateIdentity([&](DeviceIdentity& id) { id.kind = DeviceKind::Indicator; });
        const ConnectOutcome outcome = connect(address);
        EXPECT_FALSE(outcome.completed);
        ASSERT_EQ(op.messages().size(), 1);
        EXPECT_EQ(op.messages().first().text, kNoAnswer);
        EXPECT_EQ(op.messages().first().caption, QStringLiteral("Проверка связи"));
        // A silent device and a refused type both disable btnConnectionWrite; a failed identity
        // read does not touch it.
        EXPECT_EQ(op.lastEnabled(QStringLiteral("btnConnectionWrite")), false);
        EXPECT_FALSE(session.identity().connected);
        EXPECT_EQ(session.identity().kind, DeviceKind::Indicator);
        EXPECT_EQ(op.lastText(QStringLiteral("TForm1")), kWindowCaption);
        expectStoppedWithButtonsEnabled();
    }
}

TEST_F(ConnectTest, RefusedTypeReplies)
{
    struct Case {
        QByteArray typeReply;
        const char* message;
    };
    // A '!' inside the field, or 0xFF bytes at both ends of it, add a second line about two
    // devices on one address. A 0xFF in the middle, letters or an empty field give only the format
    // line. "77" parses but matches none of the fixture's type codes (42, 49, 50), so the device
    // is called foreign.
    const Case cases[] = {
        {replyFrame("1", "4!9;"),
         "Формат ответа прибора неверный.\r\nВозможно два прибора подключены к одному порту, имеют одинаковые "
         "адреса."},
        {replyFrame("1", "\xFF"
                         "49\xFF;"),
         "Формат ответа прибора неверный.\r\nВозможно два прибора подключены к одному порту, имеют одинаковые "
         "адреса."},
        {replyFrame("1", "4\xFF"
                         "9;"),
         "Формат ответа прибора неверный."},
        {replyFrame("1", "abc;"), "Формат ответа прибора неверный."},
        {replyFrame("1", ";"), "Формат ответа прибора неверный."},
        {replyFrame("1", "77;"), "Данный прибор не относится к типу ВЕЛТ или ОРН. Изменить тип можно в ini-файле."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        bus = std::make_shared<sim::SimBus>();
        bus->setWireTimeScale(0.0);
        maker = sim::simLineMaker(bus);
        // The station answers only command 0. That is enough, because the run stops after the type
        // check and sends a single request.
        bus->addStation(std::make_shared<ScriptedStation>(1, 115200, QMap<int, QByteArray>{{0, c.typeReply}}));
        op.clear();
        log = {};
        session.updateIdentity([&](DeviceIdentity& id) { id.kind = DeviceKind::Indicator; });

        EXPECT_FALSE(connect().completed);
        ASSERT_EQ(op.messages().size(), 1);
        EXPECT_EQ(op.messages().first().text, QString::fromUtf8(c.message));
        EXPECT_EQ(op.messages().first().caption, QStringLiteral("Проверка типа прибора"));
        EXPECT_EQ(op.messages().first().icon, MessageIcon::Error);
        // A refused type also raises the session's errorFlag.
        EXPECT_TRUE(session.errorFlag);
        EXPECT_FALSE(session.identity().connected);
        EXPECT_EQ(session.identity().kind, DeviceKind::Indicator);
        EXPECT_EQ(log.enability.last(), std::make_pair(false, false));
        EXPECT_EQ(op.lastEnabled(QStringLiteral("btnConnectionWrite")), false);
        EXPECT_EQ(bus->requests().size(), 1);
        expectStoppedWithButtonsEnabled();
    }
}

TEST_F(ConnectTest, TypeCodeIsTakenModulo256)
{
    // The type reply 305 is reduced modulo 256: 305 - 256 = 49, the fixture's two-channel code, so
    // the kind becomes TwoChannel.
    bus->addStation(std::make_shared<ScriptedStation>(1, 115200,
                                                      QMap<int, QByteArray>{{0, replyFrame("1", "305;")},
                                                                            {254, replyFrame("1", "V5161.3;")},
                                                                            {1, replyFrame("1", "-7.5;")}}));
    const ConnectOutcome outcome = connect();
    EXPECT_TRUE(outcome.completed);
    EXPECT_EQ(outcome.typeCode, 49);
    EXPECT_EQ(session.identity().kind, DeviceKind::TwoChannel);
    // -7.5 is shown as "-8 °C": a half rounds away from zero.
    EXPECT_EQ(outcome.temperatureText, QStringLiteral("-8 °C"));
}

// Reply 50 is the fixture's one-channel type code, so the type check passes and connected is set.
// The version reply then decides the result. Family 8 is refused at once as foreign. Family 9, or
// a version too short to hold a family, leaves the temperature request without a command, and it
// goes unanswered. In every case the kind and channel count set before the run survive.
TEST_F(ConnectTest, RefusedOrUnknownFamilyKeepsThePreviousKind)
{
    struct Case {
        const char* version;
        const char* message;
        QList<QByteArray> requests;
    };
    // Family "9" of a one-channel code passes the type check, but no kind
    // answers to it: the temperature request carries no command and stays
    // unanswered.
    const Case cases[] = {
        {"ABCD8.0;",
         "Данный прибор не относится к типу ВЕЛТ или ОРН. Изменить тип можно в ini-файле.",
         {buildFrame(":1;0;"), buildFrame(":1;254;")}},
        {"ABCD8.5;",
         "Данный прибор не относится к типу ВЕЛТ или ОРН. Изменить тип можно в ini-файле.",
         {buildFrame(":1;0;"), buildFrame(":1;254;")}},
        {"ABCD9.1;",
         "Прибор не ответил.",
         {buildFrame(":1;0;"), buildFrame(":1;254;"), buildFrame(":1"), buildFrame(":1")}},
        {"AB.1;",
         "Прибор не ответил.",
         {buildFrame(":1;0;"), buildFrame(":1;254;"), buildFrame(":1"), buildFrame(":1")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        bus = std::make_shared<sim::SimBus>();
        bus->setWireTimeScale(0.0);
        maker = sim::simLineMaker(bus);
        // The station answers only commands 0 and 254; the bare ":1" request appears twice in the
        // log, once per try of the exchange.
        bus->addStation(std::make_shared<ScriptedStation>(
            1, 115200, QMap<int, QByteArray>{{0, replyFrame("1", "50;")}, {254, replyFrame("1", c.version)}}));
        op.clear();
        log = {};
        // Preset kind and channel count, which a failed family check must not overwrite.
        session.updateIdentity([&](DeviceIdentity& id) { id.kind = DeviceKind::FourChannel; });
        session.updateIdentity([&](DeviceIdentity& id) { id.channelCount = 4; });

        EXPECT_FALSE(connect().completed);
        EXPECT_EQ(op.messageTexts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_TRUE(session.identity().connected); // the type check had passed
        EXPECT_EQ(session.identity().kind, DeviceKind::FourChannel);
        EXPECT_EQ(session.identity().channelCount, 4);
        EXPECT_EQ(bus->requests(), c.requests);
        expectStoppedWithButtonsEnabled();
    }
}

// Two WrongChecksum faults spoil both tries of the first request, so the exchange reports the
// checksum once and the connection stops.
TEST_F(ConnectTest, FailedExchangesReportOnceAndStop)
{
    addModel(0, 1, 115200);
    // A wrong checksum is reported by the exchange itself, after its second try.
    bus->injectFault({sim::FaultKind::WrongChecksum});
    bus->injectFault({sim::FaultKind::WrongChecksum});
    EXPECT_FALSE(connect().completed);
    EXPECT_EQ(op.messageTexts(), QStringList{QStringLiteral("Контрольная сумма не верна")});
    EXPECT_EQ(op.lastEnabled(QStringLiteral("btnConnectionWrite")), false);
    EXPECT_FALSE(session.identity().connected);
    expectStoppedWithButtonsEnabled();
}

TEST_F(ConnectTest, FailedIdentityReadLeavesTheDeviceConnected)
{
    struct Case {
        QByteArray versionReply;
        QByteArray temperatureReply;
        const char* message;
    };
    // The first version reply carries a literal checksum "1" rather than one computed by ksum, so
    // it fails the check. An empty reply means no entry, so the station stays silent. "$5;" to the
    // temperature request is a device error carrying code 5.
    const Case cases[] = {
        {"!1;V5161.3;1\r", {}, "Контрольная сумма не верна"},
        {{}, {}, "Прибор не ответил."},
        {replyFrame("1", "V5161.3;"), replyFrame("1", "$5;"), "Прибор сообщает об ошибке! Код ошибки 5"},
    };
    // With this on, the device error message includes the code.
    settings.showDeviceErrorCodes = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        bus = std::make_shared<sim::SimBus>();
        bus->setWireTimeScale(0.0);
        maker = sim::simLineMaker(bus);
        QMap<int, QByteArray> replies{{0, replyFrame("1", "49;")}};
        // An empty reply is left out of the map, so the station gives no answer to that command.
        if (!c.versionReply.isEmpty()) {
            replies.insert(254, c.versionReply);
        }
        if (!c.temperatureReply.isEmpty()) {
            replies.insert(1, c.temperatureReply);
        }
        bus->addStation(std::make_shared<ScriptedStation>(1, 115200, replies));
        op.clear();
        log = {};
        session.updateIdentity([&](DeviceIdentity& id) { id.kind = DeviceKind::Indicator; });

        EXPECT_FALSE(connect().completed);
        EXPECT_EQ(op.messageTexts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_TRUE(session.identity().connected);
        // The type check passed before the failure, so the caption stays at its connected form.
        EXPECT_EQ(op.lastText(QStringLiteral("TForm1")), kWindowCaptionConnected);
        // Only a refused type disables the connection write here.
        EXPECT_EQ(op.lastEnabled(QStringLiteral("btnConnectionWrite")), std::nullopt);
        expectStoppedWithButtonsEnabled();
    }
}

// With two stations on the line, a request to address 0 ends in the checksum message and no
// connection.
TEST_F(ConnectTest, TwoDevicesAnsweringAddressZeroAreNotConnected)
{
    addModel(0, 1, 115200);
    addModel(1, 2, 115200);
    EXPECT_FALSE(connect(0).completed);
    EXPECT_EQ(op.messageTexts(), QStringList{QStringLiteral("Контрольная сумма не верна")});
    EXPECT_FALSE(session.identity().connected);
    expectStoppedWithButtonsEnabled();
}

// Each of the three flag combinations gives its own address range, and the message quotes that
// range.
TEST(ConnectTexts, AddressRangeMessage)
{
    EXPECT_EQ(connectAddressMessage(connectAddressRange(false, false)),
              QStringLiteral("Сетевой адрес прибора должен лежать в пределах 1-254!"));
    EXPECT_EQ(connectAddressMessage(connectAddressRange(false, true)),
              QStringLiteral("Сетевой адрес прибора должен лежать в пределах 0-254!"));
    EXPECT_EQ(connectAddressMessage(connectAddressRange(true, false)),
              QStringLiteral("Сетевой адрес прибора должен лежать в пределах 0-255!"));
}

// Model 2 is OneChannel11. With readMemory set, the run reads the device's memory after connecting
// and hands the pages to the memoryRead hook. A single combined message covers both the connection
// and the read, and write access is enabled at the end.
TEST_F(ConnectTest, AutomaticMemoryReadFillsThePagesWithoutAMessageOfItsOwn)
{
    auto device = addModel(2, 1, 115200);
    std::optional<MemoryPages> shown;
    ConnectHooks h = hooks();
    h.memoryRead = [&shown](const MemoryPages& pages) { shown = pages; };
    ConnectRequest request{1, 0, k115200, true, true};
    request.readMemory = true;
    ASSERT_TRUE(connectDevice(exchange, request, h).completed);

    EXPECT_TRUE(velt::test::showedOnly(op, QStringLiteral("Связь установлена. Параметры прочитаны."),
                                       QStringLiteral("Установка связи"), MessageIcon::Information));
    EXPECT_EQ(log.enability.last(), (std::pair<bool, bool>{true, true}));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->header.text(QStringLiteral("edSerialNo2")), QStringLiteral("0042"));
    EXPECT_EQ(shown->fields.text(QStringLiteral("edInputMax1")), QStringLiteral("100"));
    EXPECT_TRUE(session.memoryReadDone);
    // The first 97 bytes of the session's image match the device's memory space 0 byte for byte.
    EXPECT_EQ(session.image(DeviceKind::OneChannel11).left(97), device->memory(0));
}

TEST_F(ConnectTest, FailedAutomaticMemoryReadLeavesTheConnectionStanding)
{
    auto device = addModel(2, 1, 115200);
    // A byte changed at offset 30 makes the second segment fail its checksum when read.
    device->writeMemory(0, 30, "\x01"); // second segment's checksum no longer matches
    session.memoryReadDone = true;      // from an earlier connection
    bool shown = false;
    ConnectHooks h = hooks();
    h.memoryRead = [&shown](const MemoryPages&) { shown = true; };
    ConnectRequest request{1, 0, k115200, true, true};
    request.readMemory = true;
    // The connection still counts as completed; only the memory read fails.
    ASSERT_TRUE(connectDevice(exchange, request, h).completed);

    // The read failure shows its checksum message first, then the plain connection message without
    // the read part.
    EXPECT_EQ(op.messageTexts(),
              (QStringList{QStringLiteral("Контрольная сумма не верна"), QStringLiteral("Связь установлена.")}));
    EXPECT_FALSE(session.errorFlag);
    // The flag left over from an earlier connection is cleared, and the hook is never called.
    EXPECT_FALSE(session.memoryReadDone);
    EXPECT_FALSE(shown);
    EXPECT_EQ(log.enability.last(), (std::pair<bool, bool>{true, false}));
}
