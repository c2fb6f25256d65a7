/*
 * Performs one step: performStep switches on the action, and each helper turns the step's
 * parameter and variant into a point or a calibrator slot, calls the procedure's device code,
 * calibrator or hooks, and records points only outside verification runs. A hook that is not set
 * counts as a failed step. A helper reports failure with false, except calibratorCurrent, which
 * reads the session's error flag that the step runner clears before each try.
 */
#include "procedures/StepDispatch.h"

#include "procedures/DacSteps.h"
#include "procedures/DeviceMeasurement.h"
#include "procedures/DevicePreparation.h"
#include "procedures/Procedure.h"
#include "procedures/ProcedureRecording.h"
#include "procedures/Reconnect.h"
#include "shell/DeviceSession.h"

namespace velt {

namespace {

bool deviceOutputCurrent(Procedure& p, const Step& step, const StepControls& controls)
{
    const bool mode05 = dacModeOfModeSet(step.parameter) == kDacMode05;
    // Example: a 0-5 mA mode set gives point 0 for variant 0 and point 1 otherwise; any other mode
    // gives point 2 or point 4, never 3.
    const int point = mode05 ? (step.variant == 0 ? 0 : 1) : (step.variant == 0 ? 2 : 4);
    return driveDacPoint(p, point, controls);
}

bool calibratorCurrent(Procedure& p, const Step& step, const StepControls& controls)
{
    // The acceptance run waits for the output itself.
    p.calibrator.generatePointCurrent(step.parameter, controls.status, controls.log,
                                      !p.session.run.acceptanceRunning());
    // The calibrator call returns nothing to test, so success is read from the error flag it may
    // set.
    return !p.session.errorFlag;
}

bool deviceMeasurement(Procedure& p, const Step& step, const StepControls& controls)
{
    // Listed in variant order: variant 1 clears lowPointValue, 5 clears farthestHigh; variant 0 or
    // any other clears none.
    float* accumulators[] = {&p.points.lowPointValue, &p.points.highPointValue, &p.points.farthestLow,
                             &p.points.farthestMid, &p.points.farthestHigh};
    if (step.variant >= 1 && step.variant <= 5) {
        *accumulators[step.variant - 1] = 0;
    }
    const bool measured = measurePoint(p, step.parameter, controls);
    if (measured && !p.session.run.verificationRunning()) {
        recordDevicePoint(p, step.parameter);
    }
    return measured;
}

bool calibratorMeasurement(Procedure& p, const Step& step, const StepControls& controls)
{
    int slot = -1;
    if (p.session.run.verificationRunning()) {
        // Outside acceptance, each verification measurement first moves the step display on
        // through the hook, when set.
        if (!p.session.run.acceptanceRunning() && p.hooks.advanceVerificationSteps) {
            p.hooks.advanceVerificationSteps();
        }
        slot = step.variant;
    } else {
        const bool mode05 = dacModeOfModeSet(step.parameter) == kDacMode05;
        constexpr int kSlots05[] = {0, 3, 1};
        constexpr int kSlots420[] = {2, 3, 4};
        // Example: in 0-5 mA variants 0, 1, 2 give slots 0, 3, 1; in other modes slots 2, 3, 4, so
        // slot 3 is shared.
        if (step.variant >= 0 && step.variant <= 2) {
            slot = mode05 ? kSlots05[step.variant] : kSlots420[step.variant];
        }
    }
    // A slot out of range, from an unknown variant or a verification variant past the slots, skips
    // the measurement and counts as done.
    if (slot < 0 || slot >= DeviceSession::kCalibratorSlots) {
        return true;
    }
    const bool measured = p.calibrator.measureOutputCurrent(slot, controls.status, controls.value, controls.log);
    if (measured && !p.session.run.verificationRunning()) {
        recordCalibratorPoint(p, slot);
    }
    return measured;
}

bool writeAdcCoefficients(Procedure& p)
{
    if (!p.hooks.writeAdcCoefficients || !p.hooks.writeAdcCoefficients()) {
        return false;
    }
    // With temperature correction the temperature coefficients are written and then read back; a
    // failed write skips the read.
    if (p.adc.temperatureCorrection) {
        return p.hooks.writeTemperatureCoefficients && p.hooks.writeTemperatureCoefficients() &&
               p.hooks.readTemperatureCoefficients && p.hooks.readTemperatureCoefficients();
    }
    return true;
}

} // namespace

bool performStep(Procedure& p, const Step& step, const StepControls& controls)
{
    switch (step.action) {
    case StepAction::DeviceOutputCurrent:
        return deviceOutputCurrent(p, step, controls);
    case StepAction::CalibratorCurrent:
        return calibratorCurrent(p, step, controls);
    case StepAction::DeviceMeasurement:
        return deviceMeasurement(p, step, controls);
    case StepAction::CalibratorMeasurement:
        return calibratorMeasurement(p, step, controls);
    case StepAction::PrepareInput:
        return prepareInputMeasurement(p, step.parameter, controls);
    case StepAction::Reconnect:
        return reconnectDevice(p.exchange, p.hooks.reconnect);
    case StepAction::WriteAdcCoefficients:
        return writeAdcCoefficients(p);
    case StepAction::WriteDacCoefficients:
        return writeDacCoefficientsStep(p);
    case StepAction::WriteOtherSettings:
        return p.hooks.writeOtherSettings && p.hooks.writeOtherSettings();
    }
    // A value outside the named actions does nothing and counts as done.
    return true;
}

} // namespace velt
