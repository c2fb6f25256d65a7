/*
 * Builds and writes a verification report: reportLines takes the device, class and field texts
 * from a ReportSource and gives a title, date, class, column heads and one row per channel;
 * reportBytes encodes the lines for the file; saveReport writes them in one go and shows the
 * file's error text when creating or writing fails. reportFileName adds the report extension when
 * the report filter was chosen.
 */
#include "procedures/VerificationReport.h"

#include "device/SerialNumber.h"
#include "procedures/ClassText.h"
#include "procedures/VerificationMath.h"
#include "readings/ArchiveName.h"
#include "shell/DateTimeLocale.h"
#include "shell/FileWrite.h"
#include "shell/Operator.h"
#include "shell/TextCodec.h"

namespace velt {

namespace {

// Which paths each channel row of a kind has: measurement, 0-5, 0-20, 4-20 mA.
struct ChannelRow {
    bool measurement;
    bool conversion;
};

QList<ChannelRow> channelRows(DeviceKind kind)
{
    switch (kind) {
    case DeviceKind::TwoChannel:
        // One entry per report row; OneChannel12's second row has only conversion paths and the
        // indicator only a measuring one.
        return {{true, true}, {true, true}};
    case DeviceKind::FourChannel:
        return {{true, true}, {true, true}, {true, true}, {true, true}};
    case DeviceKind::OneChannel11:
        return {{true, true}};
    case DeviceKind::Indicator:
        return {{true, false}};
    case DeviceKind::OneChannel12:
        return {{true, true}, {false, true}};
    }
    // A kind outside the named ones gives no channel rows.
    return {};
}

bool isXx(const QString& family)
{
    // For the four-channel kind, family "41" or "42" picks the XX title.
    return family == QLatin1String("41") || family == QLatin1String("42");
}

} // namespace

QString reportDeviceNumber(std::uint32_t serialWord)
{
    const SerialEdits edits = decodeSerialNo(serialWord);
    return edits.hyphen ? edits.number1 + QLatin1Char('-') + edits.number2 : edits.number1;
}

QString reportTitle(DeviceKind kind, const QString& family)
{
    switch (kind) {
    case DeviceKind::TwoChannel:
        return QStringLiteral("Поверка ВЕЛТ 5160/T1X  №");
    case DeviceKind::FourChannel:
        return isXx(family) ? QStringLiteral("Поверка ВЕЛТ 5160 Т11-XX/Т12-XX  №")
                            : QStringLiteral("Поверка ВЕЛТ 5160/T12–44  №");
    case DeviceKind::OneChannel11:
        return QStringLiteral("Поверка ВЕЛТ 5160/T12–11  №");
    case DeviceKind::Indicator:
        return QStringLiteral("Поверка ОРН 310/T2-5  №");
    case DeviceKind::OneChannel12:
        return QStringLiteral("Поверка ВЕЛТ 5160/T12–12  №");
    }
    return {};
}

QStringList reportLines(const ReportSource& source, const QDateTime& when, const QLocale& locale)
{
    QString first = reportTitle(source.kind, source.family) + reportDeviceNumber(source.serialWord);
    // The firmware text is added only when the connection stored one.
    if (!source.versionText.isEmpty()) {
        first += QStringLiteral("  ПО: ") + source.versionText;
    }
    // The class index is clamped as accuracyClassValue clamps it, and the text uses the given
    // locale.
    QString classText = accuracyClassTexts(locale).at(std::clamp(source.classIndex, 0, kAccuracyClassCount - 1));
    if (source.coef07) {
        classText += QStringLiteral(", ") + coefficient07Text(locale);
    }
    QStringList lines{first, localDateTimeText(when, dateTimeLocale()), QStringLiteral("Класс точности ") + classText,
                      QStringLiteral("Погрешности:"), QStringLiteral("АЦП\t\t0-5 мА\t\t0-20 мА\t\t4-20 мА")};
    const QString absent = QStringLiteral("Нет");
    int channel = 1;
    for (const ChannelRow& row : channelRows(source.kind)) {
        // fieldText is called with no check, so it must be set whenever the kind has rows.
        // Channels count from 1 in row order: an indicator row reads its measuring field, then
        // "Нет" three times.
        QStringList cells{row.measurement ? source.fieldText(measuringField(channel, source.fieldTail)) : absent};
        for (const OutputMode mode : kOutputModes) {
            cells.append(row.conversion ? source.fieldText(conversionField(mode, channel, source.fieldTail)) : absent);
        }
        lines.append(cells.join(QStringLiteral("\t\t")));
        ++channel;
    }
    return lines;
}

QByteArray reportBytes(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines) {
        // The last line gets CR LF as well.
        bytes += toCp1251(line) + "\r\n";
    }
    return bytes;
}

QString reportFileName(const QString& chosen, bool reportFilterSelected)
{
    if (!reportFilterSelected) {
        return chosen;
    }
    const qsizetype dot = chosen.lastIndexOf(QLatin1Char('.'));
    // Example: "a.txt" gives extension "txt" and becomes "a.txt.rep"; "a.rep" stays; a name with
    // no dot is compared whole, so "rep" stays "rep".
    const QString extension = dot < 0 ? chosen : chosen.mid(dot + 1);
    return extension == QLatin1String("rep") ? chosen : chosen + QStringLiteral(".rep");
}

bool saveReport(const QString& path, const QStringList& lines, Operator& op)
{
    WholeFileSave file(path);
    // A failure to create the file and a failure to write the data are shown under different
    // captions.
    if (!file.open()) {
        op.showMessage(file.errorString(), QStringLiteral("Создание файла"), MessageIcon::Error);
        return false;
    }
    if (!file.commit(reportBytes(lines))) {
        op.showMessage(file.errorString(), QStringLiteral("Запись данных в файл"), MessageIcon::Error);
        return false;
    }
    return true;
}

} // namespace velt
