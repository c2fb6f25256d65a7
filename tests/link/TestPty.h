#pragma once

#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <thread>

namespace velt::test {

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
    // The terminal end the fixture itself holds open, for looking at its settings.
    int slaveHolder() const { return slaveHolder_; }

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

} // namespace velt::test
