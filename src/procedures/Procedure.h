#pragma once

#include "calibrator/CalibratorLink.h"
#include "device/MemoryAccess.h"
#include "procedures/CalibrationRunData.h"
#include "procedures/MeasuredPoints.h"
#include "procedures/ParameterSave.h"
#include "procedures/ProcedureHooks.h"
#include "procedures/RunDisplay.h"
#include "procedures/RunRecording.h"
#include "procedures/Settling.h"
#include "procedures/StepControls.h"
#include "procedures/StepRunner.h"

namespace velt {

class DeviceSession;
class Exchange;
class Operator;
struct Settings;

// One running calibration or verification of one device: its links, what
// it shows, its settling waits and the data its steps keep. The pieces
// every procedure uses (the step runner, the device measurement, the finish
// question, the parameter save and restore) are functions over it, each in
// its own file. Runs on the worker thread; talks to the person only through
// the operator; every wait goes through the session's wait and notices
// Cancel (which only sets flags).
class Procedure {
public:
    explicit Procedure(Exchange& exchange, ProcedureHooks hooks = {});
    Procedure(const Procedure&) = delete;
    Procedure& operator=(const Procedure&) = delete;

    Exchange& exchange;
    DeviceSession& session;
    const Settings& settings;
    Operator& op;
    MemoryAccess memory;
    CalibratorLink calibrator;
    ProcedureHooks hooks;
    RunDisplay display;
    Settling settling;

    // The device's part of the run.
    RunChannels channels;
    MeasuredPoints points;
    SavedParameters parameters;
    // The calibrations' own parts.
    AdcRunData adc;
    DacRunData dac;
    // The finish restored the device (or had nothing to restore) and no
    // stop from outside ended the run: its verdict may be reported.
    bool endedWell = true;

    RunRecording recording;
};

} // namespace velt
