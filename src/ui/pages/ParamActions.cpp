/*
 * Drives the parameter pages of ParametersPage through one PageController: btnParamRead1..4 and
 * btnParamWrite1..4 serve the four page targets, and the single btnParamRead and btnParamWrite
 * serve combined_, the pair set by setCombinedPair when a matrix cell is pressed. It keeps the
 * channel configuration config_, mirrored by three radios, the pressed cell pressed_, and the
 * flags paramsRead_ and configKnown_. A pressed cell is shown from the session's memory image once
 * parameters were read, else read from the device. Each configuration change relocks the
 * input-side controls of pages that copy another input, repaints the matrix and, on the
 * shared-input variant, updates the calibration radios and may emit channelConfigChanged.
 */
#include "ui/pages/ParamActions.h"

#include "device/MemoryImage.h"
#include "shell/DeviceDescription.h"
#include "shell/DeviceSession.h"
#include "shell/Operator.h"
#include "ui/pages/ChannelMatrixGrid.h"
#include "ui/pages/PageController.h"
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

// The tree node every unsaved mark here is set or cleared on.
const QString kParamNode = QStringLiteral("Параметры");
// The four page panels' suffixes plus the empty one, which reaches controls named by the stem
// alone.
const QStringList kSuffixes{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                            QString()};
// A radio's index is the config value it stands for, so the radio at config_ is the checked one.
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
        // Unlocking resets to a default palette rather than restoring a saved one, so any other
        // palette change on the widget is dropped too.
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
    // The error current is typed or picked from the list of usual values.
    for (const QString& suffix : kSuffixes) {
        if (auto* combo = parameters_.findChild<QComboBox*>(QStringLiteral("cbObrivCurrent") + suffix)) {
            combo->setEditable(true);
        }
    }
    page_ = makePage();
    for (int n = 1; n <= 4; ++n) {
        const QString number = QString::number(n);
        // Page n's own buttons, connected so each click serves ParamTarget::page(n).
        page_->addButtons(button(QStringLiteral("btnParamRead") + number), button(QStringLiteral("btnParamWrite") + number),
                          ParamTarget::page(n));
    }
    // The combined panel's buttons serve the pair of the pressed matrix button.
    for (int input = 1; input <= 4; ++input) {
        for (int output = 1; output <= 4; ++output) {
            // All sixteen pairs register the same two buttons under different keys without
            // connecting clicks; this lets read and write find the button for whichever pair they
            // serve and lets writeEnabled see them.
            page_->addButtons(button(QStringLiteral("btnParamRead")), button(QStringLiteral("btnParamWrite")),
                              ParamTarget::pair(input, output), false);
        }
    }
    if (QAbstractButton* read = button(QStringLiteral("btnParamRead"))) {
        // Clicks read or write combined_, the pair last chosen on the matrix.
        connect(read, &QAbstractButton::clicked, this, [this] { readPage(combined_); });
    }
    if (QAbstractButton* write = button(QStringLiteral("btnParamWrite"))) {
        connect(write, &QAbstractButton::clicked, this, [this] { writePage(combined_); });
    }
    connect(parameters_.matrix, &ChannelMatrixGrid::channelButtonClicked, this, &ParamActions::pressMatrixCell);
    for (int config = 0; config < 3; ++config) {
        if (auto* radio = parameters_.findChild<QRadioButton*>(QLatin1String(kConfigRadios[config]))) {
            connect(radio, &QRadioButton::clicked, this, [this, config] {
                // A person's choice makes the configuration known, so showChannelConfig may now
                // announce it.
                configKnown_ = true;
                setChannelConfig(config);
                // A configuration chosen while the pages can be written is a change to write.
                for (int n = 1; n <= 4; ++n) {
                    // Any enabled numbered write button, or the combined one, sets the mark once
                    // and ends the loop.
                    if (controlEnabled(&parameters_, QStringLiteral("btnParamWrite") + QString::number(n)) ||
                        controlEnabled(&parameters_, QStringLiteral("btnParamWrite"))) {
                        parameters_.setUnsavedMark(kParamNode, true);
                        break;
                    }
                }
            });
        }
    }
    // Runs after page_ exists, because applyKind reaches setChannelConfig, which binds through
    // page_.
    installKeyFilters();
}

ParamActions::~ParamActions() = default;

QAbstractButton* ParamActions::button(const QString& name) const
{
    return parameters_.findChild<QAbstractButton*>(name);
}

// The read and the write of every target: a change typed while the page can
// be written marks the "Параметры" node; a read or a write takes the device's
// configuration.
std::unique_ptr<PageController> ParamActions::makePage()
{
    PageTexts texts;
    texts.readCaption = QStringLiteral("Чтение параметров");
    texts.writeCaption = QStringLiteral("Запись параметров");
    PageHooks hooks;
    // Every bound control marks, and changes made by code count too, so a value set
    // programmatically on a writable page also marks the node.
    hooks.markEveryControl = true;
    hooks.markOnAnyChange = true;
    hooks.setMark = [this](bool marked) { parameters_.setUnsavedMark(kParamNode, marked); };
    hooks.afterRead = [this](const ParamTarget&, const ControlState&, bool) {
        paramsRead_ = true;
        configKnown_ = true;
        const DeviceIdentity identity = services_.session.identity();
        // Four-channel devices with a channel matrix take the configuration from the image, which
        // reshows it; other devices only reshow the current config_, recomputing the locks from
        // the fresh values.
        if (hasChannelMatrix(identity.kind, identity.familyMajVer) && identity.kind == DeviceKind::FourChannel) {
            setChannelConfig(configOfImage());
        } else {
            showChannelConfig();
        }
        Q_EMIT parametersRead();
    };
    hooks.afterWrite = [this](const ParamTarget&, const ControlState&, bool written) {
        // A failed write leaves flags and configuration as they were.
        if (!written) {
            return;
        }
        paramsRead_ = true;
        configKnown_ = true;
        // The written configuration is now the device's.
        const DeviceIdentity identity = services_.session.identity();
        if (identity.kind == DeviceKind::FourChannel && isXxFamily(identity.familyMajVer)) {
            setChannelConfig(configOfImage());
        }
    };
    // findPage's result is dereferenced unchecked, so a "params" definition must exist.
    return std::make_unique<PageController>(services_, *findPage(QStringLiteral("params")), &parameters_, texts,
                                            std::move(hooks));
}

void ParamActions::installKeyFilters()
{
    for (const QString& suffix : kSuffixes) {
        for (const char* stem : {"edInputMin", "edInputMax", "edOutputMin", "edOutputMax"}) {
            setEditFilter(parameters_.findChild<QLineEdit*>(named(stem, suffix)), EditFilter::Real);
        }
        setEditFilter(parameters_.findChild<QLineEdit*>(named("edNumChars", suffix)), EditFilter::DigitCount);
        // The combo has a line edit to filter only because the constructor made it editable before
        // this runs.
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
    // For example, a shared-input device whose image holds ConfigTwoFour starts in that
    // configuration; every other device starts in ConfigFourFour.
    setChannelConfig(shared ? configOfImage() : ConfigFourFour);
}

void ParamActions::readPage(const ParamTarget& target)
{
    page_->read(target);
}

void ParamActions::writePage(const ParamTarget& target)
{
    page_->write(target);
}

int ParamActions::configOfImage() const
{
    const DeviceIdentity identity = services_.session.identity();
    // A missing ChanelConfig field counts as ConfigFourFour, and any stored value other than
    // ConfigOneFour or ConfigTwoFour also becomes ConfigFourFour, so only these three values come
    // out.
    const auto stored = fieldValue(services_.session.image(identity.kind), identity.kind, identity.familyMajVer,
                                   "ChanelConfig");
    const int config = static_cast<int>(stored.value_or(ConfigFourFour));
    return config == ConfigOneFour || config == ConfigTwoFour ? config : ConfigFourFour;
}

void ParamActions::repaintMatrix()
{
    const DeviceIdentity identity = services_.session.identity();
    parameters_.matrix->RepaintTable(identity.kind, identity.familyMajVer, config_, pressed_);
}

void ParamActions::pressMatrixCell(const MatrixCell& cell)
{
    pressed_ = cell;
    parameters_.matrix->press(cell);
    setCombinedPair(cell.input, cell.output);
    // Before parameters were read the pair is read from the device, whose afterRead sets
    // paramsRead_; after that the image serves every pair. The panel is shown at once either way.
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
        // Each radio gets "1" or "0", so showing the state checks only config_'s radio.
        state.set(QLatin1String(kConfigRadios[config]), config == config_ ? QStringLiteral("1") : QStringLiteral("0"));
    }
    page_->binding(ParamTarget::pair(cell.input, cell.output)).show(state);
}

void ParamActions::showCombinedPanel(const MatrixCell& cell)
{
    if (auto* tabs = parameters_.findChild<PageControl*>(QStringLiteral("tsCombinedParam"))) {
        // Tab 0 carries the pressed pair's title.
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
            // Blocking signals keeps setChecked from emitting the radio's toggle signals while the
            // configuration is set by code.
            const QSignalBlocker block(radio);
            radio->setChecked(c == config);
        }
    }
    showChannelConfig();
    const DeviceIdentity identity = services_.session.identity();
    // A pressed cell that matrixCells does not list for the new configuration is released, its
    // panel hidden and the release announced.
    if (pressed_ && !matrixCells(identity.kind, identity.familyMajVer, config_).contains(*pressed_)) {
        pressed_.reset();
        parameters_.pnCombinedParam->hide();
        Q_EMIT channelButtonPressedChanged(false);
    }
    repaintMatrix();
}

void ParamActions::showChannelConfig()
{
    const DeviceIdentity identity = services_.session.identity();
    const bool shared = identity.kind == DeviceKind::FourChannel && isXxFamily(identity.familyMajVer);
    // Devices without shared inputs always use ConfigFourFour here, whatever config_ holds.
    const int config = shared ? config_ : ConfigFourFour;
    QByteArray image = services_.session.image(identity.kind);
    for (int page = 1; page <= 4; ++page) {
        const QString suffix = QString::number(page);
        // A locked page shows its source input's input-side values and becomes read-only.
        const bool locked = pageInputLocked(config, page);
        if (locked) {
            // The source input's values: page 1's controls for input 1, the image for input 2.
            const int source = sourceInput(config, page);
            ControlState from;
            if (source == 1) {
                from = page_->binding(ParamTarget::page(1)).collect();
            } else {
                decodeParams(image, identity.kind, identity.familyMajVer, ParamTarget::pair(source, source), from);
            }
            ControlState copied;
            for (const QString& stem : inputSideStems()) {
                // Source 1 values come from page 1's controls with suffix 1, other sources from
                // the decoded pair under bare stems; each is stored under this page's suffix, so
                // stem S on page 3 copies S1 or S into S3.
                const QString sourceName = source == 1 ? named(stem, QStringLiteral("1")) : stem;
                copied.set(named(stem, suffix), from.text(sourceName));
            }
            page_->binding(ParamTarget::page(page)).show(copied);
        }
        lockInputSide(page, locked);
        if (auto* label = parameters_.findChild<QLabel*>(QStringLiteral("lbChanel%1ChangeMessage").arg(page))) {
            // Every page's label is rewritten, locked or not, with what sourceMessage gives for
            // it.
            label->setText(sourceMessage(config, page));
        }
    }
    if (shared) {
        // The ADC calibration offers the inputs the configuration feeds.
        for (int channel = 2; channel <= 4; ++channel) {
            // Each calibration radio for channels 2 to 4 is enabled only where
            // calibrationChannelEnabled accepts the channel under this configuration.
            setControlEnabled(parameters_.window(), QStringLiteral("rbChanal%1ACP").arg(channel),
                              calibrationChannelEnabled(identity.kind, identity.familyMajVer, config, channel));
        }
        // The signal waits until a read, a write or a person set the configuration; applyKind
        // clears configKnown_ so a newly connected device shows none.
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
        // Line edits stay readable but read-only with the button-face background; other input-side
        // widgets are disabled.
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            edit->setReadOnly(locked);
            setLockedLook(edit, locked);
        } else if (widget != nullptr) {
            widget->setEnabled(!locked);
        }
    }
    for (const char* stem : kInputSideLocked) {
        // The page's locked up-downs and labels are disabled along with the input-side controls.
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
    // Only a pressed cell needs releasing, hiding and a repaint of the matrix.
    if (pressed_) {
        pressed_.reset();
        parameters_.pnCombinedParam->hide();
        Q_EMIT channelButtonPressedChanged(false);
        repaintMatrix();
    }
}

void ParamActions::takeWholeMemoryRead()
{
    // A whole-memory read counts as a parameter read: the mark is cleared, a shared-input device
    // takes its configuration from the image, and a pressed pair is reshown from it.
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
