#pragma once

#include <QString>

namespace velt {

// Object names of the controls one procedure page reports to. Empty names
// are skipped.
struct StepControls {
    QString cancel; // the Cancel button ("Отменяю..." while finishing)
    QString code;   // raw ADC code of the device
    QString value;  // measured value (device or calibrator)
    QString log;    // the run log memo
    QString status; // what is happening now
    QString steps;  // the step list
};

} // namespace velt
