/*
 * Maps each coefficient page (ADC, DAC, temperature correction, manual correction) to a memory
 * segment per device kind and to the table fields inside that segment, and moves values between
 * the memory image and the window's named controls. pageCells is the shared step: it picks the
 * table cells lying in the page's segment and orders them by offset, and the control list,
 * decoding and encoding all walk it. A write first checks every control's text against per-kind
 * rules, then encodes only the edited cells into a copy of the image and sends the segment. A read
 * fetches the segment and decodes it into a control state.
 */
#include "procedures/CoefficientPages.h"

#include "device/SettingsChecks.h"

#include "device/MemoryImage.h"
#include "device/PageEdits.h"
#include "shell/DeviceSession.h"
#include "shell/NumberText.h"
#include "shell/Operator.h"

#include <QLocale>
#include <algorithm>
#include <array>
#include <utility>

namespace velt {

namespace {

const QString kErrorCaption = QStringLiteral("Ошибка");

// The rows of kSegments and kPageFields follow the CoefficientPage enum order, which pageIndex
// relies on.
constexpr int kPageCount = 4;

// Segment of each page (rows) on each kind (columns 0-4); length 0: none.
constexpr std::array<std::array<CoefficientSegment, kDeviceKindCount>, kPageCount> kSegments{{
    {{{57, 12}, {12, 17}, {23, 13}, {23, 13}, {31, 12}}}, // ADC
    {{{69, 18}, {29, 33}, {85, 12}, {0, 0}, {137, 17}}},  // DAC
    {{{87, 9}, {0, 0}, {36, 9}, {36, 9}, {43, 8}}},       // temperature correction
    {{{0, 0}, {0, 0}, {45, 4}, {45, 4}, {51, 11}}},       // manual correction
}};

// The device fields each page shows; other bytes of a segment (the password
// that shares the one-channel converter's DAC segment, reserved bytes) are
// written back as the image holds them.
const std::array<QStringList, kPageCount> kPageFields{{
    {"NullDreyf", "ScaleCorr", "NullDreyfT", "ScaleCorrT1", "ScaleCorrT2"},
    {"NullDreif05", "MasKoef05", "NullDreif420", "MasKoef420"},
    {"GradTpart", "Tmin", "Tmax", "AdcK1", "AdcK2", "DacK1", "DacK2"},
    {"ManualScaleFactor", "ManualNullDreyf"},
}};

// Per-kind channel counts: the ADC count drives the per-channel checks, and the DAC count bounds
// the channel coefficientPageExists accepts; column 3 has no DAC output, matching its empty DAC
// segment.
constexpr std::array<int, kDeviceKindCount> kAdcChannels{2, 4, 1, 1, 1};
constexpr std::array<int, kDeviceKindCount> kDacChannels{2, 4, 1, 0, 2};

// The enum value indexes the table rows directly, and at() throws for a value past the last row.
int pageIndex(CoefficientPage page)
{
    return static_cast<int>(page);
}

// The kinds whose ADC cells are 16-bit whole numbers (the others keep reals).
bool wholeAdcCells(DeviceKind kind)
{
    return kind == DeviceKind::TwoChannel || kind == DeviceKind::FourChannel;
}

// A control of the page and the field cell behind it.
struct Cell {
    const FieldRow* row;
    int channel;
    // The byte position fieldOffset gives for this channel, used both to test membership of the
    // segment and to sort.
    int offset;
    QString control;
};

// The cells of a page's segment that a control shows, in memory order; for
// the DAC only those of the channel.
QList<Cell> pageCells(CoefficientPage page, DeviceKind kind, const QString& family, int channel)
{
    const auto segment = coefficientSegment(page, kind);
    if (!segment || !coefficientPageExists(page, kind, channel)) {
        return {};
    }
    const QStringList& fields = kPageFields.at(pageIndex(page));
    QList<Cell> cells;
    for (const FieldRow& row : fieldTable(kind, family)) {
        if (row.display == Display::None || !fields.contains(QLatin1String(row.name))) {
            continue;
        }
        for (int c = row.firstIndex(); c <= row.lastChannel(); ++c) {
            const int offset = fieldOffset(row, c);
            // Half-open test: position + length is the first byte after the segment.
            if (offset < segment->position || offset >= segment->position + segment->length) {
                continue;
            }
            // DAC cells of other outputs in the segment are skipped, so one page shows and writes
            // one output.
            if (page == CoefficientPage::Dac && c != channel) {
                continue;
            }
            cells.append({&row, c, offset, controlName(row, c)});
        }
    }
    // Sorting by offset gives memory order whatever the table's row order, and coefficientControls
    // passes that order on.
    std::sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.offset < b.offset; });
    return cells;
}

// Temperature-correction checks depend on the kind: TwoChannel checks two cells in -127..127,
// FourChannel checks none, and every other kind checks three in -99..99.
QList<CoefficientCheck> adcChecks(DeviceKind kind)
{
    QList<CoefficientCheck> checks;
    if (wholeAdcCells(kind)) {
        for (int n = 1; n <= adcChannelCount(kind); ++n) {
            const QString number = QString::number(n);
            checks.append({QStringLiteral("edNullDreyf") + number, false, 0, 32767,
                           QStringLiteral("Смещение нуля для %1 канала должно лежать в пределах 0-32767!").arg(n)});
            checks.append(
                {QStringLiteral("edScaleCorr") + number, false, 0, 32767,
                 QStringLiteral("Масштабный коэффициент для %1 канала должен лежать в пределах 0-32767!").arg(n)});
        }
    } else {
        checks.append({QStringLiteral("edNullDreyf1"), true, -99, 99,
                       QStringLiteral("Смещение нуля для 1 канала должно лежать в пределах -99.0 .. 99.0!")});
        checks.append(
            {QStringLiteral("edScaleCorr1"), true, -99, 99,
             QStringLiteral("Масштабный коэффициент 1 для 1 канала должен лежать в пределах -99.0 .. 99.0!")});
    }
    if (kind == DeviceKind::TwoChannel) {
        checks.append({QStringLiteral("edNullDreyfT"), false, -127, 127,
                       QStringLiteral("Смещение нуля для температурной коррекции прибора должно лежать в пределах "
                                      "-127 .. 127!")});
        checks.append({QStringLiteral("edScaleCorrT1"), false, -127, 127,
                       QStringLiteral("Масштабный коэффициент для температурной коррекции прибора должен лежать в "
                                      "пределах -127 .. 127!")});
    } else if (kind != DeviceKind::FourChannel) {
        checks.append({QStringLiteral("edNullDreyfT"), false, -99, 99,
                       QStringLiteral("Смещение нуля для температурной коррекции прибора должно лежать в пределах "
                                      "-99 .. 99!")});
        checks.append({QStringLiteral("edScaleCorrT1"), false, -99, 99,
                       QStringLiteral("Масштабный коэффициент 1 для температурной коррекции прибора должен лежать в "
                                      "пределах -99 .. 99!")});
        checks.append({QStringLiteral("edScaleCorrT2"), false, -99, 99,
                       QStringLiteral("Масштабный коэффициент 2 температурной коррекции прибора должен лежать в "
                                      "пределах -99 .. 99!")});
    }
    return checks;
}

// Four whole-number checks of 0..65535 for one output, with the channel number appended to each
// control stem and put into its message.
QList<CoefficientCheck> dacChecks(int channel)
{
    const QString n = QString::number(channel);
    const std::pair<const char*, QString> cells[] = {
        {"ed05NullDreif", QStringLiteral("Смещение нуля режима 0-5 для %1 канала должно лежать в пределах 0-65536!")},
        {"ed05MasKoef",
         QStringLiteral("Масштабный коэффициент режима 0-5 для %1 канала должен лежать в пределах 0-65536!")},
        {"ed420NullDreif", QStringLiteral("Смещение нуля для режима 4-20 %1 канала должно лежать в пределах 0-65536!")},
        {"ed420MasKoef",
         QStringLiteral("Масштабный коэффициент для режима 4-20 для %1 канала должен лежать в пределах 0-65536!")},
    };
    QList<CoefficientCheck> checks;
    for (const auto& [stem, message] : cells) {
        checks.append({QLatin1String(stem) + n, false, 0, 65535, message.arg(n)});
    }
    return checks;
}

// The three temperature cells always use -127..127; the four coefficients use it only on
// TwoChannel and -99..99 otherwise, and the message's range text follows the same choice.
QList<CoefficientCheck> temperatureChecks(DeviceKind kind)
{
    QList<CoefficientCheck> checks{
        {QStringLiteral("edGradTpart"), false, -127, 127,
         QStringLiteral("Температура прибора должна лежать в пределах -127 .. 127!")},
        {QStringLiteral("edTmin"), false, -127, 127,
         QStringLiteral("Минимальная температура коррекции должна лежать в пределах -127 .. 127!")},
        {QStringLiteral("edTmax"), false, -127, 127,
         QStringLiteral("Максимальная температура коррекции должна лежать в пределах -127 .. 127!")},
    };
    const bool wide = kind == DeviceKind::TwoChannel;
    const double limit = wide ? 127 : 99;
    const QString range = wide ? QStringLiteral("-127 .. 127") : QStringLiteral("-99 .. 99");
    const std::pair<const char*, const char*> coefficients[] = {
        {"edAdcK1", "АЦП Ka"}, {"edAdcK2", "АЦП Kb"}, {"edDacK1", "ЦАП Ka"}, {"edDacK2", "ЦАП Kb"}};
    for (const auto& [control, label] : coefficients) {
        checks.append(
            {QLatin1String(control), false, -limit, limit,
             QStringLiteral("Коэффициент %1 должен лежать в пределах %2!").arg(QString::fromUtf8(label), range)});
    }
    return checks;
}

// Both manual cells are parsed as whole numbers (isFloat false) within -99..99.
QList<CoefficientCheck> manualChecks()
{
    return {
        {QStringLiteral("edManualNullDreyf"), false, -99, 99,
         QStringLiteral("Смещение нуля ручной коррекции должно лежать в пределах -99..99!")},
        {QStringLiteral("edManualScaleFactor"), false, -99, 99,
         QStringLiteral("Масштабный коэффициент ручной коррекции должен лежать в пределах -99..99!")},
    };
}

DeviceIdentity identityOf(MemoryAccess& memory)
{
    return memory.session().identity();
}

// The page's state after a read, put into the window's controls.
void showThroughOperator(Operator& op, const ControlState& state)
{
    for (const QString& name : state.names()) {
        op.setText(name, state.text(name));
    }
}

// Nothing is shown when the read fails; the controls keep their previous texts.
bool readAndShow(MemoryAccess& memory, CoefficientPage page, int channel, ProgressRange progress)
{
    ControlState state;
    if (!readCoefficientPage(memory, page, channel, state, progress)) {
        return false;
    }
    showThroughOperator(memory.op(), state);
    return true;
}

} // namespace

// Returns nothing for a zero-length entry, so a caller can test existence directly.
std::optional<CoefficientSegment> coefficientSegment(CoefficientPage page, DeviceKind kind)
{
    const CoefficientSegment segment = kSegments.at(pageIndex(page)).at(toInt(kind));
    return segment.length == 0 ? std::nullopt : std::optional<CoefficientSegment>(segment);
}

int adcChannelCount(DeviceKind kind)
{
    return kAdcChannels.at(toInt(kind));
}

int dacChannelCount(DeviceKind kind)
{
    return kDacChannels.at(toInt(kind));
}

// A page exists when its kind has a segment. The DAC page also needs channel 1..dacChannelCount:
// channel 3 exists on column 1 (4 outputs) but not on column 0 (2 outputs). Other pages ignore the
// channel.
bool coefficientPageExists(CoefficientPage page, DeviceKind kind, int channel)
{
    if (!coefficientSegment(page, kind)) {
        return false;
    }
    return page != CoefficientPage::Dac || (channel >= 1 && channel <= dacChannelCount(kind));
}

QStringList coefficientControls(CoefficientPage page, DeviceKind kind, const QString& family, int channel)
{
    QStringList names;
    for (const Cell& cell : pageCells(page, kind, family, channel)) {
        names.append(cell.control);
    }
    return names;
}

// F32 cells are formatted with formatGeneral(value, 5); the others as whole numbers, where the
// qint64 cast drops any fraction.
void decodeCoefficients(const QByteArray& image, DeviceKind kind, const QString& family, CoefficientPage page,
                        int channel, ControlState& state)
{
    for (const Cell& cell : pageCells(page, kind, family, channel)) {
        const double value = fieldValue(image, *cell.row, cell.channel);
        state.set(cell.control, cell.row->type == FieldType::F32 ? formatGeneral(value, 5)
                                                                 : QString::number(static_cast<qint64>(value)));
    }
}

// Empty when the page does not exist for this kind and channel, so firstFailedCheck then finds no
// failure.
QList<CoefficientCheck> coefficientChecks(CoefficientPage page, DeviceKind kind, int channel)
{
    if (!coefficientPageExists(page, kind, channel)) {
        return {};
    }
    switch (page) {
    case CoefficientPage::Adc:
        return adcChecks(kind);
    case CoefficientPage::Dac:
        return dacChecks(channel);
    case CoefficientPage::Temperature:
        return temperatureChecks(kind);
    case CoefficientPage::Manual:
        return manualChecks();
    }
    return {};
}

// Returns the first check, in list order, whose text does not parse as its type, or, with
// checkRanges set, lies outside min..max. Unparsable text fails even with ranges off.
std::optional<CoefficientCheck> firstFailedCheck(const ControlState& state, CoefficientPage page, DeviceKind kind,
                                                 int channel, bool checkRanges)
{
    for (const CoefficientCheck& check : coefficientChecks(page, kind, channel)) {
        const auto value = typedSettingValue(state.text(check.control), check.isFloat);
        if (!value || (checkRanges && (*value < check.min || *value > check.max))) {
            return check;
        }
    }
    return std::nullopt;
}

bool encodeCoefficients(const ControlState& state, DeviceKind kind, const QString& family, CoefficientPage page,
                        int channel, QByteArray& image, Operator& op, bool checkRanges)
{
    if (const auto failed = firstFailedCheck(state, page, kind, channel, checkRanges)) {
        op.showMessage(failed->message, kErrorCaption, MessageIcon::Error);
        return false;
    }
    // Every value passed: encode into a copy, so a refusal here or above
    // changes nothing. Reals for the real cells, whole numbers for the
    // others; a value the cell cannot hold (unchecked ranges) is refused
    // with the cell's message rather than stored cut down.
    // A cell still showing what the image holds keeps its bytes.
    QByteArray bytes = image;
    ControlState stored;
    // Decoding the untouched image gives the texts the controls are compared against to decide
    // which cells were edited.
    decodeCoefficients(image, kind, family, page, channel, stored);
    const PageEdits edits(state, stored);
    const QList<CoefficientCheck> checks = coefficientChecks(page, kind, channel);
    for (const Cell& cell : pageCells(page, kind, family, channel)) {
        if (!edits.changed(cell.control)) {
            continue;
        }
        // The parse form follows the cell's field type, which can differ from the check's isFloat.
        const auto value = typedSettingValue(state.text(cell.control),
                                             cell.row->type == FieldType::F32 ? NumberForm::Single : NumberForm::Whole);
        // A changed text that fails this parse is skipped, so its bytes stay as the image holds
        // them.
        if (!value) {
            continue;
        }
        if (!fieldHolds(*cell.row, *value)) {
            // Every check naming this control shows its message; a control with no check is
            // refused without a message.
            for (const CoefficientCheck& check : checks) {
                if (check.control == cell.control) {
                    op.showMessage(check.message, kErrorCaption, MessageIcon::Error);
                }
            }
            return false;
        }
        setFieldValue(bytes, *cell.row, cell.channel, *value);
    }
    // The copy replaces the image only after every changed cell fitted.
    image = bytes;
    return true;
}

// Returns false without any transfer when the connected kind has no segment for the page.
bool readCoefficientSegment(MemoryAccess& memory, CoefficientPage page, ProgressRange progress)
{
    const auto segment = coefficientSegment(page, identityOf(memory).kind);
    return segment && memory.readSegment(segment->position, segment->length, progress);
}

bool writeCoefficientSegment(MemoryAccess& memory, CoefficientPage page, ProgressRange progress, Closing closing)
{
    const auto segment = coefficientSegment(page, identityOf(memory).kind);
    return segment && memory.writeSegment(segment->position, segment->length, progress, closing);
}

bool readCoefficientPage(MemoryAccess& memory, CoefficientPage page, int channel, ControlState& state,
                         ProgressRange progress)
{
    const DeviceIdentity identity = identityOf(memory);
    // The existence check runs before any read, so an out-of-range DAC channel costs no transfer.
    if (!coefficientPageExists(page, identity.kind, channel) || !readCoefficientSegment(memory, page, progress)) {
        return false;
    }
    // Decodes the session's image for the connected kind, using the identity taken before the
    // read.
    decodeCoefficients(memory.session().image(identity.kind), identity.kind, identity.familyMajVer, page, channel,
                       state);
    return true;
}

bool writeCoefficientPage(MemoryAccess& memory, CoefficientPage page, int channel, const ControlState& state,
                          ProgressRange progress, Closing finishing)
{
    DeviceSession& session = memory.session();
    const DeviceIdentity identity = session.identity();
    if (!coefficientPageExists(page, identity.kind, channel)) {
        return false;
    }
    // Every page except Manual ends with Close44. Manual uses Close11One on OneChannel12 and the
    // caller's finishing on every other kind.
    Closing closing = Closing::Close44;
    if (page == CoefficientPage::Manual) {
        closing = identity.kind == DeviceKind::OneChannel12 ? Closing::Close11One : finishing;
    }
    // While a procedure runs, only the DAC page encodes its controls, and without range checks;
    // every other page sends the segment as the image holds it. Outside a procedure every page
    // encodes with its ranges checked.
    const bool procedure = session.run.procedureRunning();
    const bool encode = !procedure || page == CoefficientPage::Dac;
    const auto change = [&](QByteArray& image) {
        return !encode || encodeCoefficients(state, identity.kind, identity.familyMajVer, page, channel, image,
                                             memory.op(), !procedure);
    };
    const auto segment = coefficientSegment(page, identity.kind);
    // editSegments gets the segment and the change; a false from either stops before
    // writeCoefficientSegment sends anything.
    if (!segment || !memory.editSegments({{segment->position, segment->length}}, change)) {
        return false;
    }
    return writeCoefficientSegment(memory, page, progress, closing);
}

bool ManualCalibrationWrite(MemoryAccess& memory, ProgressRange progress, Closing finishing, const ControlState& state)
{
    // Channel 1, since the manual page ignores the channel.
    return writeCoefficientPage(memory, CoefficientPage::Manual, 1, state, progress, finishing);
}

bool writeAdcCoefficients(MemoryAccess& memory, ProgressRange progress)
{
    // Sends the ADC segment as the image already holds it, without encoding any control.
    return writeCoefficientSegment(memory, CoefficientPage::Adc, progress);
}

bool readAdcCoefficients(MemoryAccess& memory, ProgressRange progress)
{
    return readAndShow(memory, CoefficientPage::Adc, 1, progress);
}

bool writeTemperatureCoefficients(MemoryAccess& memory, ProgressRange progress)
{
    // Sends the segment as the image holds it; no control text is encoded.
    return writeCoefficientSegment(memory, CoefficientPage::Temperature, progress);
}

bool readTemperatureCoefficients(MemoryAccess& memory, ProgressRange progress)
{
    return readAndShow(memory, CoefficientPage::Temperature, 1, progress);
}

bool writeDacCoefficients(MemoryAccess& memory, ProgressRange progress)
{
    // Sends the whole DAC segment, every output's bytes, as the image holds them.
    return writeCoefficientSegment(memory, CoefficientPage::Dac, progress);
}

bool readDacCoefficients(MemoryAccess& memory, int channel, ProgressRange progress)
{
    if (!readAndShow(memory, CoefficientPage::Dac, channel, progress)) {
        return false;
    }
    // Only during a procedure does the channel's read button confirm the successful read.
    if (memory.session().run.procedureRunning()) {
        memory.op().setCaption(QStringLiteral("btnGradCapRead") + QString::number(channel),
                               QStringLiteral("OK, прочитано!"), 13);
    }
    return true;
}

bool readManualCorrection(MemoryAccess& memory, ProgressRange progress)
{
    return readAndShow(memory, CoefficientPage::Manual, 1, progress);
}

QString coefficientReadCaption(CoefficientPage page)
{
    // Empty for a value outside the four pages; coefficientWriteCaption does the same.
    switch (page) {
    case CoefficientPage::Adc:
        return QStringLiteral("Чтение параметров градуировки АЦП");
    case CoefficientPage::Dac:
        return QStringLiteral("Чтение параметров градуировки ЦАП");
    case CoefficientPage::Temperature:
        return QStringLiteral("Чтение параметров корректировки температуры");
    case CoefficientPage::Manual:
        return QStringLiteral("Чтение ручных коррекций");
    }
    return {};
}

QString coefficientWriteCaption(CoefficientPage page)
{
    switch (page) {
    case CoefficientPage::Adc:
        return QStringLiteral("Запись параметров градуировки АЦП");
    case CoefficientPage::Dac:
        return QStringLiteral("Запись параметров градуировки ЦАП");
    case CoefficientPage::Temperature:
        return QStringLiteral("Запись параметров корректировки температуры");
    case CoefficientPage::Manual:
        return QStringLiteral("Запись ручных коррекций");
    }
    return {};
}

} // namespace velt
