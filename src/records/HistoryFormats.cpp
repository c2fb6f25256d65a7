#include "records/HistoryFormats.h"

#include "procedures/ClassText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace velt {

namespace {

// A cell as CSV writes it. A cell a spreadsheet would take for a formula
// (beginning with = + - @, a tab or a line end) gets a leading apostrophe,
// which spreadsheets show as text and do not display; so does one beginning
// with an apostrophe, so that reading the file back strips exactly one.
QString csvField(const QString& cell)
{
    QString text = cell;
    if (!text.isEmpty() && QStringLiteral("=+-@\t\r\n'").contains(text.front())) {
        text.prepend(QLatin1Char('\''));
    }
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QLatin1Char('\r'))) {
        return text;
    }
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString channelsText(const RunRecord& run)
{
    if (run.kind == RunKind::FactorySettings) {
        return QString();
    }
    return QString::number(run.inputChannel) + QLatin1Char('/') + QString::number(run.outputChannel);
}

QString optionalNumber(const std::optional<double>& value)
{
    return value ? recordNumber(*value) : QStringLiteral("—");
}

} // namespace

QString escapedLineText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            // Other control characters and separators that end a line on a
            // terminal are written by their code.
            if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.unicode() == 0x2028 || c.unicode() == 0x2029 ||
                c.unicode() == 0x85) {
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            } else {
                out += c;
            }
        }
    }
    return out;
}

QString recordNumber(double value)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 6);
}

namespace {

QString fixedText(const std::optional<double>& value, int decimals)
{
    if (!value) {
        return QStringLiteral("—");
    }
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(*value, 'f', decimals);
}

} // namespace

QString currentText(const std::optional<double>& milliamps)
{
    return fixedText(milliamps, 4);
}

QString errorText(const std::optional<double>& percent)
{
    return fixedText(percent, 4);
}

QString readingText(const std::optional<double>& value)
{
    return value ? recordNumber(*value) : QStringLiteral("—");
}

QString verdictText(const std::optional<bool>& passed)
{
    return !passed ? QString() : (*passed ? QStringLiteral("годен") : QStringLiteral("не годен"));
}

QString localTimeText(const QDateTime& utc)
{
    return utc.isValid() ? utc.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) : QString();
}

QStringList historyColumns()
{
    return {QStringLiteral("ID"),          QStringLiteral("Начало"),     QStringLiteral("Окончание"),
            QStringLiteral("Процедура"),   QStringLiteral("Прибор"),     QStringLiteral("Серийный номер"),
            QStringLiteral("Вход/выход"),  QStringLiteral("Итог"),       QStringLiteral("Оператор"),
            QStringLiteral("Компьютер"),   QStringLiteral("Сообщение")};
}

QStringList historyRow(const RunRecord& run)
{
    QString message = run.message;
    message.replace(QLatin1Char('\r'), QString()).replace(QLatin1Char('\n'), QStringLiteral("; "));
    return {run.id,
            localTimeText(run.started),
            localTimeText(run.ended),
            runKindTitle(run.kind),
            run.deviceType,
            run.serial,
            channelsText(run),
            runResultTitle(run.result),
            run.operatorName,
            run.computer,
            message};
}

QString historyTable(const QList<RunRecord>& runs)
{
    // The table leaves out the message; the id is cut to 8 characters,
    // which "history show" accepts. A line end or tab in any field is
    // written as \n, \r, \t (a backslash as \\), so each run is one line.
    const qsizetype columns = historyColumns().size() - 1;
    QList<QStringList> rows{historyColumns().mid(0, columns)};
    for (const RunRecord& run : runs) {
        QStringList row = historyRow(run).mid(0, columns);
        row[0] = row[0].left(8);
        for (QString& field : row) {
            field = escapedLineText(field);
        }
        rows.append(row);
    }
    QList<qsizetype> widths(columns, 0);
    for (const QStringList& row : rows) {
        for (qsizetype c = 0; c < columns; ++c) {
            widths[c] = std::max(widths[c], row.at(c).size());
        }
    }
    QString text;
    for (const QStringList& row : rows) {
        QString line;
        for (qsizetype c = 0; c < columns; ++c) {
            line += c + 1 < columns ? row.at(c).leftJustified(widths[c] + 2) : row.at(c);
        }
        text += line.trimmed() + QLatin1Char('\n');
    }
    return text;
}

QByteArray historyCsv(const QList<RunRecord>& runs, bool byteOrderMark)
{
    QString text;
    const auto addRow = [&text](const QStringList& cells) {
        QStringList fields;
        for (const QString& cell : cells) {
            fields.append(csvField(cell));
        }
        text += fields.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    };
    addRow(historyColumns());
    for (const RunRecord& run : runs) {
        addRow(historyRow(run));
    }
    QByteArray bytes = byteOrderMark ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    return bytes + text.toUtf8();
}

QByteArray historyJson(const QList<RunRecord>& runs)
{
    QJsonArray array;
    for (const RunRecord& run : runs) {
        QJsonObject o;
        o.insert(QStringLiteral("id"), run.id);
        o.insert(QStringLiteral("procedure"), runKindName(run.kind));
        o.insert(QStringLiteral("started"), run.started.toString(Qt::ISODateWithMs));
        o.insert(QStringLiteral("ended"), run.ended.isValid() ? QJsonValue(run.ended.toString(Qt::ISODateWithMs))
                                                               : QJsonValue(QJsonValue::Null));
        o.insert(QStringLiteral("outcome"), runResultName(run.result));
        o.insert(QStringLiteral("message"), run.message);
        o.insert(QStringLiteral("deviceKind"), run.deviceKind);
        o.insert(QStringLiteral("deviceType"), run.deviceType);
        o.insert(QStringLiteral("firmware"), run.firmware);
        o.insert(QStringLiteral("serial"), run.serial);
        o.insert(QStringLiteral("port"), run.port);
        o.insert(QStringLiteral("address"), run.address);
        o.insert(QStringLiteral("baud"), run.baud);
        o.insert(QStringLiteral("calibrator"), run.calibratorModel);
        o.insert(QStringLiteral("inputChannel"), run.inputChannel);
        o.insert(QStringLiteral("outputChannel"), run.outputChannel);
        o.insert(QStringLiteral("operator"), run.operatorName);
        o.insert(QStringLiteral("computer"), run.computer);
        o.insert(QStringLiteral("programVersion"), run.programVersion);
        array.append(o);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

QString runDetailsText(const RunRecord& run)
{
    QStringList lines;
    const auto add = [&lines](const QString& name, const QString& value) {
        lines.append(name + QStringLiteral(": ") + value);
    };
    add(QStringLiteral("ID"), run.id);
    add(QStringLiteral("Процедура"), runKindTitle(run.kind));
    add(QStringLiteral("Начало"), localTimeText(run.started));
    add(QStringLiteral("Окончание"), localTimeText(run.ended));
    add(QStringLiteral("Итог"), runResultTitle(run.result));
    if (!run.message.isEmpty()) {
        QString message = run.message;
        add(QStringLiteral("Сообщение"), message.remove(QLatin1Char('\r')).replace(QLatin1Char('\n'), QStringLiteral("; ")));
    }
    add(QStringLiteral("Прибор"), run.deviceType + QStringLiteral(", ПО ") + run.firmware);
    add(QStringLiteral("Серийный номер"), run.serial);
    add(QStringLiteral("Связь"), run.port + QStringLiteral(", адрес ") + QString::number(run.address) +
                                     QStringLiteral(", ") + QString::number(run.baud) + QStringLiteral(" бод"));
    if (run.kind != RunKind::FactorySettings) {
        add(QStringLiteral("Калибратор"), run.calibratorModel + QStringLiteral(", ") + run.calibratorPort +
                                              QStringLiteral(", адрес ") + QString::number(run.calibratorAddress));
        add(QStringLiteral("Каналы"), QStringLiteral("вход %1, выход %2").arg(run.inputChannel).arg(run.outputChannel));
        add(QStringLiteral("Выдержки, мс"), QStringLiteral("АЦП %1, ЦАП %2, смена режима %3, между измерениями %4")
                                                .arg(run.settlingAdc)
                                                .arg(run.settlingDac)
                                                .arg(run.settlingDacMode)
                                                .arg(run.timeBetweenMeasurements));
        add(QStringLiteral("Измерений в точке"), QString::number(run.measurementSamples));
    }
    if (!run.classText.isEmpty()) {
        add(QStringLiteral("Класс точности"), classTextInLocale(run.classText) +
                                                  (run.coef07 ? QStringLiteral(", ") + coefficient07Text() : QString()) +
                                                  QStringLiteral(", допускаемая погрешность ") +
                                                  recordNumber(run.admissibleError) + QLatin1Char('%'));
        add(QStringLiteral("Режимы"), run.modes.join(QLatin1Char(',')));
    }
    if (run.temperature) {
        add(QStringLiteral("Температура термокоррекции, °C"), recordNumber(*run.temperature));
    }
    add(QStringLiteral("Оператор"), run.operatorName + QStringLiteral(" (") + run.computer + QStringLiteral(", версия ") +
                                        run.programVersion + QLatin1Char(')'));
    if (!run.points.isEmpty()) {
        lines.append(QStringLiteral("Точки (путь\tканал\tвход, мА\tКАЛМ, мА\tприбор\tпогрешность, %\tдопуск, %\tсуждение):"));
        for (const RunPoint& p : run.points) {
            lines.append(QStringList{p.path, QString::number(p.channel), currentText(p.nominal),
                                     currentText(p.calibratorValue), readingText(p.deviceValue),
                                     errorText(p.error), optionalNumber(p.admissible), verdictText(p.passed)}
                             .join(QLatin1Char('\t')));
        }
    }
    if (!run.paths.isEmpty()) {
        lines.append(QStringLiteral("Погрешности:"));
        for (const RunPathResult& p : run.paths) {
            lines.append(p.field + QLatin1Char('=') + p.errorText + QLatin1Char('\t') + p.path +
                         (p.passed ? QStringLiteral("\tгоден") : QStringLiteral("\tне годен")));
        }
    }
    if (!run.coefficients.isEmpty()) {
        lines.append(QStringLiteral("Коэффициенты (до -> после):"));
        for (const RunCoefficient& c : run.coefficients) {
            lines.append(c.name + QStringLiteral(": ") + optionalNumber(c.before) + QStringLiteral(" -> ") +
                         optionalNumber(c.after));
        }
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace velt
