/*
 * Runs the measurement readings of the measurement page. Start waits until the session settles,
 * pre-reads the parameters through an operation if they were not yet read, and checks the poll
 * period. It then opens the archive if requested, builds a private Exchange and MemoryAccess, and
 * starts a ReadingsPoller. The poller's hooks call back from the measurement thread: cycle display
 * and finishing are passed to the window thread through services_.window, and the exchange
 * indicator is posted as a queued call. session.readingsRunning, starting_ and poller_ together
 * gate a new start. The poller is joined only on a later event-loop turn, after the thread's last
 * call into the window has returned.
 */
#include "ui/pages/ReadingsActions.h"

#include "device/MemoryAccess.h"
#include "link/Exchange.h"
#include "readings/ReadingsPoller.h"
#include "shell/DateTimeLocale.h"
#include "shell/DeviceSession.h"
#include "shell/NumberText.h"
#include "shell/Settings.h"
#include "ui/pages/MeasurementPage.h"
#include "ui/services/OperationFraming.h"
#include "ui/services/RangeCheck.h"
#include "ui/services/WindowOperator.h"
#include "ui/widgets/StatusPanels.h"
#include "ui/widgets/UpDown.h"
#include "ui/widgets/Widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QThread>
#include <QTimer>
#include <limits>

namespace velt {

namespace {

const QColor kExchangeColour(0, 128, 128); // teal

// The digit edits take the digits 0-6, backspace and the cursor keys only.
class DigitKeyFilter : public QObject {
public:
    explicit DigitKeyFilter(QObject* parent) : QObject(parent) {}

protected:
    // Navigation keys, Tab and Backspace pass through. Any other key press passes only if its text
    // is one character from "0" to "6", so "7", letters and Delete (whose text is empty) are
    // swallowed. Events other than key presses pass untouched.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            switch (key->key()) {
            case Qt::Key_Backspace:
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_Home:
            case Qt::Key_End:
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
                return QObject::eventFilter(watched, event);
            default:
                break;
            }
            const QString text = key->text();
            const bool digit = text.size() == 1 && text.at(0) >= u'0' && text.at(0) <= u'6';
            if (!digit) {
                return true; // swallowed
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

ReadingsActions::ReadingsActions(PageServices& services, MeasurementPage& page, StatusPanels& status, Context context)
    : services_(services), page_(page), status_(status), context_(std::move(context)), archive_(services.op)
{
    connect(page_.btnReadingsStart, &QPushButton::clicked, this, &ReadingsActions::btnReadingsStartClick);
    connect(page_.btnReadingsStop, &QPushButton::clicked, this, &ReadingsActions::btnReadingsStopClick);
    wireDigits();
}

// The measurement thread may be blocked on a call to the window, so events keep being processed
// until it stops. poller_ is rechecked on every turn because processEvents can run
// finishOnWindow's deferred join, which resets it.
ReadingsActions::~ReadingsActions()
{
    if (poller_) {
        // The measurement thread may be waiting for the window: keep serving
        // it until the readings have ended.
        poller_->requestStop();
        while (poller_ && poller_->running()) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
    }
    if (poller_) {
        poller_->wait();
        poller_.reset();
    }
    services_.session.readingsRunning = false;
}

void ReadingsActions::wireDigits()
{
    for (UpDown* upDown : page_.updNumCharsIzmerenie) {
        QLineEdit* edit = upDown->buddy();
        // The filter is parented to the edit, so it is deleted along with the edit.
        edit->installEventFilter(new DigitKeyFilter(edit));
        // An emptied edit means no decimals; the edit stays empty while typing.
        connect(edit, &QLineEdit::textEdited, upDown, [upDown](const QString& text) {
            if (text.isEmpty()) {
                const QSignalBlocker block(upDown);
                // Blocked so the up-down's value-change signals do not fire for this reset to 0.
                upDown->setValue(0);
            }
        });
    }
}

// Reads exactly four up-downs, one decimal count per channel, indexed 0 to 3.
std::array<int, 4> ReadingsActions::digits() const
{
    std::array<int, 4> result{};
    for (std::size_t ch = 0; ch < result.size(); ++ch) {
        result[ch] = page_.updNumCharsIzmerenie[ch]->value();
    }
    return result;
}

bool ReadingsActions::running() const
{
    return poller_ && poller_->running();
}

void ReadingsActions::setManualTransfers(QueuedTransfer read, QueuedTransfer write)
{
    manualRead_ = std::move(read);
    manualWrite_ = std::move(write);
}

// Returns false with no running poller. Otherwise the transfer set by setManualTransfers runs
// later through hooks.manualRead, on the poller's thread, against this run's memory_.
bool ReadingsActions::queueManualRead()
{
    if (!running()) {
        return false;
    }
    poller_->queueManualRead();
    return true;
}

bool ReadingsActions::queueManualWrite()
{
    if (!running()) {
        return false;
    }
    poller_->queueManualWrite();
    return true;
}

void ReadingsActions::btnReadingsStartClick()
{
    // starting_ and the disabled button absorb repeated clicks. Both are reset only by refuseStart
    // or by a successful startPolling.
    if (starting_) {
        return;
    }
    starting_ = true;
    page_.btnReadingsStart->setEnabled(false);
    startWhenSettled();
}

// Waits, with the window live, for the settling timer and for readings still
// finishing; then the parameter pre-read when the memory was not read.
void ReadingsActions::startWhenSettled()
{
    const bool settling =
        (context_.settleTimer != nullptr && context_.settleTimer->isActive()) || services_.session.settling();
    // Retries every kSettlePollMs while the settle timer runs or the session settles. It also
    // waits while a run is still marked running or its poller_ still exists, that is, not yet
    // joined by finishOnWindow's deferred step.
    if (settling || services_.session.readingsRunning || poller_) {
        QTimer::singleShot(OperationFraming::kSettlePollMs, this, &ReadingsActions::startWhenSettled);
        return;
    }
    const DeviceIdentity identity = services_.session.identity();
    // The pre-read is skipped if the whole memory was read, if the session already pre-read, or if
    // this object did so earlier.
    if (services_.session.memoryReadDone || services_.session.readingsPreReadDone || preReadDone_) {
        startPolling(identity.kind);
        return;
    }
    OperationRequest request;
    request.restoreControls = false;
    Exchange& exchange = services_.exchange;
    request.work = [kind = identity.kind, &exchange](Operator&) {
        OperationOutcome outcome;
        outcome.enableControls = false;
        outcome.startCaptionTimer = false;
        MemoryAccess memory(exchange);
        // A false dataValid, or framing refusing to run the operation, ends in refuseStart.
        outcome.dataValid = preReadParameters(memory, kind); // carried back; nothing is reported as success
        return outcome;
    };
    request.finished = [this, kind = identity.kind](const OperationOutcome& outcome) {
        if (!outcome.dataValid) {
            refuseStart();
            return;
        }
        preReadDone_ = true;
        startPolling(kind);
    };
    if (!services_.framing.runOperation(std::move(request))) {
        refuseStart();
    }
}

// Restores the controls as they were before Start and clears starting_, so the next click can try
// again.
void ReadingsActions::refuseStart()
{
    starting_ = false;
    page_.btnReadingsStart->setEnabled(true);
    page_.btnShowFileSettings->setEnabled(true);
    page_.chbArchSost->setEnabled(true);
    page_.btnReadingsStop->setEnabled(false);
    status_.ProgressBar1->setValue(0);
    Q_EMIT startFinished(false);
}

void ReadingsActions::startPolling(DeviceKind kind)
{
    // A true result from the range check refuses the start. An unparsable period text becomes 0,
    // and pollPeriodMs may reject it with nullopt.
    if (services_.rangeCheck.ProverkaTEditParam(page_.edFd, 0, true, pollPeriodMessage(kind),
                                                std::numeric_limits<float>::max(), minimumPollPeriodSeconds(kind))) {
        refuseStart();
        return;
    }
    const std::optional<int> periodMs = pollPeriodMs(parseLocaleDouble(page_.edFd->text()).value_or(0), kind);
    if (!periodMs) {
        refuseStart();
        return;
    }
    const DeviceIdentity identity = services_.session.identity();
    archiving_ = page_.chbArchSost->isChecked();
    if (archiving_ &&
        !archive_.open(context_.archivePath ? context_.archivePath() : QString(), services_.settings.addDateToFileName,
                       identity.channelCount, QDateTime::currentDateTime())) {
        refuseStart();
        return;
    }

    page_.btnReadingsStart->setEnabled(false);
    page_.btnShowFileSettings->setEnabled(false);
    page_.chbArchSost->setEnabled(false);
    page_.btnReadingsStop->setEnabled(true);
    holdLinkCommands();

    kind_ = kind;
    family_ = identity.familyMajVer;
    lastRow_.clear();
    services_.session.beginOperation();
    services_.session.clearExchangeLog();
    // Each run gets a fresh Exchange and a MemoryAccess built on it. memory_ holds *exchange_, so
    // memory_ is reset first when the run is joined.
    exchange_ = std::make_unique<Exchange>(services_.session, services_.settings, services_.op, context_.lineMaker);
    memory_ = std::make_unique<MemoryAccess>(*exchange_);

    ReadingsHooks hooks;
    // Turns the indicator teal before each block read. From the measurement thread that paint is
    // only posted, so the read is not delayed.
    hooks.readBlock = [this, read = measurementReader(*memory_, kind)](bool selectSpace) {
        showExchange(true);
        return read(selectSpace);
    };
    hooks.showCycle = [this](const Measurement& measurement, int cycle) {
        services_.window.onWindowThread([&] { showCycleOnWindow(measurement, cycle); });
    };
    hooks.manualRead = [this] {
        if (manualRead_) {
            manualRead_(*memory_);
        }
    };
    hooks.manualWrite = [this] {
        if (manualWrite_) {
            manualWrite_(*memory_);
        }
    };
    // The last workbook save runs here on the measurement thread, past the
    // last row, so the window stays live however many rows there are.
    hooks.finish = [this, archiving = archiving_](bool failed) {
        if (archiving) {
            archive_.finishWorkbook();
        }
        services_.window.onWindowThread([&] { finishOnWindow(failed); });
    };
    poller_ = std::make_unique<ReadingsPoller>(kind, *periodMs, std::move(hooks));

    if (archiving_) {
        status_.pnOK->setText(QStringLiteral("Архивация включена"));
        status_.ProgressBar1->hide();
        status_.ProgressBarKalibr->hide();
    }
    // The flags and status are set before start(), so the first cycle's callbacks already see a
    // running session.
    services_.session.readingsRunning = true;
    status_.setMeasuring(true);
    starting_ = false;
    poller_->start();
    Q_EMIT startFinished(true);
}

void ReadingsActions::btnReadingsStopClick()
{
    if (poller_) {
        poller_->requestStop();
    }
    page_.btnReadingsStart->setEnabled(true);
    page_.btnReadingsStop->setEnabled(false);
}

// The exchange indicator: teal while a cycle's exchange runs. The measurement
// thread does not wait for it.
void ReadingsActions::showExchange(bool active)
{
    // The inactive colour is the page's Button colour. Off the page's thread the paint is queued,
    // so the caller does not wait for it.
    const auto paint = [this, active] {
        QPalette palette = page_.pnShowExchangeStatus->palette();
        palette.setColor(QPalette::Window, active ? kExchangeColour : page_.palette().color(QPalette::Button));
        page_.pnShowExchangeStatus->setPalette(palette);
    };
    if (QThread::currentThread() == page_.thread()) {
        paint();
    } else {
        QMetaObject::invokeMethod(&page_, paint, Qt::QueuedConnection);
    }
}

void ReadingsActions::showCycleOnWindow(const Measurement& measurement, int cycle)
{
    const QLocale locale;
    const QTime now = QTime::currentTime();
    // Archive row: time of day, then the cycle's row items, then, when enabled, the exchange log
    // joined with leading spaces. The log is cleared each cycle, so each row carries only its own
    // exchange.
    QStringList row{timeOfDayText(now, dateTimeLocale())};
    const bool showErrors = context_.errorDiag != nullptr && context_.errorDiag->isChecked();
    const ShownCycle shown = showCycle(kind_, measurement, digits(), showErrors, locale);
    for (int ch = 0; ch < shown.channelTexts.size(); ++ch) {
        const QString number = QString::number(ch + 1);
        // Edits are looked up by name, edCurrentN and edAdcN. A missing edit is skipped, and a
        // missing ADC text becomes empty through value().
        if (auto* edit = page_.findChild<QLineEdit*>(QStringLiteral("edCurrent") + number)) {
            edit->setText(shown.channelTexts.at(ch));
        }
        if (auto* edit = page_.findChild<QLineEdit*>(QStringLiteral("edAdc") + number)) {
            edit->setText(shown.adcTexts.value(ch));
        }
    }
    page_.edTpart->setText(shown.temperature);
    status_.setPanelText(1, shown.temperature + QStringLiteral(" °C"));
    if (!shown.errorField.isEmpty()) {
        page_.edErr->setText(shown.errorField);
    }
    if (measurement.temperatureAdc) {
        page_.edTpartADC->setText(QString::number(*measurement.temperatureAdc));
    }
    row += shown.rowItems;

    Q_EMIT cycleShown(now, chartSlotValues(kind_, family_, measurement, services_.session.image(kind_)), cycle == 0);

    if (services_.session.exchangeLogEnabled) {
        QString logged;
        for (const QString& line : services_.session.exchangeLog()) {
            logged += QLatin1Char(' ') + line;
        }
        services_.session.clearExchangeLog();
        row.append(logged);
    }
    showExchange(false);
    status_.ProgressBar1->setValue(0);
    lastRow_ = row;
    // A failed row write stops the readings instead of leaving the archive with gaps.
    if (archiving_ && !archive_.writeRow(row) && poller_) {
        poller_->requestStop();
    }
}

namespace {
const char* const kLinkCommands[] = {"btnConnectionWrite", "btnSearch"};
} // namespace

// Records whether each link command was enabled and then disables it. releaseLinkCommands restores
// those recorded states once and does nothing without a record.
void ReadingsActions::holdLinkCommands()
{
    QWidget* window = page_.window();
    std::array<bool, 2> before{};
    for (std::size_t i = 0; i < before.size(); ++i) {
        before[i] = controlEnabled(window, QLatin1String(kLinkCommands[i]));
        setControlEnabled(window, QLatin1String(kLinkCommands[i]), false);
    }
    linkCommandsBefore_ = before;
}

void ReadingsActions::releaseLinkCommands()
{
    if (!linkCommandsBefore_) {
        return;
    }
    for (std::size_t i = 0; i < linkCommandsBefore_->size(); ++i) {
        setControlEnabled(page_.window(), QLatin1String(kLinkCommands[i]), linkCommandsBefore_->at(i));
    }
    linkCommandsBefore_.reset();
}

void ReadingsActions::finishOnWindow(bool failed)
{
    if (archiving_) {
        archive_.close();
    }
    page_.btnReadingsStop->setEnabled(false);
    page_.btnReadingsStart->setEnabled(true);
    page_.btnShowFileSettings->setEnabled(true);
    page_.chbArchSost->setEnabled(true);
    releaseLinkCommands();
    status_.ProgressBar1->setValue(0);
    showExchange(false);
    status_.ProgressBar1->show();
    status_.ProgressBarKalibr->show();
    status_.pnOK->setText(QStringLiteral("ОК, прочитано!"));
    // readingsRunning is cleared here, but poller_ lives until the deferred join, so
    // startWhenSettled keeps waiting until that join has run.
    services_.session.readingsRunning = false;
    status_.setMeasuring(false);
    // The threads are past their last call into the window: join them once
    // this call has returned.
    QTimer::singleShot(0, this, [this] {
        if (poller_) {
            poller_->wait();
            poller_.reset();
            // memory_ is reset before exchange_ because it refers into the exchange.
            memory_.reset();
            exchange_.reset();
        }
    });
    Q_EMIT readingsFinished(failed);
}

} // namespace velt
