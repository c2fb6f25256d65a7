// Devices and the calibrator reached through a real serial device server:
// ser2net on loopback ports, its serial side pseudo-terminals served by the
// simulator, which answers only at the line speed set on its terminal.
#include "calibrator/CalibratorLink.h"
#include "device/Identify.h"
#include "device/MemoryFile.h"
#include "device/MemoryPages.h"
#include "device/Search.h"
#include "link/NetworkLine.h"
#include "procedures/AdcCalibration.h"
#include "procedures/VerificationBench.h"
#include "readings/ReadingsCycle.h"
#include "shell/LineSpeeds.h"
#include "sim/PtyServer.h"
#include "support/Ser2NetServer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace velt::test {
namespace {

constexpr int k115200 = 9; // speed indexes
constexpr int k38400 = 7;
constexpr int k9600 = kDefaultSpeedIndex;

// The simulated bench behind ser2net: the device's bus on one pty, the
// calibrator's on another, each with an RFC 2217 and a raw accepter (the raw
// ones keep 9600), and the device's bus on a third for raw clients. The exchange makes its lines through one NetworkLines,
// as the programs do.
struct NetworkFixture : ProcedureFixture {
    void SetUp()
    {
        if (Ser2NetServer::executable().isEmpty()) {
            GTEST_SKIP() << "ser2net is not installed (scripts/install-deps.sh installs it)";
        }
        QString error;
        ASSERT_TRUE(devicePty.start(QString(), &error)) << error.toStdString();
        ASSERT_TRUE(calibratorPty.start(QString(), &error)) << error.toStdString();
        ASSERT_TRUE(rawPty.start(QString(), &error)) << error.toStdString();
        ASSERT_TRUE(server.start({devicePty.slavePath(), calibratorPty.slavePath(), rawPty.slavePath()}, 9600, &error))
            << error.toStdString();
        maker = lines.maker();
        useDevicePort(server.rfc2217Name(0));
        session.calibratorPort = server.rfc2217Name(1);
    }

    void useDevicePort(const QString& port)
    {
        session.portList = {port};
        session.selectedPortIndex = 0;
    }

    // Adds a device of the model at address 1 listening at the speed and
    // connects to it as the "Связь" page does.
    bool connectAt(int model, int speedIndex)
    {
        device = addModel(model, 1, baudOfSpeedIndex(speedIndex));
        session.address = 1;
        session.connectionSpeedIndex = speedIndex;
        session.shownSpeedIndex = speedIndex;
        return connectDevice(exchange, {1, 0, speedIndex, true, false}, {}).completed;
    }

    // Connects to the calibrator as the calibrator link does.
    bool connectCalibrator()
    {
        session.calibratorConnected = false;
        CalibratorLink link(exchange);
        link.setEnableMessages(false);
        return link.connectCalibrator();
    }

    std::shared_ptr<NetworkSession> deviceSession() { return lines.session(session.portList.first()); }

    NetworkLines lines;
    sim::PtyServer devicePty{bus};
    sim::PtyServer calibratorPty{calibratorBus};
    // The device's line once more, for raw clients: a server gives a serial
    // device to one client at a time, whichever accepter it came through.
    sim::PtyServer rawPty{bus};
    Ser2NetServer server;
};

struct NetworkLineTest : NetworkFixture, ::testing::Test {
    void SetUp() override { NetworkFixture::SetUp(); }
};

// Identify through both kinds of port. Over RFC 2217 the device listens at
// 115200 while the server's own line speed is 9600: it answers only because
// the speed was set remotely. One TCP session serves every exchange.
TEST_F(NetworkLineTest, IdentifiesThroughEitherKindOfPort)
{
    struct Case {
        bool raw;
        int speedIndex;
    };
    for (const Case c : {Case{false, k115200}, Case{true, k9600}}) {
        SCOPED_TRACE(c.raw ? "raw" : "rfc2217");
        bus->clearRequests();
        useDevicePort(c.raw ? server.rawName(2) : server.rfc2217Name(0));
        // Each speed has its own device at address 1: the other one does not hear.
        ASSERT_TRUE(connectAt(c.raw ? 2 : 1, c.speedIndex)) << shown();
        EXPECT_EQ(session.identity().kind, device->kind());
        EXPECT_GE(bus->requests().size(), 2);
        ASSERT_NE(deviceSession(), nullptr);
        EXPECT_EQ(deviceSession()->connectCount(), 1);
        EXPECT_TRUE(op.messages().isEmpty()) << shown();
    }
}

// A search over several speeds on an RFC 2217 port finds the device at its
// own speed; on a raw port the tool cannot change the speed: it says so once
// and probes at one speed only.
TEST_F(NetworkLineTest, SearchesSpeedsRemotelyOrSaysItCannot)
{
    device = addModel(2, 1, 38400);
    for (const bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "raw" : "rfc2217");
        const QString port = raw ? server.rawName(2) : server.rfc2217Name(0);
        useDevicePort(port);
        op.clear();
        bus->clearRequests();
        Search search(exchange, {});
        search.prepare();
        search.run({{port}, {k9600, k38400, k115200}, true, 1, 5});
        const QList<QByteArray> requests = bus->requests();
        const auto probes = std::count_if(requests.begin(), requests.end(),
                                          [](const QByteArray& frame) { return frame.startsWith(":0;0;"); });
        if (!raw) {
            ASSERT_EQ(search.rows().size(), 1) << shown();
            EXPECT_EQ(search.rows().first().speed, QStringLiteral("38400"));
            EXPECT_EQ(search.rows().first().type, QStringLiteral("Т12-11"));
            EXPECT_EQ(probes, 3);
            EXPECT_TRUE(op.messages().isEmpty()) << shown();
        } else {
            // The raw line stays at the server's 9600: nobody answers there.
            EXPECT_TRUE(search.rows().isEmpty());
            EXPECT_EQ(probes, 1);
            ASSERT_EQ(op.messages().size(), 1) << shown();
            EXPECT_TRUE(op.messages().first().text.contains(port)) << shown();
        }
    }
}

// Whole-memory read, the memory file written back whole, and one page
// written, through RFC 2217 at 115200 (the kind that can be set to it).
TEST_F(NetworkLineTest, ReadsAndWritesMemory)
{
    ASSERT_TRUE(connectAt(4, k115200)) << shown();
    MemoryPages pages;
    ASSERT_TRUE(eepromRead(exchange, {0, 100}, pages)) << shown();
    EXPECT_EQ(pages.fields.text(QStringLiteral("edInputMax1")).toDouble(), deviceField("InputMax", 1));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("copy.bin"));
    ASSERT_TRUE(saveMemoryToFile(exchange, file)) << shown();
    const QByteArray before = device->memory(SpaceParameters);
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll().left(64), before.left(64));
    QByteArray scrambled = before;
    scrambled[10] = static_cast<char>(scrambled[10] ^ 0x5A);
    device->writeMemory(SpaceParameters, 0, scrambled);
    ASSERT_TRUE(loadMemoryFromFile(exchange, file, pages).written) << shown();
    EXPECT_EQ(device->memory(SpaceParameters), before);

    const PageDefinition* header = findPage(QStringLiteral("header"));
    ASSERT_NE(header, nullptr);
    MemoryAccess memory(exchange);
    ControlState state;
    ASSERT_TRUE(header->read(memory, {}, state)) << shown();
    state.set(QStringLiteral("edSerialNo2"), QStringLiteral("777"));
    ASSERT_TRUE(header->write(memory, {}, state)) << shown();
    ControlState again;
    ASSERT_TRUE(header->read(memory, {}, again)) << shown();
    EXPECT_EQ(again.text(QStringLiteral("edSerialNo2")), QStringLiteral("0777"));
    EXPECT_EQ(deviceSession()->connectCount(), 1);
}

// Live readings run on their own thread with their own exchange, on the
// same session the window's thread used.
TEST_F(NetworkLineTest, ReadsLiveReadingsFromAnotherThread)
{
    ASSERT_TRUE(connectAt(2, k38400)) << shown();
    int readings = 0;
    std::thread poller([&] {
        Exchange pollerExchange(session, settings, op, maker);
        MemoryAccess memory(pollerExchange);
        const auto read = measurementReader(memory, session.identity().kind);
        for (int cycle = 0; cycle < 3; ++cycle) {
            const auto block = read(cycle == 0);
            if (block && channelReading(session.identity().kind, *block, 1)) {
                ++readings;
            }
        }
    });
    poller.join();
    EXPECT_EQ(readings, 3) << shown();
    EXPECT_EQ(deviceSession()->connectCount(), 1);
}

// The calibration and the verification on the bench, the device and the
// calibrator each behind its own server port.
TEST_F(NetworkLineTest, CalibratesAndVerifiesOnTheBench)
{
    device = addModel(2, 1, 38400);
    ASSERT_TRUE(bench.wire(device, 1));
    session.address = 1;
    session.connectionSpeedIndex = k38400;
    ASSERT_TRUE(connectDevice(exchange, {1, 0, k38400, true, false}, {}).completed) << shown();
    ASSERT_TRUE(connectCalibrator()) << shown();
    op.clear();
    for (int i = 0; i < 8; ++i) {
        op.queueAnswer(true); // a failing step ends the run instead of repeating
    }
    Procedure procedure(exchange);
    ASSERT_TRUE(runAdcCalibration(procedure, {1, false, QString()})) << shown();
    EXPECT_NEAR(measuredInput(procedure, 1, 12.0), 12.0, 0.02);

    VerificationResults results;
    const RunOutcome outcome = verifyEveryMode(*this, results, 1);
    EXPECT_TRUE(outcome.evaluated) << shown();
    // The input was calibrated: its measuring error is within the class.
    EXPECT_LT(std::abs(shownError(results, measuringField(1, QString()))), 0.1) << outcome.conclusion.toStdString();
    EXPECT_EQ(lines.session(server.rfc2217Name(1))->connectCount(), 1);
}

// The server restarted between exchanges: its line is back at 9600, so the
// device at 115200 answers only because the session was reopened with every
// setting sent again. Killed while a reply is awaited (the reply lost with
// it), the exchange retries as for a lost reply and succeeds, silently.
TEST_F(NetworkLineTest, SurvivesTheServerRestarting)
{
    // The reopening waits for the server at most the reply time-out and the
    // allowance: on a loaded test machine a restart takes longer than the
    // 500 ms of 115200, so this network is given a slow one's allowance.
    lines.setDelayMs(3000);
    ASSERT_TRUE(connectAt(0, k115200)) << shown();
    QString error;
    ASSERT_TRUE(server.restart(&error)) << error.toStdString();
    QByteArray reply;
    EXPECT_EQ(exchange.transact(":1;0;", &reply), ExchangeResult::Success) << shown();
    // A server still coming back may accept and drop a connection first:
    // that attempt counts too, so the count says only that it was reopened.
    const int afterFirstRestart = deviceSession()->connectCount();
    EXPECT_GE(afterFirstRestart, 2);

    bus->injectFault({sim::FaultKind::Silence});
    const qsizetype before = bus->requests().size();
    std::atomic<bool> restarted{false};
    std::thread killer([&] {
        for (int i = 0; i < 300 && bus->requests().size() == before; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        QString restartError;
        restarted = server.restart(&restartError);
    });
    const ExchangeResult result = exchange.transact(":1;0;", &reply);
    killer.join();
    ASSERT_TRUE(restarted);
    EXPECT_EQ(result, ExchangeResult::Success) << shown();
    EXPECT_GT(deviceSession()->connectCount(), afterFirstRestart);
    EXPECT_TRUE(op.messages().isEmpty()) << shown();
}

// A lost reply over the network is retried like one on a local line: with
// the retry the exchange succeeds, without it the answer is missing, and
// nothing is shown either way.
TEST_F(NetworkLineTest, RetriesALostReply)
{
    ASSERT_TRUE(connectAt(4, k115200)) << shown();
    QByteArray reply;
    for (const bool retry : {true, false}) {
        bus->injectFault({sim::FaultKind::Silence});
        const qsizetype before = bus->requests().size();
        const ExchangeResult result = exchange.transact(":1;0;", &reply, {.retry = retry});
        EXPECT_EQ(result, retry ? ExchangeResult::Success : ExchangeResult::NoAnswer);
        EXPECT_EQ(bus->requests().size() - before, retry ? 2 : 1);
    }
    EXPECT_TRUE(op.messages().isEmpty()) << shown();
}

// A second program on a port the first one holds is told the port is busy
// (in the server's words); the first keeps its session and its device.
TEST_F(NetworkLineTest, SecondClientIsToldThePortIsBusy)
{
    ASSERT_TRUE(connectAt(2, k38400)) << shown();
    for (const QString& port : {server.rfc2217Name(0), server.rawName(0)}) {
        SCOPED_TRACE(port.toStdString());
        NetworkLines otherProgram;
        ScriptedOperator otherOp;
        DeviceSession otherSession;
        otherSession.portList = {port};
        Exchange other(otherSession, settings, otherOp, otherProgram.maker());
        QByteArray reply;
        EXPECT_EQ(other.transact(":1;0;", &reply), ExchangeResult::Failed);
        ASSERT_EQ(otherOp.messages().size(), 1);
        EXPECT_EQ(otherOp.messages().first().caption, QStringLiteral("Открытие порта"));
        EXPECT_TRUE(otherOp.messages().first().text.contains(QStringLiteral("занят")))
            << otherOp.messages().first().text.toStdString();
        EXPECT_TRUE(otherOp.messages().first().text.contains(QStringLiteral("in use")))
            << otherOp.messages().first().text.toStdString();
    }
    QByteArray reply;
    EXPECT_EQ(exchange.transact(":1;0;", &reply), ExchangeResult::Success) << shown();
    EXPECT_EQ(deviceSession()->connectCount(), 1);
}

// Ports that cannot be reached say why, as a port that does not open does,
// messages on or off; nothing waits longer than the time-out.
TEST_F(NetworkLineTest, UnreachablePortsSayWhy)
{
    struct Case {
        QString port;
        QString says;
    };
    // A loopback port nobody listens on: the server's raw port once stopped.
    const QString rawPort = server.rawName(0);
    server.stop();
    const QList<Case> cases{
        {rawPort, QStringLiteral("не принимает соединения")},
        {QStringLiteral("rfc2217://no-such-host.invalid:2000"), QStringLiteral("не найден")},
        {QStringLiteral("tcp://127.0.0.1"), QStringLiteral("Неверное имя сетевого порта")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port.toStdString());
        useDevicePort(c.port);
        op.clear();
        QByteArray reply;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(exchange.transact(":1;0;", &reply, {.showMessages = false}), ExchangeResult::Failed);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
        ASSERT_EQ(op.messages().size(), 1);
        EXPECT_EQ(op.messages().first().caption, QStringLiteral("Открытие порта"));
        EXPECT_TRUE(op.messages().first().text.contains(c.says)) << op.messages().first().text.toStdString();
        EXPECT_TRUE(session.errorFlag);
    }
}

} // namespace
} // namespace velt::test
