/*
 * Runs one page's read and write through the operation framing, with the page definition's
 * controls bound to widgets under root. Bindings are cached by device kind, family and target;
 * binding() empties the cache and drops its marking connections when the connected device changes.
 * Each read or write shares a ControlState and a done flag with its lambdas through shared
 * pointers: work fills or encodes the state through the page definition, finished shows it and
 * clears the unsaved mark. Hooks add a page's own controls, marking and follow-up steps.
 */
#include "ui/pages/PageController.h"

#include "device/ControlInput.h"
#include "procedures/AllPageDefinitions.h"
#include "shell/DeviceSession.h"
#include "shell/Operator.h"
#include "ui/services/OperationFraming.h"

#include <QAbstractButton>

namespace velt {

namespace {

// The key shared by buttons_ and bindingKey: input 2, output 3, combined gives "2-3-1".
QString targetKey(const ParamTarget& target)
{
    return QStringLiteral("%1-%2-%3").arg(target.input).arg(target.output).arg(target.combined ? 1 : 0);
}

} // namespace

PageController::PageController(PageServices& services, const PageDefinition& page, QWidget* root, PageTexts texts,
                               PageHooks hooks)
    : services_(services), page_(page), root_(root), texts_(std::move(texts)), hooks_(std::move(hooks))
{
    rebind();
}

// A second call for the same target replaces the stored pair; with connectClicks false only the
// lookup used by readButton, writeButton and writeEnabled is recorded and the caller wires the
// clicks.
void PageController::addButtons(QAbstractButton* read, QAbstractButton* write, const ParamTarget& target,
                                bool connectClicks)
{
    buttons_.insert(targetKey(target), Buttons{read, write});
    if (!connectClicks) {
        return;
    }
    if (read != nullptr) {
        connect(read, &QAbstractButton::clicked, this, [this, target] { this->read(target); });
    }
    if (write != nullptr) {
        connect(write, &QAbstractButton::clicked, this, [this, target] { this->write(target); });
    }
}

// Prefixes the target key with kind number and family, so kind 4, family F, target 1-1-0 gives
// "4/F/1-1-0" and one target keeps separate entries per device.
QString PageController::bindingKey(const ParamTarget& target) const
{
    const DeviceIdentity identity = services_.session.identity();
    return QString::number(static_cast<int>(identity.kind)) + QLatin1Char('/') + identity.familyMajVer +
           QLatin1Char('/') + targetKey(target);
}

const PageBinding& PageController::binding(const ParamTarget& target)
{
    const DeviceIdentity identity = services_.session.identity();
    const QString device = QString::number(static_cast<int>(identity.kind)) + QLatin1Char('/') + identity.familyMajVer;
    if (device != boundDevice_) {
        // Another kind or family: the window was shaped anew, every binding goes.
        bindings_.clear();
        // Destroying the old context object disconnects the marking handlers of the cleared
        // bindings, so stale widgets can no longer mark the page.
        markingContext_ = std::make_unique<QObject>();
        boundDevice_ = device;
    }
    const QString key = bindingKey(target);
    auto it = bindings_.find(key);
    if (it == bindings_.end()) {
        // A page's own exists test wins; otherwise an untargeted page always exists and a targeted
        // one only where paramTargetValid accepts it. A nonexistent target still gets an empty
        // binding, cached so the test is not repeated.
        const bool exists = page_.exists != nullptr ? page_.exists(identity.kind, identity.familyMajVer, target)
                                                    : !page_.targeted ||
                                                          paramTargetValid(identity.kind, identity.familyMajVer, target);
        const QList<ControlEntry> entries =
            exists ? controlEntries(page_, identity.kind, identity.familyMajVer, target) : QList<ControlEntry>{};
        it = bindings_.insert(key, PageBinding(root_, entries));
        // markEveryControl marks on every bound name, else only on hooks_.marking; an empty list
        // installs no handler. The handler marks only while some write button is enabled.
        const QStringList marking = hooks_.markEveryControl ? it->names() : hooks_.marking;
        if (!marking.isEmpty()) {
            it->onEdited(
                marking, markingContext_.get(),
                [this] {
                    if (writeEnabled()) {
                        setMarked(true);
                    }
                },
                hooks_.markOnAnyChange);
        }
    }
    return *it;
}

void PageController::rebind()
{
    // Clearing boundDevice_ makes the next binding() empty the cache even for the same kind and
    // family, so the untargeted page and then each existing target bind anew against the reshaped
    // widgets.
    boundDevice_.clear();
    binding();
    if (!page_.targeted) {
        return;
    }
    const DeviceIdentity identity = services_.session.identity();
    for (const ParamTarget& target : pageTargetCandidates(page_)) {
        if (pageExistsOn(page_, identity.kind, identity.familyMajVer, target)) {
            binding(target);
        }
    }
}

QAbstractButton* PageController::readButton(const ParamTarget& target) const
{
    return buttons_.value(targetKey(target)).read;
}

QAbstractButton* PageController::writeButton(const ParamTarget& target) const
{
    return buttons_.value(targetKey(target)).write;
}

bool PageController::writeEnabled() const
{
    // Any enabled write button of any target counts; a destroyed button reads as null through
    // QPointer and is skipped.
    for (const Buttons& buttons : buttons_) {
        if (buttons.write != nullptr && buttons.write->isEnabled()) {
            return true;
        }
    }
    return false;
}

void PageController::setMarked(bool marked)
{
    marked_ = marked;
    if (hooks_.setMark) {
        hooks_.setMark(marked);
    }
}

void PageController::read(const ParamTarget& target)
{
    // takeOver returning true means the page handled the click itself and no operation runs.
    if (hooks_.takeOver && hooks_.takeOver(false, target)) {
        return;
    }
    auto state = std::make_shared<ControlState>();
    auto done = std::make_shared<bool>(false);
    QAbstractButton* write = writeButton(target);
    // With failedReadKeepsWrites and an enabled write button, a failed read still reports
    // dataValid, which per the hook's comment leaves the write buttons as they were.
    const bool writable = hooks_.failedReadKeepsWrites && write != nullptr && write->isEnabled();
    OperationRequest operation;
    operation.button = readButton(target);
    operation.buttonCaption = hooks_.readSuccessText ? hooks_.readSuccessText() : texts_.readSuccess;
    operation.messageText = texts_.readMessage;
    operation.messageCaption = texts_.readCaption;
    const PageDefinition* page = &page_;
    operation.work = [this, page, target, state, done, writable](Operator& op) {
        MemoryAccess memory(services_.exchange);
        *done = page->read(memory, target, *state);
        OperationOutcome outcome;
        outcome.success = *done && (!hooks_.reportSuccess || hooks_.reportSuccess());
        outcome.dataValid = *done || writable;
        op.setProgress(0);
        return outcome;
    };
    operation.finished = [this, target, state, done](const OperationOutcome& outcome) {
        // A failed read shows nothing and keeps the mark, so the controls keep what was typed.
        if (!*done) {
            return;
        }
        binding(target).show(*state);
        if (hooks_.showOwn) {
            hooks_.showOwn(*state);
        }
        setMarked(false);
        if (hooks_.afterRead) {
            hooks_.afterRead(target, *state, outcome.success);
        }
    };
    services_.framing.runOperation(std::move(operation));
}

void PageController::write(const ParamTarget& target)
{
    if (hooks_.takeOver && hooks_.takeOver(true, target)) {
        return;
    }
    auto state = std::make_shared<ControlState>();
    auto done = std::make_shared<bool>(false);
    OperationRequest operation;
    operation.button = writeButton(target);
    operation.buttonCaption = texts_.writeSuccess;
    operation.messageCaption = texts_.writeCaption;
    // check collects the bound controls plus the page's own into state, which work then encodes;
    // this check never refuses.
    operation.check = [this, target, state] {
        *state = binding(target).collect();
        if (hooks_.collectOwn) {
            hooks_.collectOwn(*state);
        }
        return true;
    };
    const PageDefinition* page = &page_;
    operation.work = [this, page, target, state, done](Operator& op) {
        MemoryAccess memory(services_.exchange);
        *done = page->write(memory, target, *state);
        OperationOutcome outcome;
        outcome.success = *done && (!hooks_.reportSuccess || hooks_.reportSuccess());
        // A write always reports valid data, unlike a read whose validity depends on done or
        // writable.
        outcome.dataValid = true;
        op.setProgress(0);
        return outcome;
    };
    operation.finished = [this, target, state, done](const OperationOutcome&) {
        // A write may store a value otherwise than typed (a count, a serial number): the page shows what was stored.
        binding(target).show(*state);
        if (hooks_.showOwn) {
            hooks_.showOwn(*state);
        }
        // Only a completed write clears the mark; afterWrite still runs with written false.
        if (*done) {
            setMarked(false);
        }
        if (hooks_.afterWrite) {
            hooks_.afterWrite(target, *state, *done);
        }
    };
    services_.framing.runOperation(std::move(operation));
}

void PageController::showRead(const ControlState& state)
{
    // Only the untargeted binding is shown; followUpDowns makes each up-down take its edit's value
    // before the mark is cleared.
    const PageBinding& bound = binding();
    bound.show(state);
    if (hooks_.showOwn) {
        hooks_.showOwn(state);
    }
    bound.followUpDowns();
    setMarked(false);
}

} // namespace velt
