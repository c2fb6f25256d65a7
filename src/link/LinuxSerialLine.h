#pragma once

#include "link/SerialLine.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX

namespace velt {

// A serial port (or pty, or any terminal device path) driven directly
// through termios and poll: opening it takes the port for this program
// alone (an advisory lock every instance honours, and the terminal's
// exclusive mode that refuses other openers), and sets the line in one call,
// only when it differs from what the port already has. Every call blocks
// the calling thread at most its time-out.
//
// Within the program a port is opened by one line at a time: an opening
// while another thread's line has the port waits for that line to close
// (at most kPortClaimWaitMs), so the program never finds its own lock or
// exclusive mode on a port it uses; a second opening by the thread that has
// the port already is refused as busy at once.
class LinuxSerialLine : public SerialLine {
public:
    LinuxSerialLine() = default;
    ~LinuxSerialLine() override;
    LinuxSerialLine(const LinuxSerialLine&) = delete;
    LinuxSerialLine& operator=(const LinuxSerialLine&) = delete;

    OpenStep open(const QString& name, qint32 baud, QString* errorText) override;
    // The two halves of open, apart for the benchmark that times them:
    // taking the device, then setting the line on it.
    OpenStep openDevice(const QString& name, QString* errorText);
    OpenStep configure(qint32 baud, QString* errorText);
    OpenFault openFault() const override { return fault_; }

    // How long an opening waits for another thread of the program to close the port.
    static constexpr int kPortClaimWaitMs = 3000;

    bool purge(QString* errorText) override;
    IoStatus write(const QByteArray& frame, int timeoutMs, qint64* written) override;
    IoStatus waitForCr(int timeoutMs) override;
    IoStatus readQueued(int timeoutMs, QByteArray* data) override;
    void close() override;

private:
    // Fails the open at the step with the system's text for the error code.
    OpenStep fail(OpenStep step, int error, QString* errorText);
    // Moves what has arrived into received_, keeping its tail; false when
    // the line has gone (the far end hung up, or a read error).
    bool takeArrived();

    int fd_ = -1;
    unsigned long long claim_ = 0; // the device number this line has claimed; 0 for none
    bool exclusive_ = false; // this descriptor put the terminal in exclusive mode
    OpenFault fault_ = OpenFault::None;
    QByteArray received_; // bytes taken from the port but not yet handed out
};

// Takes the ports this program has in exclusive mode out of it; for a
// program that ends at once (a signal), so that the terminal does not keep
// refusing the next program. Safe in a signal handler.
void releaseExclusivePortsAtExit();

} // namespace velt

#endif
