/*
 * Gives each of the four coefficient pages a PageController bound by name to its read and write
 * buttons: the manual correction's on the measurement page, the others' on the parameters page.
 * Hooks passed to each controller set the tree's unsaved marks, captions, focus on refused values
 * and the settling timer. For the manual page, while readings run, the takeOver hook sends the
 * transfer to ReadingsActions instead. ReadingsActions then calls serveManualRead or
 * serveManualWrite on the measurement thread, and the result comes back to the window thread
 * through finishQueuedRead or finishQueuedWrite. pendingRead_ and pendingWrite_ allow one queued
 * transfer at a time and keep the opposite button disabled until it is served or readings end
 * (forgetQueued).
 */
#include "ui/pages/CoefficientActions.h"

#include "shell/DeviceSession.h"
#include "shell/Operator.h"
#include "procedures/AllPageDefinitions.h"
#include "ui/pages/MeasurementPage.h"
#include "ui/pages/PageController.h"
#include "ui/pages/ParametersPage.h"
#include "ui/pages/ReadingsActions.h"
#include "ui/pages/TreeMarks.h"
#include "ui/services/OperationControls.h"
#include "ui/services/OperationFraming.h"
#include "ui/services/WindowOperator.h"
#include "ui/widgets/Widgets.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <memory>

namespace velt {

namespace {

const QString kRead = QStringLiteral("OK, прочитано!");
const QString kWritten = QStringLiteral("OK, записано!");

// The settling after a manual-correction write.
constexpr int kManualSettlingMs = 700;

// The tree node whose panel shows a page; the manual correction has none.
QString nodeText(CoefficientPage page)
{
    // The Manual page gets an empty string and therefore no unsaved-mark hook.
    switch (page) {
    case CoefficientPage::Adc:
        return QStringLiteral("Градуировка АЦП");
    case CoefficientPage::Dac:
        return QStringLiteral("Градуировка ЦАП");
    case CoefficientPage::Temperature:
        return QStringLiteral("Температурная коррекция");
    case CoefficientPage::Manual:
        break;
    }
    return {};
}

// The button stems of each page; the DAC's carry the channel number.
struct Buttons {
    const char* read;
    const char* write;
    bool numbered;
};

// Manual reaches the final return, which gives the manual-correction stems.
Buttons buttonsOf(CoefficientPage page)
{
    switch (page) {
    case CoefficientPage::Adc:
        return {"btnGradACPRead", "btnGradACPWrite", false};
    case CoefficientPage::Dac:
        return {"btnGradCapRead", "btnGradCapWrite", true};
    case CoefficientPage::Temperature:
        return {"btnTGradRead", "btnTGradWrite", false};
    case CoefficientPage::Manual:
        break;
    }
    return {"btnManualCalibrationRead", "btnManualCalibrationWrite", false};
}

// Example: ("btnGradCapRead", true, 3) gives "btnGradCapRead3"; when numbered is false the channel
// is ignored.
QString buttonName(const char* stem, bool numbered, int channel)
{
    return QLatin1String(stem) + (numbered ? QString::number(channel) : QString());
}

// The DAC page has this many read/write pairs, one per channel.
constexpr int kDacPages = 4;

// Names the page definition that findAnyPage looks up for each controller.
const char* pageName(CoefficientPage page)
{
    switch (page) {
    case CoefficientPage::Adc:
        return "adc";
    case CoefficientPage::Dac:
        return "dac";
    case CoefficientPage::Temperature:
        return "tcorr";
    case CoefficientPage::Manual:
        break;
    }
    return "manual";
}

} // namespace

CoefficientActions::CoefficientActions(PageServices& services, ParametersPage& parameters, MeasurementPage& measurement,
                                       ReadingsActions& readings, Context context)
    : services_(services), parameters_(parameters), measurement_(measurement), readings_(readings), context_(context),
      panels_(context.root, parameters.pcCAPGrad)
{
    // pages_ is indexed by the enum value, so the four pages must map to indices 0..3.
    for (const CoefficientPage page :
         {CoefficientPage::Adc, CoefficientPage::Dac, CoefficientPage::Temperature, CoefficientPage::Manual}) {
        pages_[static_cast<std::size_t>(page)] = makePage(page);
    }
    // These callbacks run on the measurement thread when ReadingsActions serves a queued manual
    // transfer.
    readings_.setManualTransfers([this](MemoryAccess& memory) { serveManualRead(memory); },
                                 [this](MemoryAccess& memory) { serveManualWrite(memory); });
    // If readings end before serving, the pending flags are cleared and the disabled buttons are
    // enabled again.
    connect(&readings_, &ReadingsActions::readingsFinished, this, [this] { forgetQueued(); });
}

CoefficientActions::~CoefficientActions() = default;

PageController& CoefficientActions::page(CoefficientPage page) const
{
    return *pages_[static_cast<std::size_t>(page)];
}

std::unique_ptr<PageController> CoefficientActions::makePage(CoefficientPage page)
{
    PageTexts texts;
    texts.readCaption = coefficientReadCaption(page);
    texts.writeCaption = coefficientWriteCaption(page);
    texts.readSuccess = kRead;
    texts.readMessage = kRead;
    texts.writeSuccess = kWritten;
    PageHooks hooks;
    // Only pages with a tree node get setMark, so every edit of those panels marks the node.
    if (const QString node = nodeText(page); !node.isEmpty()) {
        QTreeWidget* tree = context_.tree;
        hooks.setMark = [tree, node](bool marked) { setUnsavedMark(tree, node, marked); };
        hooks.markEveryControl = true;
    }
    // While a procedure runs nothing is reported (the DAC read puts its caption on the button below).
    hooks.reportSuccess = [this] { return !services_.session.run.procedureRunning(); };
    hooks.failedReadKeepsWrites = true;
    if (page == CoefficientPage::Manual) {
        // The manual read's caption is the text pnOK shows.
        hooks.readSuccessText = [this] { return context_.pnOK != nullptr ? context_.pnOK->text() : kRead; };
        // Returning false when readings are not running lets the controller do the transfer
        // itself; true means it was queued here. The target is not used.
        hooks.takeOver = [this](bool write, const ParamTarget&) {
            if (!services_.session.readingsRunning) {
                return false;
            }
            write ? queueManualWrite() : queueManualRead();
            return true;
        };
    }
    // When the report was suppressed on the DAC page, the caption still goes on that channel's own
    // read button, and captionTimer is restarted.
    hooks.afterRead = [this, page](const ParamTarget& target, const ControlState&, bool reported) {
        if (!reported && page == CoefficientPage::Dac) {
            services_.op.setCaption(this->page(page).readButton(target)->objectName(), kRead,
                                    OperationControls::kSuccessPointSize);
            if (context_.captionTimer != nullptr) {
                context_.captionTimer->start();
            }
        }
    };
    // A refused write moves focus to the first failing control. A successful manual write starts
    // the 700 ms settle timer.
    hooks.afterWrite = [this, page](const ParamTarget& target, const ControlState& state, bool written) {
        if (!written) {
            focusRefused(page, target, state);
        } else if (page == CoefficientPage::Manual && context_.settleTimer != nullptr) {
            context_.settleTimer->start(kManualSettlingMs);
        }
    };
    // The manual page's buttons live on the measurement page; the others are on the parameters
    // page.
    QWidget* host = page == CoefficientPage::Manual ? static_cast<QWidget*>(&measurement_) : &parameters_;
    // findAnyPage is dereferenced without a check, so a definition must exist for every pageName.
    auto controller =
        std::make_unique<PageController>(services_, *findAnyPage(QLatin1String(pageName(page))), host, texts, hooks);
    const Buttons b = buttonsOf(page);
    // The DAC gets four pairs, ParamTarget::page(1..4); every other page gets one pair for channel
    // 1.
    for (int channel = 1; channel <= (b.numbered ? kDacPages : 1); ++channel) {
        controller->addButtons(findControl<QAbstractButton>(host, buttonName(b.read, b.numbered, channel)),
                               findControl<QAbstractButton>(host, buttonName(b.write, b.numbered, channel)),
                               ParamTarget::page(channel));
    }
    return controller;
}

void CoefficientActions::rebind()
{
    for (const auto& page : pages_) {
        page->rebind();
    }
}

void CoefficientActions::clearMarks()
{
    // Manual is left out; it has no tree node to mark.
    for (const CoefficientPage page : {CoefficientPage::Adc, CoefficientPage::Dac, CoefficientPage::Temperature}) {
        this->page(page).setMarked(false);
    }
}

// A refused value takes the focus, as the range checks of the window do.
void CoefficientActions::focusRefused(CoefficientPage page, const ParamTarget& target, const ControlState& state) const
{
    const DeviceKind kind = services_.session.identity().kind;
    // Only the DAC page checks per channel, taken from the target's output; the others always
    // check channel 1.
    const int channel = page == CoefficientPage::Dac ? target.output : 1;
    if (const auto failed = firstFailedCheck(state, page, kind, channel)) {
        // If the failing control has no bound widget, the focus stays where it is.
        if (QWidget* edit = this->page(page).binding(target).widget(failed->control)) {
            edit->setFocus();
        }
    }
}

// While readings run: the read is queued and the write button waits for it.
void CoefficientActions::queueManualRead()
{
    // Refused while any transfer is pending or when ReadingsActions will not queue it; in either
    // case nothing changes.
    if (pendingRead_ || pendingWrite_ || !readings_.queueManualRead()) {
        return;
    }
    pendingRead_ = true;
    page(CoefficientPage::Manual).writeButton()->setEnabled(false);
}

// While readings run: the values are checked and put into the image now;
// the next cycle writes the segment, and the read button waits for it.
void CoefficientActions::queueManualWrite()
{
    if (pendingRead_ || pendingWrite_) {
        return;
    }
    const DeviceIdentity identity = services_.session.identity();
    // Encoding into trial, a local QByteArray, only checks the values; the trial bytes are not
    // kept.
    QByteArray trial = services_.session.image(identity.kind);
    const ControlState values = page(CoefficientPage::Manual).binding().collect();
    if (!coefficientPageExists(CoefficientPage::Manual, identity.kind) ||
        !encodeCoefficients(values, identity.kind, identity.familyMajVer, CoefficientPage::Manual, 1, trial,
                            services_.op)) {
        focusRefused(CoefficientPage::Manual, {}, values);
        return;
    }
    // The checked values are stored before queuing; if the queue is refused they stay, but nothing
    // is pending and the read button stays enabled.
    queuedManual_ = values;
    if (!readings_.queueManualWrite()) {
        return;
    }
    pendingWrite_ = true;
    page(CoefficientPage::Manual).readButton()->setEnabled(false);
}

// On the measurement thread.
void CoefficientActions::serveManualRead(MemoryAccess& memory)
{
    ControlState state;
    const bool success = readCoefficientPage(memory, CoefficientPage::Manual, 1, state, {0, 100});
    services_.window.onWindowThread([&] { finishQueuedRead(success, state); });
}

// On the measurement thread: the values checked at the click, encoded into
// the segment as the device holds it.
void CoefficientActions::serveManualWrite(MemoryAccess& memory)
{
    const bool success =
        writeCoefficientPage(memory, CoefficientPage::Manual, 1, queuedManual_, {0, 100}, Closing::Close44);
    services_.window.onWindowThread([&] { finishQueuedWrite(success); });
}

void CoefficientActions::finishQueuedRead(bool success, const ControlState& state)
{
    // Ignored when forgetQueued has already dropped the request.
    if (!pendingRead_) {
        return;
    }
    pendingRead_ = false;
    if (context_.settleTimer != nullptr) {
        context_.settleTimer->start(kManualSettlingMs);
    }
    if (success) {
        page(CoefficientPage::Manual).binding().show(state);
        services_.op.setCaption(QStringLiteral("btnManualCalibrationRead"),
                                context_.pnOK != nullptr ? context_.pnOK->text() : kRead,
                                OperationControls::kSuccessPointSize);
        if (context_.captionTimer != nullptr) {
            context_.captionTimer->start();
        }
    }
    // After a failed read the write button stays disabled.
    page(CoefficientPage::Manual).writeButton()->setEnabled(success);
    Q_EMIT queuedManualServed(false, success);
}

void CoefficientActions::finishQueuedWrite(bool success)
{
    if (!pendingWrite_) {
        return;
    }
    // The settle timer is restarted before the success path, so showWrittenWhenSettled always
    // waits it out first.
    if (context_.settleTimer != nullptr) {
        context_.settleTimer->start(kManualSettlingMs);
    }
    if (!success) {
        pendingWrite_ = false;
        page(CoefficientPage::Manual).readButton()->setEnabled(true);
        Q_EMIT queuedManualServed(true, false);
        return;
    }
    showWrittenWhenSettled();
}

// The written caption once the settling after the write has run out.
void CoefficientActions::showWrittenWhenSettled()
{
    if (!pendingWrite_) {
        return;
    }
    // Polls every kSettlePollMs until the settle timer stops. Each poll checks pendingWrite_
    // again, so forgetQueued cancels the wait.
    if (context_.settleTimer != nullptr && context_.settleTimer->isActive()) {
        QTimer::singleShot(OperationFraming::kSettlePollMs, this, &CoefficientActions::showWrittenWhenSettled);
        return;
    }
    pendingWrite_ = false;
    services_.op.setCaption(QStringLiteral("btnManualCalibrationWrite"), kWritten,
                            OperationControls::kSuccessPointSize);
    if (context_.captionTimer != nullptr) {
        context_.captionTimer->start();
    }
    page(CoefficientPage::Manual).readButton()->setEnabled(true);
    Q_EMIT queuedManualServed(true, true);
}

// Readings ended before serving a queued transfer: nothing is pending any more.
void CoefficientActions::forgetQueued()
{
    // Only re-enables the opposite button; no queuedManualServed is emitted.
    if (pendingRead_) {
        pendingRead_ = false;
        page(CoefficientPage::Manual).writeButton()->setEnabled(true);
    }
    if (pendingWrite_) {
        pendingWrite_ = false;
        page(CoefficientPage::Manual).readButton()->setEnabled(true);
    }
}

} // namespace velt
