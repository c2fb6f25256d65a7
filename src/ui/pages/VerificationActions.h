#pragma once

#include "procedures/VerificationMath.h"
#include "procedures/VerificationResults.h"
#include "ui/services/PageServices.h"

#include <QObject>
#include <functional>

class QAction;
class QProgressBar;

namespace velt {

class VerificationModesDialog;
class VerificationPage;
struct ProcedurePageNames;
struct Settings;

// The "Поверка" and "ОТК" pages: the runs (btnPoverkaClick, btnOTKClick)
// on the framing's worker, their Cancel buttons, the reports, the channel
// and class choices, and the modes dialog of mnuParam.
class VerificationActions : public QObject {
    Q_OBJECT
public:
    struct Context {
        Settings& settings;                // mode flags, class index and coefficient kept for the settings file
        VerificationModesDialog* dialog;   // TfrmParam
        QAction* mnuParam;
        QProgressBar* calibrationProgress; // ProgressBarKalibr
        // The calibration voltages of the settings checked (true: invalid, after its message).
        std::function<bool()> calibVoltageInvalid;
        // The reconnect of btnConnect, run by the step runner.
        std::function<bool()> reconnect;
        // The whole-memory read of btnEEPROMRead.
        std::function<bool()> readWholeMemory;
    };

    VerificationActions(PageServices& services, VerificationPage& verification, VerificationPage& acceptance,
                        Context context);

    void btnPoverkaClick();
    void btnOTKClick();
    void btnCancelPoverkaClick();
    void btnOtchetClick(bool acceptance);
    void mnuParamClick();
    // InOutChanelChange: the verification channel group names outputs while a
    // DAC mode is verified; otherwise it offers only the inputs the channel
    // configuration (0 "1 - 4", 1 "2 - 4", 2 "4 - 4") of the device uses.
    void InOutChanelChange(int config);

    const VerificationResults& results() const { return results_; }
    // Another device was connected: nothing measured before belongs to it.
    void forgetResults() { results_ = VerificationResults{}; }

    // The name a report is saved under and whether the report filter was
    // selected; empty when cancelled (tests replace the dialog).
    std::function<std::pair<QString, bool>()> chooseReportFile;

Q_SIGNALS:
    // A run has ended (evaluated: it reached its conclusion).
    void runFinished(bool evaluated);

private:
    void start(bool acceptance);
    // The page's choices: channel, class and coefficient.
    int chosenChannel(const ProcedurePageNames& names) const;
    void applyModes(const VerificationModes& modes);

    PageServices& services_;
    VerificationPage& verification_;
    VerificationPage& acceptance_;
    Context context_;
    VerificationResults results_;
    // Class and coefficient of the last run of each page, for its report.
    struct RunChoice {
        int classIndex = 0;
        bool coef07 = false;
    };
    RunChoice lastRun_[2];
    int channelConfig_ = 2;
};

} // namespace velt
