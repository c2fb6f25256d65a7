#include "link/LinuxSerialLine.h"

#ifdef Q_OS_LINUX

#include <QFile>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace velt {

namespace {

using Clock = std::chrono::steady_clock;

// A bare name ("ttyUSB0") is a device in /dev; a path is taken as it is.
QByteArray devicePath(const QString& name)
{
    const bool isPath = name.startsWith(QLatin1Char('/')) || name.startsWith(QStringLiteral("./")) ||
                        name.startsWith(QStringLiteral("../"));
    return QFile::encodeName(isPath ? name : QStringLiteral("/dev/") + name);
}

// The ports the lines of this program have open, by device number, and the
// thread that opened each: one line of the program on a port at a time.
class PortClaims {
public:
    enum class Outcome { Claimed, HeldByThisThread, StillHeld };

    Outcome claim(unsigned long long device, std::chrono::milliseconds wait)
    {
        std::unique_lock lock(mutex_);
        const auto deadline = Clock::now() + wait;
        for (;;) {
            const auto held = holders_.find(device);
            if (held == holders_.end()) {
                holders_.emplace(device, std::this_thread::get_id());
                return Outcome::Claimed;
            }
            if (held->second == std::this_thread::get_id()) {
                return Outcome::HeldByThisThread;
            }
            if (released_.wait_until(lock, deadline) == std::cv_status::timeout &&
                holders_.count(device) != 0) {
                return Outcome::StillHeld;
            }
        }
    }

    void release(unsigned long long device)
    {
        {
            const std::lock_guard lock(mutex_);
            holders_.erase(device);
        }
        released_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable released_;
    std::map<unsigned long long, std::thread::id> holders_;
};

PortClaims& portClaims()
{
    static PortClaims claims;
    return claims;
}

// The descriptors in exclusive mode, each kept as descriptor + 1 (0 is a
// free slot), for a program that ends at once: plain atomics, which a
// signal handler may read.
constexpr std::size_t kExclusiveSlots = 16;
std::array<std::atomic<int>, kExclusiveSlots> exclusiveFds{};

void noteExclusive(int fd)
{
    for (auto& slot : exclusiveFds) {
        int free = 0;
        if (slot.compare_exchange_strong(free, fd + 1)) {
            return;
        }
    }
}

void forgetExclusive(int fd)
{
    for (auto& slot : exclusiveFds) {
        int held = fd + 1;
        if (slot.compare_exchange_strong(held, 0)) {
            return;
        }
    }
}

bool speedCode(qint32 baud, speed_t* code)
{
    struct Entry {
        qint32 baud;
        speed_t code;
    };
    static constexpr Entry kCodes[] = {{300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},
                                       {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
                                       {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800},
                                       {921600, B921600}};
    for (const Entry& entry : kCodes) {
        if (entry.baud == baud) {
            *code = entry.code;
            return true;
        }
    }
    return false;
}

OpenFault faultOf(int error)
{
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return OpenFault::Missing;
    case EBUSY:
        return OpenFault::Busy;
    case EACCES:
    case EPERM:
        return OpenFault::NoPermission;
    default:
        return OpenFault::Other;
    }
}

// Raw 8N1 without flow control or any translation, reads returning what is
// there; every other setting as the port had it.
termios lineSettings(termios settings, speed_t speed)
{
    settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                                                IXOFF | IXANY | INPCK);
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    settings.c_cflag |= CS8 | CREAD | CLOCAL;
    // One byte is enough for a read, and none makes a non-blocking read
    // report "try again" rather than an end of file a hang-up gives.
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    cfsetispeed(&settings, speed);
    cfsetospeed(&settings, speed);
    return settings;
}

bool sameSettings(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
           cfgetospeed(&a) == cfgetospeed(&b);
}

enum class Ready { Yes, TimedOut, Failed };

// Waits until the port is ready for events or the deadline passes. A port
// that reports an error or a hang-up without the event has failed.
Ready waitReady(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        const auto left = std::max(Clock::duration::zero(), deadline - Clock::now());
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        const timespec timeout{static_cast<time_t>(seconds.count()),
                               static_cast<long>(std::chrono::nanoseconds(left - seconds).count())};
        pollfd pfd{fd, events, 0};
        const int n = ::ppoll(&pfd, 1, &timeout, nullptr);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return Ready::Failed;
        }
        if (n == 0) {
            return Ready::TimedOut;
        }
        if ((pfd.revents & events) != 0) {
            return Ready::Yes;
        }
        return Ready::Failed; // POLLERR, POLLHUP or POLLNVAL alone
    }
}

IoStatus statusOf(Ready ready)
{
    return ready == Ready::TimedOut ? IoStatus::TimedOut : IoStatus::WaitFailed;
}

} // namespace

LinuxSerialLine::~LinuxSerialLine()
{
    close();
}

OpenStep LinuxSerialLine::fail(OpenStep step, int error, QString* errorText)
{
    fault_ = faultOf(error);
    if (errorText) {
        *errorText = qt_error_string(error);
    }
    close();
    return step;
}

OpenStep LinuxSerialLine::open(const QString& name, qint32 baud, QString* errorText)
{
    const OpenStep opened = openDevice(name, errorText);
    return opened != OpenStep::None ? opened : configure(baud, errorText);
}

OpenStep LinuxSerialLine::openDevice(const QString& name, QString* errorText)
{
    close();
    fault_ = OpenFault::None;
    const QByteArray path = devicePath(name);
    // Another line of this program on the port is waited for: its close
    // lets go of the lock and the exclusive mode before this opening begins.
    struct stat status {};
    if (::stat(path.constData(), &status) == 0 && S_ISCHR(status.st_mode)) {
        const auto device = static_cast<unsigned long long>(status.st_rdev);
        switch (portClaims().claim(device, std::chrono::milliseconds(kPortClaimWaitMs))) {
        case PortClaims::Outcome::Claimed:
            claim_ = device;
            break;
        case PortClaims::Outcome::HeldByThisThread:
        case PortClaims::Outcome::StillHeld:
            return fail(OpenStep::Open, EBUSY, errorText);
        }
    }
    // Non-blocking: the open does not wait for a carrier, and no call
    // afterwards waits longer than it was given.
    fd_ = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        return fail(OpenStep::Open, errno, errorText);
    }
    // One program on a port at a time: the lock keeps out every instance of
    // this one (root included); the exclusive mode keeps out other programs
    // that open the port later.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        return fail(OpenStep::Open, errno == EWOULDBLOCK ? EBUSY : errno, errorText);
    }
    // A port already in exclusive mode belongs to another program (only root
    // gets this far with it).
    int taken = 0;
    if (::ioctl(fd_, TIOCGEXCL, &taken) == 0 && taken != 0) {
        return fail(OpenStep::Open, EBUSY, errorText);
    }
    exclusive_ = ::ioctl(fd_, TIOCEXCL) == 0;
    if (exclusive_) {
        noteExclusive(fd_);
    }
    return OpenStep::None;
}

OpenStep LinuxSerialLine::configure(qint32 baud, QString* errorText)
{
    termios current{};
    if (::tcgetattr(fd_, &current) != 0) {
        return fail(OpenStep::ReadSettings, errno, errorText);
    }
    speed_t speed = B0;
    if (!speedCode(baud, &speed)) {
        return fail(OpenStep::Configure, EINVAL, errorText);
    }
    const termios wanted = lineSettings(current, speed);
    if (!sameSettings(wanted, current) && ::tcsetattr(fd_, TCSANOW, &wanted) != 0) {
        return fail(OpenStep::Configure, errno, errorText);
    }
    // DTR cleared, RTS set, each changed only when it is not so already. A
    // pseudo-terminal has no modem lines: nothing to set there.
    int modem = 0;
    if (::ioctl(fd_, TIOCMGET, &modem) == 0) {
        const int dtr = TIOCM_DTR;
        const int rts = TIOCM_RTS;
        if ((modem & TIOCM_DTR) != 0 && ::ioctl(fd_, TIOCMBIC, &dtr) != 0) {
            return fail(OpenStep::ClearDtr, errno, errorText);
        }
        if ((modem & TIOCM_RTS) == 0 && ::ioctl(fd_, TIOCMBIS, &rts) != 0) {
            return fail(OpenStep::SetRts, errno, errorText);
        }
    } else if (errno != ENOTTY && errno != EINVAL) {
        return fail(OpenStep::ClearDtr, errno, errorText);
    }
    // Every exchange starts with an empty reception: bytes that reached the
    // line after an earlier exchange gave up (a late reply) are not its answer.
    ::tcflush(fd_, TCIFLUSH);
    received_.clear();
    return OpenStep::None;
}

bool LinuxSerialLine::purge(QString* errorText)
{
    // Blocking calls leave nothing pending between steps; what is queued stays.
    if (fd_ < 0) {
        *errorText = qt_error_string(EBADF);
        return false;
    }
    return true;
}

IoStatus LinuxSerialLine::write(const QByteArray& frame, int timeoutMs, qint64* written)
{
    *written = 0;
    if (fd_ < 0) {
        return IoStatus::CannotStart;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    qsizetype done = 0;
    while (done < frame.size()) {
        const ssize_t n = ::write(fd_, frame.constData() + done, static_cast<size_t>(frame.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno != EAGAIN) {
            // Refused outright (a line that has gone), or failed part way.
            return done == 0 ? IoStatus::CannotStart : IoStatus::WaitFailed;
        }
        // The driver's queue is full: wait for room.
        const Ready ready = waitReady(fd_, POLLOUT, deadline);
        if (ready != Ready::Yes) {
            *written = done;
            return statusOf(ready);
        }
    }
    *written = done;
    return IoStatus::Ok;
}

bool LinuxSerialLine::takeArrived()
{
    char chunk[512];
    for (;;) {
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n > 0) {
            // Only the tail fits in a reception, so a line chattering without
            // a CR costs no more than that while the exchange waits; the reply
            // that ends with the awaited CR is within the tail.
            received_.append(chunk, n);
            const qsizetype excess = received_.size() - kReceptionLimit;
            if (excess > 0) {
                received_.remove(0, excess);
            }
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return n < 0 && errno == EAGAIN; // 0 is a hang-up
    }
}

IoStatus LinuxSerialLine::waitForCr(int timeoutMs)
{
    if (fd_ < 0) {
        return IoStatus::CannotStart;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const bool alive = takeArrived();
        if (received_.contains('\r')) {
            return IoStatus::Ok;
        }
        if (!alive) {
            return IoStatus::WaitFailed;
        }
        const Ready ready = waitReady(fd_, POLLIN, deadline);
        if (ready != Ready::Yes) {
            return statusOf(ready);
        }
    }
}

IoStatus LinuxSerialLine::readQueued(int timeoutMs, QByteArray* data)
{
    (void)timeoutMs; // the bytes are already queued: the read does not wait
    if (fd_ < 0) {
        return IoStatus::CannotStart;
    }
    takeArrived();
    *data = received_;
    received_.clear();
    return IoStatus::Ok;
}

void LinuxSerialLine::close()
{
    if (fd_ >= 0) {
        // A terminal kept open elsewhere (a pty's other end) would keep the
        // exclusive mode after this descriptor goes.
        if (exclusive_) {
            ::ioctl(fd_, TIOCNXCL);
            forgetExclusive(fd_);
            exclusive_ = false;
        }
        ::close(fd_); // releases the lock
        fd_ = -1;
    }
    // Only once the port is wholly let go may another line of the program open it.
    if (claim_ != 0) {
        portClaims().release(claim_);
        claim_ = 0;
    }
    received_.clear();
}

void releaseExclusivePortsAtExit()
{
    for (auto& slot : exclusiveFds) {
        const int held = slot.load();
        if (held > 0) {
            ::ioctl(held - 1, TIOCNXCL);
        }
    }
}

} // namespace velt

#endif
