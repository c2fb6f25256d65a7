/*
 * Checks the text of a verification report and the file it is saved to. reportLines builds the
 * title, date, accuracy-class line and error table from a ReportSource, whose fieldText callback
 * supplies each result. reportDeviceNumber renders the packed serial word, reportFileName decides
 * the extension under the report filter, and saveReport writes the lines and reports a failure
 * through the operator. The tests call these free functions directly with a fixed moment and
 * locale, so no device or window is involved.
 */
#include "procedures/VerificationReport.h"

#include "shell/TextCodec.h"
#include "support/ScriptedOperator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velt {
namespace {

// Passed as the locale to reportLines; the C locale used later in the same test shows which parts
// of the text follow the locale and which do not.
const QLocale kRussian(QLocale::Russian, QLocale::Russia);
// A fixed moment with single-digit day, month, hour, minute and second, so the expected date line
// shows the zero padding.
const QDateTime kWhen(QDate(2026, 3, 4), QTime(9, 5, 7));

// Result fields: the few a run filled, "--" for the rest.
ReportSource source(DeviceKind kind, const QString& family, const QHash<QString, QString>& filled)
{
    ReportSource s;
    s.kind = kind;
    s.family = family;
    // classIndex 1 with coef07 set gives the class line "Класс точности 0,1, коэффициент 0,7" in
    // the first test; the per-kind cases override both.
    s.classIndex = 1;
    s.coef07 = true;
    // filled is captured by value so the lambda stays valid after this function returns; any field
    // a case did not name reads as "--", the text an unfilled result shows in the table.
    s.fieldText = [filled](const QString& field) { return filled.value(field, QStringLiteral("--")); };
    return s;
}

TEST(VerificationReportTest, LinesOfATwoChannelConverter)
{
    ReportSource s = source(DeviceKind::TwoChannel, "1",
                            {{"edRelError1ACP", "0,1250%"}, {"edRelError1CAP420", "0,0310%"}, {"edRelError2CAP15", "1,5%"}});
    // The number sits in bits 12 and up with bit 0 clear, which is the plain form, so the title
    // prints 1234.
    s.serialWord = 1234u << 12;
    s.versionText = QStringLiteral("VELT1.07");
    // Each row takes a channel's fields edRelError<n>ACP, CAP15, CAP020 and CAP420 in the four
    // column positions, so edRelError2CAP15 lands in the second column of the second row.
    const QStringList lines = reportLines(s, kWhen, kRussian);
    EXPECT_EQ(lines, (QStringList{"Поверка ВЕЛТ 5160/T1X  №1234  ПО: VELT1.07", "04.03.2026 09:05:07",
                                  "Класс точности 0,1, коэффициент 0,7", "Погрешности:",
                                  "АЦП\t\t0-5 мА\t\t0-20 мА\t\t4-20 мА", "0,1250%\t\t--\t\t--\t\t0,0310%",
                                  "--\t\t1,5%\t\t--\t\t--"}));

    // On a system without a Russian locale the date stays Russian; the class
    // takes the system's decimal separator.
    const QStringList plain = reportLines(s, kWhen, QLocale::c());
    // The date line is the same under the C locale as under the Russian one.
    EXPECT_EQ(plain.at(1), QStringLiteral("04.03.2026 09:05:07"));
    EXPECT_EQ(plain.at(2), QStringLiteral("Класс точности 0.1, коэффициент 0.7"));
}

TEST(VerificationReportTest, TitlesAndChannelRowsPerKind)
{
    struct Case {
        DeviceKind kind;
        const char* family;
        const char* title;
        QStringList rows;
    };
    // The acceptance page's fields; the verification page's must not leak in.
    const QString first = QStringLiteral("0,0200%\t\t--\t\t--\t\t--");
    const QString second = QStringLiteral("--\t\t--\t\t0,3000%\t\t--");
    const QString unfilled = QStringLiteral("--\t\t--\t\t--\t\t--");
    // Each case sets fieldTail to OTK, so only the fields ending in OTK are read and the untailed
    // "wrong page" values must not appear. The indicator's row has "Нет" in its three conversion
    // columns, and the OneChannel12 second row has it in the measuring column.
    const Case cases[] = {
        {DeviceKind::FourChannel, "4x", "Поверка ВЕЛТ 5160/T12–44  №", {first, second, unfilled, unfilled}},
        {DeviceKind::FourChannel, "41", "Поверка ВЕЛТ 5160 Т11-XX/Т12-XX  №", {first, second, unfilled, unfilled}},
        {DeviceKind::OneChannel11, "6", "Поверка ВЕЛТ 5160/T12–11  №", {first}},
        {DeviceKind::Indicator, "5", "Поверка ОРН 310/T2-5  №", {"0,0200%\t\tНет\t\tНет\t\tНет"}},
        {DeviceKind::OneChannel12, "7", "Поверка ВЕЛТ 5160/T12–12  №", {first, "Нет\t\t--\t\t0,3000%\t\t--"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ReportSource s = source(c.kind, c.family,
                                {{"edRelError1ACPOTK", "0,0200%"}, {"edRelError2CAP020OTK", "0,3000%"},
                                 {"edRelError1ACP", "wrong page"}, {"edRelError3CAP15", "wrong page"}});
        s.fieldTail = QStringLiteral("OTK");
        s.coef07 = false;
        s.classIndex = 4;
        const QStringList lines = reportLines(s, kWhen, kRussian);
        // serialWord is not set in these cases, and the title ends in "0".
        EXPECT_EQ(lines.at(0), QString::fromUtf8(c.title) + QStringLiteral("0"));
        // classIndex 4 with coef07 false gives 0,5 and drops the coefficient part of the line.
        EXPECT_EQ(lines.at(2), QStringLiteral("Класс точности 0,5"));
        // Channel rows start after the five header lines: title, date, class, heading and column
        // header.
        EXPECT_EQ(lines.mid(5), c.rows);
    }
}

TEST(VerificationReportTest, DeviceNumberIsPrintedAsTheHeaderShowsIt)
{
    // Plain form: the number in bits 12-31. Hyphen form (bit 0): type, "-",
    // four-digit number; bit 1 keeps a leading zero of a two-digit type.
    EXPECT_EQ(reportDeviceNumber(56789u << 12), QStringLiteral("56789"));
    // Bit 0 selects the hyphen form: the type, 12, comes from bits 2 and up, and the number, 42,
    // from bits 12 and up padded to four digits, giving 12-0042.
    EXPECT_EQ(reportDeviceNumber((42u << 12) | (12u << 2) | 1u), QStringLiteral("12-0042"));
    // Setting bit 1 as well (low bits 3) keeps a leading zero on the two-digit type, turning 12
    // into 012.
    EXPECT_EQ(reportDeviceNumber((42u << 12) | (12u << 2) | 3u), QStringLiteral("012-0042"));
}

TEST(VerificationReportTest, FileNameRuleOfTheReportFilter)
{
    struct Case {
        const char* chosen;
        bool reportFilter;
        const char* saved;
    };
    // With the filter, ".rep" is appended unless the name already ends in lowercase ".rep", so
    // ".REP" still gets it; without the filter the chosen name is kept as it stands.
    const Case cases[] = {
        {"/tmp/otchet", true, "/tmp/otchet.rep"},       {"/tmp/otchet.txt", true, "/tmp/otchet.txt.rep"},
        {"/tmp/otchet.rep", true, "/tmp/otchet.rep"},   {"/tmp/otchet.REP", true, "/tmp/otchet.REP.rep"},
        {"/tmp/otchet.txt", false, "/tmp/otchet.txt"}, {"/tmp/otchet", false, "/tmp/otchet"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reportFileName(QString::fromUtf8(c.chosen), c.reportFilter), QString::fromUtf8(c.saved));
    }
}

TEST(VerificationReportTest, FileIsWindows1251WithCrLfAndReplacesAnOldOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.rep"));
    // A longer file already at the target shows whether saving truncates it rather than writing
    // over its start.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older and longer report that must go entirely");
    old.close();

    test::ScriptedOperator op;
    ASSERT_TRUE(saveReport(path, {QStringLiteral("Погрешности:"), QStringLiteral("АЦП\t\tНет")}, op));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Each line is encoded one byte per character and ends with CR LF, and none of the older,
    // longer content remains.
    EXPECT_EQ(saved.readAll(), QByteArray("\xCF\xEE\xE3\xF0\xE5\xF8\xED\xEE\xF1\xF2\xE8:\r\n"
                                          "\xC0\xD6\xCF\t\t\xCD\xE5\xF2\r\n"));

    EXPECT_TRUE(op.messages().isEmpty());
    // A path inside a missing folder cannot be created: saveReport returns false and shows exactly
    // one message, with the file-creation caption and a non-empty text.
    EXPECT_FALSE(saveReport(dir.filePath(QStringLiteral("no/such/folder/r.rep")), {QStringLiteral("x")}, op));
    ASSERT_EQ(op.messages().size(), 1);
    EXPECT_EQ(op.messages().first().caption, QStringLiteral("Создание файла"));
    EXPECT_FALSE(op.messages().first().text.isEmpty());
}

} // namespace
} // namespace velt
