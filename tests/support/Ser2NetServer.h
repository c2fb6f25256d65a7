#pragma once

// A real serial device server for tests and benchmarks: Debian's ser2net,
// started on free loopback ports with a configuration file written here.
// Each serial device (a pty the simulator serves) gets two accepters: Telnet
// with Com Port Control ("telnet(rfc2217),tcp") and raw TCP ("tcp"), both
// with chardelay off so replies are not held back.

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace velt::test {

class Ser2NetServer {
public:
    ~Ser2NetServer() { stop(); }

    // The ser2net program, empty when it is not installed.
    static QString executable()
    {
        return QStandardPaths::findExecutable(QStringLiteral("ser2net"),
                                              {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin"),
                                               QStringLiteral("/usr/bin"), QStringLiteral("/sbin")});
    }

    // Serves the devices (terminal paths), the raw accepter of each at
    // rawBaud (the line speed the server keeps for raw clients).
    bool start(const QStringList& devices, int rawBaud, QString* error)
    {
        return start(devices, QList<int>(devices.size(), rawBaud), error);
    }

    // The same with each device's raw speed of its own.
    bool start(const QStringList& devices, const QList<int>& rawBauds, QString* error)
    {
        devices_ = devices;
        rawBauds_ = rawBauds;
        ports_.clear();
        for (qsizetype i = 0; i < devices.size() * 2; ++i) {
            const int port = freePort();
            if (port <= 0) {
                *error = QStringLiteral("no free loopback port");
                return false;
            }
            ports_.append(port);
        }
        return launch(error);
    }

    // Stops the server the way a crash or a power cut would for its
    // clients: the sessions end at once. Any thread may call it (the
    // process is no Qt object).
    void stop()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

    bool restart(QString* error)
    {
        stop();
        return launch(error);
    }

    QString rfc2217Name(int device = 0) const
    {
        return QStringLiteral("rfc2217://127.0.0.1:%1").arg(ports_.at(device * 2));
    }
    QString rawName(int device = 0) const { return QStringLiteral("tcp://127.0.0.1:%1").arg(ports_.at(device * 2 + 1)); }
    QString configText() const { return config_; }

private:
    static int freePort()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) {
            return -1;
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        int port = -1;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
            port = ntohs(address.sin_port);
        }
        ::close(fd);
        return port;
    }

    // True once the server listens on the port (read from the kernel's
    // socket table, so no test connection opens the device).
    static bool listening(int port)
    {
        for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
            QFile file(QString::fromLatin1(table));
            if (!file.open(QIODevice::ReadOnly)) {
                continue;
            }
            const QString wanted = QStringLiteral(":%1 ").arg(port, 4, 16, QLatin1Char('0')).toUpper();
            for (const QByteArray& line : file.readAll().split('\n')) {
                const QString text = QString::fromLatin1(line).toUpper();
                const QStringList fields = text.simplified().split(QLatin1Char(' '));
                if (fields.size() > 3 && (fields.at(1) + QLatin1Char(' ')).endsWith(wanted) && fields.at(3) == "0A") {
                    return true;
                }
            }
        }
        return false;
    }

    bool launch(QString* error)
    {
        if (!dir_.isValid()) {
            *error = QStringLiteral("no temporary folder");
            return false;
        }
        config_.clear();
        for (qsizetype i = 0; i < devices_.size(); ++i) {
            config_ += QStringLiteral("connection: &dev%1rfc2217\n"
                                      "  accepter: telnet(rfc2217),tcp,127.0.0.1,%2\n"
                                      "  connector: serialdev,%3,9600n81,local\n"
                                      "  options:\n"
                                      "    chardelay: false\n"
                                      "connection: &dev%1raw\n"
                                      "  accepter: tcp,127.0.0.1,%4\n"
                                      "  connector: serialdev,%3,%5n81,local\n"
                                      "  options:\n"
                                      "    chardelay: false\n")
                           .arg(i)
                           .arg(ports_.at(i * 2))
                           .arg(devices_.at(i))
                           .arg(ports_.at(i * 2 + 1))
                           .arg(rawBauds_.value(i, 9600));
        }
        const QString configPath = dir_.filePath(QStringLiteral("ser2net.yaml"));
        QFile file(configPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(config_.toUtf8()) < 0) {
            *error = QStringLiteral("cannot write ") + configPath;
            return false;
        }
        file.close();
        const QByteArray program = QFile::encodeName(executable());
        const QByteArray config = QFile::encodeName(configPath);
        const QByteArray pidFile = QFile::encodeName(dir_.filePath(QStringLiteral("ser2net.pid")));
        const QByteArray logFile = QFile::encodeName(dir_.filePath(QStringLiteral("ser2net.log")));
        pid_ = ::fork();
        if (pid_ == 0) {
            const int log = ::open(logFile.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (log >= 0) {
                ::dup2(log, 1);
                ::dup2(log, 2);
            }
            ::execl(program.constData(), program.constData(), "-n", "-c", config.constData(), "-P",
                    pidFile.constData(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (pid_ < 0) {
            *error = QStringLiteral("ser2net did not start");
            return false;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            bool all = true;
            for (const int port : ports_) {
                all = all && listening(port);
            }
            if (all) {
                return true;
            }
            if (::waitpid(pid_, nullptr, WNOHANG) != 0 || std::chrono::steady_clock::now() > deadline) {
                stop();
                QFile log(QFile::decodeName(logFile));
                *error = QStringLiteral("ser2net is not listening: ") +
                         (log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString());
                return false;
            }
            QThread::msleep(10);
        }
    }

    QTemporaryDir dir_;
    QStringList devices_;
    QList<int> rawBauds_;
    QList<int> ports_;
    QString config_;
    pid_t pid_ = -1;
};

} // namespace velt::test
