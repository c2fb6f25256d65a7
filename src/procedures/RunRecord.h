#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace velt {

// The procedures whose runs are kept in the history.
enum class RunKind { AdcCalibration, DacCalibration, AllChannelCalibration, Verification, Acceptance, FactorySettings };
constexpr RunKind kRunKinds[] = {RunKind::AdcCalibration, RunKind::DacCalibration, RunKind::AllChannelCalibration,
                                 RunKind::Verification,   RunKind::Acceptance,     RunKind::FactorySettings};

// How a run ended. A run is stored as interrupted when it starts and keeps
// that outcome until it completes, so a run cut off by a crash or a power
// loss says so.
enum class RunResult { Passed, Failed, Cancelled, Interrupted, Error };
constexpr RunResult kRunResults[] = {RunResult::Passed, RunResult::Failed, RunResult::Cancelled,
                                     RunResult::Interrupted, RunResult::Error};

// Names as stored and typed on the command line ("verify", "passed"), and
// as the window shows them ("Поверка", "Пройдена").
QString runKindName(RunKind kind);
QString runKindTitle(RunKind kind);
std::optional<RunKind> runKindFromName(const QString& name);
QString runResultName(RunResult result);
QString runResultTitle(RunResult result);
std::optional<RunResult> runResultFromName(const QString& name);

// One measurement point of a run: the path ("АЦП", "ЦАП 0-5 мА",
// "Измерение 4-20 мА", "Преобразование 4-20 мА -> 0-5 мА"), the channel, the
// nominal current, what the calibrator gave or measured and what the device
// read, and for verification points the reduced error, the admissible error
// and the judgement.
struct RunPoint {
    QString path;
    int channel = 1;
    double nominal = 0;
    std::optional<double> calibratorValue;
    std::optional<double> deviceValue;
    std::optional<double> error;
    std::optional<double> admissible;
    std::optional<bool> passed;
};

// The result of one verified path as its result field shows it (the text
// the ".rep" report lists).
struct RunPathResult {
    QString field; // edRelError1ACP, edRelError2CAP420OTK, ...
    QString path;
    int channel = 1;
    QString errorText;
    double error = 0;
    double admissible = 0;
    bool passed = false;
};

// A calibration coefficient by name, before the run and after it.
struct RunCoefficient {
    QString name;
    std::optional<double> before;
    std::optional<double> after;
};

// Everything kept about one run.
struct RunRecord {
    QString id; // UUID without braces
    RunKind kind = RunKind::Verification;
    QDateTime started; // UTC
    QDateTime ended;   // UTC; invalid while the run has not completed
    RunResult result = RunResult::Interrupted;
    QString message; // the error or the conclusion

    // The device.
    int deviceKind = 0;
    QString deviceType;
    QString family;
    QString firmware;
    QString serial; // as the header page shows it
    QString port;
    int address = 0;
    int baud = 0;

    // The calibrator.
    QString calibratorModel;
    QString calibratorPort;
    int calibratorAddress = 0;

    // Conditions.
    QString classText;
    double admissibleError = 0;
    bool coef07 = false;
    QStringList modes;
    int inputChannel = 0;
    int outputChannel = 0;
    int settlingAdc = 0;
    int settlingDac = 0;
    int settlingDacMode = 0;
    int timeBetweenMeasurements = 0;
    int measurementSamples = 0;
    std::optional<double> temperature;

    QList<RunPoint> points;
    QList<RunPathResult> paths;
    QList<RunCoefficient> coefficients;
    QByteArray memoryBefore;
    QByteArray memoryAfter;

    QString operatorName;
    QString computer;
    QString programVersion;
};

// Where the procedures hand their runs: the window and the command line give
// it the configured history, tests an in-memory one. started() comes when a
// run begins, measured() with every point as it is taken, completed() once
// at its end; a run that never completes stays interrupted.
class RunRecorder {
public:
    virtual ~RunRecorder() = default;
    virtual void started(const RunRecord& record) = 0;
    virtual void measured(const RunRecord& record, const RunPoint& point) = 0;
    virtual void completed(const RunRecord& record) = 0;
};

} // namespace velt
