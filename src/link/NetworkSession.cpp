/*
 * Keeps one TCP connection to a device server and presents it as a serial line. On Unix it
 * connects within a deadline and, for rfc2217 names, negotiates Telnet Com Port Control to set
 * speed and framing, strips Telnet commands from incoming bytes and escapes outgoing data. Each
 * public method takes mutex_, and the private helpers run with it held. A caller runs prepare
 * before an exchange to connect, reopen once after a loss or change speed, then uses write,
 * waitForCr and takeReception, which read through pump and parse into reception_. On other systems
 * each call reports that network ports are unavailable.
 */
#include "link/NetworkSession.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX

#include <cerrno>
#include <initializer_list>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <thread>
#include <unistd.h>

namespace velt {

namespace {

// Telnet commands and options.
constexpr unsigned char kIac = 255;
constexpr unsigned char kDont = 254;
constexpr unsigned char kDo = 253;
constexpr unsigned char kWont = 252;
constexpr unsigned char kWill = 251;
constexpr unsigned char kSb = 250;
constexpr unsigned char kSe = 240;
constexpr unsigned char kBinary = 0;
constexpr unsigned char kSga = 3;
constexpr unsigned char kComPort = 44;

// Com Port Control commands (client to server); the server answers each
// with the command plus 100.
constexpr unsigned char kSetBaudrate = 1;
constexpr unsigned char kSetDatasize = 2;
constexpr unsigned char kSetParity = 3;
constexpr unsigned char kSetStopsize = 4;
constexpr unsigned char kSetControl = 5;
// Added to a command code to give the code of the server's answer, which is how subnegotiation
// matches answers to requests.
constexpr unsigned char kServerOffset = 100;

// Argument bytes sent once per connection by sendLineSettings; the parity and stop answers are
// compared against kParityNone and kStopOne.
constexpr unsigned char kParityNone = 1;
constexpr unsigned char kStopOne = 1;
constexpr unsigned char kNoFlowControl = 1;
constexpr unsigned char kDtrOff = 9;
constexpr unsigned char kRtsOn = 11;

// A server that is being restarted refuses for a moment: the reopening asks
// again this often until its time is up.
constexpr auto kReopenPause = std::chrono::milliseconds(50);

// Keepalive: a session whose server has gone (a cable pulled, a server
// switched off) is noticed after 5 s of quiet and three unanswered probes
// 2 s apart; sent data unacknowledged for 10 s ends it too.
constexpr int kKeepIdleS = 5;
constexpr int kKeepIntervalS = 2;
constexpr int kKeepCount = 3;
// TCP_USER_TIMEOUT takes milliseconds as an unsigned value, while the keepalive options take
// seconds as int.
constexpr unsigned kUserTimeoutMs = 10000;

// The only options this client agrees to; option() declines any other that the server offers or
// asks for.
bool isWanted(unsigned char option)
{
    return option == kBinary || option == kSga || option == kComPort;
}

QByteArray bytesOf(std::initializer_list<unsigned char> values)
{
    QByteArray out;
    for (const unsigned char value : values) {
        out.append(static_cast<char>(value));
    }
    return out;
}

QByteArray command(unsigned char verb, unsigned char option)
{
    return bytesOf({kIac, verb, option});
}

// Wraps one Com Port Control command as IAC SB COM-PORT code value IAC SE, doubling each 255 byte
// of the value so it is not read as IAC; a speed containing an 0xFF byte goes out with that byte
// twice.
QByteArray comPort(unsigned char code, const QByteArray& value)
{
    QByteArray out;
    out.append(static_cast<char>(kIac)).append(static_cast<char>(kSb)).append(static_cast<char>(kComPort));
    out.append(static_cast<char>(code));
    for (const char byte : value) {
        out.append(byte);
        if (static_cast<unsigned char>(byte) == kIac) {
            out.append(byte);
        }
    }
    out.append(static_cast<char>(kIac)).append(static_cast<char>(kSe));
    return out;
}

QByteArray oneByte(unsigned char value)
{
    return QByteArray(1, static_cast<char>(value));
}

// The server's own words (a busy port's "Port already in use"), printable
// and short, for a message.
QString serverWords(const QByteArray& data)
{
    // Printable ASCII is kept, and each run of other bytes becomes one space before the text is
    // trimmed and cut to 120 characters: "\r\nPort already in use\r\n" gives "Port already in
    // use".
    QString text;
    for (const char byte : data) {
        const auto c = static_cast<unsigned char>(byte);
        if (c >= 0x20 && c < 0x7F) {
            text.append(QLatin1Char(static_cast<char>(c)));
        } else if (!text.isEmpty() && !text.endsWith(QLatin1Char(' '))) {
            text.append(QLatin1Char(' '));
        }
    }
    return text.trimmed().left(120);
}

int msLeft(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Clamped at 0 so a passed deadline makes poll return at once, since poll would take a
    // negative timeout as waiting forever.
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

} // namespace

NetworkSession::NetworkSession(const NetworkAddress& address, int allowanceMs)
    : address_(address), allowanceMs_(std::max(0, allowanceMs))
{
}

NetworkSession::~NetworkSession()
{
    close();
}

bool NetworkSession::isConnected() const
{
    std::lock_guard lock(mutex_);
    return fd_ >= 0 && !lost_;
}

int NetworkSession::connectCount() const
{
    std::lock_guard lock(mutex_);
    return connectCount_;
}

// Unlike markLost, close also clears lost_, reopenTried_ and everConnected_, so the next prepare
// connects afresh instead of reopening after a loss.
void NetworkSession::close()
{
    std::lock_guard lock(mutex_);
    dropSocket();
    lost_ = false;
    reopenTried_ = false;
    everConnected_ = false;
}

// Closes the socket and drops queued negotiation, received bytes and the known line speed; lost_
// is left alone, so each caller decides whether the drop counts as a loss.
void NetworkSession::dropSocket()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    controlOut_.clear();
    reception_.clear();
    lineBaud_ = 0;
}

// Unlike dropSocket, markLost keeps reception_, so anything the server said before closing, such
// as a busy notice, is still there for closedWhileOpening to quote.
void NetworkSession::markLost(const QString& reason)
{
    lost_ = true;
    lostReason_ = reason;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    controlOut_.clear();
    lineBaud_ = 0;
}

QString NetworkSession::lostMessage() const
{
    return QStringLiteral("Связь с сервером %1 потеряна и не восстановилась: %2")
        .arg(address_.hostAndPort(), lostReason_);
}

// Resolves the host, then tries each resolved address in turn with a non-blocking connect bounded
// by the shared deadline. A refused or failed address moves on to the next one; a timeout ends the
// loop because the time is gone. On success it sets socket options, resets all parse and
// acknowledgement state and, for Rfc2217, queues the option offers in controlOut_. Those offers
// are not sent here; they go out ahead of the next bytes sent by sendLineSettings, write or pump.
std::optional<NetworkFailure> NetworkSession::connectOnce(Clock::time_point deadline)
{
    dropSocket();
    lost_ = false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    const QByteArray host = address_.host.toUtf8();
    const QByteArray port = QByteArray::number(address_.port);
    const int resolved = ::getaddrinfo(host.constData(), port.constData(), &hints, &found);
    if (resolved != 0) {
        // EAI_SYSTEM puts the cause in errno, while other codes have their own text from
        // gai_strerror; both are reported as Missing.
        const QString reason = resolved == EAI_SYSTEM ? qt_error_string(errno) : QString::fromLocal8Bit(gai_strerror(resolved));
        return NetworkFailure{OpenStep::Open, OpenFault::Missing,
                              QStringLiteral("Узел сети «%1» не найден (%2)").arg(address_.host, reason)};
    }
    // Holds the error of the last address tried, which selects the message below: ECONNREFUSED
    // becomes Missing and anything else Other.
    int lastError = ETIMEDOUT;
    // The loop stops at the first address that connects, because fd_ is then set.
    for (addrinfo* candidate = found; candidate != nullptr && fd_ < 0; candidate = candidate->ai_next) {
        const int fd = ::socket(candidate->ai_family, candidate->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                candidate->ai_protocol);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        int error = 0;
        if (::connect(fd, candidate->ai_addr, candidate->ai_addrlen) != 0) {
            error = errno;
            // EINPROGRESS is the normal answer of a non-blocking connect; once poll reports the
            // socket writable, the result is read from SO_ERROR, and a poll returning 0 means the
            // deadline passed.
            if (error == EINPROGRESS) {
                pollfd pfd{fd, POLLOUT, 0};
                int n = 0;
                do {
                    n = ::poll(&pfd, 1, msLeft(deadline));
                } while (n < 0 && errno == EINTR);
                socklen_t size = sizeof error;
                if (n == 0) {
                    error = ETIMEDOUT;
                } else if (n < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
                    error = errno;
                }
            }
        }
        if (error != 0) {
            lastError = error;
            ::close(fd);
            if (error == ETIMEDOUT) {
                break; // the time is spent
            }
            continue;
        }
        fd_ = fd;
    }
    ::freeaddrinfo(found);
    if (fd_ < 0) {
        const QString where = address_.hostAndPort();
        if (lastError == ECONNREFUSED) {
            return NetworkFailure{OpenStep::Open, OpenFault::Missing,
                                  QStringLiteral("Сервер %1 не принимает соединения (%2)")
                                      .arg(where, qt_error_string(lastError))};
        }
        if (lastError == ETIMEDOUT) {
            return NetworkFailure{OpenStep::Open, OpenFault::Other,
                                  QStringLiteral("Сервер %1 не ответил на соединение").arg(where)};
        }
        return NetworkFailure{OpenStep::Open, OpenFault::Other,
                              QStringLiteral("Нет связи с сервером %1 (%2)").arg(where, qt_error_string(lastError))};
    }

    // Requests are short and each waits for its reply: Nagle's algorithm
    // would hold every one back for the previous acknowledgement.
    const int on = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::setsockopt(fd_, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
#ifdef TCP_KEEPIDLE
    ::setsockopt(fd_, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepIdleS, sizeof kKeepIdleS);
    ::setsockopt(fd_, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepIntervalS, sizeof kKeepIntervalS);
    ::setsockopt(fd_, IPPROTO_TCP, TCP_KEEPCNT, &kKeepCount, sizeof kKeepCount);
#endif
#ifdef TCP_USER_TIMEOUT
    ::setsockopt(fd_, IPPROTO_TCP, TCP_USER_TIMEOUT, &kUserTimeoutMs, sizeof kUserTimeoutMs);
#endif
    // connectCount_ rises on every successful connection, reopenings included.
    ++connectCount_;
    everConnected_ = true;
    reopenTried_ = false;
    state_ = Parse::Data;
    sub_.clear();
    // Reset on each connection so a refusal or acknowledgement from an earlier connection does not
    // carry over.
    comPortRefused_ = false;
    baudAcksPending_ = 0;
    baudAck_.reset();
    dataSizeAck_.reset();
    parityAck_.reset();
    stopSizeAck_.reset();
    reception_.clear();
    lineBaud_ = 0;
    if (address_.scheme == NetworkScheme::Rfc2217) {
        controlOut_ = command(kWill, kBinary) + command(kDo, kBinary) + command(kWill, kSga) + command(kDo, kSga) +
                      command(kWill, kComPort);
    }
    return std::nullopt;
}

// Any printable text received before the close is taken as the server turning the client away
// (Busy); with none it is a plain close, quoting the reason stored by markLost.
std::optional<NetworkFailure> NetworkSession::closedWhileOpening() const
{
    const QString words = serverWords(reception_);
    if (!words.isEmpty()) {
        // ser2net: "Port already in use", "Port's device already in use".
        return NetworkFailure{OpenStep::Open, OpenFault::Busy,
                              QStringLiteral("Порт сервера %1 занят другой программой (сервер: «%2»)")
                                  .arg(address_.hostAndPort(), words)};
    }
    return NetworkFailure{OpenStep::Open, OpenFault::Other,
                          QStringLiteral("Сервер %1 закрыл соединение: %2").arg(address_.hostAndPort(), lostReason_)};
}

std::optional<NetworkFailure> NetworkSession::checkNotBusy(Clock::time_point deadline)
{
    // A raw server has nothing to say to a welcome client; one that turns
    // the client away says so and closes at once.
    const auto until = std::min(deadline, Clock::now() + std::chrono::milliseconds(allowanceMs_));
    // The wait is the allowance, capped by the deadline; data received just stays in reception_,
    // and only a close during the wait fails. With an allowance of 50 ms, the port counts as free
    // after 50 quiet ms.
    while (Clock::now() < until) {
        if (!pump(true, until)) {
            return closedWhileOpening();
        }
    }
    return std::nullopt;
}

// For raw TCP nothing is sent and the speed is only recorded. For Rfc2217 the speed is sent on
// every call, after any queued negotiation, and data size, parity, stop bits and control only on
// the first call of a connection. It then waits for the speed answer unless the server refuses Com
// Port Control, and checks the answers against what was asked.
std::optional<NetworkFailure> NetworkSession::sendLineSettings(qint32 baud, Clock::time_point deadline)
{
    if (address_.scheme != NetworkScheme::Rfc2217) {
        lineBaud_ = baud;
        return std::nullopt;
    }
    // lineBaud_ is 0 until a connection's framing has been sent; dropSocket and markLost reset it,
    // so each reconnection sends the full set again.
    const bool first = lineBaud_ == 0;
    QByteArray out = controlOut_;
    controlOut_.clear();
    const auto b = static_cast<quint32>(baud);
    // The speed goes as four bytes, most significant first: 115200 (0x0001C200) is sent as 00 01
    // C2 00.
    out += comPort(kSetBaudrate, bytesOf({static_cast<unsigned char>(b >> 24), static_cast<unsigned char>((b >> 16) & 0xFF),
                                          static_cast<unsigned char>((b >> 8) & 0xFF), static_cast<unsigned char>(b & 0xFF)}));
    if (first) {
        out += comPort(kSetDatasize, oneByte(8));
        out += comPort(kSetParity, oneByte(kParityNone));
        out += comPort(kSetStopsize, oneByte(kStopOne));
        out += comPort(kSetControl, oneByte(kNoFlowControl));
        out += comPort(kSetControl, oneByte(kDtrOff));
        out += comPort(kSetControl, oneByte(kRtsOn));
    }
    // Counted before sending; each speed answer in subnegotiation lowers it, never below 0.
    ++baudAcksPending_;
    if (!sendAll(out, deadline)) {
        return lost_ ? closedWhileOpening()
                     : NetworkFailure{OpenStep::Configure, OpenFault::Other,
                                      QStringLiteral("Сервер %1 не принял настройки линии").arg(address_.hostAndPort())};
    }
    while (baudAcksPending_ > 0 && !comPortRefused_) {
        if (Clock::now() >= deadline) {
            return NetworkFailure{OpenStep::Configure, OpenFault::Other,
                                  QStringLiteral("Сервер %1 не подтвердил скорость %2")
                                      .arg(address_.hostAndPort())
                                      .arg(baud)};
        }
        if (!pump(true, deadline)) {
            return closedWhileOpening();
        }
    }
    if (comPortRefused_) {
        return NetworkFailure{OpenStep::Configure, OpenFault::Other,
                              QStringLiteral("Сервер %1 не управляет линией (RFC 2217): "
                                             "для него нужно имя порта tcp://%1")
                                  .arg(address_.hostAndPort())};
    }
    // The other answers, when the server gives them, come with the speed's.
    pump(false, deadline);
    const auto refused = [this](const QString& what, const QString& answer) {
        return NetworkFailure{OpenStep::Configure, OpenFault::Other,
                              QStringLiteral("Сервер %1 отказал в настройке линии: %2 (ответ сервера: %3)")
                                  .arg(address_.hostAndPort(), what, answer)};
    };
    if (baudAck_ != b) {
        return refused(QStringLiteral("скорость %1").arg(baud), QString::number(baudAck_.value_or(0)));
    }
    // Only the speed answer is required; the data size, parity and stop answers are checked only
    // when the server sent them, and a missing one passes.
    if (dataSizeAck_ && *dataSizeAck_ != 8) {
        return refused(QStringLiteral("8 бит данных"), QString::number(*dataSizeAck_));
    }
    if (parityAck_ && *parityAck_ != kParityNone) {
        return refused(QStringLiteral("без чётности"), QString::number(*parityAck_));
    }
    if (stopSizeAck_ && *stopSizeAck_ != kStopOne) {
        return refused(QStringLiteral("1 стоповый бит"), QString::number(*stopSizeAck_));
    }
    lineBaud_ = baud;
    return std::nullopt;
}

// Retries connection plus line setup (or the busy check for raw TCP) every kReopenPause until the
// deadline, keeping the original loss reason for the message. Only Missing failures and Other
// failures at the Open step are retried, so a busy port or a refused setting ends it at once. On
// giving up, the session stays lost with reopenTried_ set, so the following prepare goes straight
// to a fresh connect.
std::optional<NetworkFailure> NetworkSession::reopen(Clock::time_point deadline)
{
    reopenTried_ = true;
    const QString reason = lostReason_;
    for (;;) {
        std::optional<NetworkFailure> failure = connectOnce(deadline);
        if (!failure) {
            failure = address_.scheme == NetworkScheme::Rfc2217 ? sendLineSettings(wantedBaud_, deadline)
                                                                 : checkNotBusy(deadline);
            if (!failure) {
                // checkNotBusy does not record the speed, so it is set here for both schemes.
                lineBaud_ = wantedBaud_;
                return std::nullopt;
            }
            dropSocket();
        }
        // A server coming back may refuse, or accept and drop, for a moment;
        // a busy port or a refused setting is its answer.
        const bool passing = failure->fault == OpenFault::Missing ||
                             (failure->fault == OpenFault::Other && failure->step == OpenStep::Open);
        // The loop also gives up when a pause would reach the deadline: with 30 ms left, the 50 ms
        // pause is not taken.
        if (!passing || Clock::now() + kReopenPause >= deadline) {
            lost_ = true;
            lostReason_ = reason;
            // A busy answer keeps its own text; any other failure is prefixed with the loss
            // message.
            if (failure->fault != OpenFault::Busy) {
                failure->text = lostMessage() + QStringLiteral("; ") + failure->text;
            }
            return failure;
        }
        std::this_thread::sleep_for(kReopenPause);
    }
}

// Picks a path by state, with one deadline of budgetMs for the whole call. A loss not yet retried
// is reopened. A missing socket is connected afresh. An open socket gets new line settings only
// when the wanted speed differs from lineBaud_.
std::optional<NetworkFailure> NetworkSession::prepare(qint32 baud, int budgetMs)
{
    std::lock_guard lock(mutex_);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(budgetMs);
    // Stored before any branch, so a reopening here or from recoverIfLost sets the latest speed.
    wantedBaud_ = baud;
    if (fd_ >= 0 && !lost_) {
        pump(false, deadline); // a session that dropped while idle shows it now
    }
    std::optional<NetworkFailure> failure;
    if (fd_ < 0 && lost_ && !reopenTried_) {
        failure = reopen(deadline);
    } else if (fd_ < 0) {
        failure = connectOnce(deadline);
        if (!failure) {
            failure = address_.scheme == NetworkScheme::Rfc2217 ? sendLineSettings(baud, deadline)
                                                                 : checkNotBusy(deadline);
        }
        if (failure) {
            dropSocket();
            // A failed first connect is not counted as a loss, so the next prepare tries a full
            // connect again instead of a reopening.
            lost_ = false;
            everConnected_ = false;
        }
    } else if (lineBaud_ != baud) {
        failure = sendLineSettings(baud, deadline);
    }
    if (failure) {
        return failure;
    }
    lineBaud_ = baud;
    // Bytes that came after an earlier exchange gave up are not this one's
    // answer: they are dropped here. The server is asked for no purge
    // (PURGE-DATA): ser2net carries it out after data sent behind it, so it
    // can throw away the reply to the request that follows, and it holds
    // that reply back some 50 ms.
    pump(false, deadline);
    reception_.clear();
    return std::nullopt;
}

// Runs the single reopening outside prepare; its result is not returned, and a failure just leaves
// lost_ and reopenTried_ set.
void NetworkSession::recoverIfLost(int budgetMs)
{
    std::lock_guard lock(mutex_);
    if (lost_ && !reopenTried_) {
        reopen(Clock::now() + std::chrono::milliseconds(budgetMs));
    }
}

// Sends until every byte is out, polling for writability when the socket buffer is full. A hard
// send error marks the session lost; running out of time returns false without marking it, and
// callers tell the two apart through lost_. MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
bool NetworkSession::sendAll(const QByteArray& bytes, Clock::time_point deadline)
{
    qsizetype done = 0;
    while (done < bytes.size() && fd_ >= 0) {
        const ssize_t n = ::send(fd_, bytes.constData() + done, static_cast<size_t>(bytes.size() - done), MSG_NOSIGNAL);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            markLost(qt_error_string(errno));
            return false;
        }
        pollfd pfd{fd_, POLLOUT, 0};
        int ready = 0;
        do {
            ready = ::poll(&pfd, 1, msLeft(deadline));
        } while (ready < 0 && errno == EINTR);
        if (ready <= 0) {
            return false;
        }
    }
    return fd_ >= 0;
}

// Queued negotiation goes out ahead of the frame. For Rfc2217 each 0xFF data byte is doubled so
// the server does not read it as IAC, while *written counts only the frame's own bytes. A send
// that ends in a loss also returns Ok with the full count, the same as having no socket.
IoStatus NetworkSession::write(const QByteArray& frame, int timeoutMs, qint64* written)
{
    std::lock_guard lock(mutex_);
    *written = 0;
    if (fd_ < 0) {
        *written = frame.size(); // lost: nobody hears it, the exchange times out
        return IoStatus::Ok;
    }
    QByteArray out = controlOut_;
    controlOut_.clear();
    if (address_.scheme == NetworkScheme::Rfc2217) {
        out.reserve(out.size() + frame.size() + 4);
        for (const char byte : frame) {
            out.append(byte);
            if (static_cast<unsigned char>(byte) == kIac) {
                out.append(byte);
            }
        }
    } else {
        out += frame;
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    if (!sendAll(out, deadline) && !lost_) {
        return IoStatus::TimedOut;
    }
    *written = frame.size();
    return IoStatus::Ok;
}

// Reads until a carriage return appears anywhere in reception_ or the deadline passes, without
// consuming anything. A loss during the wait closes the socket, so the next turn of the loop
// returns TimedOut.
IoStatus NetworkSession::waitForCr(int timeoutMs)
{
    std::lock_guard lock(mutex_);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (reception_.contains('\r')) {
            return IoStatus::Ok;
        }
        if (fd_ < 0 || Clock::now() >= deadline) {
            return IoStatus::TimedOut;
        }
        pump(true, deadline);
    }
}

// Drains whatever is already readable without waiting, then hands over the buffer and empties it.
QByteArray NetworkSession::takeReception()
{
    std::lock_guard lock(mutex_);
    if (fd_ >= 0) {
        pump(false, Clock::now());
    }
    QByteArray data = reception_;
    reception_.clear();
    return data;
}

// With wait, blocks until the socket is readable or the deadline passes, and a timeout returns
// true. It then reads all available bytes into parse. A zero-byte read means the server closed,
// and that or any error other than EINTR or EAGAIN goes through markLost and returns false. Queued
// negotiation answers are sent only outside a Telnet command (state_ is Data), and a send that
// only timed out still counts as success.
bool NetworkSession::pump(bool wait, Clock::time_point deadline)
{
    if (fd_ < 0) {
        return false;
    }
    if (wait) {
        pollfd pfd{fd_, POLLIN, 0};
        int ready = 0;
        do {
            ready = ::poll(&pfd, 1, msLeft(deadline));
        } while (ready < 0 && errno == EINTR);
        if (ready == 0) {
            return true;
        }
    }
    char chunk[1024];
    for (;;) {
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) {
            parse(chunk, n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        }
        markLost(n == 0 ? QStringLiteral("сервер закрыл соединение") : qt_error_string(errno));
        return false;
    }
    // Negotiation answers go at once: the server waits for them.
    if (!controlOut_.isEmpty() && state_ == Parse::Data) {
        const QByteArray out = controlOut_;
        controlOut_.clear();
        return sendAll(out, Clock::now() + std::chrono::milliseconds(100)) || !lost_;
    }
    return true;
}

// Raw TCP bytes all go to reception_. For Rfc2217, state_ carries a Telnet parser across calls:
// IAC IAC is a data byte 255, WILL, WONT, DO or DONT plus an option go to option(), and SB ... IAC
// SE is gathered in sub_ and handed to subnegotiation(). A command split across two reads resumes
// where it stopped.
void NetworkSession::parse(const char* bytes, qsizetype size)
{
    const auto keep = [this](char byte) {
        reception_.append(byte);
        // reception_ keeps only its last kReceptionLimit bytes, removing older ones from the
        // front.
        if (reception_.size() > kReceptionLimit) {
            reception_.remove(0, reception_.size() - kReceptionLimit);
        }
    };
    if (address_.scheme != NetworkScheme::Rfc2217) {
        for (qsizetype i = 0; i < size; ++i) {
            keep(bytes[i]);
        }
        return;
    }
    for (qsizetype i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        switch (state_) {
        case Parse::Data:
            if (c == kIac) {
                state_ = Parse::Iac;
            } else {
                keep(bytes[i]);
            }
            break;
        case Parse::Iac:
            if (c == kIac) {
                keep(bytes[i]);
                state_ = Parse::Data;
            } else if (c == kWill || c == kWont || c == kDo || c == kDont) {
                pendingCommand_ = c;
                state_ = Parse::Option;
            } else if (c == kSb) {
                sub_.clear();
                state_ = Parse::Sub;
            } else {
                state_ = Parse::Data; // NOP, GA and the like
            }
            break;
        case Parse::Option:
            option(pendingCommand_, c);
            state_ = Parse::Data;
            break;
        case Parse::Sub:
            if (c == kIac) {
                state_ = Parse::SubIac;
            } else if (sub_.size() < 64) {
                sub_.append(bytes[i]);
            }
            break;
        case Parse::SubIac:
            if (c == kSe) {
                subnegotiation();
                state_ = Parse::Data;
            } else if (c == kIac) {
                if (sub_.size() < 64) {
                    sub_.append(bytes[i]);
                }
                state_ = Parse::Sub;
            } else {
                state_ = Parse::Data; // malformed: dropped
            }
            break;
        }
    }
}

void NetworkSession::option(unsigned char verb, unsigned char opt)
{
    // The options this client wants were asked for when connecting, so a
    // server's agreement needs no answer; anything else is declined, and a
    // server that declines Com Port Control cannot have its line set.
    if (verb == kWill && !isWanted(opt)) {
        controlOut_ += command(kDont, opt);
    } else if (verb == kDo && !isWanted(opt)) {
        controlOut_ += command(kWont, opt);
    } else if ((verb == kDont || verb == kWont) && opt == kComPort) {
        // Only a refusal of Com Port Control is recorded, and it ends sendLineSettings' wait for
        // the speed answer.
        comPortRefused_ = true;
    }
}

// Reads the server's Com Port Control answers: the speed as four bytes, most significant first,
// and data size, parity and stop size as one byte each. Any other code, or a value of the wrong
// length, is ignored. Each speed answer settles one pending request.
void NetworkSession::subnegotiation()
{
    if (sub_.size() < 2 || static_cast<unsigned char>(sub_.at(0)) != kComPort) {
        return;
    }
    const auto code = static_cast<unsigned char>(sub_.at(1));
    const QByteArray value = sub_.mid(2);
    if (code == kServerOffset + kSetBaudrate && value.size() == 4) {
        baudAck_ = (static_cast<quint32>(static_cast<unsigned char>(value.at(0))) << 24) |
                   (static_cast<quint32>(static_cast<unsigned char>(value.at(1))) << 16) |
                   (static_cast<quint32>(static_cast<unsigned char>(value.at(2))) << 8) |
                   static_cast<quint32>(static_cast<unsigned char>(value.at(3)));
        baudAcksPending_ = std::max(0, baudAcksPending_ - 1);
    } else if (value.size() == 1) {
        const int byte = static_cast<unsigned char>(value.at(0));
        if (code == kServerOffset + kSetDatasize) {
            dataSizeAck_ = byte;
        } else if (code == kServerOffset + kSetParity) {
            parityAck_ = byte;
        } else if (code == kServerOffset + kSetStopsize) {
            stopSizeAck_ = byte;
        }
    }
}

} // namespace velt

#else

namespace velt {

// Without Q_OS_UNIX, prepare always fails at the Open step, write and waitForCr return
// CannotStart, and the remaining calls report nothing.
NetworkSession::NetworkSession(const NetworkAddress& address, int allowanceMs)
    : address_(address), allowanceMs_(allowanceMs)
{
}
NetworkSession::~NetworkSession() = default;
std::optional<NetworkFailure> NetworkSession::prepare(qint32, int)
{
    return NetworkFailure{OpenStep::Open, OpenFault::Other,
                          QStringLiteral("Сетевые порты на этой системе не поддерживаются")};
}
void NetworkSession::recoverIfLost(int) {}
IoStatus NetworkSession::write(const QByteArray&, int, qint64* written)
{
    *written = 0;
    return IoStatus::CannotStart;
}
IoStatus NetworkSession::waitForCr(int)
{
    return IoStatus::CannotStart;
}
QByteArray NetworkSession::takeReception()
{
    return {};
}
void NetworkSession::close() {}
bool NetworkSession::isConnected() const
{
    return false;
}
int NetworkSession::connectCount() const
{
    return 0;
}

} // namespace velt

#endif
