#include "readings/ReadingsArchive.h"
#include "shell/TextCodec.h"
#include "support/ScriptedOperator.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velt;
using velt::test::ScriptedOperator;

namespace {

const QLocale kRussian(QLocale::Russian, QLocale::Russia);
const QDateTime kEvening(QDate(2026, 12, 11), QTime(22, 25, 18));

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(ArchiveName, DateBeforeTheExtensionAndTheFirstFreeNumber)
{
    QSet<QString> taken;
    const auto exists = [&taken](const QString& path) { return taken.contains(path); };
    const QString folder = QDir::currentPath();

    auto target = archiveTarget(QStringLiteral("mes1.xls"), true, kEvening, kRussian, exists);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->path, folder + QStringLiteral("/mes1 11.12.2026 22.25.18.xls"));
    EXPECT_TRUE(target->spreadsheet);

    taken << target->path;
    target = archiveTarget(QStringLiteral("mes1.xls"), true, kEvening, kRussian, exists);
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
    const Case cases[] = {
        {"a/Data.XLS", false, "/a/Data.XLS", true},
        {"mes1.dat", false, "/mes1.dat", false},
        {"mes1.txt", true, "/mes1 11.12.2026 22.25.18.txt", false},
        {"mes1", true, "/mes1 11.12.2026 22.25.18", false},
        {"a.b/mes1", true, "/a.b/mes1 11.12.2026 22.25.18", false}, // a dot in a folder is no extension
        {"mes1.xlsx", false, "/mes1.xlsx", false},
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

TEST(ArchiveText, ItemsLineUpOnThreeTabStopColumns)
{
    const QString six(6, QLatin1Char('x'));
    const QString fifteen(15, QLatin1Char('x'));
    const QString sixteen(16, QLatin1Char('x'));
    const QString twentyFour(24, QLatin1Char('x'));
    EXPECT_EQ(
        archiveTextRow({six, QStringLiteral("8.123456"), fifteen, sixteen, twentyFour, six}),
        toCp1251(six + "\t\t\t" + "8.123456" + "\t\t" + fifteen + "\t\t" + sixteen + "\t" + twentyFour + six + "\r\n"));
    EXPECT_EQ(archiveTextRow({QStringLiteral("Обрыв")}), toCp1251(QStringLiteral("Обрыв\r\n")));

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
    EXPECT_EQ(written,
              archiveTextHeader(QStringLiteral("11.12.2026 22:25:18"), 1) +
                  archiveTextRow({QStringLiteral("22:25:19"), QStringLiteral("4.0012"), QStringLiteral("24")}) +
                  archiveTextRow({QStringLiteral("22:25:20"), QStringLiteral("Обрыв"), QStringLiteral("24")}));

    // An existing file is replaced only when the person agrees.
    ReadingsArchive again(op);
    op.queueAnswer(false);
    EXPECT_FALSE(again.open(path, false, 1, kEvening, kRussian));
    ASSERT_EQ(op.messages().size(), 1);
    EXPECT_EQ(op.messages()[0].text, QStringLiteral("Указанный файл существует. Заменить?"));
    EXPECT_EQ(op.messages()[0].caption, QStringLiteral("Создание файла"));
    EXPECT_EQ(readAll(path), written);

    op.queueAnswer(true);
    ASSERT_TRUE(again.open(path, false, 2, kEvening, kRussian));
    again.close();
    EXPECT_EQ(readAll(path), archiveTextHeader(QStringLiteral("11.12.2026 22:25:18"), 2));
}

TEST(ReadingsArchiveTest, FilesThatCannotBeWrittenStopTheStart)
{
    ScriptedOperator op;
    ReadingsArchive archive(op);
    EXPECT_FALSE(archive.open(QStringLiteral("/nonexistent-folder/mes1.dat"), false, 1, kEvening, kRussian));
    ASSERT_EQ(op.messages().size(), 1);
    EXPECT_EQ(op.messages()[0].caption, QStringLiteral("Создание файла"));
    EXPECT_FALSE(archive.isOpen());

    op.clear();
    EXPECT_FALSE(archive.open(QStringLiteral("/nonexistent-folder/mes1.xls"), false, 1, kEvening, kRussian));
    EXPECT_TRUE(velt::test::showedOnly(op, QStringLiteral("Не удалось открыть книгу"),
                                       QStringLiteral("Установка связи с Microsoft Excel"), MessageIcon::Error));
}

TEST(ReadingsArchiveTest, WorkbookIsWrittenWhenTheArchiveCloses)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("mes1.XLS"));
    ScriptedOperator op;
    ReadingsArchive archive(op);
    ASSERT_TRUE(archive.open(path, false, 1, kEvening, kRussian));
    EXPECT_TRUE(archive.target().spreadsheet);
    for (int cycle = 0; cycle < 100; ++cycle) {
        EXPECT_TRUE(archive.writeRow(
            {QStringLiteral("22:25:%1").arg(cycle % 60), QStringLiteral("4.0012"), QStringLiteral("Канал в норме")}));
    }
    archive.close();
    EXPECT_TRUE(op.messages().isEmpty());
    const QByteArray book = readAll(path);
    // A workbook is a zip package of its parts.
    ASSERT_GT(book.size(), 1000);
    EXPECT_TRUE(book.startsWith("PK"));
    EXPECT_TRUE(book.contains("xl/worksheets/sheet1.xml"));
}
