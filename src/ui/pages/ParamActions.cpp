#include "ui/pages/ParamActions.h"

#include "shell/DeviceSession.h"
#include "shell/Operator.h"
#include "ui/pages/ParametersPage.h"
#include "ui/services/OperationFraming.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace velt {

ParamActions::ParamActions(PageServices& services, ParametersPage& parameters)
    : services_(services), parameters_(parameters)
{
    for (int n = 1; n <= 4; ++n) {
        const QString number = QString::number(n);
        if (QAbstractButton* read = button(QStringLiteral("btnParamRead") + number)) {
            connect(read, &QAbstractButton::clicked, this, [this, n] { readPage(ParamTarget::page(n)); });
        }
        if (QAbstractButton* write = button(QStringLiteral("btnParamWrite") + number)) {
            connect(write, &QAbstractButton::clicked, this, [this, n] { writePage(ParamTarget::page(n)); });
        }
    }
    // The error current is typed or picked from the list of usual values.
    for (const QString& suffix :
         {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QString()}) {
        if (auto* combo = parameters_.findChild<QComboBox*>(QStringLiteral("cbObrivCurrent") + suffix)) {
            combo->setEditable(true);
        }
    }
    if (QAbstractButton* read = button(QStringLiteral("btnParamRead"))) {
        connect(read, &QAbstractButton::clicked, this, [this] { readPage(combined_); });
    }
    if (QAbstractButton* write = button(QStringLiteral("btnParamWrite"))) {
        connect(write, &QAbstractButton::clicked, this, [this] { writePage(combined_); });
    }
}

QAbstractButton* ParamActions::button(const QString& name) const
{
    return parameters_.findChild<QAbstractButton*>(name);
}

ControlState ParamActions::collect(const QStringList& names) const
{
    ControlState state;
    for (const QString& name : names) {
        QWidget* widget = parameters_.findChild<QWidget*>(name);
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            state.set(name, edit->text());
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            // An editable combo holds a typed value (the error current), the others a list choice.
            state.set(name, combo->isEditable() ? combo->currentText() : QString::number(combo->currentIndex()));
        } else if (auto* check = qobject_cast<QAbstractButton*>(widget)) {
            state.set(name, check->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        }
    }
    return state;
}

void ParamActions::show(const ControlState& state) const
{
    for (const QString& name : state.names()) {
        QWidget* widget = parameters_.findChild<QWidget*>(name);
        if (widget == nullptr) {
            continue;
        }
        const QSignalBlocker block(widget);
        const QString value = state.text(name);
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            edit->setText(value);
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            if (combo->isEditable()) {
                combo->setEditText(value);
            } else {
                combo->setCurrentIndex(value.toInt());
            }
        } else if (auto* check = qobject_cast<QAbstractButton*>(widget)) {
            check->setChecked(value == QLatin1String("1"));
        }
    }
}

void ParamActions::readPage(const ParamTarget& target)
{
    auto state = std::make_shared<ControlState>();
    OperationRequest operation;
    operation.button = button(QStringLiteral("btnParamRead") + target.suffix());
    operation.buttonCaption = QStringLiteral("OK, прочитано!");
    operation.messageCaption = QStringLiteral("Чтение параметров");
    operation.work = [this, target, state](Operator& op) {
        MemoryAccess memory(services_.exchange);
        OperationOutcome outcome;
        outcome.success = readParamPage(memory, target, *state);
        outcome.dataValid = outcome.success;
        op.setProgress(0);
        return outcome;
    };
    operation.finished = [this, state](const OperationOutcome& outcome) {
        if (outcome.success) {
            show(*state);
            Q_EMIT parametersRead();
        }
    };
    services_.framing.runOperation(std::move(operation));
}

void ParamActions::writePage(const ParamTarget& target)
{
    auto state = std::make_shared<ControlState>();
    OperationRequest operation;
    operation.button = button(QStringLiteral("btnParamWrite") + target.suffix());
    operation.buttonCaption = QStringLiteral("OK, записано!");
    operation.messageCaption = QStringLiteral("Запись параметров");
    operation.check = [this, target, state] {
        const DeviceIdentity identity = services_.session.identity();
        *state = collect(paramControls(identity.kind, identity.familyMajVer, target));
        return true;
    };
    operation.work = [this, target, state](Operator& op) {
        MemoryAccess memory(services_.exchange);
        OperationOutcome outcome;
        outcome.success = writeParamPage(memory, target, *state);
        outcome.dataValid = true;
        op.setProgress(0);
        return outcome;
    };
    operation.finished = [this, state](const OperationOutcome&) {
        // The averaging shows what the count rule stored.
        show(*state);
    };
    services_.framing.runOperation(std::move(operation));
}

} // namespace velt
