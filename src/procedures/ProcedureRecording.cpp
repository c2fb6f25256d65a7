/*
 * Turns a running procedure's measurements into points of its run record, and wraps the
 * factory-settings write as a recorded run. Calibration runs open their record through
 * beginCalibrationRecord, then add one point for each device code or calibrator slot. Verification
 * paths add three points each, and each point's error is computed as if the other two points were
 * ideal.
 */
#include "procedures/ProcedureRecording.h"

#include "procedures/Procedure.h"
#include "procedures/RunRecording.h"
#include "shell/DeviceSession.h"

namespace velt {

namespace {

// The ideal values of a path's three points, low to high.
std::array<float, 3> idealValues(const PathPoints& points)
{
    // A measuring path reads 4-20 mA, so its ideal values are the input currents themselves.
    if (!points.conversion) {
        return {4.0f, 12.0f, 20.0f};
    }
    switch (points.mode) {
    case OutputMode::Range05:
        return {0.0f, 2.5f, 5.0f};
    case OutputMode::Range020:
        return {0.0f, 10.0f, 20.0f};
    case OutputMode::Range420:
        break;
    }
    return {4.0f, 12.0f, 20.0f};
}

} // namespace

void beginCalibrationRecord(Procedure& p, RunKind kind)
{
    p.recording.begin(kind, p.channels.input, p.channels.output);
    if (p.adc.temperatureCorrection) {
        // This must follow begin, because begin replaces the whole record and would drop a
        // temperature set earlier.
        p.recording.temperature(p.adc.temperature);
    }
}

FactoryOutcome recordedFactorySettings(Exchange& exchange, int password, MemoryPages& pages, RunRecording& recording)
{
    // The memory the run changes is read first (the write would read it
    // anyway), so that the record holds the device's memory as read and its
    // serial number from the start. A read that fails is the write's to
    // report and ask about.
    {
        const DeviceIdentity identity = exchange.session().identity();
        MemoryAccess memory(exchange);
        memory.holdSegments(factorySegments(identity.kind, identity.familyMajVer), {0, 0}, factoryKeepDamaged());
    }
    // The record begins only after the read, so that begin takes the memory and serial number from
    // what the session now holds.
    recording.begin(RunKind::FactorySettings, 0, 0);
    const FactoryOutcome outcome = writeFactorySettings(exchange, password, pages);
    // Passed needs both the write and its read-back; otherwise the message names which of the two
    // failed.
    if (outcome.written && outcome.readBack) {
        recording.ending(RunResult::Passed, QStringLiteral("OK, записано!"));
    } else {
        recording.ending(RunResult::Error, outcome.written ? QStringLiteral("Память не прочитана после записи")
                                                           : QStringLiteral("Заводские параметры не записаны"));
    }
    recording.complete();
    return outcome;
}

QString stepEndingText(StepAction action, bool cancelled)
{
    return (cancelled ? QStringLiteral("Отменено на шаге: ") : QStringLiteral("Не выполнен шаг: ")) +
           stepActionTitle(action);
}

QString measuringPathName()
{
    return QStringLiteral("Измерение 4-20 мА");
}

QString conversionPathName(OutputMode mode)
{
    QString label = modeLabel(mode); // "0-5 мА: "
    // Drops the trailing two characters: "0-5 мА: " becomes "0-5 мА", which gives "Преобразование
    // 4-20 мА -> 0-5 мА".
    label.chop(2);
    return QStringLiteral("Преобразование 4-20 мА -> ") + label;
}

void recordDevicePoint(Procedure& p, int point)
{
    // Only the two calibration points, 0 (low) and 1 (high), are recorded; any other index is
    // ignored.
    if (point != 0 && point != 1) {
        return;
    }
    RunPoint r;
    r.path = QStringLiteral("АЦП");
    r.channel = p.channels.input;
    r.nominal = point == 0 ? p.points.lowReference : p.points.highReference;
    // The calibrator gives the reference current, so its value equals the nominal one.
    r.calibratorValue = r.nominal;
    r.deviceValue = point == 0 ? p.points.lowPointValue : p.points.highPointValue;
    p.recording.point(r);
}

void recordCalibratorPoint(Procedure& p, int slot)
{
    constexpr double kSlotCurrents[] = {1, 5, 4, 12, 20};
    if (slot < 0 || slot >= DeviceSession::kCalibratorSlots) {
        return;
    }
    RunPoint r;
    // Slots 0 and 1 (1 and 5 mA) belong to the 0-5 mA output; slots 2 to 4 belong to the 4-20 mA
    // output.
    r.path = slot <= 1 ? QStringLiteral("ЦАП 0-5 мА") : QStringLiteral("ЦАП 4-20 мА");
    r.channel = p.channels.output;
    r.nominal = kSlotCurrents[slot];
    r.calibratorValue = p.session.calibratorReading.at(static_cast<std::size_t>(slot)).load();
    p.recording.point(r);
}

void recordPathPoints(RunRecording& recording, const PathPoints& points, float admissible)
{
    const std::array<float, 3> ideal = idealValues(points);
    constexpr double kInputs[] = {4, 12, 20};
    for (std::size_t i = 0; i < 3; ++i) {
        // The point's own term of the path's error: the other points ideal.
        std::array<float, 3> alone = ideal;
        // For a measuring path with values {4.02, 12, 20}, point 0 is judged on {4.02, 12, 20} and
        // point 1 on {4, 12, 20}, so each error belongs to one point alone.
        alone.at(i) = points.values.at(i);
        const float error = points.conversion ? conversionError(points.mode, alone[0], alone[1], alone[2])
                                              : measuringError(alone[0], alone[1], alone[2]);
        RunPoint r;
        r.path = points.path;
        r.channel = points.channel;
        r.nominal = kInputs[i];
        // On a conversion path the calibrator measures the output; on a measuring path the
        // calibrator gives the input and the device reads it.
        if (points.conversion) {
            r.calibratorValue = points.values.at(i);
        } else {
            r.calibratorValue = kInputs[i];
            r.deviceValue = points.values.at(i);
        }
        r.error = error;
        r.admissible = admissible;
        r.passed = errorPasses(error, admissible);
        recording.point(r);
    }
}

} // namespace velt
