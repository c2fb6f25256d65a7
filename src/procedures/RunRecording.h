#pragma once

#include "procedures/RunRecord.h"

namespace velt {

class DeviceSession;
struct Settings;

// The record of one run as it goes: who and what at its start (the device,
// its link, the calibrator, the waits, the operator), the points as they are
// measured, and at its end the outcome, the coefficients and the memory before
// and after. Hands every stage to the recorder; without one it only keeps
// the record.
class RunRecording {
public:
    RunRecording(RunRecorder* recorder, const DeviceSession& session, const Settings& settings);

    // The run begins; a second begin starts a new record.
    void begin(RunKind kind, int inputChannel, int outputChannel);
    // The accuracy class of a verification or acceptance run.
    void conditions(const QString& classText, double admissible, bool coef07, const QStringList& modes);
    void temperature(double celsius);
    // A point as it was measured.
    void point(const RunPoint& point);
    // A verified path's result as its field shows it.
    void pathResult(const RunPathResult& result);
    // How the run is ending, when its finish is about to run: the step
    // runner notes a cancel or a failed step, the procedure its verdict.
    // The first note wins; a run finished without one failed.
    void ending(RunResult result, const QString& message);
    // What the finish found after the verdict: a restore that failed or a
    // stop from outside outweighs any outcome noted before.
    void overrule(RunResult result, const QString& message);
    // The run read the device's whole memory: the first read is the memory
    // before the run (until then the image at its start stands for it).
    void memoryRead(const QByteArray& image);
    // The run has ended: the outcome noted, the coefficients and the memory
    // after. Once per begin.
    void complete();

    bool active() const { return active_; }
    const RunRecord& record() const { return record_; }

private:
    RunRecorder* recorder_;
    const DeviceSession& session_;
    const Settings& settings_;
    RunRecord record_;
    bool active_ = false;
    bool endingNoted_ = false;
    bool memoryReadDone_ = false;
};

// The last words of a run's finish. Its restore failed: the device keeps
// what the run set. A stop from outside ended the run: the device was given
// back its parameters, or was never changed.
inline const QString kRestoreFailedText = QStringLiteral("Не удалось записать параметры прибора до колибровки.");
inline const QString kStoppedRestoredText =
    QStringLiteral("Работа с прибором прервана. Параметры прибора восстановлены.");
inline const QString kStoppedUnchangedText =
    QStringLiteral("Работа с прибором прервана. Параметры прибора не изменялись.");

// The coefficient names a run of the kind changes, with their values in the
// two images ("NullDreyf[2]" for channel 2 of a per-channel cell).
QList<RunCoefficient> runCoefficients(const RunRecord& record, const QByteArray& before, const QByteArray& after);

// The login name of the person running the program.
QString loginName();
// The serial number of an image as the header page shows it.
QString serialText(const QByteArray& image, int deviceKind);

} // namespace velt
