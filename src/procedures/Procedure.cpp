#include "procedures/Procedure.h"

#include "device/Connect.h"
#include "device/OtherSettings.h"
#include "device/ParamPage.h"
#include "link/Exchange.h"
#include "procedures/CalibrationPages.h"
#include "procedures/CoefficientPages.h"
#include "procedures/DacSteps.h"
#include "procedures/DevicePreparation.h"
#include "procedures/ProcedureRecording.h"
#include "readings/MeasurementBlock.h"
#include "shell/DeviceSession.h"
#include "shell/Operator.h"
#include "shell/Settings.h"
#include "shell/StepStatus.h"

#include <QLocale>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace velt {

namespace {

// The settling countdown's step.
constexpr int kCountdownStepMs = 1000;

// The coefficient transfers the runner makes by default report over the whole bar.
constexpr ProgressRange kWholeProgress{0, 100};

QString fixed4(double value)
{
    return QLocale().toString(value, 'f', 4);
}

// A general-format number without group separators.
QString general(double value, int digits)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', digits);
}

const QString kCancelling = QStringLiteral("Отменяю...");

} // namespace

QString logStamp()
{
    return QLatin1Char('[') + QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + QLatin1Char(']');
}

QString measuredValueText(double value)
{
    if (std::fabs(value) >= 1.0) {
        return general(value, value < 0 ? 5 : 6);
    }
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', 4);
}

QString rawCodeText(double code)
{
    return general(code, 5);
}

std::optional<ChannelReading> channelReading(DeviceKind kind, const QByteArray& block, int channel)
{
    const std::optional<Measurement> measurement = decodeMeasurement(kind, block);
    if (!measurement) {
        return std::nullopt;
    }
    // The one-channel kinds answer for their only channel whichever is asked.
    const auto c = static_cast<std::size_t>(std::clamp(channel, 1, measurement->channels) - 1);
    ChannelReading reading;
    reading.value = measurement->values.at(c);
    reading.raw = measurement->adc.at(c);
    reading.isNumber = !measurement->noNumber.at(c);
    if (kind == DeviceKind::OneChannel11 || kind == DeviceKind::Indicator) {
        reading.temperatureCode = measurement->temperatureAdc;
    }
    return reading;
}

Procedure::Procedure(Exchange& exchange_, ProcedureHooks hooks_)
    : exchange(exchange_), session(exchange_.session()), settings(exchange_.settings()), op(exchange_.op()),
      memory(exchange_), calibrator(exchange_), hooks(std::move(hooks_)), recording(hooks.recorder, session, settings)
{
    calibrator.setEnableMessages(settings.enableMessages);
    data.settlingInterval = settings.settingTimeAdc;
    ProcedureHooks& h = hooks;
    if (!h.writeAdcCoefficients) {
        h.writeAdcCoefficients = [this] { return writeAdcCoefficients(memory, kWholeProgress); };
    }
    if (!h.readAdcCoefficients) {
        h.readAdcCoefficients = [this] { return readAdcCoefficients(memory, kWholeProgress); };
    }
    if (!h.writeTemperatureCoefficients) {
        h.writeTemperatureCoefficients = [this] { return writeTemperatureCoefficients(memory, kWholeProgress); };
    }
    if (!h.readTemperatureCoefficients) {
        h.readTemperatureCoefficients = [this] { return readTemperatureCoefficients(memory, kWholeProgress); };
    }
    if (!h.writeDacCoefficients) {
        h.writeDacCoefficients = [this] { return writeDacCoefficients(memory, kWholeProgress); };
    }
    if (!h.readDacCoefficients) {
        h.readDacCoefficients = [this](int channel) { return readDacCoefficients(memory, channel, kWholeProgress); };
    }
    if (!h.writeManualCorrection) {
        h.writeManualCorrection = [this](ProgressRange progress) {
            return ManualCalibrationWrite(memory, progress, Closing::Close44);
        };
    }
    if (!h.writeOtherSettings) {
        h.writeOtherSettings = [this] { return writeOtherSettingsSegments(memory); };
    }
}

void Procedure::setCalibrationProgress(double percent)
{
    calibrationProgress_ = percent;
    op.setText(kCalibrationProgress, QString::number(static_cast<int>(std::lround(percent))));
}

void Procedure::advanceCalibrationProgress(double step)
{
    setCalibrationProgress(std::min(100.0, calibrationProgress_ + step));
}

void Procedure::log(const StepControls& controls, const QString& text)
{
    if (!controls.log.isEmpty()) {
        op.appendLine(controls.log, logStamp() + QStringLiteral("  ") + text);
    }
}

void Procedure::status(const StepControls& controls, const QString& text)
{
    if (!controls.status.isEmpty()) {
        op.setText(controls.status, text);
    }
    op.setText(kStepStatusName, text);
}

void Procedure::stepState(const StepControls& controls, int row, int state)
{
    if (!controls.steps.isEmpty()) {
        op.setStepState(controls.steps, row, state);
    }
}

void Procedure::setProgress(int percent)
{
    progress_ = percent;
    op.setProgress(percent);
}

void Procedure::startSettling()
{
    session.startSettling(data.settlingInterval);
}

bool Procedure::pause(int ms)
{
    return session.wait(ms, session.operationToken(), [this] { return session.cancelRequested.load(); });
}

bool Procedure::waitSettlingOrCancel(const StepControls& controls)
{
    const CancelToken token = session.operationToken();
    while (session.settling() && !session.cancelRequested) {
        // A second at a time, counting down what is left.
        status(controls, settlingStatusText(session.settlingRemainingMs()));
        if (!session.wait(kCountdownStepMs, token,
                          [this] { return session.cancelRequested.load() || !session.settling(); })) {
            return false;
        }
    }
    return !token.cancelled();
}

bool Procedure::askFinishQuestion(MessageIcon icon)
{
    if (session.run.stopRequested()) {
        return true; // nobody to ask: the run was stopped from outside
    }
    const QString text =
        session.run.verificationRunning() ? QStringLiteral("Завершить поверку?") : QStringLiteral("Завершить градуировку?");
    const QString caption = session.cancelRequested ? QStringLiteral("Внимание!") : QStringLiteral("Ошибка");
    return op.askYesNo(text, caption, icon);
}

bool Procedure::cancelQuestion(MessageIcon icon)
{
    session.finishConfirmed = true;
    if (askFinishQuestion(icon)) {
        return true;
    }
    session.finishConfirmed = false;
    session.cancelRequested = false;
    session.errorFlag = false;
    return false;
}

StepOutcome Procedure::kalibrActionProc(int action, int parameter, const std::function<void()>& finish,
                                        const StepControls& controls, int variant)
{
    const auto finishRun = [&] {
        recording.ending(session.cancelRequested ? RunResult::Cancelled : RunResult::Error,
                         stepEndingText(action, session.cancelRequested));
        if (session.cancelRequested && !controls.cancel.isEmpty()) {
            op.setText(controls.cancel, kCancelling);
            op.setEnabled(controls.cancel, false);
        }
        if (finish) {
            finish();
        }
        return StepOutcome::Finished;
    };
    for (;;) {
        if (session.run.stopRequested()) {
            // Stopped from outside (the command line was interrupted): no
            // further step, straight to the finish that restores the device.
            return finishRun();
        }
        session.errorFlag = false;
        if (!performAction(action, parameter, controls, variant) && !session.cancelRequested &&
            !session.finishConfirmed) {
            session.errorFlag = true;
        }
        if (session.operationToken().cancelled()) {
            // The operation was stopped from outside: finish without asking.
            session.cancelRequested = true;
            session.finishConfirmed = true;
        }
        if (!session.errorFlag && !session.cancelRequested) {
            return StepOutcome::GoOn;
        }
        bool finishNow = session.finishConfirmed;
        if (!finishNow) {
            finishNow = askFinishQuestion(MessageIcon::Warning);
            if (!finishNow && session.cancelRequested) {
                session.finishConfirmed = false;
                session.cancelRequested = false;
                session.errorFlag = false;
            }
        }
        if (finishNow) {
            return finishRun();
        }
        if (!session.errorFlag) {
            return StepOutcome::GoOn;
        }
    }
}

bool Procedure::performAction(int action, int parameter, const StepControls& controls, int variant)
{
    switch (action) {
    case 0: {
        const bool mode05 = kalibrovkaCAPRezhim(parameter) == kDacMode05;
        const int point = mode05 ? (variant == 0 ? 0 : 1) : (variant == 0 ? 2 : 4);
        return generateCurrent(*this, point, controls);
    }
    case 1:
        calibrator.generateCurrentKALM(parameter, controls.status, controls.log);
        return !session.errorFlag;
    case 2: {
        float* accumulators[] = {&data.lowPointValue, &data.highPointValue, &data.farthestLow, &data.farthestMid,
                                 &data.farthestHigh};
        if (variant >= 1 && variant <= 5) {
            *accumulators[variant - 1] = 0;
        }
        const bool measured = measureCurrent(parameter, controls);
        if (measured && !session.run.verificationRunning()) {
            recordDevicePoint(*this, parameter);
        }
        return measured;
    }
    case 3: {
        int slot = -1;
        if (session.run.verificationRunning()) {
            if (!session.run.acceptanceRunning() && hooks.advanceVerificationSteps) {
                hooks.advanceVerificationSteps();
            }
            slot = variant;
        } else {
            const bool mode05 = kalibrovkaCAPRezhim(parameter) == kDacMode05;
            constexpr int kSlots05[] = {0, 3, 1};
            constexpr int kSlots420[] = {2, 3, 4};
            if (variant >= 0 && variant <= 2) {
                slot = mode05 ? kSlots05[variant] : kSlots420[variant];
            }
        }
        if (slot < 0 || slot >= DeviceSession::kCalibratorSlots) {
            return true;
        }
        const bool measured = calibrator.measureCurrentKALM(slot, controls.status, controls.value, controls.log);
        if (measured && !session.run.verificationRunning()) {
            recordCalibratorPoint(*this, slot);
        }
        return measured;
    }
    case 4:
        return ustneobhZnachDoKalibrovkiACP(*this, parameter, controls);
    case 5:
        return reconnect();
    case 6: {
        if (!hooks.writeAdcCoefficients || !hooks.writeAdcCoefficients()) {
            return false;
        }
        if (data.temperatureCalibration) {
            return hooks.writeTemperatureCoefficients && hooks.writeTemperatureCoefficients() &&
                   hooks.readTemperatureCoefficients && hooks.readTemperatureCoefficients();
        }
        return true;
    }
    case 7:
        return gradCAPWrite(*this);
    case 9:
        return hooks.writeOtherSettings && hooks.writeOtherSettings();
    default:
        return true;
    }
}

bool Procedure::reconnect()
{
    if (hooks.reconnect) {
        return hooks.reconnect();
    }
    ConnectRequest request;
    request.address = session.address;
    request.portIndex = session.selectedPortIndex;
    request.speedIndex = session.connectionSpeedIndex;
    request.identityPageActive = false;
    request.enableMessages = settings.enableMessages;
    return connectDevice(exchange, request, {}).completed;
}

std::optional<QByteArray> Procedure::getMeasureData()
{
    const DeviceKind kind = session.identity().kind;
    // The progress bar belongs to the measurement: the read leaves it alone.
    const auto shown = static_cast<double>(progress_);
    // Read during the settling wait too, which the post-write pause shares.
    return memory.readMemoryBlockNow(0, measurementBlockSize(kind), true, true, {shown, shown}, SpaceMeasurement);
}

bool Procedure::measureCurrentProc(int point, bool accumulate, const StepControls& controls, bool* tooSmall)
{
    if (tooSmall) {
        *tooSmall = false;
    }
    const DeviceKind kind = session.identity().kind;
    std::optional<ChannelReading> reading;
    while (!reading) {
        const auto block = getMeasureData();
        if (block) {
            reading = channelReading(kind, *block, data.calibratedChannel);
            if (reading) {
                break;
            }
            session.errorFlag = true;
        }
        if (!session.cancelRequested || session.operationToken().cancelled()) {
            return false;
        }
        if (cancelQuestion(MessageIcon::Information)) {
            return false;
        }
    }

    if (!reading->isNumber) {
        // A failed measurement: nothing of it is shown, summed or judged.
        op.showMessage(QStringLiteral("Измеренное значение, полученное из прибора в точке ") +
                           QString::number(pointReference(point)) + QStringLiteral(" мА, не является числом"),
                       QStringLiteral("Ошибка"), MessageIcon::Error);
        session.errorFlag = true;
        return false;
    }
    if (!controls.value.isEmpty()) {
        op.setText(controls.value, measuredValueText(reading->value));
    }
    if (!controls.code.isEmpty()) {
        op.setText(controls.code, rawCodeText(reading->raw));
    }
    if (accumulate) {
        if (!controls.log.isEmpty()) {
            op.extendLastLine(controls.log, QStringLiteral("  ") + fixed4(reading->value) + QStringLiteral(" мА"));
        }
        const auto value = static_cast<float>(reading->value);
        const auto farther = [&](float& held, float reference) {
            if (held == 0 || std::fabs(value - reference) >= std::fabs(held - reference)) {
                held = value;
            }
        };
        switch (point) {
        case 0:
            data.lowPointValue += static_cast<float>(reading->raw);
            break;
        case 1:
            data.highPointValue += static_cast<float>(reading->raw);
            break;
        case 2:
            farther(data.farthestLow, data.lowReference);
            break;
        case 3:
            farther(data.farthestMid, data.midReference);
            break;
        case 4:
            farther(data.farthestHigh, data.highReference);
            break;
        default:
            break;
        }
        if ((kind == DeviceKind::OneChannel11 || kind == DeviceKind::Indicator) && reading->temperatureCode) {
            data.temperatureCodeSum += *reading->temperatureCode;
            ++data.temperatureSampleCount;
        }
    }
    if (reading->raw < kTooSmallCode) {
        op.showMessage(QStringLiteral(" Измеренный ток слишком мал.\r\n") +
                           QStringLiteral("Возможно, выбранный канал физически не подключен.\r\nПроверьте "
                                          "соединения и нажмите ОК."),
                       QStringLiteral("Внимание!"), MessageIcon::Error);
        startSettling();
        if (tooSmall) {
            *tooSmall = true;
        }
    }
    return true;
}

double Procedure::pointReference(int point) const
{
    switch (point) {
    case 0:
    case 2:
        return data.lowReference;
    case 3:
        return data.midReference;
    default:
        return data.highReference;
    }
}

bool Procedure::measureCurrent(int point, const StepControls& controls)
{
    const int samples = std::max(1, settings.measurementSamples);
    const int between = settings.timeBetweenMeasurements;
    // What the measurement adds, taken back when it starts over.
    const ProcedureData before = data;

    for (;;) {
        setProgress(0);
        status(controls, QStringLiteral("Ожидание окончания переходных процессов"));
        if (!settleWithReadings(point, controls)) {
            setProgress(0);
            return false;
        }

        bool restart = false;
        for (int k = 1; k <= samples && !restart; ++k) {
            status(controls, QStringLiteral("Измерение №") + QString::number(k));
            setProgress(static_cast<int>(100.0 / samples * k));
            if (!controls.log.isEmpty()) {
                op.appendLine(controls.log, logStamp() + QStringLiteral("  Измерение №") + QString::number(k));
            }
            bool tooSmall = false;
            if (!measureCurrentProc(point, true, controls, &tooSmall)) {
                setProgress(0);
                return false;
            }
            if (tooSmall) {
                if (!op.attended()) {
                    // Nobody can connect the channel: the step fails.
                    session.errorFlag = true;
                    setProgress(0);
                    return false;
                }
                // The channel was not connected: settle again and measure anew.
                restart = true;
                break;
            }
            if (k < samples) {
                status(controls, QStringLiteral("Пауза ") + QLocale().toString(between / 1000.0, 'g', 2) +
                                     QStringLiteral(" секунд(ы)"));
                for (;;) {
                    if (!pause(between)) {
                        session.errorFlag = true;
                        setProgress(0);
                        return false;
                    }
                    if (!session.cancelRequested) {
                        break;
                    }
                    if (cancelQuestion(MessageIcon::Warning)) {
                        setProgress(0);
                        return false;
                    }
                }
            }
        }
        if (restart) {
            data.lowPointValue = before.lowPointValue;
            data.highPointValue = before.highPointValue;
            data.farthestLow = before.farthestLow;
            data.farthestMid = before.farthestMid;
            data.farthestHigh = before.farthestHigh;
            data.temperatureCodeSum = before.temperatureCodeSum;
            data.temperatureSampleCount = before.temperatureSampleCount;
            continue;
        }
        if (point == 0) {
            data.lowPointValue /= static_cast<float>(samples);
        } else if (point == 1) {
            data.highPointValue /= static_cast<float>(samples);
        }
        setProgress(0);
        return true;
    }
}

bool Procedure::settleWithReadings(int point, const StepControls& controls)
{
    const CancelToken token = session.operationToken();
    while (session.settling()) {
        // What is left of the settling, then the next reading after
        // TimeBetweenMeasurements.
        status(controls, settlingStatusText(session.settlingRemainingMs()));
        if (!session.wait(settings.timeBetweenMeasurements, token,
                          [this] { return session.cancelRequested.load() || !session.settling(); })) {
            session.errorFlag = true;
            return false;
        }
        if (session.cancelRequested) {
            if (cancelQuestion(MessageIcon::Warning)) {
                return false;
            }
            continue;
        }
        if (!session.settling()) {
            break;
        }
        bool tooSmall = false;
        if (!measureCurrentProc(point, false, controls, &tooSmall)) {
            return false;
        }
        if (tooSmall && !op.attended()) {
            // The settling would start again for ever: nobody can connect the channel.
            session.errorFlag = true;
            return false;
        }
    }
    return true;
}

bool Procedure::readCurrentParameters(const StepControls& controls, bool markSaved)
{
    if (data.parametersSaved) {
        return true;
    }
    status(controls, QStringLiteral("Чтение текущих параметров прибора"));
    bool read = false;
    if (hooks.readWholeMemory) {
        read = hooks.readWholeMemory();
    } else {
        MemoryPages pages;
        read = eepromRead(exchange, {0, 100}, pages);
        if (read && hooks.memoryRead) {
            hooks.memoryRead(pages);
        }
    }
    if (!read) {
        session.errorFlag = true;
        return false;
    }
    data.savedImage = session.image(session.identity().kind);
    recording.memoryRead(data.savedImage);
    if (markSaved) {
        data.parametersSaved = true;
    }
    return true;
}

bool Procedure::writeParameters(ProgressRange progress)
{
    if (!ParamWrite(memory, progress)) {
        session.errorFlag = true;
        return false;
    }
    return true;
}

bool Procedure::parametersKnown() const
{
    const DeviceIdentity identity = session.identity();
    return identity.connected && data.savedImage.size() == session.image(identity.kind).size();
}

void Procedure::putBackSavedParameters()
{
    const DeviceIdentity identity = session.identity();
    // The saved bytes were read from this device during the run: they may
    // always go back, even into a segment whose write broke off meanwhile.
    const QList<ParamSegment> restored = paramReadSegments(identity.kind, identity.familyMajVer);
    for (const ParamSegment& segment : restored) {
        session.takeFromDevice(identity.kind, segment.position, data.savedImage.mid(segment.position, segment.length));
    }
    // The other segments the parameter write sends came with the same read.
    for (const ParamSegment& segment : paramWriteSegments(identity.kind, identity.familyMajVer)) {
        const bool amongRestored = std::any_of(restored.cbegin(), restored.cend(), [&](const ParamSegment& r) {
            return r.position == segment.position && r.length == segment.length;
        });
        if (!amongRestored) {
            session.markHeld(identity.kind, segment.position, segment.length, true);
        }
    }
}

} // namespace velt
