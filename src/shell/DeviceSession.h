#pragma once

#include "shell/CancelToken.h"
#include "shell/DeviceIdentity.h"
#include "shell/Guarded.h"
#include "shell/LineSpeeds.h"
#include "shell/RunState.h"
#include "shell/WriteJournal.h"

#include <QBitArray>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <functional>
#include <optional>

class QThread;

namespace velt {

// Plain state of the link and of the connected device, shared by the window
// thread and the thread that runs device work. Behaviour lives in the
// modules that use it; the window owns one instance for the whole run.
// Numbers and flags are atomic; the identity, the memory images and the
// exchange log are values handed out and replaced whole under one lock.
class DeviceSession {
public:
    DeviceSession();

    // Link choices, written by the window, read by the exchange.
    QStringList portList;                                      // cbPORTI entries, filled at start-up
    std::atomic<int> selectedPortIndex{0};                     // port of the exchanges, copied at connection
    std::atomic<int> shownSpeedIndex{kDefaultSpeedIndex};      // index shown in cbSpeed
    Guarded<QString> calibratorPort;                           // text of cbPORTIKALM
    std::atomic<int> calibratorSpeedIndex{kDefaultSpeedIndex}; // index shown in cbSpeedKALM
    std::atomic<int> calibratorAddress{1};

    // The device addressed and the speed it answered at.
    std::atomic<int> address{1};
    std::atomic<int> connectionSpeedIndex{kDefaultSpeedIndex};
    std::atomic<bool> address0Allowed{false};

    // Who the device is: read and replaced whole.
    DeviceIdentity identity() const;
    void setIdentity(const DeviceIdentity& identity);
    // Changes the identity under the lock (read, change, replace as one step).
    void updateIdentity(const std::function<void(DeviceIdentity&)>& change);

    // One memory image per device kind, each as large as the kind's largest layout.
    QByteArray image(DeviceKind kind) const;
    void setImage(DeviceKind kind, const QByteArray& bytes);

    // Which bytes of each image came from the connected device since this
    // connection (read from it, or written to it and confirmed). Only such
    // bytes may be sent back: a write first reads what it does not hold.
    // Stores device bytes at a position of the image and marks them held.
    void takeFromDevice(DeviceKind kind, int position, const QByteArray& bytes);
    void markHeld(DeviceKind kind, int position, int length, bool held);
    bool holds(DeviceKind kind, int position, int length) const;
    // A segment whose sealed write broke off: the device holds part of it
    // old and part new, its checksum most likely wrong. Such a segment is
    // read back as it is (the break is this program's own) before the next
    // write of it; reading it clears the mark.
    void markWriteBroken(DeviceKind kind, int position, int length, bool broken);
    bool writeBroken(DeviceKind kind, int position, int length) const;
    // A new connection: every image back to zeros, nothing held or broken.
    void forgetImages();

    // Shared flags
    std::atomic<bool> errorFlag{false};
    std::atomic<bool> memoryReadDone{false};
    // Marks of this connection (a new connection clears them): the channel
    // parameters were read or written, the relay page read the setpoint
    // segment (the readings pre-read then skips it), and the readings'
    // parameter pre-read is done.
    std::atomic<bool> parametersRead{false};
    std::atomic<bool> relayDataRead{false};
    std::atomic<bool> readingsPreReadDone{false};
    // The indicator's segment 9-22 as the other settings last read or wrote
    // it: the copy the finishing routines of the runs put back.
    Guarded<QByteArray> indicatorSettingsCopy;
    std::atomic<bool> searchRunning{false};
    std::atomic<bool> readingsRunning{false};

    // The run under the procedure guard (ProcedureRunning, PagesLocked,
    // VerificationRunning, AcceptanceRunning), its cancel request and the
    // user's agreement to finish.
    RunState run{errorFlag};
    // A calibration run has changed the device's parameters and must
    // restore them: the calibration pages stay until it has.
    std::atomic<bool> restoreNeeded{false};

    // Calibrator link: connected after a connect that recognised the model,
    // the model code it reported, and the mode setup still to be sent for
    // the running procedure.
    std::atomic<bool> calibratorConnected{false};
    std::atomic<int> calibratorModel{0};
    std::atomic<bool> calibratorSetupPending{false};
    // Averaged calibrator readings: slot 0 the 1 mA point, 1 the 5 mA, 2 the
    // 4 mA, 3 the 12 mA and 4 the 20 mA point.
    static constexpr int kCalibratorSlots = 5;
    std::array<std::atomic<float>, kCalibratorSlots> calibratorReading{};

    // The settling timer (tmrDelay4sec): started after an output changed and
    // after a closed memory write (the post-write pause), waited out before
    // measuring and before the next memory request. Its interval is scaled by
    // waitScale like every wait.
    void startSettling(int ms);
    // When the post-write pause of the last closed memory write ends, in
    // wall-clock milliseconds since the epoch (0: no write yet), so that a
    // command can hand the rest of it on to the next one on the port.
    std::atomic<qint64> writePauseEndsAtMs{0};
    void stopSettling();
    bool settling() const;
    // Milliseconds until the settling timer runs out (0 when it is not running).
    qint64 settlingRemainingMs() const;
    // Waits until the settling timer has run out; false when the operation
    // was cancelled meanwhile.
    bool waitOutSettling() const;

    // What the device's memory received during the current command.
    WriteJournal writeJournal;

    // Exchange log, kept while readings run when the settings key Log is on.
    std::atomic<bool> exchangeLogEnabled{false};
    void appendExchangeLog(const QString& line);
    QStringList exchangeLog() const;
    void clearExchangeLog();

    // The running operation's cancel request. Each operation begins a new
    // one (and a new write journal); stop and Cancel buttons and the window
    // closing cancel it.
    CancelToken beginOperation();
    void cancelOperation();
    CancelToken operationToken() const;

    // Every wait of device work: ms milliseconds (times waitScale), in steps
    // short enough to notice a cancel. False when the token was cancelled
    // before or during the wait.
    bool wait(int ms) const;
    bool wait(int ms, const CancelToken& token) const;
    // The same wait, ended early (with true) once stopWhen holds: a
    // procedure's Cancel flag, or the settling timer running out.
    bool wait(int ms, const CancelToken& token, const std::function<bool()>& stopWhen) const;
    // Tests shorten every wait with it; 1 in the program.
    std::atomic<double> waitScale{1.0};

    // The window's thread: device work never opens a port on it.
    std::atomic<const QThread*> windowThread{nullptr};

    QString currentPort() const;

private:
    mutable QMutex mutex_;
    DeviceIdentity identity_;
    std::array<QByteArray, kDeviceKindCount> images_;
    std::array<QBitArray, kDeviceKindCount> held_;
    std::array<QBitArray, kDeviceKindCount> broken_;
    QStringList exchangeLog_;
    CancelToken operation_;
    std::optional<QDeadlineTimer> settlingUntil_;
};

} // namespace velt
