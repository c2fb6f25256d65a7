#pragma once

#include "procedures/ProcedurePage.h"

#include <optional>

namespace velt {

// The verification run of the "Поверка" page (btnPoverkaClick): the
// measuring stage at 4, 12 and 20 mA, then each chosen conversion mode at
// the same points, every device and calibrator step through the step
// runner, the reduced errors judged against the accuracy class, and
// PoverkaFinish on every way out.
class VerificationRun : public ProcedurePageRun {
public:
    VerificationRun(DeviceSession& session, const Settings& settings, Operator& op, RunHooks hooks,
                    VerificationResults& results);

    // The checks made before the page enters its running state: the
    // calibrator connected, a mode chosen (the indicator verifies its
    // measuring path alone, whatever was chosen), valid calibration voltages
    // in the settings (calibVoltageInvalid shows its own message). The modes
    // to verify, or nothing after the message.
    std::optional<VerificationModes> precheck(const VerificationModes& chosen,
                                              const std::function<bool()>& calibVoltageInvalid);

    // The run with the modes precheck gave; the user's own mode flags are
    // never touched, so an indicator run leaves them as they were.
    RunOutcome run(const RunRequest& request);

private:
    // PoverkaNextMode.
    void nextMode(int mode);
    bool measuringStage(int inputChannel, RunOutcome& outcome, const RunRequest& request);
    bool conversionStage(int outputChannel, int pending, RunOutcome& outcome, const RunRequest& request);
    void logChannels(const QString& family, const VerificationModes& modes, int input, int output);
};

// The input channel the run drives for output channel n: for the
// four-channel "41"/"42" variant with a conversion mode chosen, the channel
// configuration decides ("1 - 4": 1; "2 - 4": 2 above channel 2, else 1);
// otherwise n.
int verificationInputChannel(const QString& family, int channelConfig, int outputChannel, bool conversion);

} // namespace velt
