/*
 * Collects one run's record from begin to complete and hands it to an optional recorder at the
 * start, at each point and at the end. begin fills the device, link, calibrator and settings
 * fields from the session and clears the flags. The point, pathResult, ending, overrule and
 * memoryRead calls act only while the run is active. complete stamps the end, takes the memory
 * after, and derives the changes to the coefficients from the two memory images.
 */
#include "procedures/RunRecording.h"

#include "calibrator/CalibratorLink.h"
#include "device/MemoryImage.h"
#include "device/SerialNumber.h"
#include "shell/DeviceDescription.h"
#include "shell/DeviceSession.h"
#include "shell/LineSpeeds.h"
#include "shell/Settings.h"

#include <QSysInfo>
#include <QUuid>

#include <pwd.h>
#include <unistd.h>

namespace velt {

namespace {

// Coefficient cells by the runs that change them: the input's cells and
// the temperature correction for the ADC, the output's four cells for the DAC.
constexpr const char* kAdcCoefficients[] = {"NullDreyf", "ScaleCorr", "NullDreyfT", "ScaleCorrT1", "ScaleCorrT2",
                                            "GradTpart"};
constexpr const char* kDacCoefficients[] = {"NullDreif05", "MasKoef05", "NullDreif420", "MasKoef420"};

} // namespace

QString loginName()
{
    // The first non-empty value of the three environment variables wins; the password database is
    // the fallback, and the result is an empty string when it has no entry.
    for (const char* name : {"USER", "LOGNAME", "USERNAME"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty()) {
            return value;
        }
    }
    const passwd* entry = getpwuid(getuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

namespace {

void addCoefficients(QList<RunCoefficient>& out, const RunRecord& record, const QByteArray& before,
                     const QByteArray& after, std::initializer_list<const char*> names, int channel)
{
    const auto kind = static_cast<DeviceKind>(record.deviceKind);
    for (const char* name : names) {
        // A field not found for the channel is looked up for channel 1, and a field found for
        // neither is left out of the list.
        const FieldRow* row = findField(kind, record.family, name, channel);
        if (!row) {
            row = findField(kind, record.family, name, 1);
        }
        if (!row) {
            continue;
        }
        // A field without channels is read at channel 1; otherwise the channel is clamped into the
        // field's range, so channel 5 of a field whose range ends at 4 reads channel 4.
        const int ch = row->channels == 0 ? 1 : std::clamp(channel, row->firstIndex(), row->lastChannel());
        RunCoefficient c;
        c.name = QString::fromLatin1(name);
        // The channel suffix, as in "NullDreyf[2]", appears only for fields with more than one
        // channel.
        if (row->channels > 1) {
            c.name += QStringLiteral("[%1]").arg(ch);
        }
        // Each value takes four bytes, so the image must reach the field's offset plus 4: a field
        // at offset 100 needs at least 104 bytes, or that side stays empty.
        const int end = fieldOffset(*row, ch) + 4;
        if (before.size() >= end) {
            c.before = fieldValue(before, *row, ch);
        }
        if (after.size() >= end) {
            c.after = fieldValue(after, *row, ch);
        }
        out.append(c);
    }
}

} // namespace

QString serialText(const QByteArray& image, int deviceKind)
{
    const auto word = fieldValue(image, static_cast<DeviceKind>(deviceKind), QString(), "SerialNo");
    if (!word) {
        return {};
    }
    const SerialEdits edits = decodeSerialNo(static_cast<std::uint32_t>(*word));
    // The decoded serial has one or two numbers; when there are two, they are joined with a
    // hyphen.
    return edits.hyphen ? edits.number1 + QLatin1Char('-') + edits.number2 : edits.number1;
}

QList<RunCoefficient> runCoefficients(const RunRecord& record, const QByteArray& before, const QByteArray& after)
{
    QList<RunCoefficient> out;
    // An all-channel calibration takes both the ADC list and the DAC list.
    const bool adc = record.kind == RunKind::AdcCalibration || record.kind == RunKind::AllChannelCalibration;
    const bool dac = record.kind == RunKind::DacCalibration || record.kind == RunKind::AllChannelCalibration;
    if (adc) {
        addCoefficients(out, record, before, after,
                        {kAdcCoefficients[0], kAdcCoefficients[1], kAdcCoefficients[2], kAdcCoefficients[3],
                         kAdcCoefficients[4], kAdcCoefficients[5]},
                        record.inputChannel);
    }
    if (adc) {
        // The manual correction an ADC calibration clears, when it did.
        QList<RunCoefficient> manual;
        addCoefficients(manual, record, before, after, {"ManualScaleFactor", "ManualNullDreyf"}, record.inputChannel);
        for (const RunCoefficient& c : manual) {
            // A manual value is listed only when it changed; an absent value next to a present one
            // also counts as changed, but two absent values do not.
            if (c.before != c.after) {
                out.append(c);
            }
        }
    }
    if (dac) {
        addCoefficients(out, record, before, after,
                        {kDacCoefficients[0], kDacCoefficients[1], kDacCoefficients[2], kDacCoefficients[3]},
                        record.outputChannel);
    }
    return out;
}

RunRecording::RunRecording(RunRecorder* recorder, const DeviceSession& session, const Settings& settings)
    : recorder_(recorder), session_(session), settings_(settings)
{
}

void RunRecording::begin(RunKind kind, int inputChannel, int outputChannel)
{
    const DeviceIdentity identity = session_.identity();
    RunRecord r;
    r.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    r.kind = kind;
    r.started = QDateTime::currentDateTimeUtc();
    r.deviceKind = static_cast<int>(identity.kind);
    r.deviceType = deviceKindName(identity.kind, identity.familyMajVer);
    r.family = identity.familyMajVer;
    r.firmware = identity.versionText;
    r.memoryBefore = session_.image(identity.kind);
    // The serial number only as read from this device: an image never read
    // would give 0, a number no device has.
    if (session_.holds(identity.kind, 0, 4)) {
        r.serial = serialText(r.memoryBefore, r.deviceKind);
    }
    r.port = session_.currentPort();
    r.address = session_.address;
    r.baud = baudOfSpeedIndex(session_.connectionSpeedIndex);
    // A factory-settings run uses no calibrator, so its calibrator fields stay empty.
    if (kind != RunKind::FactorySettings) {
        r.calibratorModel = calibratorModelName(session_.calibratorModel, settings_);
        r.calibratorPort = session_.calibratorPort.get();
        r.calibratorAddress = session_.calibratorAddress;
    }
    r.inputChannel = inputChannel;
    r.outputChannel = outputChannel;
    r.settlingAdc = settings_.settingTimeAdc;
    r.settlingDac = settings_.settingTimeDac;
    r.settlingDacMode = settings_.settingTimeDacMode;
    r.timeBetweenMeasurements = settings_.timeBetweenMeasurements;
    r.measurementSamples = settings_.measurementSamples;
    r.operatorName = loginName();
    r.computer = QSysInfo::machineHostName();
    r.programVersion = QStringLiteral(VELT_VERSION);
    // This replaces the whole record, dropping the points, paths, conditions and temperature of
    // any earlier run.
    record_ = r;
    active_ = true;
    endingNoted_ = false;
    memoryReadDone_ = false;
    if (recorder_) {
        recorder_->started(record_);
    }
}

void RunRecording::conditions(const QString& classText, double admissible, bool coef07, const QStringList& modes)
{
    record_.classText = classText;
    record_.admissibleError = admissible;
    record_.coef07 = coef07;
    record_.modes = modes;
}

void RunRecording::temperature(double celsius)
{
    record_.temperature = celsius;
}

void RunRecording::point(const RunPoint& point)
{
    // Points outside an active run are dropped; the recorder sees the whole record with the new
    // point appended.
    if (!active_) {
        return;
    }
    record_.points.append(point);
    if (recorder_) {
        recorder_->measured(record_, point);
    }
}

void RunRecording::pathResult(const RunPathResult& result)
{
    if (active_) {
        record_.paths.append(result);
    }
}

void RunRecording::ending(RunResult result, const QString& message)
{
    // The first ending noted stands, and later ones are ignored until overrule or the next begin.
    if (!active_ || endingNoted_) {
        return;
    }
    endingNoted_ = true;
    record_.result = result;
    record_.message = message;
}

void RunRecording::overrule(RunResult result, const QString& message)
{
    if (!active_) {
        return;
    }
    endingNoted_ = true;
    record_.result = result;
    record_.message = message;
}

void RunRecording::memoryRead(const QByteArray& image)
{
    // Only the first image read during a run is kept; it replaces the memory before and the serial
    // number that begin took from the session.
    if (!active_ || memoryReadDone_) {
        return;
    }
    memoryReadDone_ = true;
    record_.memoryBefore = image;
    record_.serial = serialText(image, record_.deviceKind);
}

void RunRecording::complete()
{
    // A second complete, or one without begin, does nothing.
    if (!active_) {
        return;
    }
    active_ = false;
    if (!endingNoted_) {
        // A run that ends without any noted ending counts as failed, not interrupted.
        record_.result = RunResult::Failed;
    }
    record_.ended = QDateTime::currentDateTimeUtc();
    record_.memoryAfter = session_.image(static_cast<DeviceKind>(record_.deviceKind));
    if (record_.serial.isEmpty() && session_.holds(static_cast<DeviceKind>(record_.deviceKind), 0, 4)) {
        record_.serial = serialText(record_.memoryAfter, record_.deviceKind);
    }
    // The coefficients are computed after memoryAfter is taken, by comparing the memory as read
    // before with the memory at the end.
    record_.coefficients = runCoefficients(record_, record_.memoryBefore, record_.memoryAfter);
    if (recorder_) {
        recorder_->completed(record_);
    }
}

} // namespace velt
