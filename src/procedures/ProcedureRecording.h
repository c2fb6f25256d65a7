#pragma once

#include "device/FactorySettings.h"
#include "procedures/RunRecord.h"
#include "procedures/StepAction.h"
#include "procedures/VerificationMath.h"

#include <QString>
#include <array>

namespace velt {

class Procedure;
class RunRecording;

// A calibration run begins its record: the procedure's channels and the
// temperature of the temperature correction.
void beginCalibrationRecord(Procedure& procedure, RunKind kind);

// Why the step runner ended a run at a step: "Отменено на шаге: ..." after
// Cancel, "Не выполнен шаг: ..." after a failure.
QString stepEndingText(StepAction action, bool cancelled);

// A calibration point as the step runner measured it: the device's mean raw
// code at 4 or 20 mA (points 0, 1), or the current the calibrator measured
// in one of its slots (1, 5, 4, 12, 20 mA).
void recordDevicePoint(Procedure& procedure, int point);
void recordCalibratorPoint(Procedure& procedure, int slot);

// The three points of a verified path: the ideal values, what the device
// read (measurement path) or the calibrator measured (conversion paths), the
// error of each point, and the path's judgement.
struct PathPoints {
    QString path;
    int channel = 1;
    std::array<float, 3> values{};
    bool conversion = false;
    OutputMode mode = OutputMode::Range420;
};
void recordPathPoints(RunRecording& recording, const PathPoints& points, float admissible);

// The factory settings written (writeFactorySettings) as a recorded run:
// passed when written and read back.
FactoryOutcome recordedFactorySettings(Exchange& exchange, int password, MemoryPages& pages, RunRecording& recording);

// The path names a record uses.
QString measuringPathName();
QString conversionPathName(OutputMode mode);

} // namespace velt
