#pragma once

#include <QWidget>

class QProgressBar;

namespace velt {

class PageControl;

// The "Градуировка" page: its own page control PageControl2 with the ADC,
// DAC and all-channel calibration procedures (and the sensor page, which
// every device kind hides), and the calibration progress bar below. Each
// procedure page holds its channel buttons, its own options, the start and
// Cancel buttons, the measured value, the step list, the status and the log.
class CalibrationPage : public QWidget {
    Q_OBJECT
public:
    explicit CalibrationPage(QWidget* parent);

    PageControl* PageControl2;
    QProgressBar* ProgressBarKalibr;

private:
    struct Procedure;
    void buildProcedurePage(const Procedure& procedure);
};

} // namespace velt
