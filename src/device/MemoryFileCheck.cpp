/*
 * Judges a memory file against the layout of one device kind and family, and collects every reason
 * it fails as a readable line instead of stopping at the first. memoryFileFaults rejects a short
 * file at once. Otherwise it trims the contents to the layout size and pads them to the kind's
 * image size, so the field table can be read anywhere in them. It then runs the segment,
 * connection, field and range checks in that order over the same image. Each check only appends to
 * the shared list, so segment faults come first and range faults last.
 */
#include "device/MemoryFileCheck.h"

#include "device/Connect.h"
#include "device/MemoryImage.h"
#include "device/ParamPage.h"
#include "shell/LineSpeeds.h"
#include "shell/MemoryLayout.h"

#include <cmath>
#include <cstring>
#include <optional>

namespace velt {

namespace {

// Inclusive bounds that a shown field's value must lie within.
struct Limits {
    double min;
    double max;
};

// Every kind except the indicator has an output, so only the indicator skips the output range
// check.
bool isConverter(DeviceKind kind)
{
    return kind != DeviceKind::Indicator;
}

// The limits a device of the kind keeps a field in; nothing for a field
// only checked for being a number.
std::optional<Limits> fieldLimits(const char* name, DeviceKind kind, const QString& family)
{
    // Names are compared as text. A name that matches none of the branches below gets no limits,
    // so it is only checked for being finite.
    const auto is = [name](const char* other) { return std::strcmp(name, other) == 0; };
    // The input and output range ends may go down to -9999 on the two-channel kind, and only to
    // -1999 on every other kind.
    const double rangeLow = kind == DeviceKind::TwoChannel ? -9999 : -1999;
    if (is("NumChars")) {
        return Limits{0, static_cast<double>(numCharsLimit(kind))};
    }
    if (is("OtobrVelichina")) {
        // The stored index of kind 0 with "2" skips the missing item.
        const int items = static_cast<int>(unitsItems(family).size());
        return Limits{0, static_cast<double>(unitsStoredValue(items - 1, kind, family))};
    }
    if (is("NumUsred")) {
        // The averaging limit is 255 on OneChannel12 and 99 on every other kind.
        return Limits{0, kind == DeviceKind::OneChannel12 ? 255.0 : 99.0};
    }
    if (is("Rezhim")) {
        // Rezhim is an index into kOutputModeCount modes, so its largest value is that count less
        // one.
        return Limits{0, kOutputModeCount - 1.0};
    }
    if (is("ObrivCurrent")) {
        return Limits{0, 22.5};
    }
    if (is("InputMin") || is("InputMax") || is("OutputMin") || is("OutputMax")) {
        return Limits{rangeLow, 9999};
    }
    if (is("Level") || is("Level1") || is("Level2")) {
        return Limits{-1999, 9999};
    }
    if (is("Histeresis") || is("Histeresis1") || is("Histeresis2")) {
        return Limits{0, 9999};
    }
    if (is("Mazhoriki")) {
        return Limits{1, 8};
    }
    if (is("Pass")) {
        return Limits{0, 9999};
    }
    if (is("ChanelConfig")) {
        return Limits{0, 2};
    }
    if (is("IndicationTime")) {
        return Limits{2, 100};
    }
    if (is("Brightness")) {
        return Limits{0, 3};
    }
    return std::nullopt;
}

QString fieldLabel(const FieldRow& row, int channel)
{
    QString label = QString::fromLatin1(row.name);
    // The channel number is added for any numbered row, including rows made by withChannel with a
    // single channel.
    if (row.channels > 0) {
        label += QStringLiteral(" канала %1").arg(channel);
    }
    return label;
}

void checkSegments(const QByteArray& image, const MemoryLayout& layout, QStringList& faults)
{
    for (int i = 0; i < layout.segmentCount(); ++i) {
        // Segment numbers are reported from 1 and byte ranges as inclusive. A segment with start 0
        // and end 32 is reported as segment 1, bytes 0-31, because segmentSealed treats end as
        // exclusive.
        const int start = layout.segmentStart(i);
        const int end = layout.segmentEnd(i);
        if (!segmentSealed(image, start, end, layout.kind)) {
            faults << QStringLiteral("сегмент %1 (байты %2-%3): контрольная сумма не совпадает")
                          .arg(i + 1)
                          .arg(start)
                          .arg(end - 1);
        }
    }
}

void checkConnection(const QByteArray& image, DeviceKind kind, const QString& family, QStringList& faults)
{
    const AddressRange range = connectAddressRange(false, false);
    // The address is read directly from byte 9, which is the header's NetAddress row in every
    // layout. It is compared with the range that connectAddressRange gives for its two false
    // arguments.
    const int address = static_cast<std::uint8_t>(image.at(9));
    if (address < range.min || address > range.max) {
        faults << QStringLiteral("сетевой адрес %1 вне пределов %2-%3").arg(address).arg(range.min).arg(range.max);
    }
    // A layout without SpeedIndex yields -1, so that case is also judged by baudOfSpeedIndex. A
    // return of 0 counts as a speed outside the list.
    const int speedIndex = static_cast<int>(fieldValue(image, kind, family, "SpeedIndex").value_or(-1));
    if (baudOfSpeedIndex(speedIndex) == 0) {
        faults << QStringLiteral("номер скорости обмена %1 не из списка скоростей").arg(speedIndex);
    }
}

void checkFields(const QByteArray& image, DeviceKind kind, const QString& family, QStringList& faults)
{
    for (const FieldRow& row : fieldTable(kind, family)) {
        // The Level and Histeresis rows (OneChannel12's setpoints) have no control but are treated
        // as shown. They are F32, so they would not be skipped anyway; the flag matters because it
        // gives them limits.
        const bool shownByTable = std::strcmp(row.name, "Level") == 0 || std::strcmp(row.name, "Histeresis") == 0;
        // Hidden rows are skipped unless they are floats. A hidden F32 row is still read and must
        // be finite, but it is given no limits.
        if (row.display == Display::None && !shownByTable && row.type != FieldType::F32) {
            continue;
        }
        // An unnumbered row gives the single channel 1, so the loop runs once for it.
        for (int channel = row.firstIndex(); channel <= row.lastChannel(); ++channel) {
            const double value = fieldValue(image, row, channel);
            // Only F32 rows can be non-finite, because integer and bit reads always give finite
            // numbers. A non-finite value is reported and then not compared with limits.
            if (!std::isfinite(value)) {
                faults << QStringLiteral("%1 не число").arg(fieldLabel(row, channel));
                continue;
            }
            const auto limits = row.display == Display::None && !shownByTable
                                    ? std::nullopt
                                    : fieldLimits(row.name, kind, family);
            if (limits && (value < limits->min || value > limits->max)) {
                faults << QStringLiteral("%1 = %2 вне пределов %3..%4")
                              .arg(fieldLabel(row, channel))
                              .arg(value)
                              .arg(limits->min)
                              .arg(limits->max);
            }
        }
    }
}

// A conversion range whose ends are equal converts nothing: no device of a
// kind that has the range keeps one.
void checkRanges(const QByteArray& image, DeviceKind kind, const QString& family, QStringList& faults)
{
    struct Range {
        const char* min;
        const char* max;
        const char* what;
    };
    const Range ranges[] = {{"InputMin", "InputMax", "входного"}, {"OutputMin", "OutputMax", "выходного"}};
    for (const Range& range : ranges) {
        if (std::strcmp(range.min, "OutputMin") == 0 && !isConverter(kind)) {
            continue;
        }
        // Channels 1 to 4 are tried on every kind. fieldValue by name returns nothing for a
        // channel the layout lacks, so a one-channel layout only compares channel 1.
        for (int channel = 1; channel <= 4; ++channel) {
            const auto low = fieldValue(image, kind, family, range.min, channel);
            const auto high = fieldValue(image, kind, family, range.max, channel);
            // Only exact equality is a fault, so a reversed range passes here. A NaN end never
            // compares equal; checkFields reports it instead.
            if (low && high && *low == *high) {
                faults << QStringLiteral("диапазон %1 сигнала канала %2 пуст (%3..%4)")
                              .arg(QString::fromUtf8(range.what))
                              .arg(channel)
                              .arg(*low)
                              .arg(*high);
            }
        }
    }
}

} // namespace

QStringList memoryFileFaults(const QByteArray& contents, DeviceKind kind, const QString& family)
{
    const MemoryLayout& layout = memoryLayout(kind, family);
    // A short file gets this single fault and no other check. A longer file is accepted and its
    // extra bytes are ignored.
    if (contents.size() < layout.totalSize) {
        return {QStringLiteral("в файле %1 байт, память прибора занимает %2").arg(contents.size()).arg(layout.totalSize)};
    }
    // The field table reads within the kind's image, which may be larger than its layout.
    QByteArray image = contents.left(layout.totalSize);
    // std::max clamps the count at zero, so nothing is appended when the kind's image is no larger
    // than the layout.
    image.append(QByteArray(std::max(0, imageSize(kind) - layout.totalSize), '\0'));
    QStringList faults;
    checkSegments(image, layout, faults);
    checkConnection(image, kind, family, faults);
    checkFields(image, kind, family, faults);
    checkRanges(image, kind, family, faults);
    return faults;
}

} // namespace velt
