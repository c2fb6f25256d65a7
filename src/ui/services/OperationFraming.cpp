/*
 * Runs each device operation through fixed stages. runOperation applies the busy guard and
 * precheck, begins the session's operation and, when restoreControls is set, restores captions and
 * stops Timer1. proceedWhenSettled waits out the settle timer, applies the check and disables the
 * controls. startWork queues the work onto the single worker thread, and complete runs back on the
 * window thread to re-enable the controls, report success, restart Timer1 and, after a failure,
 * offer a memory read-back. current_ holds the one operation in flight, so a second one is refused
 * until complete or shutdown clears it.
 */
#include "ui/services/OperationFraming.h"

#include "device/WriteState.h"
#include "shell/DeviceSession.h"
#include "shell/Operator.h"
#include "ui/services/OperationControls.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTimer>
#include <exception>

namespace velt {

// The worker object lives on the worker thread and is deleted there by deleteLater once the thread
// finishes; the thread starts at once so that queued work can run.
OperationFraming::OperationFraming(FramingContext context, QObject* parent)
    : QObject(parent), context_(std::move(context))
{
    workerThread_.setObjectName(QStringLiteral("OperationWorker"));
    worker_ = new QObject;
    worker_->moveToThread(&workerThread_);
    connect(&workerThread_, &QThread::finished, worker_, &QObject::deleteLater);
    workerThread_.start();
}

OperationFraming::~OperationFraming()
{
    shutdown();
}

// stopped_ makes repeated calls harmless; cancelling before quitting lets a running work end, so
// the wait can finish.
void OperationFraming::shutdown()
{
    if (stopped_) {
        return;
    }
    stopped_ = true;
    if (context_.session != nullptr) {
        context_.session->cancelOperation();
    }
    workerThread_.quit();
    // A running work may be waiting for the window thread (a question, a
    // caption): keep serving it until the thread has ended.
    while (!workerThread_.wait(kSettlePollMs)) {
        QCoreApplication::processEvents();
    }
    // Drops a request whose completion never ran, so nothing completes after shutdown.
    current_.reset();
}

bool OperationFraming::runOperation(QAbstractButton* button, std::function<bool(Operator&)> work,
                                    const QString& successText, const QString& caption)
{
    OperationRequest request;
    request.button = button;
    request.buttonCaption = successText;
    request.messageCaption = caption;
    request.work = [work = std::move(work)](Operator& op) {
        OperationOutcome outcome;
        outcome.success = work(op);
        // dataValid follows success, so a successful work also enables the write buttons.
        outcome.dataValid = outcome.success;
        return outcome;
    };
    return runOperation(std::move(request));
}

bool OperationFraming::runOperation(OperationRequest request)
{
    // A refusal here changes nothing and emits no signal.
    if (stopped_ || current_ || context_.busyGuard()) {
        return false;
    }
    // A failed precheck emits operationFinished(false), although runOperation still returns false.
    if (request.precheck && !request.precheck()) {
        Q_EMIT operationFinished(false);
        return false;
    }
    if (context_.session != nullptr) {
        context_.session->beginOperation();
    }
    current_ = std::move(request);
    if (current_->restoreControls) {
        context_.backControls();
        context_.captionTimer->stop();
    }
    proceedWhenSettled();
    return true;
}

void OperationFraming::proceedWhenSettled()
{
    if (!current_) {
        return; // shut down while waiting
    }
    // While the settle timer runs, this re-checks every 10 ms without blocking the event loop.
    if (context_.settleTimer->isActive()) {
        QTimer::singleShot(kSettlePollMs, this, &OperationFraming::proceedWhenSettled);
        return;
    }
    // At this point the captions may already be restored and Timer1 stopped, but the controls are
    // still enabled; a failed check leaves things in that state.
    if (current_->check && !current_->check()) {
        current_.reset();
        Q_EMIT operationFinished(false);
        return;
    }
    if (current_->restoreControls) {
        context_.enability(false, false);
    }
    startWork();
}

void OperationFraming::startWork()
{
    // The function is copied so the queued call keeps its own copy, even if current_ is reset
    // before it runs.
    auto work = current_->work;
    Operator* op = context_.op;
    QMetaObject::invokeMethod(
        worker_,
        [this, work, op] {
            OperationOutcome outcome;
            try {
                outcome = work(*op);
            } catch (const std::exception& error) {
                // A default outcome counts as failure with invalid data, so the controls come back
                // with the write buttons disabled, Timer1 restarts and the read-back may be
                // offered.
                op->showMessage(QString::fromUtf8(error.what()), QStringLiteral("Ошибка"), MessageIcon::Error);
                outcome = OperationOutcome{};
            } catch (...) {
                // Whatever escapes the work is shown and the program goes on.
                op->showMessage(QStringLiteral("Неизвестная ошибка"), QStringLiteral("Ошибка"), MessageIcon::Error);
                outcome = OperationOutcome{};
            }
            // The result is queued back to this object, so complete always runs on the window
            // thread.
            QMetaObject::invokeMethod(
                this, [this, outcome] { complete(outcome); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void OperationFraming::offerReadBack()
{
    if (context_.session == nullptr || !context_.readBackMemory || !memoryPartlyWritten(*context_.session)) {
        return;
    }
    const QString question = writtenStateText(*context_.session) +
                             QStringLiteral("\r\nПрочитать память прибора, чтобы увидеть, что в ней теперь?");
    // The question is asked through the Operator on the window thread, while no operation is
    // current.
    if (context_.op->askYesNo(question, QStringLiteral("Запись данных в ППЗУ"), MessageIcon::Question)) {
        // Once this operation has let go of the framing.
        QTimer::singleShot(0, this, [read = context_.readBackMemory] { read(); });
    }
}

void OperationFraming::complete(const OperationOutcome& outcome)
{
    if (!current_) {
        return;
    }
    // The request is moved out and cleared first, so that finished, the signal handlers and the
    // read-back can start a new operation.
    const OperationRequest request = std::move(*current_);
    current_.reset();

    if (outcome.enableControls) {
        context_.enability(true, outcome.dataValid);
    }
    if (request.finished) {
        request.finished(outcome);
    }
    if (outcome.success) {
        if (context_.messagesEnabled()) {
            QString text = outcome.message;
            if (text.isEmpty()) {
                // The text comes from the outcome's message, then the request's messageText, then
                // the button caption.
                text = request.messageText.isEmpty() ? request.buttonCaption : request.messageText;
            }
            context_.op->showMessage(text, request.messageCaption, MessageIcon::Information);
        } else if (request.button != nullptr) {
            request.button->setText(request.buttonCaption);
            QFont font = request.button->font();
            font.setPointSize(OperationControls::kSuccessPointSize);
            request.button->setFont(font);
        }
    }
    // Operations that manage their own controls never restart Timer1 here, and neither does an
    // outcome that asks to leave it stopped.
    if (request.restoreControls && outcome.startCaptionTimer) {
        context_.captionTimer->start();
    }
    Q_EMIT operationFinished(outcome.success);
    if (!outcome.success) {
        offerReadBack();
    }
}

} // namespace velt
