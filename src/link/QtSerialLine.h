#pragma once

#include "link/SerialLine.h"

#include <QSerialPort>

namespace velt {

// A real serial port (or pty, or any device path) through QSerialPort, used
// with its blocking calls on the thread that runs the exchange: the system's
// line where there is no lean one.
class QtSerialLine : public SerialLine {
public:
    QtSerialLine() = default;
    ~QtSerialLine() override;

    OpenStep open(const QString& name, qint32 baud, QString* errorText) override;
    // The two halves of open, apart for the benchmark that times them:
    // opening the device, then setting the line on it.
    OpenStep openDevice(const QString& name, QString* errorText);
    OpenStep configure(qint32 baud, QString* errorText);
    OpenFault openFault() const override { return fault_; }
    bool purge(QString* errorText) override;
    IoStatus write(const QByteArray& frame, int timeoutMs, qint64* written) override;
    IoStatus waitForCr(int timeoutMs) override;
    IoStatus readQueued(int timeoutMs, QByteArray* data) override;
    void close() override;

    // Bytes received and not yet handed out, in this object and in the
    // port's own buffer.
    qint64 keptBytes() const;

private:
    // Moves what the port has received into received_, keeping its tail.
    void takeArrived();
    IoStatus statusOfFailedWait() const;

    QSerialPort port_;
    OpenFault fault_ = OpenFault::None;
    QByteArray received_; // bytes taken from the port but not yet handed out
};

} // namespace velt
