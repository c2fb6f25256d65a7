/*
 * Reads device measurements at a calibration point and folds them into the shared p.points.
 * measurePoint first calls settleWithReadings, which keeps showing readings while the settling
 * timer runs. It then takes the configured number of samples through takeReading, pausing between
 * them. takeReading reads the measurement block, decodes the selected input channel and, when
 * asked, adds the reading through accumulate. A too-small current restarts the settling;
 * measurePoint then restores p.points from its snapshot and starts over, or fails when nobody
 * attends. Read, decode, pause and wait failures raise session.errorFlag, and cancel requests go
 * through the cancel question.
 */
#include "procedures/DeviceMeasurement.h"

#include "procedures/FinishQuestion.h"
#include "procedures/MeasurementDecoding.h"
#include "procedures/Procedure.h"
#include "readings/MeasurementBlock.h"
#include "shell/DeviceSession.h"
#include "shell/Operator.h"
#include "shell/Settings.h"
#include "shell/StepStatus.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace velt {

namespace {

// A reading added to its point: the raw code summed at the calibration
// points, the farthest value kept at the verification points, and the
// temperature code summed on the kinds that report it.
void accumulate(MeasuredPoints& points, DeviceKind kind, const ChannelReading& reading, int point)
{
    const auto value = static_cast<float>(reading.value);
    // A held value of 0 counts as nothing kept yet, and a tie goes to the newer value. Example:
    // with reference 4 and 4.01 held, a new 3.98 is 0.02 away against 0.01, so 3.98 is kept.
    const auto farther = [&](float& held, float reference) {
        if (held == 0 || std::fabs(value - reference) >= std::fabs(held - reference)) {
            held = value;
        }
    };
    switch (point) {
    case 0:
        // The raw-code sums of points 0 and 1 are divided by the sample count in measurePoint.
        points.lowPointValue += static_cast<float>(reading.raw);
        break;
    case 1:
        points.highPointValue += static_cast<float>(reading.raw);
        break;
    case 2:
        farther(points.farthestLow, points.lowReference);
        break;
    case 3:
        farther(points.farthestMid, points.midReference);
        break;
    case 4:
        farther(points.farthestHigh, points.highReference);
        break;
    default:
        break;
    }
    // The temperature codes are summed only when the reading carries one, and the count is kept
    // beside the sum.
    if ((kind == DeviceKind::OneChannel11 || kind == DeviceKind::Indicator) && reading.temperatureCode) {
        points.temperatureCodeSum += *reading.temperatureCode;
        ++points.temperatureSampleCount;
    }
}

} // namespace

std::optional<QByteArray> readMeasurementBlock(Procedure& p)
{
    const DeviceKind kind = p.session.identity().kind;
    // The progress bar belongs to the measurement: the read leaves it alone.
    const auto shown = static_cast<double>(p.display.progress());
    // Reads a block of measurementBlockSize(kind) from address 0 of the measurement space.
    return p.memory.readMemoryBlockNow(0, measurementBlockSize(kind), true, true, {shown, shown}, SpaceMeasurement);
}

bool takeReading(Procedure& p, int point, bool accumulateIt, const StepControls& controls, bool* tooSmall)
{
    DeviceSession& session = p.session;
    if (tooSmall) {
        *tooSmall = false;
    }
    const DeviceKind kind = session.identity().kind;
    std::optional<ChannelReading> reading;
    // A retry happens only when a cancel was requested and the operator chose to go on. A failed
    // read or an undecodable block with no cancel request, or with the operation token cancelled,
    // returns false at once.
    while (!reading) {
        const auto block = readMeasurementBlock(p);
        if (block) {
            reading = channelReading(kind, *block, p.channels.input);
            if (reading) {
                break;
            }
            // The error flag stays raised even if a later retry decodes a reading.
            session.errorFlag = true;
        }
        if (!session.run.cancelRequested() || session.operationToken().cancelled()) {
            return false;
        }
        if (cancelQuestion(session, p.op, MessageIcon::Information)) {
            return false;
        }
    }

    if (!reading->isNumber) {
        // A failed measurement: nothing of it is shown, summed or judged.
        p.op.showMessage(QStringLiteral("Измеренное значение, полученное из прибора в точке ") +
                             QString::number(p.points.reference(point)) + QStringLiteral(" мА, не является числом"),
                         QStringLiteral("Ошибка"), MessageIcon::Error);
        session.errorFlag = true;
        return false;
    }
    // The value and the code are shown only on pages that name those controls.
    if (!controls.value.isEmpty()) {
        p.op.setText(controls.value, measuredValueText(reading->value));
    }
    if (!controls.code.isEmpty()) {
        p.op.setText(controls.code, rawCodeText(reading->raw));
    }
    // settleWithReadings passes false here, so only the samples of measurePoint reach the sums and
    // the log.
    if (accumulateIt) {
        if (!controls.log.isEmpty()) {
            p.op.extendLastLine(controls.log, QStringLiteral("  ") + QLocale().toString(reading->value, 'f', 4) +
                                                  QStringLiteral(" мА"));
        }
        accumulate(p.points, kind, *reading, point);
    }
    // This check follows the accumulation, so a too-small sample is already summed; measurePoint
    // undoes that by restoring its snapshot. The settling restarts and true is still returned,
    // leaving the decision to the caller through tooSmall.
    if (reading->raw < kTooSmallCode) {
        p.op.showMessage(QStringLiteral(" Измеренный ток слишком мал.\r\n") +
                             QStringLiteral("Возможно, выбранный канал физически не подключен.\r\nПроверьте "
                                            "соединения и нажмите ОК."),
                         QStringLiteral("Внимание!"), MessageIcon::Error);
        p.settling.start();
        if (tooSmall) {
            *tooSmall = true;
        }
    }
    return true;
}

bool measurePoint(Procedure& p, int point, const StepControls& controls)
{
    DeviceSession& session = p.session;
    // At least one sample, so the averages below never divide by zero.
    const int samples = std::max(1, p.settings.measurementSamples);
    const int between = p.settings.timeBetweenMeasurements;
    // What the measurement adds, taken back when it starts over.
    const MeasuredPoints before = p.points;

    for (;;) {
        p.display.setProgress(0);
        p.display.status(controls, QStringLiteral("Ожидание окончания переходных процессов"));
        if (!settleWithReadings(p, point, controls)) {
            p.display.setProgress(0);
            return false;
        }

        bool restart = false;
        for (int k = 1; k <= samples && !restart; ++k) {
            p.display.status(controls, QStringLiteral("Измерение №") + QString::number(k));
            // Progress grows per sample; for example, 3 samples give 33, 66 and 100.
            p.display.setProgress(static_cast<int>(100.0 / samples * k));
            if (!controls.log.isEmpty()) {
                p.op.appendLine(controls.log, logStamp() + QStringLiteral("  Измерение №") + QString::number(k));
            }
            bool tooSmall = false;
            if (!takeReading(p, point, true, controls, &tooSmall)) {
                p.display.setProgress(0);
                return false;
            }
            if (tooSmall) {
                if (!p.op.attended()) {
                    // Nobody can connect the channel: the step fails.
                    session.errorFlag = true;
                    p.display.setProgress(0);
                    return false;
                }
                // The channel was not connected: settle again and measure anew.
                restart = true;
                break;
            }
            // There is no pause after the last sample.
            if (k < samples) {
                p.display.status(controls, QStringLiteral("Пауза ") + QLocale().toString(between / 1000.0, 'g', 2) +
                                               QStringLiteral(" секунд(ы)"));
                // A cancel during the pause asks the question, and going on repeats the whole
                // pause.
                for (;;) {
                    if (!p.settling.pause(between)) {
                        session.errorFlag = true;
                        p.display.setProgress(0);
                        return false;
                    }
                    if (!session.run.cancelRequested()) {
                        break;
                    }
                    if (cancelQuestion(session, p.op, MessageIcon::Warning)) {
                        p.display.setProgress(0);
                        return false;
                    }
                }
            }
        }
        // The partial sums are dropped, and the settling restarted by takeReading is waited out
        // anew.
        if (restart) {
            p.points = before;
            continue;
        }
        // Example: 4 samples whose raw codes sum to 4000 give 1000 at point 0. The farthest values
        // of points 2 to 4 need no division.
        if (point == 0) {
            p.points.lowPointValue /= static_cast<float>(samples);
        } else if (point == 1) {
            p.points.highPointValue /= static_cast<float>(samples);
        }
        p.display.setProgress(0);
        return true;
    }
}

bool settleWithReadings(Procedure& p, int point, const StepControls& controls)
{
    DeviceSession& session = p.session;
    const CancelToken token = session.operationToken();
    // Each pass shows the time left, waits up to TimeBetweenMeasurements (less on a cancel request
    // or the end of settling) and takes a reading that is not summed.
    while (session.settling()) {
        // What is left of the settling, then the next reading after
        // TimeBetweenMeasurements.
        p.display.status(controls, settlingStatusText(session.settlingRemainingMs()));
        // A wait that fails ends the settling with the error flag raised.
        if (!session.wait(p.settings.timeBetweenMeasurements, token,
                          [&session] { return session.run.cancelRequested() || !session.settling(); })) {
            session.errorFlag = true;
            return false;
        }
        if (session.run.cancelRequested()) {
            if (cancelQuestion(session, p.op, MessageIcon::Warning)) {
                return false;
            }
            // Going on after the cancel question re-enters the loop without taking a reading.
            continue;
        }
        // If the settling ended during the wait, no reading is taken.
        if (!session.settling()) {
            break;
        }
        bool tooSmall = false;
        if (!takeReading(p, point, false, controls, &tooSmall)) {
            return false;
        }
        if (tooSmall && !p.op.attended()) {
            // The settling would start again for ever: nobody can connect the channel.
            session.errorFlag = true;
            return false;
        }
    }
    return true;
}

} // namespace velt
