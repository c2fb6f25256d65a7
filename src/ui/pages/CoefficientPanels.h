#pragma once

#include "shell/DeviceKind.h"

#include <QString>

class QVBoxLayout;
class QWidget;

namespace velt {

class PageControl;

// The edits of the calibration coefficient panels, each under its object
// name; the read and write buttons are the panels' own.

// pnGradACP: one group gbADCGrad<n> per input channel ("Смещение нуля",
// "Масштаб") and the device temperature group gbTdevice.
void buildAdcCoefficientControls(QWidget* panel, QVBoxLayout* column);
// One ADC channel's group.
QWidget* buildAdcChannelGroup(QWidget* parent, int channel);
// A DAC channel page tsCAPGrad<n>: groups "Режим 0-5 мА" and "Режим 4-20 мА".
void buildDacChannelControls(QWidget* page, QVBoxLayout* column, int channel);
// pnTCorrCoef: the group "Коэффициенты температурной коррекции".
void buildTemperatureCoefficientControls(QWidget* panel, QVBoxLayout* column);

// Which channels and groups of the coefficient panels a device kind has,
// with their captions and hints: the ADC channel groups, the device
// temperature group and its second scale, the DAC channel pages, the
// temperature-correction labels and the manual-correction group of the
// "Измерение" tab.
class CoefficientPanels {
public:
    // root: the window (or any widget) holding the panels; pcCAPGrad: the
    // DAC channel pages.
    CoefficientPanels(QWidget* root, PageControl* pcCAPGrad);

    void applyKind(DeviceKind kind, const QString& family);

private:
    QWidget* root_;
    PageControl* pcCAPGrad_;
};

} // namespace velt
