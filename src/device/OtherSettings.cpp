/*
 * Maps the other-settings group (correction flags, password and, on OneChannel12, two brightness
 * values) between memory image bytes and page controls, and moves it to and from the device. The
 * group exists on three kinds, and each kind lists its segments with progress end values.
 * readOtherPage reads those segments into the session image and then decodes the controls.
 * writeOtherPage edits the image through encodeOther, which checks every value before it encodes
 * the changed controls into a copy, and then writes the segments. On the last segment that write
 * sends a closing request. Both reading and writing update session flags that record the
 * parameters as read.
 */
#include "device/OtherSettings.h"

#include "device/MemoryImage.h"
#include "device/PageEdits.h"
#include "device/SettingsChecks.h"
#include "shell/DeviceSession.h"

namespace velt {

namespace {

const QString kManual = QStringLiteral("chbManualCorrection");
const QString kTemperature = QStringLiteral("chbTemperatureCorrection");
const QString kPass = QStringLiteral("edPass");
const QString kLcd = QStringLiteral("edLCDBrightness");
const QString kLeds = QStringLiteral("edLEDsBrightness");

// The indicator's copy for the finishing routines: segment 9-22.
constexpr int kCopyPosition = 9;
constexpr int kCopyLength = 14;

bool hasBrightness(DeviceKind kind)
{
    return kind == DeviceKind::OneChannel12;
}

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// A field the layout lacks reads as 0. The family is passed empty, so the lookup goes by kind
// alone.
double field(const QByteArray& image, DeviceKind kind, const char* name)
{
    return fieldValue(image, kind, QString(), name).value_or(0);
}

void put(QByteArray& image, DeviceKind kind, const char* name, double value)
{
    // The group's fields are single-channel, so every write goes to channel 1.
    setFieldValue(image, kind, QString(), name, 1, value);
}

// The indicator keeps the copy; every kind notes that the parameters are known.
void markParametersRead(DeviceSession& session, DeviceKind kind)
{
    // Only the Indicator keeps a copy of bytes 9..22, taken from the session image as it stands
    // after the read or the encode.
    if (kind == DeviceKind::Indicator) {
        session.indicatorSettingsCopy = session.image(kind).mid(kCopyPosition, kCopyLength);
    }
    session.parametersRead = true;
}

} // namespace

bool hasOtherSettings(DeviceKind kind)
{
    return kind == DeviceKind::OneChannel11 || kind == DeviceKind::Indicator || kind == DeviceKind::OneChannel12;
}

QList<SettingsSegment> otherSettingsSegments(DeviceKind kind)
{
    switch (kind) {
    case DeviceKind::OneChannel11:
    case DeviceKind::Indicator:
        // Each entry is position, length and progress end; the first segment fills the bar to 50,
        // the second to 100.
        return {{9, 14, 50}, {85, 12, 100}};
    case DeviceKind::OneChannel12:
        return {{14, 8, 100}};
    default:
        return {};
    }
}

QStringList otherControls(DeviceKind kind)
{
    if (!hasOtherSettings(kind)) {
        return {};
    }
    QStringList names{kManual, kTemperature, kPass};
    if (hasBrightness(kind)) {
        names << kLcd << kLeds;
    }
    return names;
}

// Does nothing on kinds without the group. The password is shown as an integer, with any fraction
// of the stored value cut off.
void decodeOther(const QByteArray& image, DeviceKind kind, ControlState& state)
{
    if (!hasOtherSettings(kind)) {
        return;
    }
    state.set(kManual, flag(field(image, kind, "ManualCorrection") != 0));
    state.set(kTemperature, flag(field(image, kind, "TemperatureCorrection") != 0));
    state.set(kPass, QString::number(static_cast<int>(field(image, kind, "Pass"))));
    if (hasBrightness(kind)) {
        state.set(kLcd, QString::number(static_cast<int>(field(image, kind, "LCDBrightness"))));
        state.set(kLeds, QString::number(static_cast<int>(field(image, kind, "LEDsBrightness"))));
    }
}

bool encodeOther(const ControlState& state, DeviceKind kind, QByteArray& image, Operator& op)
{
    if (!hasOtherSettings(kind)) {
        return false;
    }
    // What the image shows now: a control still showing it keeps its field's bytes.
    ControlState stored;
    // The controls decoded from the image about to be written. Comparing them with the current
    // state tells which controls the user changed.
    decodeOther(image, kind, stored);
    const PageEdits edits(state, stored);

    // The checks run in order (password, then the LCD and LED brightness), and the first failure
    // returns before anything is encoded.
    const auto pass =
        checkedSetting(op, state.text(kPass), false, 0, 9999, QStringLiteral("Пароль должен лежать в диапазоне 0..9999!"));
    if (!pass) {
        return false;
    }
    QByteArray bytes = image;
    // An unchanged control leaves its field's bytes exactly as stored.
    const auto putEdited = [&](const QString& control, const char* field, double value) {
        if (edits.changed(control)) {
            put(bytes, kind, field, value);
        }
    };
    if (hasBrightness(kind)) {
        const auto lcd = checkedSetting(op, state.text(kLcd), false, 0, 8,
                                        QStringLiteral("Яркость ЖКИ индикатора должна лежать в диапазоне 0..8!"));
        if (!lcd) {
            return false;
        }
        const auto leds =
            checkedSetting(op, state.text(kLeds), false, 0, 8,
                           QStringLiteral("Яркость сетодиодных ин дикаторов должна лежать в диапазоне 0..8!"));
        if (!leds) {
            return false;
        }
        putEdited(kLcd, "LCDBrightness", *lcd);
        putEdited(kLeds, "LEDsBrightness", *leds);
    }
    // A check box counts as on only for the text "1"; any other text stores 0.
    putEdited(kManual, "ManualCorrection", state.text(kManual) == QLatin1String("1") ? 1 : 0);
    putEdited(kTemperature, "TemperatureCorrection", state.text(kTemperature) == QLatin1String("1") ? 1 : 0);
    putEdited(kPass, "Pass", *pass);
    // The image is replaced only after every check passed.
    image = bytes;
    return true;
}

// Every segment is planned in the write journal before the first one is sent. Each segment's
// progress starts where the previous one ended.
bool writeOtherSettingsSegments(MemoryAccess& memory)
{
    const QList<SettingsSegment> segments = otherSettingsSegments(memory.session().identity().kind);
    for (const SettingsSegment& segment : segments) {
        memory.session().writeJournal.plan(SpaceParameters, segment.position, segment.length);
    }
    double start = 0;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const SettingsSegment& segment = segments[i];
        // Only the last segment carries the closing request.
        const Closing closing = i + 1 == segments.size() ? Closing::Close44 : Closing::None;
        if (!memory.writeSegment(segment.position, segment.length, {start, segment.progressEnd}, closing)) {
            return false;
        }
        start = segment.progressEnd;
    }
    // On a kind with no segments nothing is sent and the result is false.
    return !segments.isEmpty();
}

bool readOtherPage(MemoryAccess& memory, ControlState& state)
{
    DeviceSession& session = memory.session();
    const DeviceKind kind = session.identity().kind;
    const QList<SettingsSegment> segments = otherSettingsSegments(kind);
    if (segments.isEmpty()) {
        return false;
    }
    double start = 0;
    for (const SettingsSegment& segment : segments) {
        // Stops at the first failing segment, before anything is decoded into the state.
        if (!memory.readSegment(segment.position, segment.length, {start, segment.progressEnd})) {
            return false;
        }
        start = segment.progressEnd;
    }
    decodeOther(session.image(kind), kind, state);
    if (kind == DeviceKind::Indicator) {
        markParametersRead(session, kind);
    }
    // Set for every kind that has the group, and only after the segments were read.
    session.readingsPreReadDone = true;
    return true;
}

bool writeOtherPage(MemoryAccess& memory, ControlState& state)
{
    DeviceSession& session = memory.session();
    const DeviceKind kind = session.identity().kind;
    if (!hasOtherSettings(kind)) {
        return false;
    }
    // While a procedure runs, kinds 2 and 3 write the image as it prepared it.
    const bool encode = kind == DeviceKind::OneChannel12 || !session.run.procedureRunning();
    QList<MemorySegment> segments;
    for (const SettingsSegment& segment : otherSettingsSegments(kind)) {
        segments.append({segment.position, segment.length});
    }
    // When not encoding, the lambda reports success without touching the image, so the segments go
    // out as the procedure left them.
    const auto change = [&](QByteArray& image) { return !encode || encodeOther(state, kind, image, memory.op()); };
    if (!memory.editSegments(segments, change)) {
        return false;
    }
    // Indicator and OneChannel12 get the mark after encoding. Only the Indicator also refreshes
    // its copy, because markParametersRead copies only on that kind.
    if (encode && kind != DeviceKind::OneChannel11) {
        markParametersRead(session, kind);
    }
    return writeOtherSettingsSegments(memory);
}

} // namespace velt
