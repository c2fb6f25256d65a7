/*
 * Wires the "Поверка" and "ОТК" pages to their runs, their Cancel and report buttons and their
 * choice controls, and keeps the verification modes in the settings. The constructor connects both
 * pages in one loop, finding each control through that page's ProcedurePageNames. start builds a
 * framed operation in three steps. Its precheck validates and fills a shared RunRequest. Its work
 * runs an AcceptanceRun or a VerificationRun on a Procedure. Its finished step stores the class
 * and coefficient for the report. btnOtchetClick turns the results into report lines and saves
 * them. Both kinds of run write into results_, and both reports read from it.
 */
#include "ui/pages/VerificationActions.h"

#include "device/ChannelMatrix.h"

#include "procedures/AcceptanceRun.h"
#include "procedures/Procedure.h"
#include "procedures/ProcedureRunHooks.h"
#include "procedures/VerificationReport.h"
#include "procedures/VerificationRun.h"
#include "records/StoreRecorder.h"
#include "device/MemoryImage.h"
#include "shell/DeviceSession.h"
#include "shell/Settings.h"
#include "ui/dialogs/VerificationModesDialog.h"
#include "ui/pages/VerificationPage.h"
#include "ui/services/DialogFolder.h"
#include "ui/services/OperationFraming.h"
#include "ui/services/WindowOperator.h"
#include "ui/widgets/Widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

namespace velt {

namespace {

const ProcedurePageNames& namesOf(bool acceptance)
{
    return acceptance ? acceptancePageNames() : verificationPageNames();
}

} // namespace

VerificationActions::VerificationActions(PageServices& services, VerificationPage& verification,
                                         VerificationPage& acceptance, Context context)
    : services_(services), verification_(verification), acceptance_(acceptance), context_(std::move(context))
{
    // The same wiring for both pages; the flag picks the page, its name set and which run kind its
    // Cancel follows.
    for (const bool isAcceptance : {false, true}) {
        VerificationPage& page = isAcceptance ? acceptance_ : verification_;
        const ProcedurePageNames& names = namesOf(isAcceptance);
        connect(findControl<QPushButton>(&page, names.start), &QPushButton::clicked, this,
                [this, isAcceptance] { start(isAcceptance); });
        auto* cancel = findControl<QPushButton>(&page, names.cancel);
        connect(cancel, &QPushButton::clicked, this, [this] { btnCancelPoverkaClick(); });
        // The page's Cancel serves its own run only, and only while it lasts.
        const GuardedRun own = isAcceptance ? GuardedRun::Acceptance : GuardedRun::Verification;
        // Queued, so the enable takes effect through the event loop of the button's thread,
        // whatever thread emits changed. Any other run kind disables the button.
        connect(
            &services_.session.run, &RunState::changed, cancel, [cancel, own](GuardedRun kind) {
                cancel->setEnabled(kind == own);
            },
            Qt::QueuedConnection);
        connect(findControl<QPushButton>(&page, names.report), &QPushButton::clicked, this,
                [this, isAcceptance] { btnOtchetClick(isAcceptance); });
        // rbChanal<n>...Click: the measured value group names the channel.
        auto* current = findControl<QGroupBox>(&page, QStringLiteral("gbCurrent") + names.radioStem);
        // Only the group's title changes here; the channel itself is read from the radios when a
        // run starts.
        for (int channel = 1; channel <= 4; ++channel) {
            connect(findControl<QRadioButton>(&page, names.radio(channel)), &QRadioButton::clicked, this,
                    [current, channel] {
                        current->setTitle(QStringLiteral("Измеренное значение  Канал ") + QString::number(channel));
                    });
        }
        // One handler for both class combos and one for both coefficient
        // boxes; each keeps the "Поверка" page's choice for the settings.
        connect(findControl<QComboBox>(&page, names.classCombo), &QComboBox::currentIndexChanged, this, [this] {
            // Both pages' combos store the verification page's index, so a change on the
            // acceptance page stores no choice of its own. The acceptance run still gets its own
            // page's class through the precheck.
            context_.settings.accuracyGrade =
                findControl<QComboBox>(&verification_, verificationPageNames().classCombo)->currentIndex();
        });
        connect(findControl<QCheckBox>(&page, names.coef07), &QCheckBox::clicked, this, [this] {
            context_.settings.coef07 =
                findControl<QCheckBox>(&verification_, verificationPageNames().coef07)->isChecked();
        });
    }
    connect(context_.mnuParam, &QAction::triggered, this, [this] { mnuParamClick(); });
    // The dialog gets the window operator, and its applied signal reaches applyModes;
    // mnuParamClick only loads and shows it.
    context_.dialog->setOperator(&services_.op);
    connect(context_.dialog, &VerificationModesDialog::applied, this,
            [this](const VerificationModes& modes) { applyModes(modes); });
    // The channel group follows the modes of the settings from the start.
    InOutChanelChange(channelConfig_);
}

int VerificationActions::chosenChannel(const ProcedurePageNames& names) const
{
    // The page is chosen by the address of the names, so names must be one of the two objects the
    // name functions return, not a copy.
    VerificationPage& page = &names == &acceptancePageNames() ? acceptance_ : verification_;
    // Returns the first checked radio among 1 to 3; otherwise 4, which is also the result when no
    // radio is checked.
    for (int channel = 1; channel <= 3; ++channel) {
        if (findControl<QRadioButton>(&page, names.radio(channel))->isChecked()) {
            return channel;
        }
    }
    return 4;
}

void VerificationActions::mnuParamClick()
{
    const Settings& s = context_.settings;
    context_.dialog->load({s.verificationAdcMode, s.verificationAdcDac05Mode, s.verificationAdcDac020Mode,
                           s.verificationAdcDac420Mode});
    // Modal; the chosen modes return through the applied signal, not through exec's result.
    context_.dialog->exec();
}

void VerificationActions::applyModes(const VerificationModes& modes)
{
    Settings& s = context_.settings;
    s.verificationAdcMode = modes.measurement;
    s.verificationAdcDac05Mode = modes.range05;
    s.verificationAdcDac020Mode = modes.range020;
    s.verificationAdcDac420Mode = modes.range420;
    // Indexed like kErrorColumns. For example, with only range020 on, column 2 is enabled for
    // channels 1 to 4 and columns 0, 1 and 3 are disabled.
    const bool on[4] = {modes.measurement, modes.range05, modes.range020, modes.range420};
    for (int column = 0; column < 4; ++column) {
        for (int channel = 1; channel <= 4; ++channel) {
            const QString suffix = QString::number(channel) + QLatin1String(VerificationPage::kErrorColumns[column]);
            // The names carry no page tail, so only the "Поверка" page's error fields follow the
            // modes.
            setControlEnabled(&verification_, QStringLiteral("lbRelError") + suffix, on[column]);
            setControlEnabled(&verification_, QStringLiteral("edRelError") + suffix, on[column]);
        }
    }
    // Re-applied with the remembered configuration, since the DAC flags just changed.
    InOutChanelChange(channelConfig_);
}

void VerificationActions::InOutChanelChange(int config)
{
    // Remembered, so applyModes can re-run this with the same configuration.
    channelConfig_ = config;
    const Settings& s = context_.settings;
    // Any one of the three DAC modes makes the group offer outputs. In that case all four channels
    // are enabled, and the configuration is not consulted.
    const bool outputs = s.verificationAdcDac05Mode || s.verificationAdcDac020Mode || s.verificationAdcDac420Mode;
    if (auto* group = verification_.findChild<QGroupBox*>(QStringLiteral("gbChanalPoverka"))) {
        group->setTitle(outputs ? QStringLiteral("Выходной") : QStringLiteral("Входной"));
    }
    // The channel rule depends on the session's current kind and family, so a new device needs a
    // fresh call.
    const DeviceIdentity identity = services_.session.identity();
    for (int n = 1; n <= 4; ++n) {
        const bool enabled = outputs || calibrationChannelEnabled(identity.kind, identity.familyMajVer, config, n);
        setControlEnabled(&verification_, QStringLiteral("rbChanal%1Poverka").arg(n), enabled);
    }
}

void VerificationActions::btnCancelPoverkaClick()
{
    // Only a request; the running procedure notices it through the run state.
    services_.session.run.requestCancel();
}

void VerificationActions::btnPoverkaClick()
{
    start(false);
}

void VerificationActions::btnOTKClick()
{
    start(true);
}

void VerificationActions::start(bool acceptance)
{
    const ProcedurePageNames& names = namesOf(acceptance);
    VerificationPage& page = acceptance ? acceptance_ : verification_;
    // Shared so the precheck, the work and the finished step, which all run after start returns,
    // see one request and one outcome.
    auto request = std::make_shared<RunRequest>();
    auto outcome = std::make_shared<RunOutcome>();

    OperationRequest operation;
    operation.button = findControl<QPushButton>(&page, names.start);
    // The refusals come before the running state: a refused run leaves the
    // page as it was (pages and closing stay free).
    operation.precheck = [this, request, acceptance, &names, &page] {
        // The report button is switched off first, before either precheck runs.
        services_.op.setEnabled(names.report, false);
        const Settings& s = context_.settings;
        if (acceptance) {
            // This run object is built with empty hooks and serves only the precheck; the real run
            // is built in the work step.
            AcceptanceRun check(services_.session, s, services_.op, {}, results_);
            if (!check.precheck(context_.calibVoltageInvalid)) {
                return false;
            }
        } else {
            VerificationRun check(services_.session, s, services_.op, {}, results_);
            const auto modes = check.precheck({s.verificationAdcMode, s.verificationAdcDac05Mode,
                                               s.verificationAdcDac020Mode, s.verificationAdcDac420Mode},
                                              context_.calibVoltageInvalid);
            // An empty result from the verification precheck refuses the run; a present one gives
            // the modes the run will use.
            if (!modes) {
                return false;
            }
            request->modes = *modes;
        }
        request->channel = chosenChannel(names);
        auto* combo = findControl<QComboBox>(&page, names.classCombo);
        // An empty combo gives index -1, which is stored as class 0.
        request->classIndex = std::max(0, combo->currentIndex());
        request->classText = combo->currentText();
        request->coef07 = findControl<QCheckBox>(&page, names.coef07)->isChecked();
        return true;
    };
    operation.work = [this, request, outcome, acceptance](Operator& op) {
        // The recorder, hooks and Procedure are built anew for each run, inside the work step.
        StoreRecorder recorder(services_.history, op);
        ProcedureHooks procedureHooks;
        procedureHooks.recorder = &recorder;
        procedureHooks.reconnect = context_.reconnect;
        procedureHooks.readWholeMemory = context_.readWholeMemory;
        Procedure procedure(services_.exchange, procedureHooks);
        QProgressBar* bar = context_.calibrationProgress;
        RunHooks hooks = procedureRunHooks(procedure, [this, bar](int percent) {
            // The work step does not run on the window thread, so each percentage is posted there
            // before it touches the bar.
            services_.window.onWindowThread([bar, percent] { bar->setValue(percent); });
        });
        if (acceptance) {
            AcceptanceRun run(services_.session, context_.settings, op, std::move(hooks), results_);
            *outcome = run.run(*request);
        } else {
            VerificationRun run(services_.session, context_.settings, op, std::move(hooks), results_);
            *outcome = run.run(*request);
        }
        // The run reports its own conclusion.
        return OperationOutcome{};
    };
    // The OperationOutcome is ignored; only the run's own outcome is consulted.
    operation.finished = [this, request, outcome, acceptance](const OperationOutcome&) {
        if (outcome->evaluated) {
            // Only an evaluated run updates the choice. Index 0 belongs to the "Поверка" page and
            // 1 to "ОТК", so each report uses the choice of its page's last evaluated run.
            lastRun_[acceptance ? 1 : 0] = {request->classIndex, request->coef07};
        }
        Q_EMIT runFinished(outcome->evaluated);
    };
    services_.framing.runOperation(std::move(operation));
}

void VerificationActions::btnOtchetClick(bool acceptance)
{
    const ProcedurePageNames& names = namesOf(acceptance);
    const DeviceIdentity identity = services_.session.identity();
    ReportSource source;
    source.kind = identity.kind;
    source.family = identity.familyMajVer;
    source.versionText = identity.versionText;
    // A missing SerialNo field in the device image gives serial 0.
    source.serialWord = static_cast<std::uint32_t>(
        fieldValue(services_.session.image(identity.kind), identity.kind, QString(), "SerialNo").value_or(0));
    source.classIndex = lastRun_[acceptance ? 1 : 0].classIndex;
    source.coef07 = lastRun_[acceptance ? 1 : 0].coef07;
    source.fieldTail = names.tail;
    // The report reads its field texts from the shared results, through the page's name tail.
    source.fieldText = [this](const QString& field) { return results_.text(field); };
    const QStringList lines = reportLines(source, QDateTime::currentDateTime());

    std::pair<QString, bool> chosen;
    // When set, this replaces the file dialog entirely, so the folder is neither offered nor
    // remembered.
    if (chooseReportFile) {
        chosen = chooseReportFile();
    } else {
        const QString reportFilter = QStringLiteral("Файлы отчёта (*.rep)");
        QString selected = reportFilter;
        chosen.first = QFileDialog::getSaveFileName(
            &verification_, QString(),
            dialogFolder(context_.settings.lastFolder, QCoreApplication::applicationDirPath()),
            QString::fromUtf8(kReportFilter), &selected);
        rememberDialogFolder(context_.settings.lastFolder, chosen.first);
        // Records whether the selected filter is still the report filter; reportFileName gets this
        // flag together with the name.
        chosen.second = selected == reportFilter;
    }
    // An empty name, as from a cancelled dialog, saves nothing and leaves the button state as it
    // is.
    if (chosen.first.isEmpty()) {
        return;
    }
    if (saveReport(reportFileName(chosen.first, chosen.second), lines, services_.op)) {
        // After a successful save, the page's report button goes off.
        services_.op.setEnabled(names.report, false);
    }
}

} // namespace velt
