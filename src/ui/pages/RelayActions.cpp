/*
 * Connects the relay page's read and write buttons to operations run through the framing service,
 * and repaints the page from the session's stored memory image. Each click builds an
 * OperationRequest whose lambdas share one ControlState: for a write the check step fills it from
 * the page, the work step reads or writes it through a MemoryAccess on the session's exchange, and
 * the finished step shows it on the page. showImage decodes the stored image and does not talk to
 * the device.
 */
#include "ui/pages/RelayActions.h"

#include "device/RelaySettings.h"
#include "shell/DeviceSession.h"
#include "shell/Operator.h"
#include "ui/pages/RelayPage.h"
#include "ui/services/OperationFraming.h"

#include <QPushButton>
#include <memory>

namespace velt {

namespace {

// pnOK's text: the read button and the message box both show it.
const QString kRead = QStringLiteral("ОК, прочитано!");
const QString kWritten = QStringLiteral("OK, записано!");

} // namespace

RelayActions::RelayActions(PageServices& services, RelayPage& page) : services_(services), page_(page)
{
    connect(page_.btnRelayRead, &QPushButton::clicked, this, &RelayActions::btnRelayReadClick);
    connect(page_.btnRelayWrite, &QPushButton::clicked, this, &RelayActions::btnRelayWriteClick);
}

void RelayActions::btnRelayReadClick()
{
    // Shared by the check, work and finished lambdas, so the state lives as long as the last of
    // them, even after this method returns.
    auto state = std::make_shared<ControlState>();
    OperationRequest operation;
    operation.button = page_.btnRelayRead;
    operation.buttonCaption = kRead;
    operation.messageCaption = QStringLiteral("Чтение параметров реле");
    operation.work = [this, state](Operator& op) {
        MemoryAccess memory(services_.exchange);
        OperationOutcome outcome;
        outcome.success = readRelayPage(memory, *state);
        // A failed read leaves no valid data, so dataValid follows success.
        outcome.dataValid = outcome.success;
        op.setProgress(0);
        return outcome;
    };
    operation.finished = [this, state](const OperationOutcome& outcome) {
        if (outcome.success) {
            page_.show(*state);
        }
    };
    services_.framing.runOperation(std::move(operation));
}

void RelayActions::btnRelayWriteClick()
{
    auto state = std::make_shared<ControlState>();
    OperationRequest operation;
    operation.button = page_.btnRelayWrite;
    operation.buttonCaption = kWritten;
    operation.messageCaption = QStringLiteral("Запись параметров реле");
    operation.check = [this, state] {
        *state = page_.collect();
        return true;
    };
    operation.work = [this, state](Operator& op) {
        MemoryAccess memory(services_.exchange);
        OperationOutcome outcome;
        outcome.success = writeRelayPage(memory, *state);
        // Unlike the read, dataValid is set whatever the write's result.
        outcome.dataValid = true;
        op.setProgress(0);
        return outcome;
    };
    operation.finished = [this, state](const OperationOutcome&) {
        // The counts show what was stored.
        page_.show(*state);
    };
    services_.framing.runOperation(std::move(operation));
}

void RelayActions::showImage()
{
    const DeviceKind kind = services_.session.identity().kind;
    // A page built for another kind is left alone, so decoded relays only reach a page laid out
    // for the same device kind.
    if (!hasRelayPage(kind) || page_.kind() != kind) {
        return;
    }
    ControlState state;
    decodeRelays(services_.session.image(kind), kind, state);
    page_.show(state);
}

} // namespace velt
