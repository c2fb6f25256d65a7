#pragma once

#include <QObject>
#include <QString>
#include <QThread>
#include <functional>
#include <optional>

class QAbstractButton;
class QTimer;

namespace velt {

class DeviceSession;
class Operator;

// What a device operation reports back to its framing.
struct OperationOutcome {
    bool success = false;          // report success ("OK, ..." caption or message box)
    bool dataValid = false;        // valid data were read: enable the write buttons too
    bool enableControls = true;    // re-enable the operation controls afterwards
    bool startCaptionTimer = true; // start Timer1 at the end (a failed connection leaves it stopped)
    QString message;               // message box text instead of the request's, when not empty
};

// One device operation started from a button or menu command.
struct OperationRequest {
    QAbstractButton* button = nullptr; // the pressed button; shows buttonCaption when messages are off
    QString buttonCaption;             // "OK, прочитано!", ...
    QString messageText;               // message box text when messages are on (default: buttonCaption)
    QString messageCaption;            // message box caption
    // The device work; runs on the worker thread and talks to the person
    // only through the Operator.
    std::function<OperationOutcome(Operator&)> work;
    // Runs on the window thread after the controls are enabled again and
    // before success is reported.
    std::function<void(const OperationOutcome&)> finished;
    // Runs on the window thread right after the busy guard, before anything
    // changes on the screen: checks what the person typed. False drops the
    // operation (it has reported why) and leaves the window as it was.
    std::function<bool()> precheck;
    // Runs on the window thread once the post-write pause is over, right
    // before the work: reads and checks what the person typed. False drops
    // the operation (it has reported why); the work does not run.
    std::function<bool()> check;
    // Captions restored and Timer1 stopped at the start, the controls
    // disabled before the work and Timer1 started at the end. Off for work
    // that handles the controls itself (the search).
    bool restoreControls = true;
};

// What the framing needs from the window.
struct FramingContext {
    std::function<bool()> busyGuard;           // GetIzmerMessageOnOtherPanels: true = refuse
    std::function<void()> backControls;        // BackControls
    std::function<void(bool, bool)> enability; // Enability(enable, enableWrite)
    std::function<bool()> messagesEnabled;     // EnableMessages
    QTimer* captionTimer = nullptr;            // Timer1
    QTimer* settleTimer = nullptr;             // tmrDelay4sec
    Operator* op = nullptr;
    DeviceSession* session = nullptr; // each operation begins its cancel request there
    // The whole-memory read (btnEEPROMRead), offered after a write that left
    // the device's memory partly new.
    std::function<void()> readBackMemory;
};

// The framing every device operation follows: busy guard, captions restored,
// Timer1 stopped, the post-write pause waited out, controls disabled, the
// work on the one worker thread (the window thread never touches a port),
// controls enabled, success reported, Timer1 started. The window's event
// loop keeps running throughout; nothing here blocks it.
class OperationFraming : public QObject {
    Q_OBJECT
public:
    explicit OperationFraming(FramingContext context, QObject* parent = nullptr);
    ~OperationFraming() override;

    // Starts the operation; false when the busy guard refused it or another
    // operation is still running (nothing was changed then). Its check may
    // still drop it once the post-write pause is over.
    bool runOperation(OperationRequest request);
    // The common form: work returning success, reported with successText
    // (button caption and message text) and the message caption.
    bool runOperation(QAbstractButton* button, std::function<bool(Operator&)> work, const QString& successText,
                      const QString& caption);

    bool isRunning() const { return current_.has_value(); }
    // The worker thread, for checks that the work never runs on the window thread.
    const QThread* workerThread() const { return &workerThread_; }

    // Cancels a running work, waits for it to end (window events are
    // processed meanwhile) and stops the worker thread. Called when the
    // window closes.
    void shutdown();

    // Polling period of the wait for the post-write pause.
    static constexpr int kSettlePollMs = 10;

Q_SIGNALS:
    // The operation has ended (success as reported), or was dropped by its check.
    void operationFinished(bool success);

private:
    void proceedWhenSettled();
    void startWork();
    void complete(const OperationOutcome& outcome);
    // After a failed operation whose writes left the device's memory partly
    // new: says what it holds and offers to read it back.
    void offerReadBack();

    FramingContext context_;
    QThread workerThread_;
    QObject* worker_ = nullptr;
    std::optional<OperationRequest> current_;
    bool stopped_ = false;
};

} // namespace velt
