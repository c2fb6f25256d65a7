// The names files are written under, from what a user typed: the memory
// file's ".bin" rule, the report's ".rep" rule and the readings archive's
// name with its date and number. The first byte holds the choices (date on,
// locale, how many numbered names exist already), the next eight the moment,
// the rest the typed name in UTF-8.
#include "FuzzSupport.h"

#include "device/MemoryFile.h"
#include "procedures/VerificationReport.h"
#include "readings/ArchiveName.h"

#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QSet>
#include <cstring>

using namespace velt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 9) {
        return 0;
    }
    const std::uint8_t choices = data[0];
    qint64 msecs = 0;
    std::memcpy(&msecs, data + 1, sizeof msecs);
    const QString typed = QString::fromUtf8(reinterpret_cast<const char*>(data + 9), static_cast<qsizetype>(size - 9));

    const QString bin = withBinExtension(typed);
    fuzz::require(bin.endsWith(QLatin1String("bin")) && withBinExtension(bin) == bin,
                  "the .bin rule does not settle on a name", typed);
    const QString report = reportFileName(typed, true);
    fuzz::require(report.endsWith(QLatin1String("rep")) && reportFileName(report, true) == report,
                  "the .rep rule does not settle on a name", typed);
    fuzz::require(reportFileName(typed, false) == typed, "the all-files filter changed the name", typed);

    const bool addDate = (choices & 1) != 0;
    const QLocale locales[] = {QLocale::c(), QLocale(QLocale::Russian, QLocale::Russia),
                               QLocale(QLocale::English, QLocale::UnitedStates),
                               QLocale(QLocale::German, QLocale::Germany)};
    const QLocale& locale = locales[(choices >> 1) & 3];
    const int existing = choices >> 3; // the first names of the sequence are taken
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
    QSet<QString> asked;
    const auto exists = [&asked, existing](const QString& path) {
        asked.insert(path);
        return asked.size() <= existing;
    };
    if (typed.isEmpty() || typed.contains(QChar(0))) {
        return 0; // no name a file can have: Qt makes no absolute path of it
    }
    const QString lastPart = typed.mid(typed.lastIndexOf(u'/') + 1);
    if (lastPart.isEmpty() || lastPart == QLatin1String(".") || lastPart == QLatin1String("..")) {
        return 0; // a folder, no file name: nothing in it to keep
    }
    const auto target = archiveTarget(typed, addDate, now, locale, exists);
    fuzz::require(target.has_value(), "no archive name although few names are taken", typed);
    const QString& path = target->path;
    const QString what = typed + QStringLiteral(" -> ") + path;
    fuzz::require(path.startsWith(u'/'), "the archive path is not absolute", what);
    // The folder typed, taken from the working folder when relative, whatever
    // the name's first character.
    const QString typedFull = typed.startsWith(u'/') ? typed : QDir::currentPath() + u'/' + typed;
    const qsizetype typedNameStart = typedFull.lastIndexOf(u'/') + 1;
    const qsizetype nameStart = path.lastIndexOf(u'/') + 1;
    fuzz::require(QDir::cleanPath(path.left(nameStart)) == QDir::cleanPath(typedFull.left(typedNameStart)),
                  "the archive is not in the folder typed", what);
    if (addDate) {
        // Every name asked about differs, and the first free one is taken.
        fuzz::require(asked.size() == existing + 1 && asked.contains(path),
                      "the archive does not take the first free name", what);
    } else {
        fuzz::require(path.mid(nameStart) == typedFull.mid(typedNameStart),
                      "without the date the archive is not the name typed", what);
    }
    const bool xls = path.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive) ||
                     path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive);
    fuzz::require(target->spreadsheet == xls, "the workbook form does not follow the extension", what);
    return 0;
}
