#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace velt {

// Largest reception kept by one exchange (the buffer holds one more byte for
// the terminator); a line keeps no more than this while it waits, either.
constexpr int kReceptionLimit = 1023;

// Outcome of one step of serial I/O. The numbered failures of the exchange's
// messages map onto these: the step could not start, its completion could not
// be fetched, or its wait failed other than by time-out.
enum class IoStatus { Ok, CannotStart, CompletionUnknown, WaitFailed, TimedOut };

// Which step of opening a port failed; each has its own message caption.
enum class OpenStep { None, Open, ReadSettings, Configure, ClearDtr, SetRts, QueueSizes };

// Why a port could not be opened, for messages that add advice to the
// system's own text: the port does not exist, another program has it, or
// this user may not open it.
enum class OpenFault { None, Missing, Busy, NoPermission, Other };

// One serial line, opened for one exchange and closed when it ends. Real
// ports and ptys go through the system's line (a termios line on Linux,
// QSerialPort elsewhere); the simulator provides its own line.
// All calls block the calling thread (never the window thread).
class SerialLine {
public:
    virtual ~SerialLine() = default;

    // Opens the named port at the speed with 8N1, no flow control, DTR
    // cleared and RTS set. On failure returns the failed step and fills
    // errorText with the system's own text.
    virtual OpenStep open(const QString& name, qint32 baud, QString* errorText) = 0;

    // Why the last open failed; None after one that succeeded. Lines that
    // cannot tell say Other.
    virtual OpenFault openFault() const { return OpenFault::Other; }

    // Aborts pending transmission and reception (queued bytes are kept).
    virtual bool purge(QString* errorText) = 0;

    // Writes the frame, waiting at most timeoutMs for it to leave.
    virtual IoStatus write(const QByteArray& frame, int timeoutMs, qint64* written) = 0;

    // Waits until a CR has been received, at most timeoutMs.
    virtual IoStatus waitForCr(int timeoutMs) = 0;

    // Reads every byte queued now, at most timeoutMs.
    virtual IoStatus readQueued(int timeoutMs, QByteArray* data) = 0;

    // Closes the port; further calls fail. Safe to call more than once.
    virtual void close() = 0;
};

// Makes the line object for a port name (a simulated line for the
// simulator's ports, a QSerialPort line otherwise).
using LineMaker = std::function<std::unique_ptr<SerialLine>(const QString& portName)>;

// The system's line for every name: a termios line on Linux, QSerialPort elsewhere.
std::unique_ptr<SerialLine> makeSystemSerialLine(const QString& portName);

} // namespace velt
