#pragma once

#include "sim/SimBus.h"

#include <QString>
#include <atomic>
#include <memory>
#include <thread>

namespace velt::sim {

// Serves a simulated bus on a new pseudo-terminal, so that anything that
// opens a serial port (QSerialPort, another program) talks to the simulated
// devices. Requests are framed at CR; the line speed is the one the client
// set on the terminal, and each reply is written back after the wire time of
// request and reply at that speed. Runs on its own thread until stop().
class PtyServer {
public:
    explicit PtyServer(std::shared_ptr<SimBus> bus);
    ~PtyServer();
    PtyServer(const PtyServer&) = delete;
    PtyServer& operator=(const PtyServer&) = delete;

    // Opens the pseudo-terminal, points a symbolic link at linkPath to its
    // terminal (an existing link is replaced, any other file is refused; an
    // empty path makes no link) and starts serving. On failure fills error.
    bool start(const QString& linkPath, QString* error);

    // Stops serving, closes the terminal and removes the link. Safe to call
    // more than once.
    void stop();

    bool isRunning() const { return thread_.joinable(); }
    // The terminal clients open (for example /dev/pts/7).
    QString slavePath() const { return slavePath_; }
    QString linkPath() const { return linkPath_; }

    // Line speed the client has set on the terminal, kAnyLineSpeed when the
    // terminal's settings cannot be read or hold no known speed.
    qint32 lineSpeed() const;

private:
    void run();
    void closeDescriptors();

    std::shared_ptr<SimBus> bus_;
    int masterFd_ = -1;
    int slaveFd_ = -1; // held open so the master never sees a hang-up between clients
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    QString slavePath_;
    QString linkPath_;
    std::thread thread_;
};

} // namespace velt::sim
