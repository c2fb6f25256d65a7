#pragma once

#include <QWidget>

namespace velt {

class PageControl;

// The "Градуировка" page: its own page control PageControl2 with the ADC,
// DAC and all-channel calibration procedures (and the sensor page, which
// every device kind hides).
class CalibrationPage : public QWidget {
    Q_OBJECT
public:
    explicit CalibrationPage(QWidget* parent);

    PageControl* PageControl2;

private:
    struct Procedure;
    void buildProcedurePage(const Procedure& procedure);
};

} // namespace velt
