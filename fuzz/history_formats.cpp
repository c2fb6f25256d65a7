// A run's list row with any text in its fields: the CSV export read back
// (";" separators, quoting, the apostrophe that keeps a cell from being a
// formula) gives every field exactly; the JSON gives the texts exactly; the
// text table is one line per run.
#include "FuzzSupport.h"

#include "records/HistoryFormats.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace velt;

namespace {

// The CSV as a spreadsheet reads it: quoted fields, "" for a quote, and a
// leading apostrophe dropped.
QList<QStringList> readCsv(const QString& text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    bool wasQuoted = false;
    const auto endField = [&] {
        if (field.startsWith(QLatin1Char('\''))) {
            field.remove(0, 1);
        }
        row.append(field);
        field.clear();
        wasQuoted = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"') && field.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else if (c == QLatin1Char(';')) {
            endField();
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
            endField();
            rows.append(row);
            row.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The input's text split into the run's text fields by NUL bytes.
    const QList<QByteArray> parts = fuzz::bytesOf(data, size).split('\0');
    const auto part = [&parts](int i) { return QString::fromUtf8(parts.value(i)); };
    RunRecord run;
    run.id = part(0);
    run.message = part(1);
    run.deviceType = part(2);
    run.serial = part(3);
    run.operatorName = part(4);
    run.computer = part(5);
    run.port = part(6);
    run.calibratorModel = part(7);
    run.started = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);

    const QList<QStringList> rows = readCsv(QString::fromUtf8(historyCsv({run}, false)));
    fuzz::require(rows.size() == 2, "the CSV does not read back as a header and one row");
    fuzz::require(rows.at(1) == historyRow(run), "a CSV field does not read back as it was",
                  rows.at(1).join(QStringLiteral(" | ")) + QStringLiteral("\n") +
                      historyRow(run).join(QStringLiteral(" | ")));

    const QJsonArray json = QJsonDocument::fromJson(historyJson({run})).array();
    fuzz::require(json.size() == 1, "the JSON does not hold one run");
    const QJsonObject o = json.at(0).toObject();
    fuzz::require(o.value(QStringLiteral("id")).toString() == run.id &&
                      o.value(QStringLiteral("message")).toString() == run.message &&
                      o.value(QStringLiteral("serial")).toString() == run.serial &&
                      o.value(QStringLiteral("operator")).toString() == run.operatorName &&
                      o.value(QStringLiteral("port")).toString() == run.port,
                  "a JSON text does not read back as it was");

    const QString table = historyTable({run, run});
    fuzz::require(table.count(QLatin1Char('\n')) == 3 && table.endsWith(QLatin1Char('\n')),
                  "the table is not one line per run", table);
    const QString details = runDetailsText(run);
    fuzz::require(details.contains(run.port + QStringLiteral(", адрес 0, 0 бод")),
                  "the port is not shown as it is", details);
    return 0;
}
