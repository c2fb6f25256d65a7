// The network line against small scripted servers on loopback: what goes on
// the wire for RFC 2217, what a server's answers make of it, the network
// allowance on the reply time-out, and the port names and settings.
#include "link/Exchange.h"
#include "link/Frame.h"
#include "link/NetworkLine.h"
#include "link/NetworkPortSettings.h"
#include "shell/DeviceSession.h"
#include "shell/Settings.h"
#include "support/ScriptedOperator.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <thread>

namespace velt::test {
namespace {

// One client served by a script on its own thread.
class ScriptedServer {
public:
    using Script = std::function<void(int fd)>;

    explicit ScriptedServer(Script script)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(listener_, 2) == 0 &&
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
            port_ = ntohs(address.sin_port);
        }
        thread_ = std::thread([this, script = std::move(script)] {
            pollfd pfd{listener_, POLLIN, 0};
            if (::poll(&pfd, 1, 5000) <= 0) {
                return;
            }
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd >= 0) {
                script(fd);
                ::close(fd);
            }
        });
    }
    ~ScriptedServer()
    {
        thread_.join();
        ::close(listener_);
    }

    QString name(const char* scheme) const { return QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(scheme)).arg(port_); }

private:
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// Reads until the bytes hold the text or nothing comes for a second.
QByteArray readUntil(int fd, const QByteArray& text)
{
    QByteArray got;
    while (!got.contains(text)) {
        pollfd pfd{fd, POLLIN, 0};
        char chunk[256];
        if (::poll(&pfd, 1, 1000) <= 0) {
            break;
        }
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) {
            break;
        }
        got.append(chunk, n);
    }
    return got;
}

void sendBytes(int fd, const QByteArray& bytes)
{
    (void)!::send(fd, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL);
}

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (const int value : values) {
        out.append(static_cast<char>(value));
    }
    return out;
}

// The server's answer to SET-BAUDRATE with a speed.
QByteArray baudAnswer(quint32 baud)
{
    return bytes({255, 250, 44, 101, int(baud >> 24), int((baud >> 16) & 0xFF), int((baud >> 8) & 0xFF),
                  int(baud & 0xFF), 255, 240});
}

struct NetworkProtocolTest : ::testing::Test {
    NetworkProtocolTest() { session.portList = {QString()}; }

    ExchangeResult exchangeOn(const QString& port, QByteArray* reply, int speedIndex = kShownSpeed)
    {
        session.portList = {port};
        session.selectedPortIndex = 0;
        return exchange.transact(":1;0;", reply, {.speedIndex = speedIndex, .retry = false});
    }

    Settings settings;
    DeviceSession session;
    ScriptedOperator op;
    NetworkLines lines;
    Exchange exchange{session, settings, op, lines.maker()};
};

// A well-behaved server: it sees the options and the line settings asked
// for, and its reply reaches the exchange clean of the Telnet commands and
// notifications around it, with a doubled 0xFF taken as one data byte.
TEST_F(NetworkProtocolTest, SpeaksComPortControl)
{
    QByteArray clientSent;
    ScriptedServer server([&](int fd) {
        sendBytes(fd, bytes({255, 251, 3, 255, 251, 1, 255, 253, 0, 255, 253, 44})); // WILL SGA, WILL ECHO, DO BINARY, DO COM-PORT
        clientSent = readUntil(fd, bytes({255, 250, 44, 5, 11, 255, 240})); // up to RTS on
        sendBytes(fd, baudAnswer(115200) + bytes({255, 250, 44, 102, 8, 255, 240}));
        clientSent += readUntil(fd, "\r");
        // The reply split by a NOP and a modem-state notice; a garbage byte
        // 0xFF (doubled on the wire) before it.
        sendBytes(fd, bytes({255, 255}) + "!1;4" + bytes({255, 241}) + "9;" +
                          bytes({255, 250, 44, 107, 0, 255, 240}) +
                          buildFrame("!1;49;").mid(6));
        readUntil(fd, "never");
    });
    QByteArray reply;
    const QString port = server.name("rfc2217");
    EXPECT_EQ(exchangeOn(port, &reply, 9), ExchangeResult::Success) << op.messageTexts().join(u'|').toStdString();
    EXPECT_TRUE(reply.startsWith("!1;49;"));
    lines.closeAll();

    EXPECT_TRUE(clientSent.contains(bytes({255, 251, 0})));  // WILL BINARY
    EXPECT_TRUE(clientSent.contains(bytes({255, 253, 0})));  // DO BINARY
    EXPECT_TRUE(clientSent.contains(bytes({255, 251, 44}))); // WILL COM-PORT-OPTION
    EXPECT_TRUE(clientSent.contains(bytes({255, 254, 1})));  // DONT ECHO
    EXPECT_TRUE(clientSent.contains(bytes({255, 250, 44, 1, 0, 1, 194, 0, 255, 240}))); // 115200
    EXPECT_TRUE(clientSent.contains(bytes({255, 250, 44, 2, 8, 255, 240})));            // 8 data bits
    EXPECT_TRUE(clientSent.contains(bytes({255, 250, 44, 3, 1, 255, 240})));            // no parity
    EXPECT_TRUE(clientSent.contains(bytes({255, 250, 44, 4, 1, 255, 240})));            // 1 stop bit
    EXPECT_TRUE(clientSent.contains(bytes({255, 250, 44, 5, 9, 255, 240})));            // DTR off
    EXPECT_TRUE(clientSent.endsWith(buildFrame(":1;0;")));
}

// What a server says back when it will not do as asked, shown as a port
// that does not open would be, with the step's caption.
TEST_F(NetworkProtocolTest, ServerRefusalsAreReported)
{
    struct Case {
        const char* what;
        QByteArray answer; // after the client's settings
        QString caption;
        QString says;
    };
    const QList<Case> cases{
        {"speed", baudAnswer(9600), QStringLiteral("Конфигурирование порта"),
         QStringLiteral("отказал в настройке линии: скорость 115200 (ответ сервера: 9600)")},
        {"no com port", bytes({255, 254, 44}), QStringLiteral("Конфигурирование порта"),
         QStringLiteral("не управляет линией")},
        {"busy", QByteArray("Port already in use\r\n"), QStringLiteral("Открытие порта"),
         QStringLiteral("занят другой программой (сервер: «Port already in use»)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        op.clear();
        lines.closeAll();
        const bool closes = c.answer.startsWith("Port");
        ScriptedServer server([&](int fd) {
            readUntil(fd, bytes({255, 250, 44, 5, 11, 255, 240}));
            sendBytes(fd, c.answer);
            if (!closes) {
                readUntil(fd, "never");
            }
        });
        QByteArray reply;
        EXPECT_EQ(exchangeOn(server.name("rfc2217"), &reply, 9), ExchangeResult::Failed);
        lines.closeAll();
        ASSERT_EQ(op.messages().size(), 1);
        EXPECT_EQ(op.messages().first().caption, c.caption);
        EXPECT_TRUE(op.messages().first().text.contains(c.says)) << op.messages().first().text.toStdString();
    }
}

// Every reply time-out of a network port gets the allowance: a reply 200 ms
// later than the 9600 time-out (500 ms) is missed without it and heard
// with it.
TEST_F(NetworkProtocolTest, NetworkDelayLengthensTheReplyTimeout)
{
    for (const int delayMs : {0, 400}) {
        SCOPED_TRACE(delayMs);
        lines.closeAll();
        lines.setDelayMs(delayMs);
        ScriptedServer server([](int fd) {
            readUntil(fd, "\r");
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            sendBytes(fd, buildFrame("!1;49;"));
            readUntil(fd, "never");
        });
        QByteArray reply;
        EXPECT_EQ(exchangeOn(server.name("tcp"), &reply, kDefaultSpeedIndex),
                  delayMs == 0 ? ExchangeResult::NoAnswer : ExchangeResult::Success);
        lines.closeAll();
    }
}

TEST(NetworkPortName, ParsesTheTwoSchemes)
{
    struct Case {
        const char* name;
        bool valid;
        NetworkScheme scheme;
        const char* host;
        int port;
    };
    const Case cases[] = {
        {"rfc2217://192.168.1.20:4001", true, NetworkScheme::Rfc2217, "192.168.1.20", 4001},
        {"TCP://bench-3.lab:2000", true, NetworkScheme::RawTcp, "bench-3.lab", 2000},
        {"tcp://[::1]:2001", true, NetworkScheme::RawTcp, "::1", 2001},
        {"rfc2217://host", false},
        {"rfc2217://host:0", false},
        {"rfc2217://host:65536", false},
        {"tcp://host:20a", false},
        {"tcp://:2000", false},
        {"tcp://::1:2000", false},
        {"/dev/ttyUSB0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parseNetworkPort(QString::fromLatin1(c.name));
        ASSERT_EQ(parsed.has_value(), c.valid);
        if (c.valid) {
            EXPECT_EQ(parsed->scheme, c.scheme);
            EXPECT_EQ(parsed->host, QLatin1String(c.host));
            EXPECT_EQ(parsed->port, c.port);
        }
    }
    EXPECT_TRUE(isNetworkPortName(QStringLiteral("tcp://host")));
    EXPECT_FALSE(isNetworkPortName(QStringLiteral("ttyS0")));
}

// NetworkPorts= and NetworkDelay= as read, a port added without editing the
// file by hand (the file's other lines kept), and the list order.
TEST(NetworkPortSettingsFile, ReadsAddsAndOrders)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("VELT_ORN.ini"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Connection]\r\nPort=ttyUSB0\r\nNetworkPorts=tcp://a:1; rfc2217://b:2\r\nNetworkDelay=abc\r\n");
    file.close();
    NetworkPortSettings read = readNetworkPortSettings(path);
    EXPECT_EQ(read.ports, (QStringList{QStringLiteral("tcp://a:1"), QStringLiteral("rfc2217://b:2")}));
    EXPECT_EQ(read.delayMs, kDefaultNetworkDelayMs);

    QString error;
    EXPECT_FALSE(addNetworkPort(path, QStringLiteral("ttyUSB1"), &error));
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(addNetworkPort(path, QStringLiteral("rfc2217://c:3"), &error)) << error.toStdString();
    ASSERT_TRUE(addNetworkPort(path, QStringLiteral("tcp://a:1"), &error)) << error.toStdString();
    read = readNetworkPortSettings(path);
    EXPECT_EQ(read.ports.size(), 3);
    EXPECT_EQ(read.ports.last(), QStringLiteral("rfc2217://c:3"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Port=ttyUSB0\r\n"));
    file.close();

    EXPECT_EQ(withNetworkPorts({QStringLiteral("ttyUSB0"), QStringLiteral("tcp://a:1")},
                               {QStringLiteral("tcp://a:1"), QStringLiteral("rfc2217://c:3")}),
              (QStringList{QStringLiteral("ttyUSB0"), QStringLiteral("tcp://a:1"), QStringLiteral("rfc2217://c:3")}));
}

} // namespace
} // namespace velt::test
