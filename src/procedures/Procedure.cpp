/*
 * Builds a Procedure over one Exchange. The session, settings and operator come from the Exchange,
 * and the memory access and calibrator are built over it. The calibrator receives a finish
 * question over the same session and operator. Any coefficient, manual-correction or
 * other-settings hook the caller left empty is filled with the built-in transfer over the
 * procedure's own memory. As a result, later code can call each of those hooks without checking it
 * first.
 */
#include "procedures/Procedure.h"

#include "device/OtherSettings.h"
#include "device/ParamPage.h"
#include "link/Exchange.h"
#include "procedures/CoefficientPages.h"
#include "procedures/FinishQuestion.h"
#include "shell/Settings.h"

namespace velt {

namespace {

// The coefficient transfers the runner makes by default report over the whole bar.
constexpr ProgressRange kWholeProgress{0, 100};

// The calibrator of a run asks the run's finish question after a Cancel.
CalibratorHooks calibratorHooks(DeviceSession& session, Operator& op)
{
    CalibratorHooks hooks;
    // The lambda captures the session and operator by reference; the Procedure holds the same
    // references as members.
    hooks.askFinish = [&session, &op] { return askFinishQuestion(session, op, MessageIcon::Warning); };
    return hooks;
}

} // namespace

// The initialisers depend on the class's declaration order. calibrator uses session and op,
// settling uses settings, and recording reads hooks.recorder, so hooks is declared before
// recording.
Procedure::Procedure(Exchange& exchange_, ProcedureHooks hooks_)
    : exchange(exchange_), session(exchange_.session()), settings(exchange_.settings()), op(exchange_.op()),
      memory(exchange_), calibrator(exchange_, calibratorHooks(session, op)), hooks(std::move(hooks_)), display(op),
      settling(session, settings.settingTimeAdc), recording(hooks.recorder, session, settings)
{
    calibrator.setEnableMessages(settings.enableMessages);
    calibrator.setServesProcedure(true);
    ProcedureHooks& h = hooks;
    if (!h.writeAdcCoefficients) {
        // The filled-in hooks capture this. Copying a Procedure is deleted, so no copy can carry
        // hooks that point at another object's memory.
        h.writeAdcCoefficients = [this] { return writeAdcCoefficients(memory, kWholeProgress); };
    }
    if (!h.readAdcCoefficients) {
        h.readAdcCoefficients = [this] { return readAdcCoefficients(memory, kWholeProgress); };
    }
    if (!h.writeTemperatureCoefficients) {
        h.writeTemperatureCoefficients = [this] { return writeTemperatureCoefficients(memory, kWholeProgress); };
    }
    if (!h.readTemperatureCoefficients) {
        h.readTemperatureCoefficients = [this] { return readTemperatureCoefficients(memory, kWholeProgress); };
    }
    if (!h.writeDacCoefficients) {
        h.writeDacCoefficients = [this] { return writeDacCoefficients(memory, kWholeProgress); };
    }
    if (!h.readDacCoefficients) {
        // The DAC read is the only built-in hook that takes its channel from the caller.
        h.readDacCoefficients = [this](int channel) { return readDacCoefficients(memory, channel, kWholeProgress); };
    }
    if (!h.writeManualCorrection) {
        h.writeManualCorrection = [this](ProgressRange progress) {
            // Unlike the other built-in hooks, this write reports over the range the caller
            // passes, and it closes with Close44.
            return ManualCalibrationWrite(memory, progress, Closing::Close44);
        };
    }
    if (!h.writeOtherSettings) {
        h.writeOtherSettings = [this] { return writeOtherSettingsSegments(memory); };
    }
}

} // namespace velt
