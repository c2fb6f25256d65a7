/*
 * Wires the calibration page's widgets to their behaviour, finding each one by object name. Start
 * buttons build a request from the page's controls and hand a Procedure run to the operation
 * framing. Cancel buttons set the cancel request on the session's run state and are enabled only
 * while their own run kind is reported. Channel radios retitle the measured-value group, and the
 * two DAC mode boxes keep one checked. The constructor skips any connection whose widget is
 * missing, but the click handlers assume their widgets exist.
 */
#include "ui/pages/CalibrationActions.h"

#include "procedures/AdcCalibration.h"
#include "procedures/AllChannelCalibration.h"
#include "procedures/CalibrationPages.h"
#include "procedures/DacCalibration.h"
#include "procedures/Procedure.h"
#include "records/StoreRecorder.h"
#include "ui/services/WindowOperator.h"
#include "shell/DeviceSession.h"
#include "shell/Operator.h"
#include "ui/pages/CalibrationPage.h"
#include "ui/services/OperationFraming.h"
#include "ui/widgets/PageControl.h"
#include "ui/widgets/StepList.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace velt {

namespace {

// findChild searches recursively by default, so controls inside nested tabs and group boxes are
// found; it gives nullptr when no child has the name.
template <typename T> T* child(QObject& parent, const QString& name)
{
    return parent.findChild<T*>(name);
}

} // namespace

CalibrationActions::CalibrationActions(PageServices& services, CalibrationPage& page) : services_(services), page_(page)
{
    // Connects a named button's click to a member slot, and does nothing when the page has no such
    // button.
    const auto onClick = [this](const char* name, void (CalibrationActions::*slot)()) {
        if (auto* button = child<QPushButton>(page_, QString::fromLatin1(name))) {
            connect(button, &QPushButton::clicked, this, slot);
        }
    };
    onClick("btnCalibrACP", &CalibrationActions::btnCalibrACPClick);
    onClick("btnCalibrCAP", &CalibrationActions::btnCalibrCAPClick);
    onClick("btnCalibrAll", &CalibrationActions::btnCalibrAllClick);
    onClick("btnCancelKalibrACP", &CalibrationActions::cancelClick);
    onClick("btnCancelKalibrCAP", &CalibrationActions::cancelClick);
    onClick("btnCancelKalibrAll", &CalibrationActions::cancelClick);
    // Each Cancel serves its own page's run only, and only while it lasts.
    const std::pair<const char*, GuardedRun> cancels[] = {{"btnCancelKalibrACP", GuardedRun::AdcCalibration},
                                                       {"btnCancelKalibrCAP", GuardedRun::DacCalibration},
                                                       {"btnCancelKalibrAll", GuardedRun::AllChannelCalibration}};
    for (const auto& [name, own] : cancels) {
        if (auto* cancel = child<QPushButton>(page_, QString::fromLatin1(name))) {
            // Queued, so the enable change runs on the button's thread even when the run state
            // changes from the worker. Each Cancel is enabled for its own kind and disabled for
            // every other.
            connect(
                &services_.session.run, &RunState::changed, cancel,
                [cancel, own = own](GuardedRun kind) { cancel->setEnabled(kind == own); }, Qt::QueuedConnection);
        }
    }
    // Installed as PageControl2's changing hook, so the tab guard below decides on each tab
    // change.
    page_.PageControl2->changing = [this] { return PageControl2Changing(); };

    // rbChanal<n><stem>Click: the measured-value group names the channel.
    const std::pair<const char*, const char*> groups[] = {
        {"ACP", "Измеренное значение   Канал "}, {"CAP", "Измеренное значение  Канал "},
        {"KalibrAll", "Измеренное значение   Канал "}};
    for (const auto& [stem, caption] : groups) {
        for (int n = 1; n <= 4; ++n) {
            auto* radio = child<QRadioButton>(page_, QStringLiteral("rbChanal") + QString::number(n) + QLatin1String(stem));
            auto* group = child<QGroupBox>(page_, QStringLiteral("gbCurrent") + QLatin1String(stem));
            if (radio && group) {
                const QString title = QString::fromUtf8(caption) + QString::number(n);
                // The title is fixed at connect time as the caption plus n; for example, n = 3
                // ends it in "3". Only the radio that turns on retitles, so the toggled(false) of
                // the one turning off is ignored.
                connect(radio, &QRadioButton::toggled, group, [group, title](bool on) {
                    if (on) {
                        group->setTitle(title);
                    }
                });
            }
        }
    }
    // chbCAP05ModeClick / chbCAP420ModeClick: one mode stays chosen.
    auto* five = child<QCheckBox>(page_, QStringLiteral("chbCAP05Mode"));
    auto* twenty = child<QCheckBox>(page_, QStringLiteral("chbCAP420Mode"));
    if (five && twenty) {
        // Uses clicked rather than toggled, so the setChecked inside modeClicked does not call
        // back into this handler.
        connect(five, &QCheckBox::clicked, this, [this] { modeClicked(true); });
        connect(twenty, &QCheckBox::clicked, this, [this] { modeClicked(false); });
    }
}

void CalibrationActions::modeClicked(bool fiveClicked)
{
    auto* five = child<QCheckBox>(page_, QStringLiteral("chbCAP05Mode"));
    auto* twenty = child<QCheckBox>(page_, QStringLiteral("chbCAP420Mode"));
    // Runs after the click has already flipped the box. If both boxes are now off, the other box
    // is checked again. For example, with only 4-20 mA checked, unchecking it checks 0-5 mA, and
    // the choice is never empty.
    if (!five->isChecked() && !twenty->isChecked()) {
        (fiveClicked ? twenty : five)->setChecked(true);
    }
    if (auto* steps = child<StepList>(page_, QStringLiteral("ListBox1CAP"))) {
        // The same call the page makes at construction (dacStepTexts(true, false)), but with the
        // 0-5 mA box's actual state.
        steps->setSteps(dacStepTexts(five->isChecked(), false));
    }
}

int CalibrationActions::checkedChannel(const QString& stem) const
{
    // Only radios 1..3 are tested, so channel 4 checked, or no radio checked, both give 4.
    for (int n = 1; n <= 3; ++n) {
        auto* radio = child<QRadioButton>(page_, QStringLiteral("rbChanal") + QString::number(n) + stem);
        if (radio && radio->isChecked()) {
            return n;
        }
    }
    return 4;
}

void CalibrationActions::cancelClick()
{
    // Only records the request on the session's run state; nothing here stops the worker.
    services_.session.run.requestCancel();
}

bool CalibrationActions::PageControl2Changing()
{
    // The restore check comes first, so its message wins when a search is also running.
    if (services_.session.restoreNeeded) {
        services_.op.showMessage(QStringLiteral("Для доступа к другим закладкам необходимо завершить градуировку"),
                                 QStringLiteral("Внимание"), MessageIcon::Information);
        return false;
    }
    if (services_.session.searchRunning) {
        services_.op.showMessage(QStringLiteral("Другие закладки станут доступны после окончания поиска"),
                                 QStringLiteral("Внимание"), MessageIcon::Information);
        return false;
    }
    return true;
}

void CalibrationActions::limitChannelButtons()
{
    const DeviceIdentity identity = services_.session.identity();
    // Inputs depend on the device kind, the family major version and that kind's image; outputs
    // depend on the kind alone. The DAC and all-channel tabs both use the output count. A radio
    // past the count is disabled; for example, two outputs grey out radios 3 and 4 on both tabs.
    const int inputs =
        enabledInputChannels(identity.kind, identity.familyMajVer, services_.session.image(identity.kind));
    const int outputs = enabledOutputChannels(identity.kind);
    for (const auto& [stem, count] : {std::pair{"ACP", inputs}, std::pair{"CAP", outputs}, std::pair{"KalibrAll", outputs}}) {
        for (int n = 1; n <= 4; ++n) {
            if (auto* radio = child<QRadioButton>(page_, QStringLiteral("rbChanal") + QString::number(n) + QLatin1String(stem))) {
                radio->setEnabled(n <= count);
            }
        }
    }
}

void CalibrationActions::startRun(QAbstractButton* button, std::function<bool(Procedure&)> run)
{
    OperationRequest request;
    request.button = button;
    request.work = [this, run](Operator& op) {
        // Cleared at the start of each run, so a Cancel left over from an earlier run does not
        // stop this one.
        services_.session.run.clearCancel();
        services_.session.errorFlag = false;
        // Declared before the procedure so it outlives it, since the hooks keep only its address.
        StoreRecorder recorder(services_.history, op);
        ProcedureHooks hooks;
        hooks.recorder = &recorder;
        hooks.memoryRead = [this](const MemoryPages& pages) {
            // The signal is emitted through the window's onWindowThread, not directly from the
            // worker.
            services_.window.onWindowThread([&] { Q_EMIT memoryPagesRead(pages); });
        };
        Procedure procedure(services_.exchange, std::move(hooks));
        // The bool that the request function returns is not used.
        run(procedure);
        OperationOutcome outcome;
        outcome.success = false; // the procedure reports its own result
        return outcome;
    };
    // Re-limits the channel radios once the framing reports the run finished.
    request.finished = [this](const OperationOutcome&) { limitChannelButtons(); };
    services_.framing.runOperation(std::move(request));
}

void CalibrationActions::btnCalibrACPClick()
{
    AdcCalibrationRequest request;
    request.channel = checkedChannel(QStringLiteral("ACP"));
    // These handlers use findChild results without null checks, so the page must hold every named
    // control; CalibrationPage creates chbNeedGradT, the temperature edits and both mode boxes.
    request.temperatureCorrection = child<QCheckBox>(page_, QStringLiteral("chbNeedGradT"))->isChecked();
    request.temperatureText = child<QLineEdit>(page_, QStringLiteral("edCalibrTemperACP"))->text();
    startRun(child<QPushButton>(page_, QStringLiteral("btnCalibrACP")),
             [request](Procedure& p) { return runAdcCalibration(p, request); });
}

void CalibrationActions::btnCalibrCAPClick()
{
    DacCalibrationRequest request;
    request.channel = checkedChannel(QStringLiteral("CAP"));
    request.mode05 = child<QCheckBox>(page_, QStringLiteral("chbCAP05Mode"))->isChecked();
    request.mode420 = child<QCheckBox>(page_, QStringLiteral("chbCAP420Mode"))->isChecked();
    startRun(child<QPushButton>(page_, QStringLiteral("btnCalibrCAP")),
             [request](Procedure& p) { return runDacCalibration(p, request); });
}

void CalibrationActions::btnCalibrAllClick()
{
    AllChannelCalibrationRequest request;
    request.channel = checkedChannel(QStringLiteral("KalibrAll"));
    request.temperatureText = child<QLineEdit>(page_, QStringLiteral("edCalibrTemperAll"))->text();
    startRun(child<QPushButton>(page_, QStringLiteral("btnCalibrAll")),
             [request](Procedure& p) { return runAllChannelCalibration(p, request); });
}

} // namespace velt
