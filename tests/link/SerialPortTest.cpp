// The exchange over a real pseudo-terminal through QSerialPort.
#include "link/Exchange.h"
#include "link/Frame.h"
#include "link/QtSerialLine.h"
#include "shell/DeviceSession.h"
#include "shell/Settings.h"
#include "support/ScriptedOperator.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <thread>

using namespace velt;
using velt::test::ScriptedOperator;

namespace {

// A pty whose master end is driven by a test thread.
class Pty {
public:
    Pty()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) {
            slave_ = QString::fromLocal8Bit(ptsname(master_));
            termios raw{};
            tcgetattr(master_, &raw);
            cfmakeraw(&raw);
            tcsetattr(master_, TCSANOW, &raw);
            // Held open, as a serial driver keeps its queue between openings.
            slaveHolder_ = ::open(ptsname(master_), O_RDWR | O_NOCTTY);
        }
    }
    ~Pty()
    {
        if (worker_.joinable()) {
            worker_.join();
        }
        closeMaster();
        if (slaveHolder_ >= 0) {
            ::close(slaveHolder_);
        }
    }

    QString slave() const { return slave_; }

    // Reads one request up to its CR (at most 3 s) from the master end.
    QByteArray readRequest()
    {
        QByteArray request;
        while (!request.endsWith('\r')) {
            pollfd pfd{master_, POLLIN, 0};
            if (poll(&pfd, 1, 3000) <= 0) {
                break;
            }
            char buffer[256];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            request.append(buffer, n);
        }
        return request;
    }
    void write(const QByteArray& bytes)
    {
        (void)!::write(master_, bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    void closeMaster()
    {
        if (master_ >= 0) {
            ::close(master_);
            master_ = -1;
        }
    }
    void serve(std::function<void(Pty&)> body)
    {
        worker_ = std::thread([this, body = std::move(body)] { body(*this); });
    }

private:
    int master_ = -1;
    int slaveHolder_ = -1;
    QString slave_;
    std::thread worker_;
};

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
    ObmenResult run(QByteArray* reply, const QByteArray& body = ":1;0;", bool retry = false)
    {
        Exchange exchange(session, settings, op, makeSystemSerialLine);
        return exchange.obmen(body, reply, {.retry = retry});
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
    EXPECT_EQ(run(&reply), ObmenResult::Success);
    EXPECT_EQ(replyData(reply), QByteArray("49"));
    EXPECT_TRUE(op.messages().isEmpty());
    EXPECT_EQ(seen, QByteArray(":1;0;50730\r"));
}

TEST_F(SerialPortTest, SilentLineIsNoAnswer)
{
    pty.serve([](Pty& p) { p.readRequest(); });
    QByteArray reply;
    EXPECT_EQ(run(&reply), ObmenResult::NoAnswer);
    EXPECT_TRUE(op.messages().isEmpty());
    EXPECT_TRUE(session.errorFlag);
}

TEST_F(SerialPortTest, FloodWithoutCrKeepsOnlyTheTailAndTheReplyAfterIt)
{
    QtSerialLine line;
    QString error;
    ASSERT_EQ(line.open(pty.slave(), 115200, &error), OpenStep::None) << error.toStdString();
    const QByteArray prefix = "!1;49;";
    const QByteArray answer = prefix + QByteArray::number(ksum(prefix)) + "\r";
    pty.serve([&answer](Pty& p) {
        // A megabyte of noise without a CR, then the reply.
        const QByteArray noise(4096, 'x');
        for (int i = 0; i < 256; ++i) {
            p.write(noise);
        }
        p.write(answer);
    });
    ASSERT_EQ(line.waitForCr(20000), IoStatus::Ok);
    EXPECT_LE(line.keptBytes(), kReceptionLimit);
    QByteArray received;
    ASSERT_EQ(line.readQueued(0, &received), IoStatus::Ok);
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
    EXPECT_EQ(run(&reply), ObmenResult::NoAnswer);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(run(&reply, ":1;254;"), ObmenResult::Success);
    EXPECT_EQ(replyData(reply), QByteArray("V5161.3"));
}

// The far end goes away after taking the request. Without retries the wait
// for the reply fails; with retries (as device operations call it) the second
// try cannot write to the dead line, and that is the failure shown.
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
    EXPECT_EQ(run(&reply, ":1;0;", GetParam().retry), ObmenResult::Failed);
    EXPECT_TRUE(session.errorFlag);
    ASSERT_EQ(op.messages().size(), 1);
    EXPECT_EQ(op.messages()[0].text, QString::fromUtf8(GetParam().text));
    EXPECT_EQ(op.messages()[0].caption, QString::fromUtf8(GetParam().caption));
}

INSTANTIATE_TEST_SUITE_P(RetryOffAndOn, SerialPortVanishing,
                         ::testing::Values(VanishingCase{false, "Ошибка чтения (3)", "Чтение данных из порта"},
                                           VanishingCase{true, "Ошибка записи (4)", "Запись данных в порт"}),
                         [](const ::testing::TestParamInfo<VanishingCase>& test) {
                             return std::string(test.param.retry ? "Retry" : "NoRetry");
                         });

TEST_F(SerialPortTest, MissingPortReportsTheSystemText)
{
    session.portList = {QStringLiteral("/dev/nonexistent-velt-port")};
    QByteArray reply;
    EXPECT_EQ(run(&reply), ObmenResult::Failed);
    ASSERT_EQ(op.messages().size(), 1);
    EXPECT_EQ(op.messages()[0].caption, QStringLiteral("Открытие порта"));
    EXPECT_FALSE(op.messages()[0].text.isEmpty());
}
