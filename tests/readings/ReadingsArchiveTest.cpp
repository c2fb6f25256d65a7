/*
 * Checks how readings archives are named, laid out and written. archiveTarget is tested with an
 * exists predicate over an in-memory set, so no files are touched. ReadingsArchive is driven
 * through open, writeRow and close, with a ScriptedOperator that records the messages shown and
 * answers questions from a queue. The text archive is compared byte for byte with
 * archiveTextHeader and archiveTextRow in CP1251. Workbook archives are read back by extracting
 * the package parts with the external unzip tool and parsing the XML. Further checks cover journal
 * line counts, temporary files, the part files that continue long readings, and when rows are
 * released.
 */
#include "readings/ReadingsArchive.h"
#include "readings/WorkbookFile.h"
#include "shell/TextCodec.h"
#include "support/ScriptedOperator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <algorithm>
#include <gtest/gtest.h>

using namespace velt;
using velt::test::ScriptedOperator;

namespace {

const QLocale kRussian(QLocale::Russian, QLocale::Russia);
// A fixed date and time keep the dated names and headers predictable.
const QDateTime kEvening(QDate(2026, 12, 11), QTime(22, 25, 18));

// Returns an empty array when the file cannot be opened, so comparisons fail instead of crashing.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(ArchiveName, DateBeforeTheExtensionAndTheFirstFreeNumber)
{
    QSet<QString> taken;
    // The predicate reports only names from the set as existing, which lets the test mark names as
    // taken.
    const auto exists = [&taken](const QString& path) { return taken.contains(path); };
    const QString folder = QDir::currentPath();

    // The date and time go before the extension with dots instead of colons, and a relative name
    // resolves against the current folder.
    auto target = archiveTarget(QStringLiteral("mes1.xls"), true, kEvening, kRussian, exists);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->path, folder + QStringLiteral("/mes1 11.12.2026 22.25.18.xls"));
    EXPECT_TRUE(target->spreadsheet);

    taken << target->path;
    target = archiveTarget(QStringLiteral("mes1.xls"), true, kEvening, kRussian, exists);
    // When the dated name is taken, "_1", then "_2" is added before the extension.
    EXPECT_EQ(target->path, folder + QStringLiteral("/mes1 11.12.2026 22.25.18_1.xls"));
    taken << target->path;
    EXPECT_EQ(archiveTarget(QStringLiteral("mes1.xls"), true, kEvening, kRussian, exists)->path,
              folder + QStringLiteral("/mes1 11.12.2026 22.25.18_2.xls"));

    struct Case {
        const char* typed;
        bool addDate;
        const char* path; // relative to the folder
        bool spreadsheet;
    };
    // Spreadsheet is true for .xls and .xlsx in any letter case and false for .xlsm, and no date
    // is added when addDate is false.
    const Case cases[] = {
        {"a/Data.XLS", false, "/a/Data.XLS", true},
        {"mes1.dat", false, "/mes1.dat", false},
        {"mes1.txt", true, "/mes1 11.12.2026 22.25.18.txt", false},
        {"mes1", true, "/mes1 11.12.2026 22.25.18", false},
        {"a.b/mes1", true, "/a.b/mes1 11.12.2026 22.25.18", false}, // a dot in a folder is no extension
        {"mes1.xlsx", false, "/mes1.xlsx", true},
        {"mes1.xlsm", false, "/mes1.xlsm", false},
        {":mes1.dat", false, "/:mes1.dat", false}, // a file, not one of Qt's resources
        {":mes1", true, "/:mes1 11.12.2026 22.25.18", false},
    };
    for (const Case& c : cases) {
        target = archiveTarget(QString::fromLatin1(c.typed), c.addDate, kEvening, kRussian, exists);
        ASSERT_TRUE(target) << c.typed;
        EXPECT_EQ(target->path, folder + QString::fromLatin1(c.path)) << c.typed;
        EXPECT_EQ(target->spreadsheet, c.spreadsheet) << c.typed;
    }

    // Every numbered name taken: no file is chosen.
    EXPECT_FALSE(archiveTarget(QStringLiteral("mes1"), true, kEvening, kRussian, [](const QString&) { return true; }));
}

// A locale whose short date has "/" (en_US: 12/11/26) still names a file in
// the typed folder: the date's separators cannot stay in a file name.
TEST(ReadingsArchiveTest, DatedArchiveIsCreatedInTheTypedFolderUnderEveryLocale)
{
    // Under en_US the time may be written with a 12-hour clock, hence the check for either
    // "22.25.18" or "10.25.18" below.
    for (const QLocale& locale : {kRussian, QLocale(QLocale::English, QLocale::UnitedStates),
                                  QLocale(QLocale::German, QLocale::Germany)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ScriptedOperator op;
        ReadingsArchive archive(op);
        ASSERT_TRUE(archive.open(dir.filePath(QStringLiteral("mes1.dat")), true, 1, kEvening, locale));
        archive.close();
        EXPECT_TRUE(op.messages().isEmpty());

        // Exactly one file in the folder shows that no slash from the date created a subfolder.
        const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
        ASSERT_EQ(files.size(), 1);
        EXPECT_EQ(QFileInfo(archive.target().path).absolutePath(), QDir(dir.path()).absolutePath());
        const QString name = files.first();
        EXPECT_TRUE(name.startsWith(QStringLiteral("mes1 ")) && name.endsWith(QStringLiteral(".dat"))) << name.toStdString();
        for (const QChar forbidden : QStringView(u"/\\:*?\"<>|")) {
            EXPECT_FALSE(name.contains(forbidden)) << name.toStdString();
        }
        EXPECT_TRUE(name.contains(QStringLiteral("22.25.18")) || name.contains(QStringLiteral("10.25.18")))
            << name.toStdString();
    }
}

TEST(ArchiveText, ItemsLineUpOnThreeTabStopColumns)
{
    // The lengths sit around the 8-character tab stops, so each non-final item is padded to a
    // 24-character column: 6 needs 3 tabs, 8 and 15 need 2, 16 needs 1, and 24 needs none.
    const QString six(6, QLatin1Char('x'));
    const QString fifteen(15, QLatin1Char('x'));
    const QString sixteen(16, QLatin1Char('x'));
    const QString twentyFour(24, QLatin1Char('x'));
    EXPECT_EQ(
        archiveTextRow({six, QStringLiteral("8.123456"), fifteen, sixteen, twentyFour, six}),
        toCp1251(six + "\t\t\t" + "8.123456" + "\t\t" + fifteen + "\t\t" + sixteen + "\t" + twentyFour + six + "\r\n"));
    // A single item gets no tabs, only CR LF, and the Cyrillic text is encoded as CP1251.
    EXPECT_EQ(archiveTextRow({QStringLiteral("Обрыв")}), toCp1251(QStringLiteral("Обрыв\r\n")));

    // The header is the date line followed by Time, one "Канал N" heading per channel and Tdevice,
    // each padded with three tabs.
    EXPECT_EQ(archiveTextHeader(QStringLiteral("11.12.2026 22:25:18"), 2),
              toCp1251(QStringLiteral("11.12.2026 22:25:18\r\nTime\t\t\tКанал 1\t\t\tКанал 2\t\t\tTdevice\r\n")));
    EXPECT_EQ(localDateTimeText(kEvening, kRussian), QStringLiteral("11.12.2026 22:25:18"));
}

TEST(ReadingsArchiveTest, TextArchiveHeaderRowsAndReplacement)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("mes1.dat"));
    ScriptedOperator op;
    {
        ReadingsArchive archive(op);
        ASSERT_TRUE(archive.open(path, false, 1, kEvening, kRussian));
        EXPECT_TRUE(archive.writeRow({QStringLiteral("22:25:19"), QStringLiteral("4.0012"), QStringLiteral("24")}));
        EXPECT_TRUE(archive.writeRow({QStringLiteral("22:25:20"), QStringLiteral("Обрыв"), QStringLiteral("24")}));
        archive.close();
    }
    EXPECT_TRUE(op.messages().isEmpty());
    const QByteArray written = readAll(path);
    // The file holds exactly the header and the two rows, in write order.
    EXPECT_EQ(written,
              archiveTextHeader(QStringLiteral("11.12.2026 22:25:18"), 1) +
                  archiveTextRow({QStringLiteral("22:25:19"), QStringLiteral("4.0012"), QStringLiteral("24")}) +
                  archiveTextRow({QStringLiteral("22:25:20"), QStringLiteral("Обрыв"), QStringLiteral("24")}));

    // An existing file is replaced only when the person agrees.
    ReadingsArchive again(op);
    // The declined replacement makes open fail after one question and leaves the file's bytes
    // unchanged.
    op.queueAnswer(false);
    EXPECT_FALSE(again.open(path, false, 1, kEvening, kRussian));
    ASSERT_EQ(op.messages().size(), 1);
    EXPECT_EQ(op.messages()[0].text, QStringLiteral("Указанный файл существует. Заменить?"));
    EXPECT_EQ(op.messages()[0].caption, QStringLiteral("Создание файла"));
    EXPECT_EQ(readAll(path), written);

    // Dates are written the Russian way whatever the system's locale (here C).
    op.queueAnswer(true);
    // Even under the C locale, the header date and the dated file name come out in the Russian
    // day.month.year form.
    ASSERT_TRUE(again.open(path, false, 2, kEvening, QLocale::c()));
    again.close();
    EXPECT_EQ(readAll(path), archiveTextHeader(QStringLiteral("11.12.2026 22:25:18"), 2));
    ReadingsArchive dated(op);
    ASSERT_TRUE(dated.open(dir.filePath(QStringLiteral("mes2.dat")), true, 1, kEvening, QLocale::c()));
    dated.close();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("mes2 11.12.2026 22.25.18.dat"))));
}

TEST(ReadingsArchiveTest, FilesThatCannotBeWrittenStopTheStart)
{
    ScriptedOperator op;
    ReadingsArchive archive(op);
    // A missing folder makes open fail with one message, and the archive stays closed.
    EXPECT_FALSE(archive.open(QStringLiteral("/nonexistent-folder/mes1.dat"), false, 1, kEvening, kRussian));
    ASSERT_EQ(op.messages().size(), 1);
    EXPECT_EQ(op.messages()[0].caption, QStringLiteral("Создание файла"));
    EXPECT_FALSE(archive.isOpen());

    op.clear();
    // For a spreadsheet path, the failure is the only message shown: the workbook error, with an
    // error icon.
    EXPECT_FALSE(archive.open(QStringLiteral("/nonexistent-folder/mes1.xls"), false, 1, kEvening, kRussian));
    EXPECT_TRUE(velt::test::showedOnly(op, QStringLiteral("Не удалось открыть книгу"),
                                       QStringLiteral("Установка связи с Microsoft Excel"), MessageIcon::Error));
}

// What a spreadsheet program would read: every cell of the first sheet as
// text, and whether it is stored as a number.
struct Cell {
    QString text;
    // True for a cell read from a v element that is not a shared-string index.
    bool number = false;
    bool operator==(const Cell&) const = default;
};
using Sheet = QList<QList<Cell>>;

// Runs the external unzip tool to print one member of the package; the result is empty if unzip is
// missing, fails or takes longer than 10 s.
QByteArray packagePart(const QString& path, const char* part)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QString::fromLatin1(part)});
    unzip.waitForFinished(10000);
    return unzip.readAllStandardOutput();
}

// Shared strings are collected in file order, so the index in a shared cell's v element selects
// its text.
Sheet readSheet(const QString& path)
{
    QStringList shared;
    QXmlStreamReader strings(packagePart(path, "xl/sharedStrings.xml"));
    // readNextStartElement also stops at end elements, so the !atEnd() part keeps the loop running
    // to the end of the document.
    while (strings.readNextStartElement() || !strings.atEnd()) {
        if (strings.isStartElement() && strings.name() == QLatin1String("t")) {
            shared.append(strings.readElementText());
        }
    }
    Sheet sheet;
    QXmlStreamReader xml(packagePart(path, "xl/worksheets/sheet1.xml"));
    // Set at each c element and used by that cell's v element, which follows it.
    bool sharedCell = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            continue;
        }
        if (xml.name() == QLatin1String("row")) {
            sheet.append(QList<Cell>{});
        } else if (xml.name() == QLatin1String("c")) {
            sharedCell = xml.attributes().value(QLatin1String("t")) == QLatin1String("s");
        } else if (xml.name() == QLatin1String("t") && !sheet.isEmpty()) { // an inline string
            sheet.last().append(Cell{xml.readElementText()});
        } else if (xml.name() == QLatin1String("v") && !sheet.isEmpty()) {
            const QString value = xml.readElementText();
            sheet.last().append(sharedCell ? Cell{shared.value(value.toInt())} : Cell{value, true});
        }
    }
    return sheet;
}

TEST(ReadingsArchiveTest, WorkbookHoldsTheRowsCellByCellAndIsWholeAtEverySave)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("mes1.xlsx"));
    ScriptedOperator op;
    ReadingsArchive archive(op);
    ASSERT_TRUE(archive.open(path, false, 1, kEvening, kRussian));
    EXPECT_TRUE(archive.target().spreadsheet);
    // The workbook header is a "Date: ..." row followed by Time, "I" for channel 1, and Tdevice.
    const Sheet header{{{QStringLiteral("Date: 11.12.2026 22:25:18")}},
                       {{QStringLiteral("Time")}, {QStringLiteral("I")}, {QStringLiteral("Tdevice")}}};
    EXPECT_EQ(readSheet(path), header); // a workbook from the start

    // Each save replaces the workbook whole; meanwhile the journal has every row.
    archive.setWorkbookSaveInterval(0);
    Sheet expected = header;
    for (int cycle = 1; cycle <= 50; ++cycle) {
        const QString time = QStringLiteral("22:25:%1").arg(18 + cycle % 40);
        ASSERT_TRUE(archive.writeRow({time, QStringLiteral("4,0012"), QStringLiteral("Обрыв")}));
        // "4,0012", written with the Russian comma, is expected to be stored as the number 4.0012,
        // while "Обрыв" stays text.
        expected.append(QList<Cell>{{time}, {QStringLiteral("4.0012"), true}, {QStringLiteral("Обрыв")}});
    }
    archive.waitForWorkbookSave();
    const Sheet saved = readSheet(path);
    ASSERT_GE(saved.size(), 3);
    // A save can lag behind the latest rows, so the saved sheet must be a prefix of the expected
    // one, with at least the header and one row.
    EXPECT_EQ(saved, expected.mid(0, saved.size())); // as of its save, and readable
    // The journal holds 52 lines: 2 header lines and all 50 rows.
    EXPECT_EQ(readAll(path + QStringLiteral(".journal")).count('\n'), 52);
    // No leftover .part file remains after the save.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".part")));

    archive.close();
    EXPECT_TRUE(op.messages().isEmpty());
    // close writes the complete workbook and removes the journal.
    EXPECT_EQ(readSheet(path), expected);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".journal")));
}

// Readings that run for days go on in new parts well before a sheet is
// full: only the current part is held and saved, every part stands alone
// with its header, and a file of a part's name that exists is not replaced.
TEST(ReadingsArchiveTest, LongReadingsContinueInNewPartsHoldingOnlyTheCurrentOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("mes1.xlsx"));
    // A file already holding the name the second part would take must be skipped and left as it
    // is.
    const QString taken = dir.filePath(QStringLiteral("mes1_2.xlsx"));
    {
        QFile other(taken);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("someone else's");
    }
    ScriptedOperator op;
    ReadingsArchive archive(op);
    ASSERT_TRUE(archive.open(path, false, 1, kEvening, kRussian));
    // With 10 rows per part, 25 rows fill parts of 10, 10 and 5 rows.
    archive.setWorkbookPartRows(10);
    archive.setWorkbookSaveInterval(0);
    const Sheet header{{{QStringLiteral("Date: 11.12.2026 22:25:18")}},
                       {{QStringLiteral("Time")}, {QStringLiteral("I")}, {QStringLiteral("Tdevice")}}};
    QList<Sheet> expected{header};
    qsizetype mostHeld = 0;
    for (int cycle = 0; cycle < 25; ++cycle) {
        // New parts start at cycles 10 and 20, each with its own header.
        if (cycle > 0 && cycle % 10 == 0) {
            expected.append(header);
        }
        const QString time = QStringLiteral("22:%1:00").arg(cycle, 2, 10, QLatin1Char('0'));
        ASSERT_TRUE(archive.writeRow({time, QString::number(cycle), QStringLiteral("25")}));
        expected.last().append(
            QList<Cell>{{time}, {QString::number(cycle), true}, {QStringLiteral("25"), true}});
        mostHeld = std::max(mostHeld, archive.heldRows());
    }
    EXPECT_LE(mostHeld, 12); // the header and one part's rows
    // The part names skip the taken "_2" and use "_3" and "_4".
    const QStringList parts{path, dir.filePath(QStringLiteral("mes1_3.xlsx")), dir.filePath(QStringLiteral("mes1_4.xlsx"))};
    EXPECT_EQ(archive.partPaths(), parts);
    // The finished parts are whole and their journals gone; the current one keeps its journal.
    archive.waitForWorkbookSave();
    EXPECT_EQ(readSheet(parts[0]), expected[0]);
    EXPECT_EQ(readSheet(parts[1]), expected[1]);
    EXPECT_FALSE(QFile::exists(parts[0] + QStringLiteral(".journal")));
    // The current part's journal holds its 2 header lines and its 5 rows.
    EXPECT_EQ(readAll(parts[2] + QStringLiteral(".journal")).count('\n'), 2 + 5);

    archive.close();
    EXPECT_TRUE(op.messages().isEmpty());
    EXPECT_EQ(readSheet(parts[2]), expected[2]);
    EXPECT_FALSE(QFile::exists(parts[2] + QStringLiteral(".journal")));
    EXPECT_EQ(readAll(taken), QByteArray("someone else's"));
}

// A finished part's rows are let go once its last save has ended, not when
// the next part ends: days of readings never hold two parts. The test keeps
// a row of its own, shared with the archive's copy until that is gone.
TEST(ReadingsArchiveTest, RowsOfAFinishedPartAreLetGoOnceSaved)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ScriptedOperator op;
    ReadingsArchive archive(op);
    ASSERT_TRUE(archive.open(dir.filePath(QStringLiteral("mes1.xlsx")), false, 1, kEvening, kRussian));
    archive.setWorkbookPartRows(10);
    // An hour-long interval prevents timed saves, so only the end of the part forces the save
    // being waited for.
    archive.setWorkbookSaveInterval(3600 * 1000);
    const QStringList probe{QStringLiteral("22:00:00"), QStringLiteral("4.5"), QStringLiteral("25")};
    ASSERT_TRUE(archive.writeRow(probe));
    // The archive shares the list's data, so the test's copy is not detached.
    EXPECT_FALSE(probe.isDetached()); // the archive holds it
    for (int row = 1; row <= 10; ++row) { // the tenth ends the part
        ASSERT_TRUE(archive.writeRow({QStringLiteral("22:00:01"), QString::number(row), QStringLiteral("25")}));
    }
    EXPECT_EQ(archive.partPaths().size(), 2);
    archive.waitForWorkbookSave();
    // Once the finished part's save has ended, the archive no longer holds the row, and the test's
    // copy becomes the only owner.
    EXPECT_TRUE(probe.isDetached());
    archive.close();
    EXPECT_TRUE(op.messages().isEmpty());
}

// A workbook that cannot be written (a cell text beyond what a sheet holds)
// leaves the workbook saved before it as it was.
TEST(WorkbookFileTest, FailedWorkbookKeepsTheEarlierOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("mes1.xlsx"));
    QString error;
    // The first write succeeds and sets the bytes that the failed write must not touch.
    ASSERT_TRUE(writeWorkbookFile(path, {{QStringLiteral("Time"), QStringLiteral("4.0012")}}, kRussian, &error));
    const QByteArray earlier = readAll(path);

    const QString tooLong(40000, QLatin1Char('x'));
    EXPECT_FALSE(writeWorkbookFile(path, {{QStringLiteral("Time")}, {tooLong}}, kRussian, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(path), earlier);
    // Only the earlier workbook remains, with no temporary file left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}
