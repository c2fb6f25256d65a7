#pragma once

#include "shell/DeviceKind.h"

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace velt {

class Operator;

// What a report is built from: the device, the run's stored class and
// coefficient, and the texts the page's result fields show.
struct ReportSource {
    DeviceKind kind = DeviceKind::TwoChannel;
    QString family;
    QString versionText;  // printed after "  ПО: " when the connection stored one
    std::uint32_t serialWord = 0; // SerialNo at the start of the kind's memory image
    int classIndex = 0;
    bool coef07 = false;
    QString fieldTail; // "" for the verification page, "OTK" for the acceptance page
    std::function<QString(const QString& field)> fieldText;
};

// The device number as the header block shows the serial number: the number,
// or type and number joined by a hyphen in the hyphen form.
QString reportDeviceNumber(std::uint32_t serialWord);
// The report's first line title by device kind (ending in "№").
QString reportTitle(DeviceKind kind, const QString& family);

// The report's lines: title and number (and firmware), date and time (in
// the Russian formats), class (with the locale's decimal separator),
// "Погрешности:", the column heads, one row per channel with "Нет" where the
// device has no such path.
QStringList reportLines(const ReportSource& source, const QDateTime& when, const QLocale& locale = QLocale());
// The file's bytes: Windows-1251, every line ended by CR LF.
QByteArray reportBytes(const QStringList& lines);

// The save dialog's filter and the name rule: with the report filter a name
// whose text after its last "." is not "rep" gets ".rep" appended; with the
// all-files filter the name stays as chosen.
inline constexpr const char* kReportFilter = "Файлы отчёта (*.rep);;Все файлы (*.*)";
QString reportFileName(const QString& chosen, bool reportFilterSelected);

// Writes the report, replacing an existing file; false (after the system's
// error text) when it cannot be written.
bool saveReport(const QString& path, const QStringList& lines, Operator& op);

} // namespace velt
