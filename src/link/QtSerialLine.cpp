#include "link/QtSerialLine.h"

#include <QDeadlineTimer>

namespace velt {

namespace {
// A pseudo-terminal or a network bridge has no modem lines; setting DTR/RTS
// there is not a failure of the port.
bool modemLineFailed(const QSerialPort& port, bool ok)
{
    return !ok && port.error() != QSerialPort::UnsupportedOperationError;
}
} // namespace

QtSerialLine::~QtSerialLine()
{
    close();
}

OpenStep QtSerialLine::open(const QString& name, qint32 baud, QString* errorText)
{
    const OpenStep opened = openDevice(name, errorText);
    return opened != OpenStep::None ? opened : configure(baud, errorText);
}

OpenStep QtSerialLine::openDevice(const QString& name, QString* errorText)
{
    port_.setPortName(name);
    fault_ = OpenFault::None;
    if (!port_.open(QIODevice::ReadWrite)) {
        *errorText = port_.errorString();
        // QSerialPort reports a port another program holds as a permission error, too.
        switch (port_.error()) {
        case QSerialPort::DeviceNotFoundError:
            fault_ = OpenFault::Missing;
            break;
        case QSerialPort::PermissionError:
            fault_ = OpenFault::NoPermission;
            break;
        default:
            fault_ = OpenFault::Other;
            break;
        }
        return OpenStep::Open;
    }
    return OpenStep::None;
}

OpenStep QtSerialLine::configure(qint32 baud, QString* errorText)
{
    const bool configured = port_.setBaudRate(baud) && port_.setDataBits(QSerialPort::Data8) &&
                            port_.setParity(QSerialPort::NoParity) && port_.setStopBits(QSerialPort::OneStop) &&
                            port_.setFlowControl(QSerialPort::NoFlowControl);
    if (!configured) {
        *errorText = port_.errorString();
        port_.close();
        return OpenStep::Configure;
    }
    if (modemLineFailed(port_, port_.setDataTerminalReady(false))) {
        *errorText = port_.errorString();
        port_.close();
        return OpenStep::ClearDtr;
    }
    if (modemLineFailed(port_, port_.setRequestToSend(true))) {
        *errorText = port_.errorString();
        port_.close();
        return OpenStep::SetRts;
    }
    // Every exchange starts with an empty reception: bytes that reached the
    // line after an earlier exchange gave up (a late reply) are not its answer.
    port_.clear(QSerialPort::Input);
    port_.clearError();
    received_.clear();
    return OpenStep::None;
}

bool QtSerialLine::purge(QString* errorText)
{
    // Blocking calls leave nothing pending between steps; what is queued stays.
    if (!port_.isOpen()) {
        *errorText = port_.errorString();
        return false;
    }
    return true;
}

void QtSerialLine::takeArrived()
{
    // Only the tail fits in a reception, so a line chattering without a CR
    // costs no more than that while the exchange waits; the reply that ends
    // with the awaited CR is within the tail.
    received_.append(port_.readAll());
    const qsizetype excess = received_.size() - kReceptionLimit;
    if (excess > 0) {
        received_.remove(0, excess);
    }
}

IoStatus QtSerialLine::statusOfFailedWait() const
{
    return port_.error() == QSerialPort::TimeoutError ? IoStatus::TimedOut : IoStatus::WaitFailed;
}

IoStatus QtSerialLine::write(const QByteArray& frame, int timeoutMs, qint64* written)
{
    *written = 0;
    if (!port_.isOpen()) {
        return IoStatus::CannotStart;
    }
    const qint64 accepted = port_.write(frame);
    if (accepted < 0) {
        return IoStatus::CannotStart;
    }
    QDeadlineTimer deadline(timeoutMs);
    while (port_.bytesToWrite() > 0) {
        if (!port_.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) {
            if (port_.bytesToWrite() == 0) {
                break;
            }
            const IoStatus status = statusOfFailedWait();
            port_.clearError();
            return status;
        }
    }
    *written = accepted;
    return IoStatus::Ok;
}

IoStatus QtSerialLine::waitForCr(int timeoutMs)
{
    if (!port_.isOpen()) {
        return IoStatus::CannotStart;
    }
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        takeArrived();
        if (received_.contains('\r')) {
            return IoStatus::Ok;
        }
        if (deadline.hasExpired()) {
            return IoStatus::TimedOut;
        }
        if (!port_.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            const IoStatus status = statusOfFailedWait();
            if (status == IoStatus::WaitFailed) {
                return status;
            }
            port_.clearError();
        }
    }
}

IoStatus QtSerialLine::readQueued(int timeoutMs, QByteArray* data)
{
    (void)timeoutMs; // the bytes are already queued: the read does not wait
    if (!port_.isOpen()) {
        return IoStatus::CannotStart;
    }
    takeArrived();
    *data = received_;
    received_.clear();
    return IoStatus::Ok;
}

qint64 QtSerialLine::keptBytes() const
{
    return received_.size() + port_.bytesAvailable();
}

void QtSerialLine::close()
{
    if (port_.isOpen()) {
        port_.close();
    }
    received_.clear();
}

} // namespace velt
