#include "ui/pages/CoefficientActions.h"

#include "shell/DeviceSession.h"
#include "shell/Operator.h"
#include "ui/pages/MeasurementPage.h"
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
#include <QSignalBlocker>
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

QString buttonName(const char* stem, bool numbered, int channel)
{
    return QLatin1String(stem) + (numbered ? QString::number(channel) : QString());
}

constexpr int kDacPages = 4;

} // namespace

CoefficientActions::CoefficientActions(PageServices& services, ParametersPage& parameters, MeasurementPage& measurement,
                                       ReadingsActions& readings, Context context)
    : services_(services), parameters_(parameters), measurement_(measurement), readings_(readings), context_(context),
      panels_(context.root, parameters.pcCAPGrad)
{
    for (const CoefficientPage page : {CoefficientPage::Adc, CoefficientPage::Temperature, CoefficientPage::Manual}) {
        wireButtons(page, 1);
    }
    for (int channel = 1; channel <= kDacPages; ++channel) {
        wireButtons(CoefficientPage::Dac, channel);
    }
    wireChangeMarks();
    readings_.setManualTransfers([this](MemoryAccess& memory) { serveManualRead(memory); },
                                 [this](MemoryAccess& memory) { serveManualWrite(memory); });
    connect(&readings_, &ReadingsActions::readingsFinished, this, [this] { forgetQueued(); });
}

void CoefficientActions::wireButtons(CoefficientPage page, int channel)
{
    if (QAbstractButton* read = readButton(page, channel)) {
        connect(read, &QAbstractButton::clicked, this, [this, page, channel] { readPage(page, channel); });
    }
    if (QAbstractButton* write = writeButton(page, channel)) {
        connect(write, &QAbstractButton::clicked, this, [this, page, channel] { writePage(page, channel); });
    }
}

// An edit of a panel sets its node's mark while the panel can be written.
void CoefficientActions::wireChangeMarks()
{
    const std::pair<CoefficientPage, QWidget*> panels[] = {{CoefficientPage::Adc, parameters_.pnGradACP},
                                                           {CoefficientPage::Temperature, parameters_.pnTCorrCoef}};
    for (const auto& [panelPage, panel] : panels) {
        // A named copy: clang before 16 captures no structured binding in a lambda.
        const CoefficientPage page = panelPage;
        QAbstractButton* write = writeButton(page, 1);
        for (QLineEdit* edit : panel->findChildren<QLineEdit*>()) {
            connect(edit, &QLineEdit::textEdited, this, [this, page, write] {
                if (write != nullptr && write->isEnabled()) {
                    setUnsavedMark(context_.tree, nodeText(page), true);
                }
            });
        }
    }
    for (int channel = 1; channel <= kDacPages; ++channel) {
        QAbstractButton* write = writeButton(CoefficientPage::Dac, channel);
        QWidget* page =
            findControl<QWidget>(parameters_.pnGradCAP, QStringLiteral("tsCAPGrad") + QString::number(channel));
        if (page == nullptr) {
            continue;
        }
        for (QLineEdit* edit : page->findChildren<QLineEdit*>()) {
            connect(edit, &QLineEdit::textEdited, this, [this, write] {
                if (write != nullptr && write->isEnabled()) {
                    setUnsavedMark(context_.tree, nodeText(CoefficientPage::Dac), true);
                }
            });
        }
    }
}

void CoefficientActions::clearMark(CoefficientPage page)
{
    if (const QString node = nodeText(page); !node.isEmpty()) {
        setUnsavedMark(context_.tree, node, false);
    }
}

void CoefficientActions::clearMarks()
{
    for (const CoefficientPage page : {CoefficientPage::Adc, CoefficientPage::Dac, CoefficientPage::Temperature}) {
        clearMark(page);
    }
}

QWidget* CoefficientActions::host(CoefficientPage page) const
{
    return page == CoefficientPage::Manual ? static_cast<QWidget*>(&measurement_) : &parameters_;
}

QAbstractButton* CoefficientActions::readButton(CoefficientPage page, int channel) const
{
    const Buttons b = buttonsOf(page);
    return findControl<QAbstractButton>(host(page), buttonName(b.read, b.numbered, channel));
}

QAbstractButton* CoefficientActions::writeButton(CoefficientPage page, int channel) const
{
    const Buttons b = buttonsOf(page);
    return findControl<QAbstractButton>(host(page), buttonName(b.write, b.numbered, channel));
}

ControlState CoefficientActions::collect(CoefficientPage page, int channel) const
{
    const DeviceIdentity identity = services_.session.identity();
    ControlState state;
    for (const QString& name : coefficientControls(page, identity.kind, identity.familyMajVer, channel)) {
        if (auto* edit = findControl<QLineEdit>(host(page), name)) {
            state.set(name, edit->text());
        }
    }
    return state;
}

void CoefficientActions::show(CoefficientPage page, const ControlState& state) const
{
    for (const QString& name : state.names()) {
        if (auto* edit = findControl<QLineEdit>(host(page), name)) {
            const QSignalBlocker block(edit);
            edit->setText(state.text(name));
        }
    }
}

void CoefficientActions::readPage(CoefficientPage page, int channel)
{
    if (page == CoefficientPage::Manual && services_.session.readingsRunning) {
        queueManualRead();
        return;
    }
    auto state = std::make_shared<ControlState>();
    QAbstractButton* write = writeButton(page, channel);
    const bool writable = write != nullptr && write->isEnabled();
    OperationRequest operation;
    operation.button = readButton(page, channel);
    // The manual read's caption is the text pnOK shows.
    operation.buttonCaption =
        page == CoefficientPage::Manual && context_.pnOK != nullptr ? context_.pnOK->text() : kRead;
    operation.messageText = kRead;
    operation.messageCaption = coefficientReadCaption(page);
    auto read = std::make_shared<bool>(false);
    operation.work = [this, page, channel, state, writable, read](Operator& op) {
        MemoryAccess memory(services_.exchange);
        OperationOutcome outcome;
        *read = readCoefficientPage(memory, page, channel, *state, {0, 100});
        // While a procedure runs nothing is reported (the DAC read puts its
        // caption on the button below).
        outcome.success = *read && !services_.session.run.procedureRunning();
        // A failed read gives the write buttons back as they were.
        outcome.dataValid = *read || writable;
        op.setProgress(0);
        return outcome;
    };
    operation.finished = [this, page, channel, state, read](const OperationOutcome& outcome) {
        if (!*read) {
            return;
        }
        show(page, *state);
        clearMark(page);
        if (!outcome.success && page == CoefficientPage::Dac) {
            services_.op.setCaption(readButton(page, channel)->objectName(), kRead,
                                    OperationControls::kSuccessPointSize);
            if (context_.captionTimer != nullptr) {
                context_.captionTimer->start();
            }
        }
    };
    services_.framing.runOperation(std::move(operation));
}

void CoefficientActions::writePage(CoefficientPage page, int channel)
{
    if (page == CoefficientPage::Manual && services_.session.readingsRunning) {
        queueManualWrite();
        return;
    }
    auto state = std::make_shared<ControlState>();
    OperationRequest operation;
    operation.button = writeButton(page, channel);
    operation.buttonCaption = kWritten;
    operation.messageCaption = coefficientWriteCaption(page);
    operation.check = [this, page, channel, state] {
        *state = collect(page, channel);
        return true;
    };
    auto written = std::make_shared<bool>(false);
    operation.work = [this, page, channel, state, written](Operator& op) {
        MemoryAccess memory(services_.exchange);
        OperationOutcome outcome;
        // The button's finishing variant is ";44;0;" (";11;1;" on kind 4).
        *written = writeCoefficientPage(memory, page, channel, *state, {0, 100}, Closing::Close44);
        // While a procedure runs nothing is reported.
        outcome.success = *written && !services_.session.run.procedureRunning();
        outcome.dataValid = true;
        op.setProgress(0);
        return outcome;
    };
    operation.finished = [this, page, channel, state, written](const OperationOutcome&) {
        if (!*written) {
            focusRefused(page, channel, *state);
            return;
        }
        clearMark(page);
        if (page == CoefficientPage::Manual && context_.settleTimer != nullptr) {
            context_.settleTimer->start(kManualSettlingMs);
        }
    };
    services_.framing.runOperation(std::move(operation));
}

// A refused value takes the focus, as the range checks of the window do.
void CoefficientActions::focusRefused(CoefficientPage page, int channel, const ControlState& state) const
{
    const DeviceKind kind = services_.session.identity().kind;
    if (const auto failed = firstFailedCheck(state, page, kind, channel)) {
        if (auto* edit = findControl<QLineEdit>(host(page), failed->control)) {
            edit->setFocus();
        }
    }
}

// While readings run: the read is queued and the write button waits for it.
void CoefficientActions::queueManualRead()
{
    if (pendingRead_ || pendingWrite_ || !readings_.queueManualRead()) {
        return;
    }
    pendingRead_ = true;
    writeButton(CoefficientPage::Manual, 1)->setEnabled(false);
}

// While readings run: the values are checked and put into the image now;
// the next cycle writes the segment, and the read button waits for it.
void CoefficientActions::queueManualWrite()
{
    if (pendingRead_ || pendingWrite_) {
        return;
    }
    const DeviceIdentity identity = services_.session.identity();
    QByteArray trial = services_.session.image(identity.kind);
    const ControlState values = collect(CoefficientPage::Manual, 1);
    if (!coefficientPageExists(CoefficientPage::Manual, identity.kind) ||
        !encodeCoefficients(values, identity.kind, identity.familyMajVer, CoefficientPage::Manual, 1, trial,
                            services_.op)) {
        focusRefused(CoefficientPage::Manual, 1, values);
        return;
    }
    queuedManual_ = values;
    if (!readings_.queueManualWrite()) {
        return;
    }
    pendingWrite_ = true;
    readButton(CoefficientPage::Manual, 1)->setEnabled(false);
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
    if (!pendingRead_) {
        return;
    }
    pendingRead_ = false;
    if (context_.settleTimer != nullptr) {
        context_.settleTimer->start(kManualSettlingMs);
    }
    if (success) {
        show(CoefficientPage::Manual, state);
        services_.op.setCaption(QStringLiteral("btnManualCalibrationRead"),
                                context_.pnOK != nullptr ? context_.pnOK->text() : kRead,
                                OperationControls::kSuccessPointSize);
        if (context_.captionTimer != nullptr) {
            context_.captionTimer->start();
        }
    }
    writeButton(CoefficientPage::Manual, 1)->setEnabled(success);
    Q_EMIT queuedManualServed(false, success);
}

void CoefficientActions::finishQueuedWrite(bool success)
{
    if (!pendingWrite_) {
        return;
    }
    if (context_.settleTimer != nullptr) {
        context_.settleTimer->start(kManualSettlingMs);
    }
    if (!success) {
        pendingWrite_ = false;
        readButton(CoefficientPage::Manual, 1)->setEnabled(true);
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
    readButton(CoefficientPage::Manual, 1)->setEnabled(true);
    Q_EMIT queuedManualServed(true, true);
}

// Readings ended before serving a queued transfer: nothing is pending any more.
void CoefficientActions::forgetQueued()
{
    if (pendingRead_) {
        pendingRead_ = false;
        writeButton(CoefficientPage::Manual, 1)->setEnabled(true);
    }
    if (pendingWrite_) {
        pendingWrite_ = false;
        readButton(CoefficientPage::Manual, 1)->setEnabled(true);
    }
}

} // namespace velt
