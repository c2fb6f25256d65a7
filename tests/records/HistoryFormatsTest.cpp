// How runs are written out: CSV cells that a spreadsheet would take for a
// formula are kept as text, every text field is put in once (a "%2" in one
// is not a place for the next), the text table keeps each run on one line,
// and a run's numbers have one form per quantity.
#include "records/HistoryFormats.h"
#include "records/RunRecordSamples.h"

#include <gtest/gtest.h>

using namespace velt;
using velt::test::sampleRun;

namespace {

const QDateTime kStart(QDate(2026, 12, 13), QTime(16, 12, 25), Qt::UTC);

} // namespace

TEST(HistoryFormatsTest, FormulaLikeCellsAreWrittenAsText)
{
    struct Case {
        const char* text;
        const char* cell; // as the CSV holds it
    };
    const Case cases[] = {
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"+7", "'+7"},
        {"-1", "'-1"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"'quoted", "''quoted"},
        {"\tTab", "'\tTab"},
        {"Иванов", "Иванов"},
        {"a=b", "a=b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RunRecord run = sampleRun(QStringLiteral("id-1"), kStart);
        run.operatorName = QString::fromUtf8(c.text);
        const QString csv = QString::fromUtf8(historyCsv({run}, false));
        EXPECT_TRUE(csv.contains(QLatin1Char(';') + QString::fromUtf8(c.cell) + QLatin1Char(';')))
            << csv.toStdString();
    }
}

TEST(HistoryFormatsTest, FieldsArePutInOnceAndEachRunIsOneLineOfTheTable)
{
    RunRecord run = sampleRun(QStringLiteral("id-2"), kStart);
    run.port = QStringLiteral("p%2");
    run.calibratorModel = QStringLiteral("K%1");
    run.calibratorPort = QStringLiteral("c%3");
    const QString details = runDetailsText(run);
    EXPECT_TRUE(details.contains(QStringLiteral("Связь: p%2, адрес 3, 9600 бод"))) << details.toStdString();
    EXPECT_TRUE(details.contains(QStringLiteral("Калибратор: K%1, c%3, адрес 7"))) << details.toStdString();

    RunRecord broken = run;
    broken.operatorName = QStringLiteral("Ива\nнов");
    broken.computer = QStringLiteral("bench\r\n3");
    broken.serial = QStringLiteral("05\u2028-0042");
    broken.deviceType = QStringLiteral("a\\nb");
    const QString table = historyTable({broken, run});
    const QStringList lines = table.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << table.toStdString();
    EXPECT_TRUE(lines.at(1).contains(QStringLiteral("Ива\\nнов")));
    EXPECT_TRUE(lines.at(1).contains(QStringLiteral("bench\\r\\n3")));
    EXPECT_TRUE(lines.at(1).contains(QStringLiteral("a\\\\nb")));
}

TEST(HistoryFormatsTest, ARunsNumbersHaveOneFormPerQuantityAndDatesTheRussianForm)
{
    EXPECT_EQ(currentText(4.0), QStringLiteral("4.0000"));
    EXPECT_EQ(currentText(std::nullopt), QStringLiteral("—"));
    EXPECT_EQ(errorText(0.06251), QStringLiteral("0.0625"));
    EXPECT_EQ(readingText(3.89309), QStringLiteral("3.89309"));
    EXPECT_EQ(readingText(41234.0), QStringLiteral("41234"));
    EXPECT_EQ(localTimeText(QDateTime(QDate(2026, 12, 13), QTime(19, 12, 25), Qt::LocalTime).toUTC()),
              QStringLiteral("13.12.2026 19:12:25"));
}

