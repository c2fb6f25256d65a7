// The program's own exchange against the simulator: in process and over a pty.
#include "link/Exchange.h"
#include "link/Frame.h"
#include "shell/DeviceSession.h"
#include "shell/Settings.h"
#include "sim/PtyServer.h"
#include "sim/SimLine.h"
#include "sim/SimSetup.h"
#include "support/ScriptedOperator.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace velt;
using namespace velt::sim;
using velt::test::ScriptedOperator;

namespace {

// Runs requests through the program's Exchange against the fixture's demo bus, with a scripted
// operator taking any messages.
class ExchangeOnSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No pause between commands, so the retry in the first test does not wait.
        settings.delayBetweenCommands = 0;
        session.portList = {kSimDevicePort};
        session.selectedPortIndex = 0;
        session.shownSpeedIndex = kDefaultSpeedIndex; // 9600
    }
    // Each call builds a fresh Exchange, but the session, settings, operator and bus are shared.
    // Injected faults and request counts therefore carry across calls within one test.
    ExchangeResult run(const LineMaker& maker, bool retry, const QByteArray& body, QByteArray* reply)
    {
        Exchange exchange(session, settings, op, maker);
        return exchange.transact(body, reply, {.retry = retry});
    }

    Settings settings;
    // Built from settings, which is declared above it and so is initialised first.
    std::shared_ptr<SimBus> bus = standardDemoBus(settings);
    DeviceSession session;
    ScriptedOperator op;
};

} // namespace

TEST_F(ExchangeOnSim, SimulatedLine)
{
    const LineMaker maker = simLineMaker(bus);
    QByteArray reply;
    ASSERT_EQ(run(maker, false, ":2;0;", &reply), ExchangeResult::Success);
    EXPECT_EQ(replyData(reply), "42");

    // A damaged first reply is tried again.
    bus->injectFault({FaultKind::WrongChecksum});
    // The retry resends the same request, so the bus sees ;254; twice and the operator gets no
    // message.
    ASSERT_EQ(run(maker, true, ":6;254;", &reply), ExchangeResult::Success);
    EXPECT_EQ(replyData(reply), "V5167.1");
    EXPECT_TRUE(op.messages().isEmpty());
    EXPECT_EQ(bus->requestCount(";254;"), 2);

    bus->injectFault({FaultKind::Silence});
    // Without a retry, a single silent reply ends the exchange as NoAnswer.
    EXPECT_EQ(run(maker, false, ":1;0;", &reply), ExchangeResult::NoAnswer);
}

TEST_F(ExchangeOnSim, PseudoTerminalThroughTheSystemLine)
{
    QTemporaryDir dir;
    PtyServer server(bus);
    QString error;
    // start links this path to the server's terminal. The session's port list is then pointed at
    // the link, so the system serial line opens it like a real port.
    const QString link = dir.filePath(QStringLiteral("velt-sim"));
    ASSERT_TRUE(server.start(link, &error)) << error.toStdString();
    session.portList = {link};
    QByteArray reply;
    // On failure, the operator's messages are printed joined with '|'.
    ASSERT_EQ(run(makeSystemSerialLine, false, ":3;42;0;", &reply), ExchangeResult::Success)
        << op.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(replyData(reply), "$1"); // a read of no bytes is refused
    ASSERT_EQ(run(makeSystemSerialLine, false, ":3;0;", &reply), ExchangeResult::Success);
    EXPECT_EQ(replyData(reply), "42");
}
