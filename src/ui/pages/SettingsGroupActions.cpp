/*
 * Wires one settings group's read and write buttons to framed operations and keeps the group's
 * unsaved-change mark on the parameter tree in step with them. The constructor looks up the
 * buttons and the marking controls inside the group's panel by object name. Each click builds an
 * OperationRequest whose work runs the group's read or write function against a MemoryAccess over
 * the exchange. The work and the finished step share one ControlState through a shared_ptr. A
 * write collects the panel's controls in its check step before the work runs, while a read shows
 * the state only after it succeeds.
 */
#include "ui/pages/SettingsGroupActions.h"

#include "device/IndicationSettings.h"
#include "device/OtherSettings.h"
#include "shell/DeviceSession.h"
#include "shell/Operator.h"
#include "ui/pages/ControlValues.h"
#include "ui/pages/ParametersPage.h"
#include "ui/pages/TreeMarks.h"
#include "ui/services/OperationFraming.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <memory>

namespace velt {

namespace {

const QString kReadButtonText = QStringLiteral("ОК, прочитано!"); // pnOK's text
const QString kReadMessage = QStringLiteral("OK, прочитано!");
// Used only as the write button's caption; writeClick sets no message text of its own.
const QString kWritten = QStringLiteral("OK, записано!");

} // namespace

// The control list comes straight from indicationControls, which takes kind and family; only the
// regime combo sets the mark.
SettingsGroup indicationGroup(ParametersPage& parameters)
{
    return {parameters.pnIndication,
            "btnIndicationRead",
            "btnIndicationWrite",
            "Индикация",
            indicationControls,
            readIndicationPage,
            writeIndicationPage,
            {QStringLiteral("cbIndicationRegime")}};
}

// otherControls takes only the kind, so a capture-free lambda drops the family; such a lambda
// converts to the plain function pointer the controls field holds.
SettingsGroup otherGroup(ParametersPage& parameters)
{
    return {parameters.pnOther,
            "btnOtherRead",
            "btnOtherWrite",
            "Разное",
            [](DeviceKind kind, const QString&) { return otherControls(kind); },
            readOtherPage,
            writeOtherPage,
            {QStringLiteral("edPass"), QStringLiteral("chbManualCorrection"), QStringLiteral("chbTemperatureCorrection"),
             QStringLiteral("updLCDBrightness"), QStringLiteral("updLEDsBrightness")}};
}

// A button or marking control absent from the panel is skipped, so the group still builds without
// it. The lookups run only here, so controls added to the panel later are not wired.
SettingsGroupActions::SettingsGroupActions(PageServices& services, ParametersPage& parameters, SettingsGroup group)
    : services_(services), parameters_(parameters), group_(std::move(group))
{
    if (QPushButton* read = button(group_.readButton)) {
        connect(read, &QPushButton::clicked, this, &SettingsGroupActions::readClick);
    }
    if (QPushButton* write = button(group_.writeButton)) {
        connect(write, &QPushButton::clicked, this, &SettingsGroupActions::writeClick);
    }
    for (const QString& name : group_.markingControls) {
        if (auto* control = group_.panel->findChild<QWidget*>(name)) {
            connectMarking(control);
        }
    }
}

// findChild searches the panel's whole subtree and returns null when no QPushButton has that name.
QPushButton* SettingsGroupActions::button(const char* name) const
{
    return group_.panel->findChild<QPushButton*>(QLatin1String(name));
}

// The signal is chosen by type, tested in this order: line edits by textEdited, combos by
// activated, spin boxes by valueChanged, and any other button kind by clicked. A control of
// another type gets no connection. An edit made while the write button is missing or disabled
// leaves the mark as it is.
void SettingsGroupActions::connectMarking(QWidget* control)
{
    const auto changed = [this] {
        QPushButton* write = button(group_.writeButton);
        if (write != nullptr && write->isEnabled()) {
            setMarked(true);
        }
    };
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        connect(edit, &QLineEdit::textEdited, this, changed);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        connect(combo, &QComboBox::activated, this, changed);
    } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
        connect(spin, &QSpinBox::valueChanged, this, changed);
    } else if (auto* check = qobject_cast<QAbstractButton*>(control)) {
        connect(check, &QAbstractButton::clicked, this, changed);
    }
}

void SettingsGroupActions::setMarked(bool marked)
{
    marked_ = marked;
    // The tree node is found by the group's node text, so the flag and the drawn mark change
    // together.
    setUnsavedMark(parameters_.TreeView1, QString::fromUtf8(group_.nodeText), marked);
}

void SettingsGroupActions::readClick()
{
    // Shared so the work and finished lambdas, which run after this method returns, fill and read
    // the same state.
    auto state = std::make_shared<ControlState>();
    OperationRequest operation;
    operation.button = button(group_.readButton);
    operation.buttonCaption = kReadButtonText;
    operation.messageText = kReadMessage;
    operation.messageCaption = QStringLiteral("Чтение параметров");
    const auto read = group_.read;
    operation.work = [this, state, read](Operator& op) {
        MemoryAccess memory(services_.exchange);
        OperationOutcome outcome;
        outcome.success = read(memory, *state);
        // A read's data counts as valid only when the read itself succeeded.
        outcome.dataValid = outcome.success;
        op.setProgress(0);
        return outcome;
    };
    operation.finished = [this, state](const OperationOutcome& outcome) {
        // On failure the panel keeps its values and the mark stays.
        if (outcome.success) {
            showControls(group_.panel, *state);
            setMarked(false);
        }
    };
    services_.framing.runOperation(std::move(operation));
}

void SettingsGroupActions::writeClick()
{
    auto state = std::make_shared<ControlState>();
    OperationRequest operation;
    operation.button = button(group_.writeButton);
    operation.buttonCaption = kWritten;
    operation.messageCaption = QStringLiteral("Запись параметров");
    // Fills the shared state from the panel, using the control list for the session's current kind
    // and family; it returns true in every case, so this step refuses no write.
    operation.check = [this, state] {
        const DeviceIdentity identity = services_.session.identity();
        *state = collectControls(group_.panel, group_.controls(identity.kind, identity.familyMajVer));
        return true;
    };
    const auto write = group_.write;
    operation.work = [this, state, write](Operator& op) {
        MemoryAccess memory(services_.exchange);
        OperationOutcome outcome;
        outcome.success = write(memory, *state);
        // Unlike the read, the data is reported valid whether or not the write succeeded.
        outcome.dataValid = true;
        op.setProgress(0);
        return outcome;
    };
    operation.finished = [this](const OperationOutcome& outcome) {
        if (outcome.success) {
            setMarked(false);
        }
    };
    services_.framing.runOperation(std::move(operation));
}

void SettingsGroupActions::memoryRead()
{
    // The whole-memory read fills the indication time's up-down; its edit follows.
    auto* time = group_.panel->findChild<QSpinBox*>(QStringLiteral("updIndicationTime"));
    auto* timeEdit = group_.panel->findChild<QLineEdit*>(QStringLiteral("edIndicationTime"));
    // When either control is missing, the copy is skipped, but the buddies still follow and the
    // mark is still cleared.
    if (time != nullptr && timeEdit != nullptr) {
        timeEdit->setText(QString::number(time->value()));
    }
    followBuddies(group_.panel);
    setMarked(false);
}

} // namespace velt
