/*
 * Checks the edit key filters at two levels. First, filterTypedCharacter is given one key, the
 * edit's current text and the decimal separator, and its KeyDecision is compared with a table:
 * accept or refuse, the text to insert, and whether that text replaces the whole field. Then real
 * QLineEdit widgets get a filter through setEditFilter and receive typed keys, so the filter's
 * effect on the edit's text is seen end to end.
 */
#include "ui/widgets/ParamKeyFilters.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace velt {
namespace {

TEST(ParamKeyFilters, TypedCharactersPerFilter)
{
    // Each case is one typed key plus the edit's text before it. The expected text and replaceAll
    // are compared only when accept is true.
    struct Case {
        EditFilter filter;
        char typed;
        const char* current;
        bool accept;
        const char* text;
        bool replaceAll;
    };
    const Case cases[] = {
        {EditFilter::Real, '7', "1", true, "7", false},
        {EditFilter::Real, '.', "1", true, ",", false}, // the locale's separator below is ","
        {EditFilter::Real, ',', "1", true, ",", false},
        {EditFilter::Real, 'E', "1", true, "e", false},
        {EditFilter::Real, '-', "", true, "-", false},
        {EditFilter::Real, 'x', "1", false, "", false},
        {EditFilter::Whole, '.', "1", false, "", false},
        {EditFilter::Whole, '-', "", true, "-", false},
        {EditFilter::Unsigned, '8', "1", true, "8", false},
        {EditFilter::Unsigned, '-', "", false, "", false},
        {EditFilter::Unsigned, '.', "1", false, "", false},
        {EditFilter::DigitCount, '4', "2", true, "4", true},
        {EditFilter::DigitCount, '5', "2", false, "", false},
        {EditFilter::Averaging, '9', "1", true, "9", false},
        {EditFilter::Averaging, '3', "12", true, "3", true}, // a third digit restarts the field
        {EditFilter::Averaging, '.', "1", false, "", false},
    };
    for (const Case& c : cases) {
        const KeyDecision d =
            filterTypedCharacter(c.filter, QLatin1Char(c.typed), QString::fromLatin1(c.current), QLatin1Char(','));
        EXPECT_EQ(d.accept, c.accept) << c.typed << " " << static_cast<int>(c.filter);
        // For refused keys, the text and replaceAll columns of the table are not compared.
        if (c.accept) {
            EXPECT_EQ(d.text, QString::fromLatin1(c.text)) << c.typed;
            EXPECT_EQ(d.replaceAll, c.replaceAll) << c.typed;
        }
    }
    // averagingOnLeave corrects the field when it is left. Empty text and all-zero text become
    // "1", and "05" stays as it is, leading zero included.
    EXPECT_EQ(averagingOnLeave(QString()), QStringLiteral("1"));
    EXPECT_EQ(averagingOnLeave(QStringLiteral("00")), QStringLiteral("1"));
    EXPECT_EQ(averagingOnLeave(QStringLiteral("05")), QStringLiteral("05"));
}

// Typed into an edit: the filter drops, converts and replaces as it says.
TEST(ParamKeyFilters, AnEditTakesOnlyWhatItsFilterLetsThrough)
{
    QLineEdit edit;
    setEditFilter(&edit, EditFilter::Real);
    // The key 'a' is refused and 'E' is lowered to 'e', so typing "-1a2E3" leaves "-12e3".
    QTest::keyClicks(&edit, QStringLiteral("-1a2E3"));
    EXPECT_EQ(edit.text(), QStringLiteral("-12e3"));

    // The DigitCount filter is now the one in effect: it refuses '9', which the Real filter would
    // have let through.
    setEditFilter(&edit, EditFilter::DigitCount);
    EXPECT_TRUE(hasEditFilter(&edit, EditFilter::DigitCount));
    // The '3' replaces the field and the '9' is refused, as '5' is in the table, leaving "3";
    // Backspace then empties it.
    QTest::keyClicks(&edit, QStringLiteral("39"));
    EXPECT_EQ(edit.text(), QStringLiteral("3"));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), QString());
}

} // namespace
} // namespace velt
