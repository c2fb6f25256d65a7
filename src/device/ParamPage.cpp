/*
 * Handles the parameter page of each kind: which controls a target shows, how they decode from and
 * encode into the memory image, and which segments carry them to and from the device. A
 * ParamTarget names a channel page, or on a combined panel an input and output pair. Input-side
 * fields come from an input channel (on XX page targets chosen by the stored configuration),
 * output-side fields from an output channel. encodeParams checks every value before encoding only
 * the changed controls into a copy of the image. writeParamPage runs it inside editSegments and
 * then sends the write segments, the last of them closed.
 */
#include "device/ParamPage.h"

#include "device/SettingsChecks.h"

#include "device/ChannelMatrix.h"
#include "device/PageEdits.h"
#include "device/MemoryImage.h"
#include "shell/DeviceDescription.h"
#include "shell/DeviceSession.h"
#include "shell/NumberText.h"
#include "shell/Operator.h"

#include <QLocale>
#include <cmath>

namespace velt {

namespace {

const QString kErrorCaption = QStringLiteral("Ошибка");

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

bool hasOutput(DeviceKind kind)
{
    return kind != DeviceKind::Indicator;
}

bool hasUnits(DeviceKind kind)
{
    return kind != DeviceKind::FourChannel;
}

bool isXx(DeviceKind kind, const QString& family)
{
    return kind == DeviceKind::FourChannel && isXxFamily(family);
}

// The configuration the image holds (kind 1 with "41"/"42"), else "4 - 4".
int storedConfig(const QByteArray& image, DeviceKind kind, const QString& family)
{
    // Every device that is not XX reports 2, and a missing field also reads as 2.
    if (!isXx(kind, family)) {
        return 2;
    }
    return static_cast<int>(fieldValue(image, kind, family, "ChanelConfig").value_or(2));
}

// The image channel the input-side fields of a target come from.
int inputChannel(const QByteArray& image, DeviceKind kind, const QString& family, const ParamTarget& target)
{
    // An XX page target follows the stored configuration. With config 1, page 3 reads input 2.
    // Combined targets, and non-XX FourChannel page targets, use the target's own input.
    if (kind == DeviceKind::FourChannel && !target.combined) {
        return sourceInput(storedConfig(image, kind, family), target.output);
    }
    return kind == DeviceKind::TwoChannel || kind == DeviceKind::FourChannel ? target.input : 1;
}

int outputChannel(DeviceKind kind, const ParamTarget& target)
{
    // Indicator and OneChannel11 have one output, so every target reads output channel 1.
    return kind == DeviceKind::Indicator || kind == DeviceKind::OneChannel11 ? 1 : target.output;
}

QString named(const char* stem, const ParamTarget& target)
{
    return QLatin1String(stem) + target.suffix();
}


QString rangeMessage(bool minimum, bool input, int channel, DeviceKind kind)
{
    // The range in the text matches the low limit encodeParams checks: -9999 on TwoChannel, -1999
    // elsewhere.
    return QStringLiteral("%1 значение диапазона преобразования %2 сигнала \r\nдля %3 канала должно лежать в "
                          "пределах %4!")
        .arg(minimum ? QStringLiteral("Мимнимальное") : QStringLiteral("Максимальное"),
             input ? QStringLiteral("входного") : QStringLiteral("выходного"), QString::number(channel),
             kind == DeviceKind::TwoChannel ? QStringLiteral("-9999 .. 9999") : QStringLiteral("-1999 .. 9999"));
}

QString averagingMessage(const ParamTarget& target, int max)
{
    if (target.combined) {
        return QStringLiteral("Число усреднений должно лежать в пределах 0..%1!").arg(max);
    }
    if (target.output == 1) {
        return QStringLiteral("Число усреднений для 1 канала должно лежать в пределах 0..99!");
    }
    return QStringLiteral("Число усреднений для %1 канала должно лежать в пределах 0-99!").arg(target.output);
}

struct ErrorCurrentRule {
    double min;
    double max;
    const char* message;
};

// The most error current any DAC mode puts out, mA.
constexpr double kErrorCurrentMax = 22.5;

// The error current allowed in each DAC mode; mode 0 (DAC off) refuses it.
std::optional<ErrorCurrentRule> errorCurrentRule(int rezhim)
{
    // Mode 1 is 0-5 mA, 2 is 0-20 mA and 3 is 4-20 mA; any other mode yields no rule, and an
    // enabled error current is refused.
    switch (rezhim) {
    case 1:
        return ErrorCurrentRule{0, 6, "Ток обрыва для режима ЦАП 0-5 мА должен быть в пределах 0-6 мА!"};
    case 2:
        return ErrorCurrentRule{0, 22.5, "Ток обрыва для режима ЦАП 0-20 мА должен быть в пределах 0-22.5 мА!"};
    case 3:
        return ErrorCurrentRule{3.7, 22.5, "Ток обрыва для режима ЦАП 4-20 мА должен быть в пределах 3.7-22.5 мА!"};
    default:
        return std::nullopt;
    }
}

void put(QByteArray& image, DeviceKind kind, const QString& family, const char* name, int channel, double value)
{
    setFieldValue(image, kind, family, name, channel, value);
}

} // namespace

// OneChannel12 has one input but two outputs, so its targets differ in output only.
int inputCount(DeviceKind kind)
{
    switch (kind) {
    case DeviceKind::TwoChannel:
        return 2;
    case DeviceKind::FourChannel:
        return 4;
    default:
        return 1;
    }
}

int outputCount(DeviceKind kind)
{
    switch (kind) {
    case DeviceKind::TwoChannel:
        return 2;
    case DeviceKind::FourChannel:
        return 4;
    case DeviceKind::OneChannel12:
        return 2;
    default:
        return 1;
    }
}

bool hasChannelPages(DeviceKind kind)
{
    return kind != DeviceKind::OneChannel12;
}

bool hasCombinedPanel(DeviceKind kind, const QString& family)
{
    return kind == DeviceKind::OneChannel12 || isXx(kind, family);
}

bool paramTargetValid(DeviceKind kind, const QString& family, const ParamTarget& target)
{
    // An input or output outside the kind's counts is refused first. For example, a TwoChannel
    // target with output 3 is invalid.
    if (target.output < 1 || target.output > outputCount(kind) || target.input < 1 || target.input > inputCount(kind)) {
        return false;
    }
    // A combined target needs the combined panel. A page target needs channel pages, and its input
    // must equal its output, so OneChannel12 takes only combined targets.
    return target.combined ? hasCombinedPanel(kind, family) : hasChannelPages(kind) && target.input == target.output;
}

bool paramTargetOnMatrix(const QByteArray& image, DeviceKind kind, const QString& family, const ParamTarget& target)
{
    // A page target always passes; a combined pair must be a cell of the matrix the stored
    // configuration allows.
    return !target.combined ||
           matrixCells(kind, family, storedConfig(image, kind, family)).contains(MatrixCell{target.input, target.output});
}

int numCharsLimit(DeviceKind kind)
{
    return kind == DeviceKind::TwoChannel ? 4 : 3;
}

QStringList unitsItems(const QString& family)
{
    // The family string picks the units list, and a family not listed gets the last list.
    if (family == QLatin1String("2")) {
        return {"Нет", "°С", "кгс/см.кв.", "МПа", "кПа", "RH%"};
    }
    if (family == QLatin1String("6") || family == QLatin1String("7") || family == QLatin1String("5")) {
        return {"Нет", "°С", "%", "кгс/см.кв.", "МПа", "кПа", "Па", "мм"};
    }
    return {"Нет", "°С", "%", "кгс/см.кв.", "МПа", "кПа", "RH%"};
}

int unitsStoredValue(int index, DeviceKind kind, const QString& family)
{
    // TwoChannel family "2" has no "%" item, so items from index 2 up are stored one higher. For
    // example, index 2 ("кгс/см.кв.") is stored as 3; unitsItemIndex undoes it.
    return kind == DeviceKind::TwoChannel && family == QLatin1String("2") && index >= 2 ? index + 1 : index;
}

int unitsItemIndex(int stored, DeviceKind kind, const QString& family)
{
    return kind == DeviceKind::TwoChannel && family == QLatin1String("2") && stored > 1 ? stored - 1 : stored;
}

QString CountValue::shown() const
{
    // A count shows its whole number; a time shows stored tenths, so stored 25 gives "2.5".
    return count ? QString::number(stored) : formatGeneral(stored * 0.1, 5);
}

CountValue countRule(double typed)
{
    // Values above the threshold become a whole count: 3.4 gives stored 3 as a count. At or below
    // it the value becomes tenths: 0.5 gives stored 5, shown "0.5".
    if (typed > 0.9444444) {
        return {static_cast<int>(std::floor(typed + 0.5)), true};
    }
    return {static_cast<int>(std::floor(10 * typed + 0.5)), false};
}

int sourceInput(int config, int page)
{
    // Config 0 feeds every page from input 1. Config 1 feeds pages 1-2 from input 1 and pages 3-4
    // from input 2. Any other config feeds each page from its own input.
    switch (config) {
    case 0:
        return 1;
    case 1:
        return page <= 2 ? 1 : 2;
    default:
        return page;
    }
}

QString sourceMessage(int config, int page)
{
    // With config 2 each page has its own input, and there is no source to report.
    if (config != 0 && config != 1) {
        return {};
    }
    return QStringLiteral("Источник сигнала - вход %1!").arg(sourceInput(config, page));
}

const QStringList& inputSideStems()
{
    static const QStringList stems{QStringLiteral("edNumChars"), QStringLiteral("edNumUsred"),
                                   QStringLiteral("edInputMin"), QStringLiteral("edInputMax"),
                                   QStringLiteral("chbSQRT")};
    return stems;
}

void applyChannelConfig(const QByteArray& image, DeviceKind kind, const QString& family, ControlState& state)
{
    if (!isXx(kind, family)) {
        return;
    }
    const int config = storedConfig(image, kind, family);
    // Only pages fed from another input are re-decoded. Their input-side controls take the source
    // input's values, replacing what decodeFields set from the page's own channel.
    for (int page = 1; page <= inputCount(kind); ++page) {
        if (sourceInput(config, page) == page) {
            continue;
        }
        // The page's own decode already takes its input side from the source input.
        ControlState fed;
        decodeParams(image, kind, family, ParamTarget::page(page), fed);
        for (const QString& stem : inputSideStems()) {
            const QString name = stem + QString::number(page);
            state.set(name, fed.text(name));
        }
    }
}

QStringList paramControls(DeviceKind kind, const QString& family, const ParamTarget& target)
{
    // The order here is the page order the command line lists.
    QStringList names{named("edNumChars", target), named("edNumUsred", target)};
    if (hasUnits(kind)) {
        names << named("cbOtobrVelichina", target);
    }
    names << named("chbSQRT", target) << named("edInputMin", target) << named("edInputMax", target);
    if (hasOutput(kind)) {
        names << named("edOutputMin", target) << named("edOutputMax", target) << named("cbRezhim", target)
              << named("chbObriv", target) << named("cbObrivCurrent", target);
    }
    if (isXx(kind, family)) {
        names << QStringLiteral("rb14") << QStringLiteral("rb24") << QStringLiteral("rb44");
    }
    return names;
}

void decodeParams(const QByteArray& image, DeviceKind kind, const QString& family, const ParamTarget& target,
                  ControlState& state)
{
    const int in = inputChannel(image, kind, family, target);
    const int out = outputChannel(kind, target);
    auto value = [&](const char* name, int channel) { return fieldValue(image, kind, family, name, channel); };
    auto whole = [&](const char* name, int channel) { return static_cast<qint64>(value(name, channel).value_or(0)); };

    state.set(named("edNumChars", target), QString::number(whole("NumChars", in)));
    if (kind == DeviceKind::OneChannel12) {
        // OneChannel12 keeps a single averaging value on channel 1, with a flag saying whether it
        // is a count or tenths.
        const bool count = whole("UsredAsCount", 1) != 0;
        state.set(named("edNumUsred", target), CountValue{static_cast<int>(whole("NumUsred", 1)), count}.shown());
    } else {
        state.set(named("edNumUsred", target), QString::number(whole("NumUsred", in)));
    }
    if (hasUnits(kind)) {
        state.set(named("cbOtobrVelichina", target),
                  QString::number(unitsItemIndex(static_cast<int>(whole("OtobrVelichina", in)), kind, family)));
    }
    state.set(named("chbSQRT", target), flag(whole("SQRT", in) != 0));
    state.set(named("edInputMin", target), formatGeneral(*value("InputMin", in), 5));
    state.set(named("edInputMax", target), formatGeneral(*value("InputMax", in), 5));
    if (hasOutput(kind)) {
        state.set(named("edOutputMin", target), formatGeneral(*value("OutputMin", out), 5));
        state.set(named("edOutputMax", target), formatGeneral(*value("OutputMax", out), 5));
        state.set(named("cbRezhim", target), QString::number(whole("Rezhim", out)));
        state.set(named("chbObriv", target), flag(whole("Obriv", out) != 0));
        state.set(named("cbObrivCurrent", target), formatGeneral(*value("ObrivCurrent", out), 5));
    }
    if (isXx(kind, family)) {
        // The three radios mirror the stored configuration, one showing "1" for configs 0 to 2.
        const int config = storedConfig(image, kind, family);
        state.set(QStringLiteral("rb14"), flag(config == 0));
        state.set(QStringLiteral("rb24"), flag(config == 1));
        state.set(QStringLiteral("rb44"), flag(config == 2));
    }
}

bool encodeParams(const ControlState& state, DeviceKind kind, const QString& family, const ParamTarget& target,
                  QByteArray& image, ControlState& shown, Operator& op)
{
    // What the image shows now: a control still showing it keeps its field's bytes.
    ControlState stored;
    // Decoded with the same target, so each control is compared with what the image currently
    // shows for it.
    decodeParams(image, kind, family, target, stored);
    const PageEdits edits(state, stored);
    const auto edited = [&](const char* stem) { return edits.changed(named(stem, target)); };

    const int n = target.messageChannel();
    const int limit = numCharsLimit(kind);
    const auto numChars = checkedSetting(
        op, state.text(named("edNumChars", target)), false, 0, limit,
        QStringLiteral("Число знаков после запятой для %1 канала должно лежать в пределах 0-%2!").arg(n).arg(limit));
    if (!numChars) {
        return false;
    }

    const bool countRuleKind = kind == DeviceKind::OneChannel12;
    // Only the combined OneChannel12 panel, with its count rule, allows up to 255.
    const int averagingMax = target.combined && countRuleKind ? 255 : 99;
    const auto numUsred = checkedSetting(op, state.text(named("edNumUsred", target)), countRuleKind && target.combined, 0,
                                  averagingMax, averagingMessage(target, averagingMax));
    if (!numUsred) {
        return false;
    }

    // On the Indicator the error current is never enabled, because there is no output.
    const bool obriv = hasOutput(kind) && state.text(named("chbObriv", target)) == QLatin1String("1");
    const int rezhim = state.text(named("cbRezhim", target)).toInt();
    // The combo's value is taken as a single-precision number, the field's own.
    const auto errorCurrent = typedSettingValue(state.text(named("cbObrivCurrent", target)), NumberForm::Single);
    // An enabled error current must fit its DAC mode. For example, mode 3 refuses 3.5 mA because
    // that is below 3.7.
    if (obriv) {
        const auto rule = errorCurrentRule(rezhim);
        if (!rule) {
            op.showMessage(QStringLiteral("Ток ошибки разрешен, но ЦАП отключен. Включите ЦАП!"), kErrorCaption,
                           MessageIcon::Error);
            return false;
        }
        if (!errorCurrent || *errorCurrent < rule->min || *errorCurrent > rule->max) {
            op.showMessage(QString::fromUtf8(rule->message), kErrorCaption, MessageIcon::Error);
            return false;
        }
    } else if (hasOutput(kind) && edited("cbObrivCurrent")) {
        // Switched off it is stored all the same: a value typed must be one some DAC mode could put out.
        if (!errorCurrent) {
            op.showMessage(QStringLiteral("Ток ошибки должен быть числом!"), kErrorCaption, MessageIcon::Error);
            return false;
        }
        if (*errorCurrent < 0 || *errorCurrent > kErrorCurrentMax) {
            op.showMessage(QStringLiteral("Ток обрыва должен быть в пределах 0-22.5 мА!"), kErrorCaption,
                           MessageIcon::Error);
            return false;
        }
    }

    // Both minimum and maximum of every range share this low limit and the high limit 9999.
    const double low = kind == DeviceKind::TwoChannel ? -9999 : -1999;
    struct Range {
        const char* control;
        const char* field;
        bool minimum;
        bool input;
    };
    const Range ranges[] = {{"edInputMin", "InputMin", true, true},
                            {"edInputMax", "InputMax", false, true},
                            {"edOutputMin", "OutputMin", true, false},
                            {"edOutputMax", "OutputMax", false, false}};
    double rangeValues[4] = {};
    for (int r = 0; r < 4; ++r) {
        // Output ranges are neither checked nor encoded on the Indicator.
        if (!ranges[r].input && !hasOutput(kind)) {
            continue;
        }
        const auto v = checkedSetting(op, state.text(named(ranges[r].control, target)), true, low, 9999,
                               rangeMessage(ranges[r].minimum, ranges[r].input, n, kind));
        if (!v) {
            return false;
        }
        rangeValues[r] = *v;
    }

    // Every value passed: encode what the user changed into a copy, so a
    // refusal above changed nothing; the rest keeps its stored bytes.
    QByteArray bytes = image;
    // Encoding writes the input side to the target's own input on TwoChannel and FourChannel, and
    // to channel 1 elsewhere.
    const int in = kind == DeviceKind::TwoChannel || kind == DeviceKind::FourChannel ? target.input : 1;
    const int out = outputChannel(kind, target);
    const auto putEdited = [&](const char* control, const char* field, int channel, double value) {
        if (edited(control)) {
            put(bytes, kind, family, field, channel, value);
        }
    };
    putEdited("edNumChars", "NumChars", in, *numChars);
    if (!edited("edNumUsred")) {
        // The count or the time the device holds, and which of the two it is, stay as they are.
    } else if (countRuleKind) {
        // The typed value is normalized by the count rule, and the page is shown the text it now
        // stands for. For example, typing "3.4" shows "3".
        const CountValue counted = countRule(*numUsred);
        put(bytes, kind, family, "NumUsred", 1, counted.stored);
        put(bytes, kind, family, "UsredAsCount", 1, counted.count ? 1 : 0);
        shown.set(named("edNumUsred", target), counted.shown());
    } else {
        put(bytes, kind, family, "NumUsred", in, *numUsred);
    }
    if (hasUnits(kind)) {
        // The combo item index is turned back into the stored units value before writing.
        putEdited("cbOtobrVelichina", "OtobrVelichina", in,
                  unitsStoredValue(state.text(named("cbOtobrVelichina", target)).toInt(), kind, family));
    }
    putEdited("chbSQRT", "SQRT", in, state.text(named("chbSQRT", target)) == QLatin1String("1") ? 1 : 0);
    putEdited("edInputMin", "InputMin", in, rangeValues[0]);
    putEdited("edInputMax", "InputMax", in, rangeValues[1]);
    if (hasOutput(kind)) {
        putEdited("edOutputMin", "OutputMin", out, rangeValues[2]);
        putEdited("edOutputMax", "OutputMax", out, rangeValues[3]);
        putEdited("cbRezhim", "Rezhim", out, rezhim);
        putEdited("chbObriv", "Obriv", out, obriv ? 1 : 0);
        if (edited("cbObrivCurrent")) {
            put(bytes, kind, family, "ObrivCurrent", out, *errorCurrent);
        }
    }
    const QStringList radios{QStringLiteral("rb14"), QStringLiteral("rb24"), QStringLiteral("rb44")};
    // Any radio change rewrites the config. If several radios read "1", the later one in the loop
    // wins.
    if (isXx(kind, family) && edits.anyChanged(radios)) {
        for (int config = 0; config < 3; ++config) {
            if (state.text(radios.at(config)) == QLatin1String("1")) {
                put(bytes, kind, family, "ChanelConfig", 1, config);
            }
        }
    }
    // Only now does the caller's image change.
    image = bytes;
    return true;
}

// Each entry is position and length in parameter memory; XX families add the segment at 162.
QList<ParamSegment> paramReadSegments(DeviceKind kind, const QString& family)
{
    switch (kind) {
    case DeviceKind::TwoChannel:
        return {{9, 48}};
    case DeviceKind::FourChannel:
        if (isXxFamily(family)) {
            return {{62, 70}, {132, 22}, {154, 8}, {162, 3}};
        }
        return {{62, 70}, {132, 22}, {154, 8}};
    case DeviceKind::OneChannel11:
        return {{9, 14}, {70, 15}};
    case DeviceKind::Indicator:
        return {{9, 14}};
    case DeviceKind::OneChannel12:
        // OneChannel12's segments are read in this order, not by ascending position.
        return {{14, 8}, {109, 11}, {22, 9}, {120, 17}};
    }
    return {};
}

QList<ParamSegment> paramWriteSegments(DeviceKind kind, const QString& family)
{
    QList<ParamSegment> segments = paramReadSegments(kind, family);
    if (kind == DeviceKind::OneChannel11 || kind == DeviceKind::Indicator) {
        // OneChannel11 and Indicator also write bytes 85..96, which the parameter read leaves out.
        segments.append({85, 12});
    }
    return segments;
}

bool readParamSegments(MemoryAccess& memory, ProgressRange progress)
{
    const DeviceIdentity identity = memory.session().identity();
    const QList<ParamSegment> segments = paramReadSegments(identity.kind, identity.familyMajVer);
    // The range is split evenly across segments: four segments over 0..100 get 25 each.
    const double step = (progress.end - progress.start) / segments.size();
    for (const ParamSegment& segment : segments) {
        // Every segment is planned in the write journal before any read goes out.
        memory.session().writeJournal.plan(SpaceParameters, segment.position, segment.length);
    }
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const double from = progress.start + step * static_cast<double>(i);
        if (!memory.readSegment(segments[i].position, segments[i].length, {from, from + step})) {
            return false;
        }
    }
    return true;
}

bool ParamWrite(MemoryAccess& memory, ProgressRange progress)
{
    const DeviceIdentity identity = memory.session().identity();
    const QList<ParamSegment> segments = paramWriteSegments(identity.kind, identity.familyMajVer);
    const double step = (progress.end - progress.start) / segments.size();
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const double from = progress.start + step * static_cast<double>(i);
        // Only the last segment carries the closing request.
        const Closing closing = i + 1 == segments.size() ? Closing::Close44 : Closing::None;
        if (!memory.writeSegment(segments[i].position, segments[i].length, {from, from + step}, closing)) {
            return false;
        }
    }
    return true;
}

bool readParamPage(MemoryAccess& memory, const ParamTarget& target, ControlState& state)
{
    // The page's segments are read over the whole progress bar before the target is decoded from
    // the session image.
    if (!readParamSegments(memory, {0, 100})) {
        return false;
    }
    const DeviceIdentity identity = memory.session().identity();
    decodeParams(memory.session().image(identity.kind), identity.kind, identity.familyMajVer, target, state);
    return true;
}

bool writeParamPage(MemoryAccess& memory, const ParamTarget& target, ControlState& state)
{
    const DeviceIdentity identity = memory.session().identity();
    const auto encode = [&](QByteArray& image) {
        // The state is passed as both source and shown, so a normalized averaging value appears on
        // the page itself.
        return encodeParams(state, identity.kind, identity.familyMajVer, target, image, state, memory.op());
    };
    // A failed check inside encodeParams stops the edit, and nothing is sent.
    if (!memory.editSegments(paramWriteSegments(identity.kind, identity.familyMajVer), encode)) {
        return false;
    }
    return ParamWrite(memory, {0, 100});
}

} // namespace velt
