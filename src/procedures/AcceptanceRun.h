#pragma once

#include "procedures/ProcedurePage.h"

#include <array>

namespace velt {

// The acceptance run of the "ОТК" page (btnOTKClick): point-major, at each
// of 4, 12 and 20 mA the device's reading and the output in 0-5, 0-20 and
// 4-20 mA of one output channel, then the four reduced errors judged against
// the page's own class; OTKFinish on every way out.
class AcceptanceRun : public ProcedurePageRun {
public:
    AcceptanceRun(DeviceSession& session, const Settings& settings, Operator& op, RunHooks hooks,
                  VerificationResults& results);

    // The calibrator connected and valid calibration voltages; false after
    // the message. Checked before the page enters its running state.
    bool precheck(const std::function<bool()>& calibVoltageInvalid);

    // The run; request.modes is ignored (every path is checked).
    RunOutcome run(const RunRequest& request);

    // The calibrator's output measurements by mode (0-5, 0-20, 4-20 mA) and
    // input point (low, mid, high) of the last run.
    using Matrix = std::array<std::array<float, 3>, 3>;
    const Matrix& matrix() const { return matrix_; }

private:
    // OTKNextMode.
    void nextPoint(int point);
    bool iteration(int i);
    void evaluate(int inputChannel, int outputChannel, const RunRequest& request, RunOutcome& outcome);

    Matrix matrix_{};
};

} // namespace velt
