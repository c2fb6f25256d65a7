#include "ui/pages/ParamActions.h"

#include "device/MemoryImage.h"
#include "shell/DeviceDescription.h"
#include "shell/DeviceSession.h"
#include "shell/Operator.h"
#include "ui/pages/ChannelMatrixGrid.h"
#include "ui/pages/ParametersPage.h"
#include "ui/services/OperationFraming.h"
#include "ui/widgets/PageControl.h"
#include "ui/widgets/ParamKeyFilters.h"
#include "ui/widgets/UpDown.h"
#include "ui/widgets/Widgets.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

namespace velt {

namespace {

const QString kParamNode = QStringLiteral("Параметры");
const QStringList kSuffixes{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                            QString()};
const char* const kConfigRadios[] = {"rb14", "rb24", "rb44"};

// Locked and greyed with the input-side controls a shared input copies.
const char* const kInputSideLocked[] = {"udNumChars", "udNumUsred"};
const char* const kInputSideLabels[] = {"lbNumChars", "lbNumUsred", "lbInputMin", "lbInputMax"};

QString named(const char* stem, const QString& suffix)
{
    return QLatin1String(stem) + suffix;
}

QString named(const QString& stem, const QString& suffix)
{
    return stem + suffix;
}

// Read-only edits take the button-face colour.
void setLockedLook(QWidget* widget, bool locked)
{
    if (!locked) {
        widget->setPalette(QPalette());
        return;
    }
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    widget->setPalette(palette);
}

} // namespace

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
    for (const QString& suffix : kSuffixes) {
        if (auto* combo = parameters_.findChild<QComboBox*>(QStringLiteral("cbObrivCurrent") + suffix)) {
            combo->setEditable(true);
        }
        watchChanges(suffix);
    }
    if (QAbstractButton* read = button(QStringLiteral("btnParamRead"))) {
        connect(read, &QAbstractButton::clicked, this, [this] { readPage(combined_); });
    }
    if (QAbstractButton* write = button(QStringLiteral("btnParamWrite"))) {
        connect(write, &QAbstractButton::clicked, this, [this] { writePage(combined_); });
    }
    connect(parameters_.matrix, &ChannelMatrixGrid::channelButtonClicked, this, &ParamActions::btnShowChanelsClick);
    for (int config = 0; config < 3; ++config) {
        if (auto* radio = parameters_.findChild<QRadioButton*>(QLatin1String(kConfigRadios[config]))) {
            connect(radio, &QRadioButton::clicked, this, [this, config] {
                configKnown_ = true;
                setChannelConfig(config);
                // A configuration chosen while the pages can be written is a change to write.
                for (int n = 1; n <= 4; ++n) {
                    if (controlEnabled(&parameters_, QStringLiteral("btnParamWrite") + QString::number(n)) ||
                        controlEnabled(&parameters_, QStringLiteral("btnParamWrite"))) {
                        parameters_.setUnsavedMark(kParamNode, true);
                        break;
                    }
                }
            });
        }
    }
    installKeyFilters();
}

QAbstractButton* ParamActions::button(const QString& name) const
{
    return parameters_.findChild<QAbstractButton*>(name);
}

// The change handlers (edInputMin1Change, cbRezhim1Change, chbObriv2Click,
// the up-downs' changing ...): a change typed while the page can be written
// marks the "Параметры" node.
void ParamActions::watchChanges(const QString& suffix)
{
    const auto edited = [this, suffix] { controlEdited(suffix); };
    for (const char* stem : {"edNumChars", "edNumUsred", "edInputMin", "edInputMax", "edOutputMin", "edOutputMax"}) {
        if (auto* edit = parameters_.findChild<QLineEdit*>(named(stem, suffix))) {
            connect(edit, &QLineEdit::textChanged, this, edited);
        }
    }
    for (const char* stem : {"cbOtobrVelichina", "cbRezhim", "cbObrivCurrent"}) {
        if (auto* combo = parameters_.findChild<QComboBox*>(named(stem, suffix))) {
            connect(combo, &QComboBox::currentIndexChanged, this, edited);
            connect(combo, &QComboBox::editTextChanged, this, edited);
        }
    }
    for (const char* stem : {"chbSQRT", "chbObriv"}) {
        if (auto* check = parameters_.findChild<QCheckBox*>(named(stem, suffix))) {
            connect(check, &QCheckBox::toggled, this, edited);
        }
    }
}

void ParamActions::controlEdited(const QString& suffix)
{
    if (controlEnabled(&parameters_, QStringLiteral("btnParamWrite") + suffix)) {
        parameters_.setUnsavedMark(kParamNode, true);
    }
}

void ParamActions::installKeyFilters()
{
    for (const QString& suffix : kSuffixes) {
        for (const char* stem : {"edInputMin", "edInputMax", "edOutputMin", "edOutputMax"}) {
            setEditFilter(parameters_.findChild<QLineEdit*>(named(stem, suffix)), EditFilter::Real);
        }
        setEditFilter(parameters_.findChild<QLineEdit*>(named("edNumChars", suffix)), EditFilter::DigitCount);
        if (auto* combo = parameters_.findChild<QComboBox*>(named("cbObrivCurrent", suffix))) {
            setEditFilter(combo->lineEdit(), EditFilter::Real);
        }
    }
    applyKind();
}

// The averaging edits take a real number on the one-input, two-output
// converter and on the "8"/"88" families, two digits elsewhere.
void ParamActions::applyKind()
{
    const DeviceIdentity identity = services_.session.identity();
    const bool realAveraging = identity.kind == DeviceKind::OneChannel12 ||
                               identity.familyMajVer == QLatin1String("8") ||
                               identity.familyMajVer == QLatin1String("88");
    for (const QString& suffix : kSuffixes) {
        setEditFilter(parameters_.findChild<QLineEdit*>(named("edNumUsred", suffix)),
                      realAveraging ? EditFilter::Real : EditFilter::Averaging);
    }
    // The configuration the image holds on the variant with shared inputs,
    // "4 - 4" (every page its own input, nothing locked) on the others.
    const bool shared = identity.kind == DeviceKind::FourChannel && isXxFamily(identity.familyMajVer);
    // Nothing of this device has been read yet: the status bar shows no configuration until then.
    configKnown_ = false;
    setChannelConfig(shared ? configOfImage() : ConfigFourFour);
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
    const QList<UpDown*> upDowns = parameters_.findChildren<UpDown*>();
    for (const QString& name : state.names()) {
        QWidget* widget = parameters_.findChild<QWidget*>(name);
        if (widget == nullptr) {
            continue;
        }
        const QSignalBlocker block(widget);
        const QString value = state.text(name);
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            edit->setText(value);
            // The up-down arrows step on from the number shown.
            for (UpDown* upDown : upDowns) {
                if (upDown->buddy() == edit) {
                    const QSignalBlocker quiet(upDown);
                    upDown->setValue(value.toInt());
                }
            }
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
        if (!outcome.success) {
            return;
        }
        show(*state);
        paramsRead_ = true;
        configKnown_ = true;
        parameters_.setUnsavedMark(kParamNode, false);
        const DeviceIdentity identity = services_.session.identity();
        if (hasChannelMatrix(identity.kind, identity.familyMajVer) && identity.kind == DeviceKind::FourChannel) {
            setChannelConfig(configOfImage());
        } else {
            ChanelConfigChange();
        }
        Q_EMIT parametersRead();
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
    operation.finished = [this, state](const OperationOutcome& outcome) {
        // The averaging shows what the count rule stored.
        show(*state);
        if (!outcome.success) {
            return;
        }
        paramsRead_ = true;
        configKnown_ = true;
        parameters_.setUnsavedMark(kParamNode, false);
        // The written configuration is now the device's.
        const DeviceIdentity identity = services_.session.identity();
        if (identity.kind == DeviceKind::FourChannel && isXxFamily(identity.familyMajVer)) {
            setChannelConfig(configOfImage());
        }
    };
    services_.framing.runOperation(std::move(operation));
}

int ParamActions::configOfImage() const
{
    const DeviceIdentity identity = services_.session.identity();
    const auto stored = fieldValue(services_.session.image(identity.kind), identity.kind, identity.familyMajVer,
                                   "ChanelConfig");
    const int config = static_cast<int>(stored.value_or(ConfigFourFour));
    return config == ConfigOneFour || config == ConfigTwoFour ? config : ConfigFourFour;
}

void ParamActions::RepaintTable()
{
    const DeviceIdentity identity = services_.session.identity();
    parameters_.matrix->RepaintTable(identity.kind, identity.familyMajVer, config_, pressed_);
}

void ParamActions::btnShowChanelsClick(const MatrixCell& cell)
{
    pressed_ = cell;
    parameters_.matrix->press(cell);
    setCombinedPair(cell.input, cell.output);
    if (paramsRead_) {
        showCombinedFromImage(cell);
    } else {
        readPage(combined_);
    }
    showCombinedPanel(cell);
}

// XXChanelToControls: the pair from the image, without asking the device.
void ParamActions::showCombinedFromImage(const MatrixCell& cell)
{
    const DeviceIdentity identity = services_.session.identity();
    ControlState state;
    decodeParams(services_.session.image(identity.kind), identity.kind, identity.familyMajVer,
                 ParamTarget::pair(cell.input, cell.output), state);
    // The radio buttons show the current configuration, which may not be written yet.
    for (int config = 0; config < 3; ++config) {
        state.set(QLatin1String(kConfigRadios[config]), config == config_ ? QStringLiteral("1") : QStringLiteral("0"));
    }
    show(state);
}

void ParamActions::showCombinedPanel(const MatrixCell& cell)
{
    if (auto* tabs = parameters_.findChild<PageControl*>(QStringLiteral("tsCombinedParam"))) {
        tabs->setTabText(0, combinedPanelTitle(cell));
    }
    parameters_.pnCombinedParam->show();
    Q_EMIT channelButtonPressedChanged(true);
}

void ParamActions::setChannelConfig(int config)
{
    config_ = config;
    for (int c = 0; c < 3; ++c) {
        if (auto* radio = parameters_.findChild<QRadioButton*>(QLatin1String(kConfigRadios[c]))) {
            const QSignalBlocker block(radio);
            radio->setChecked(c == config);
        }
    }
    ChanelConfigChange();
    const DeviceIdentity identity = services_.session.identity();
    if (pressed_ && !matrixCells(identity.kind, identity.familyMajVer, config_).contains(*pressed_)) {
        pressed_.reset();
        parameters_.pnCombinedParam->hide();
        Q_EMIT channelButtonPressedChanged(false);
    }
    RepaintTable();
}

void ParamActions::ChanelConfigChange()
{
    const DeviceIdentity identity = services_.session.identity();
    const bool shared = identity.kind == DeviceKind::FourChannel && isXxFamily(identity.familyMajVer);
    const int config = shared ? config_ : ConfigFourFour;
    QByteArray image = services_.session.image(identity.kind);
    for (int page = 1; page <= 4; ++page) {
        const QString suffix = QString::number(page);
        const bool locked = pageInputLocked(config, page);
        if (locked) {
            // The source input's values: page 1's controls for input 1, the image for input 2.
            const int source = sourceInput(config, page);
            ControlState from;
            if (source == 1) {
                QStringList names;
                for (const QString& stem : inputSideStems()) {
                    names << named(stem, QStringLiteral("1"));
                }
                from = collect(names);
            } else {
                decodeParams(image, identity.kind, identity.familyMajVer, ParamTarget::pair(source, source), from);
            }
            ControlState copied;
            for (const QString& stem : inputSideStems()) {
                const QString sourceName = source == 1 ? named(stem, QStringLiteral("1")) : stem;
                copied.set(named(stem, suffix), from.text(sourceName));
            }
            show(copied);
        }
        lockInputSide(page, locked);
        if (auto* label = parameters_.findChild<QLabel*>(QStringLiteral("lbChanel%1ChangeMessage").arg(page))) {
            label->setText(sourceMessage(config, page));
        }
    }
    if (shared) {
        // The ADC calibration offers the inputs the configuration feeds.
        for (int channel = 2; channel <= 4; ++channel) {
            setControlEnabled(parameters_.window(), QStringLiteral("rbChanal%1ACP").arg(channel),
                              calibrationChannelEnabled(identity.kind, identity.familyMajVer, config, channel));
        }
        if (configKnown_) {
            Q_EMIT channelConfigChanged(config);
        }
    }
}

void ParamActions::lockInputSide(int page, bool locked)
{
    const QString suffix = QString::number(page);
    for (const QString& stem : inputSideStems()) {
        QWidget* widget = parameters_.findChild<QWidget*>(named(stem, suffix));
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            edit->setReadOnly(locked);
            setLockedLook(edit, locked);
        } else if (widget != nullptr) {
            widget->setEnabled(!locked);
        }
    }
    for (const char* stem : kInputSideLocked) {
        setControlEnabled(&parameters_, named(stem, suffix), !locked);
    }
    for (const char* stem : kInputSideLabels) {
        setControlEnabled(&parameters_, named(stem, suffix), !locked);
    }
}

void ParamActions::forgetParametersRead()
{
    paramsRead_ = false;
    // Another device: nothing of the last one stays pressed, shown or marked unsaved.
    parameters_.setUnsavedMark(kParamNode, false);
    if (pressed_) {
        pressed_.reset();
        parameters_.pnCombinedParam->hide();
        Q_EMIT channelButtonPressedChanged(false);
        RepaintTable();
    }
}

void ParamActions::takeWholeMemoryRead()
{
    paramsRead_ = true;
    configKnown_ = true;
    parameters_.setUnsavedMark(kParamNode, false);
    const DeviceIdentity identity = services_.session.identity();
    if (identity.kind == DeviceKind::FourChannel && isXxFamily(identity.familyMajVer)) {
        setChannelConfig(configOfImage());
    }
    if (pressed_) {
        showCombinedFromImage(*pressed_);
    }
}

} // namespace velt
