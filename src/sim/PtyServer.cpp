#include "sim/PtyServer.h"

#include <QFile>
#include <QtGlobal>
#include <cerrno>
#include <chrono>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace velt::sim {

namespace {

// The longest request the server keeps while waiting for its CR.
constexpr qsizetype kMaxPendingRequest = 1024;
constexpr std::size_t kMaxPendingReplies = 64;

using Clock = std::chrono::steady_clock;

struct SpeedCode {
    speed_t code;
    qint32 baud;
};
constexpr SpeedCode kSpeedCodes[] = {{B300, 300},     {B600, 600},      {B1200, 1200},   {B2400, 2400},
                                     {B4800, 4800},   {B9600, 9600},    {B19200, 19200}, {B38400, 38400},
                                     {B57600, 57600}, {B115200, 115200}};

struct PendingReply {
    Clock::time_point due;
    QByteArray bytes;
};

QString systemError(const QString& what)
{
    return what + QStringLiteral(": ") + qt_error_string(errno);
}

void closeFd(int& fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// Points linkPath at target, replacing an existing symbolic link.
bool placeLink(const QString& linkPath, const QString& target, QString* error)
{
    const QByteArray link = QFile::encodeName(linkPath);
    struct stat info {};
    if (::lstat(link.constData(), &info) == 0) {
        if (!S_ISLNK(info.st_mode)) {
            *error = linkPath + QStringLiteral(" exists and is not a symbolic link");
            return false;
        }
        if (::unlink(link.constData()) != 0) {
            *error = systemError(linkPath);
            return false;
        }
    }
    if (::symlink(QFile::encodeName(target).constData(), link.constData()) != 0) {
        *error = systemError(linkPath);
        return false;
    }
    return true;
}

// Writes what the terminal takes now; a client that does not read loses the
// rest, as a line without a listener would.
void writeReply(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        done += n;
    }
}

} // namespace

PtyServer::PtyServer(std::shared_ptr<SimBus> bus) : bus_(std::move(bus)) {}

PtyServer::~PtyServer()
{
    stop();
}

bool PtyServer::start(const QString& linkPath, QString* error)
{
    QString ignored;
    QString& message = error ? *error : ignored;
    if (isRunning()) {
        message = QStringLiteral("already serving ") + slavePath_;
        return false;
    }
    masterFd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (masterFd_ < 0 || ::grantpt(masterFd_) != 0 || ::unlockpt(masterFd_) != 0) {
        message = systemError(QStringLiteral("pseudo-terminal"));
        closeDescriptors();
        return false;
    }
    char name[128] = {};
    if (::ptsname_r(masterFd_, name, sizeof name) != 0) {
        message = systemError(QStringLiteral("pseudo-terminal name"));
        closeDescriptors();
        return false;
    }
    slavePath_ = QFile::decodeName(name);
    slaveFd_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    int wake[2] = {-1, -1};
    if (slaveFd_ < 0 || ::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        message = systemError(slavePath_);
        closeDescriptors();
        return false;
    }
    wakeRead_ = wake[0];
    wakeWrite_ = wake[1];

    // Raw 8-bit line without echo or CR translation until a client sets its own.
    termios raw{};
    if (::tcgetattr(masterFd_, &raw) == 0) {
        ::cfmakeraw(&raw);
        ::cfsetspeed(&raw, B9600);
        ::tcsetattr(masterFd_, TCSANOW, &raw);
    }
    ::fcntl(masterFd_, F_SETFL, ::fcntl(masterFd_, F_GETFL) | O_NONBLOCK);

    if (!linkPath.isEmpty() && !placeLink(linkPath, slavePath_, &message)) {
        closeDescriptors();
        return false;
    }
    linkPath_ = linkPath;
    thread_ = std::thread([this] { run(); });
    return true;
}

void PtyServer::stop()
{
    if (thread_.joinable()) {
        const char wake = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeWrite_, &wake, 1);
        thread_.join();
    }
    if (!linkPath_.isEmpty()) {
        if (QFile::symLinkTarget(linkPath_) == slavePath_) {
            QFile::remove(linkPath_);
        }
        linkPath_.clear();
    }
    closeDescriptors();
}

void PtyServer::closeDescriptors()
{
    closeFd(wakeRead_);
    closeFd(wakeWrite_);
    closeFd(slaveFd_);
    closeFd(masterFd_);
}

// On Linux the master end reports the terminal settings of the slave end,
// which is where the client sets its speed.
qint32 PtyServer::lineSpeed() const
{
    termios settings{};
    if (masterFd_ < 0 || ::tcgetattr(masterFd_, &settings) != 0) {
        return kAnyLineSpeed;
    }
    const speed_t code = ::cfgetospeed(&settings);
    for (const SpeedCode& entry : kSpeedCodes) {
        if (entry.code == code) {
            return entry.baud;
        }
    }
    return kAnyLineSpeed;
}

void PtyServer::run()
{
    std::deque<PendingReply> pending;
    QByteArray inbox;
    for (;;) {
        // Replies leave when due to the nanosecond, not rounded up to a
        // millisecond: the wire time is all a reply should cost.
        timespec timeout{};
        const timespec* wait = nullptr;
        if (!pending.empty()) {
            const auto left = std::max(Clock::duration::zero(), pending.front().due - Clock::now());
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
            timeout = {static_cast<time_t>(seconds.count()),
                       static_cast<long>(std::chrono::nanoseconds(left - seconds).count())};
            wait = &timeout;
        }
        pollfd fds[2] = {{masterFd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        const int ready = ::ppoll(fds, 2, wait, nullptr);
        if (ready < 0 && errno != EINTR) {
            return;
        }
        if (ready > 0 && fds[1].revents != 0) {
            return; // stop requested
        }
        if (ready > 0 && (fds[0].revents & POLLIN) != 0) {
            // Each chunk is framed as it comes, so a writer that keeps the pty
            // full grows neither the inbox nor the queue of replies.
            char chunk[512];
            ssize_t n = 0;
            while ((n = ::read(masterFd_, chunk, sizeof chunk)) > 0) {
                inbox.append(chunk, n);
                for (qsizetype cr = inbox.indexOf('\r'); cr >= 0; cr = inbox.indexOf('\r')) {
                    const QByteArray frame = inbox.left(cr + 1);
                    inbox.remove(0, cr + 1);
                    const qint32 speed = lineSpeed();
                    const QByteArray reply = bus_->respond(frame, speed);
                    // A line still busy with kMaxPendingReplies answers takes
                    // no more: the devices would still be talking.
                    if (!reply.isEmpty() && pending.size() < kMaxPendingReplies) {
                        const auto delay = wireTime(frame.size() + reply.size(), speed, bus_->wireTimeScale());
                        const Clock::time_point earliest = pending.empty() ? Clock::now() : pending.back().due;
                        pending.push_back({std::max(earliest, Clock::now() + delay), reply});
                    }
                }
                // Noise without a CR is no request: keep only the tail a frame fits in.
                if (inbox.size() > kMaxPendingRequest) {
                    inbox = inbox.right(kMaxPendingRequest);
                }
            }
        } else if (ready > 0 && (fds[0].revents & (POLLERR | POLLNVAL)) != 0) {
            return;
        } else if (ready > 0 && (fds[0].revents & POLLHUP) != 0) {
            // No terminal end open (not expected while the slave is held):
            // wait for a stop request a little instead of spinning.
            pollfd wakeOnly{wakeRead_, POLLIN, 0};
            if (::poll(&wakeOnly, 1, 100) > 0) {
                return;
            }
        }
        while (!pending.empty() && pending.front().due <= Clock::now()) {
            writeReply(masterFd_, pending.front().bytes);
            pending.pop_front();
        }
    }
}

} // namespace velt::sim
