// The exchange over a real pseudo-terminal through the system's line, and
// both lines the system has (QSerialPort and the termios line) on their own.
#include "TestPty.h"
#include "link/Exchange.h"
#include "link/Frame.h"
#include "link/LinuxSerialLine.h"
#include "link/QtSerialLine.h"
#include "shell/DeviceSession.h"
#include "shell/Settings.h"
#include "support/ScriptedOperator.h"

#include <gtest/gtest.h>

#include <thread>

using namespace velt;
using velt::test::Pty;
using velt::test::ScriptedOperator;

namespace {

class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(pty.slave().isEmpty());
        settings.delayBetweenCommands = 0;
        session.portList = {pty.slave()};
        session.selectedPortIndex = 0;
        session.shownSpeedIndex = 9;
    }
    ExchangeResult run(QByteArray* reply, const QByteArray& body = ":1;0;", bool retry = false)
    {
        Exchange exchange(session, settings, op, makeSystemSerialLine);
        return exchange.transact(body, reply, {.retry = retry});
    }

    Pty pty;
    DeviceSession session;
    Settings settings;
    ScriptedOperator op;
};

} // namespace

TEST_F(SerialPortTest, RequestAndReplyCrossTheLine)
{
    QByteArray seen;
    pty.serve([&seen](Pty& p) {
        seen = p.readRequest();
        const QByteArray prefix = "!1;49;";
        // The reply arrives in two pieces; the exchange waits for its CR.
        p.write("xx" + prefix);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        p.write(QByteArray::number(ksum(prefix)) + "\r");
    });
    QByteArray reply;
    EXPECT_EQ(run(&reply), ExchangeResult::Success);
    EXPECT_EQ(replyData(reply), QByteArray("49"));
    EXPECT_TRUE(op.messages().isEmpty());
    EXPECT_EQ(seen, QByteArray(":1;0;50730\r"));
}

TEST_F(SerialPortTest, SilentLineIsNoAnswer)
{
    pty.serve([](Pty& p) { p.readRequest(); });
    QByteArray reply;
    EXPECT_EQ(run(&reply), ExchangeResult::NoAnswer);
    EXPECT_TRUE(op.messages().isEmpty());
    EXPECT_TRUE(session.errorFlag);
}

// Each line the system has, on its own.
template <class Line>
class SystemLine : public ::testing::Test {
protected:
    Pty pty;
    Line line;
};

using LineKinds = ::testing::Types<QtSerialLine, LinuxSerialLine>;
TYPED_TEST_SUITE(SystemLine, LineKinds);

TYPED_TEST(SystemLine, FloodWithoutCrKeepsOnlyTheTailAndTheReplyAfterIt)
{
    QString error;
    ASSERT_EQ(this->line.open(this->pty.slave(), 115200, &error), OpenStep::None) << error.toStdString();
    const QByteArray prefix = "!1;49;";
    const QByteArray answer = prefix + QByteArray::number(ksum(prefix)) + "\r";
    // The serving thread keeps its own copy: the test may end while the
    // last write is still returning.
    this->pty.serve([answer](Pty& p) {
        // A megabyte of noise without a CR, then the reply.
        const QByteArray noise(4096, 'x');
        for (int i = 0; i < 256; ++i) {
            p.write(noise);
        }
        p.write(answer);
    });
    ASSERT_EQ(this->line.waitForCr(20000), IoStatus::Ok);
    if constexpr (requires { this->line.keptBytes(); }) {
        EXPECT_LE(this->line.keptBytes(), kReceptionLimit);
    }
    QByteArray received;
    ASSERT_EQ(this->line.readQueued(0, &received), IoStatus::Ok);
    EXPECT_LE(received.size(), kReceptionLimit);
    EXPECT_TRUE(received.endsWith(answer));
    EXPECT_EQ(checkReply(received, false).verdict, ReplyVerdict::Valid);
}

TEST_F(SerialPortTest, LateReplyIsNotTakenForTheNextAnswer)
{
    pty.serve([](Pty& p) {
        p.readRequest();
        // The type code comes after the exchange has given up on it ...
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        const QByteArray late = "!1;49;";
        p.write(late + QByteArray::number(ksum(late)) + "\r");
        // ... and the next request gets its own answer.
        p.readRequest();
        const QByteArray version = "!1;V5161.3;";
        p.write(version + QByteArray::number(ksum(version)) + "\r");
    });
    QByteArray reply;
    EXPECT_EQ(run(&reply), ExchangeResult::NoAnswer);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(run(&reply, ":1;254;"), ExchangeResult::Success);
    EXPECT_EQ(replyData(reply), QByteArray("V5161.3"));
}

// The far end goes away after taking the request. Without retries the wait
// for the reply fails; with retries (as device operations call it) the second
// try's write is refused by the dead line, and that is the failure shown.
struct VanishingCase {
    bool retry;
    const char* text;
    const char* caption;
};

class SerialPortVanishing : public SerialPortTest, public ::testing::WithParamInterface<VanishingCase> {};

TEST_P(SerialPortVanishing, FailsWithoutHangingAndReportsTheLastTry)
{
    pty.serve([](Pty& p) {
        p.readRequest();
        p.closeMaster();
    });
    QByteArray reply;
    EXPECT_EQ(run(&reply, ":1;0;", GetParam().retry), ExchangeResult::Failed);
    EXPECT_TRUE(session.errorFlag);
    ASSERT_EQ(op.messages().size(), 1);
    EXPECT_EQ(op.messages()[0].text, QString::fromUtf8(GetParam().text));
    EXPECT_EQ(op.messages()[0].caption, QString::fromUtf8(GetParam().caption));
}

INSTANTIATE_TEST_SUITE_P(RetryOffAndOn, SerialPortVanishing,
                         ::testing::Values(VanishingCase{false, "Ошибка чтения (3)", "Чтение данных из порта"},
                                           VanishingCase{true, "Ошибка записи (1)", "Запись данных в порт"}),
                         [](const ::testing::TestParamInfo<VanishingCase>& test) {
                             return std::string(test.param.retry ? "Retry" : "NoRetry");
                         });

TEST_F(SerialPortTest, MissingPortReportsTheSystemText)
{
    session.portList = {QStringLiteral("/dev/nonexistent-velt-port")};
    QByteArray reply;
    EXPECT_EQ(run(&reply), ExchangeResult::Failed);
    ASSERT_EQ(op.messages().size(), 1);
    EXPECT_EQ(op.messages()[0].caption, QStringLiteral("Открытие порта"));
    EXPECT_FALSE(op.messages()[0].text.isEmpty());
}

// Another program on the port: the exchange says so with the system's text.
TEST_F(SerialPortTest, PortHeldElsewhereIsReportedBusy)
{
    const std::unique_ptr<SerialLine> other = makeSystemSerialLine(pty.slave());
    QString error;
    ASSERT_EQ(other->open(pty.slave(), 115200, &error), OpenStep::None) << error.toStdString();
    QByteArray reply;
    EXPECT_EQ(run(&reply), ExchangeResult::Failed);
    ASSERT_EQ(op.messages().size(), 1);
    EXPECT_EQ(op.messages()[0].caption, QStringLiteral("Открытие порта"));
    EXPECT_EQ(op.messages()[0].text, qt_error_string(EBUSY));
}
