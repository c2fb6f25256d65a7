#pragma once

#include <QString>

namespace velt {

// What one step of a procedure does. The step runner performs it until it
// succeeds or the person chooses to finish.
enum class StepAction {
    // The device drives a DAC point's nominal current (parameter: the mode
    // set code; variant 0 the mode's low point, otherwise its high point).
    DeviceOutputCurrent,
    // The calibrator generates a point's current (parameter: point code 0..4).
    CalibratorCurrent,
    // The device measures a point (parameter: the point; variant 1..5 clears
    // that point's accumulator first).
    DeviceMeasurement,
    // The calibrator measures the output into a slot (verification: the slot
    // is the variant; calibration: the mode set code and the point's index).
    CalibratorMeasurement,
    // The device's parameters saved, then set up for measuring an input
    // with the output in a DAC mode (parameter: the mode).
    PrepareInput,
    // The connection made again, as btnConnect does.
    Reconnect,
    // The ADC coefficients written (and the temperature ones when corrected).
    WriteAdcCoefficients,
    // The DAC coefficient segment written.
    WriteDacCoefficients,
    // The other settings written from the image.
    WriteOtherSettings,
};

// A step as a run asks for it.
struct Step {
    StepAction action = StepAction::Reconnect;
    int parameter = 0;
    int variant = 0;
};

// The step's name in a run record ("Связь с прибором", ...).
QString stepActionTitle(StepAction action);

} // namespace velt
