#include "readings/ArchiveName.h"

#include <QDir>
#include <QFileInfo>

namespace velt {

namespace {
// The number after "_" is held in one byte.
constexpr int kLastNumberedName = 255;

// The date and time as a part of a file name: every character a file name
// cannot hold (on this system or on the one the file may be copied to)
// becomes ".", as the ":" of the time does.
QString asFileNamePart(QString text)
{
    for (QChar& c : text) {
        if (QStringView(u"/\\:*?\"<>|").contains(c) || c.unicode() < 0x20) {
            c = QLatin1Char('.');
        }
    }
    return text;
}
} // namespace

QString localDateTimeText(const QDateTime& when, const QLocale& locale)
{
    // The locale's long time format names the time zone; the archive does not.
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QLatin1Char('t'));
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(when.time(), timeFormat.trimmed());
}

std::optional<ArchiveTarget> archiveTarget(const QString& typedPath, bool addDate, const QDateTime& now,
                                           const QLocale& locale, const std::function<bool(const QString&)>& exists)
{
    // A name that starts with ":" is a file like any other here, not one of
    // Qt's resources (which QFileInfo would leave as it is, relative).
    const QString systemPath = typedPath.startsWith(QLatin1Char(':')) ? QStringLiteral("./") + typedPath : typedPath;
    const QString full = QFileInfo(systemPath).absoluteFilePath();
    // The extension runs from the last "." of the name to its end.
    const qsizetype nameStart = full.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = full.lastIndexOf(QLatin1Char('.'));
    const bool hasExtension = dot >= nameStart;
    const QString extension = hasExtension ? full.mid(dot) : QString();
    QString base = hasExtension ? full.left(dot) : full;
    const bool spreadsheet = extension.compare(QLatin1String(".xls"), Qt::CaseInsensitive) == 0 ||
                             extension.compare(QLatin1String(".xlsx"), Qt::CaseInsensitive) == 0;
    if (!addDate) {
        return ArchiveTarget{full, spreadsheet};
    }
    base += QLatin1Char(' ') + asFileNamePart(localDateTimeText(now, locale));
    for (int number = 0; number <= kLastNumberedName; ++number) {
        const QString candidate =
            base + (number == 0 ? QString() : QLatin1Char('_') + QString::number(number)) + extension;
        if (!exists(candidate)) {
            return ArchiveTarget{candidate, spreadsheet};
        }
    }
    return std::nullopt;
}

} // namespace velt
