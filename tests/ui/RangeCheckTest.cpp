/*
 * Tests the window's range checks on typed numbers. ProverkaTEditParam reads a line edit and
 * ProverkaTComboParam reads an editable combo box, parsing the text as a float or an integer and
 * comparing it with the bounds. Both return true when the value is refused, and then show the
 * given text in an error box. On a refusal the channel page of the control is also selected and
 * the control gets the focus. During a verification run, however, text that cannot be converted
 * leaves the page and the focus where they were.
 */
#include "WindowFixture.h"

#include "ui/pages/ParametersPage.h"
#include "ui/widgets/PageControl.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace velt::test {
namespace {

class RangeCheckTest : public WindowFixture {
protected:
    // The window shown and active on the parameter panel, channel page 1 of
    // pcParam selected; returns the channel page control.
    PageControl* showFirstChannelPage(MainWindow& window)
    {
        // The window must be active before the focus checks, because hasFocus can only be true
        // inside the active window.
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        window.PageControl1()->setCurrentWidget(window.parametersPage());
        window.parametersPage()->pnParam->show();
        PageControl* channels = window.parametersPage()->pcParam;
        // The tests start from index 0 so that a later switch to page 2 or 1 can be seen.
        channels->setCurrentIndex(0);
        return channels;
    }

    // Each check is passed this text, and refused cases expect it verbatim as the error box's
    // text.
    const QString message = QStringLiteral("Смещение нуля ручной коррекции должно лежать в пределах -99..99!");
};

// One edit case: the typed text, whether to parse it as a float, the bounds, and whether the call
// should refuse it.
struct EditCase {
    const char* text;
    bool isFloat;
    double min;
    double max;
    bool refused;
};

TEST_F(RangeCheckTest, EditNumbersAreConvertedAndCheckedInclusively)
{
    // The bounds are inclusive: "2000" passes 0..2000 but "2001" fails. "1e3" and "1.5" pass only
    // as floats. "1,5", blanks, "nan" and the infinities are refused. "$1F" passes 0..31.
    const EditCase cases[] = {
        {"1e3", true, 0, 2000, false},   {"1e3", false, 0, 2000, true},  {"1e3", true, 0, 999, true},
        {"2000", false, 0, 2000, false}, {"2001", false, 0, 2000, true}, {"0", false, 0, 2000, false},
        {"-1", false, 0, 2000, true},    {"-99", false, -99, 99, false}, {"1.5", false, 0, 10, true},
        {"1.5", true, 0, 10, false},     {"1,5", true, 0, 10, true},     {"", false, 0, 10, true},
        {"abc", true, 0, 10, true},      {"$1F", false, 0, 31, false},   {"1 000", true, 0, 5000, true},
        {"nan", true, 0, 10, true},      {"-inf", true, -1e9, 0, true},  {"inf", true, 0, 1e308, true},
    };
    MainWindow& window = open();
    auto* edit = find<QLineEdit>("edAdresesSearchMin");
    for (const EditCase& c : cases) {
        // Cleared for each case so that only this case's messages are checked.
        op_.clear();
        edit->setText(QString::fromUtf8(c.text));
        // The bounds are passed maximum first, then minimum.
        EXPECT_EQ(window.ProverkaTEditParam(edit, 0, c.isFloat, message, c.max, c.min), c.refused)
            << '"' << c.text << "\" float " << c.isFloat;
        if (c.refused) {
            EXPECT_TRUE(showedOnly(op_, message, QStringLiteral("Ошибка"), MessageIcon::Error));
        } else {
            EXPECT_TRUE(op_.messages().isEmpty()) << c.text;
        }
    }
}

TEST_F(RangeCheckTest, ComboNumbersUseSinglePrecisionAnd32BitIntegers)
{
    MainWindow& window = open();
    auto* combo = find<QComboBox>("cbObrivCurrent1");
    combo->setEditable(true);
    const struct {
        const char* text;
        bool isFloat;
        bool refused;
    } cases[] = {{"22.5", true, false}, {"22.6", true, true}, {"3000000000", false, true},
                 {"-5", false, true},   {"17", false, false}, {"1e1", true, false},
                 {"nan", true, true},   {"inf", true, true}};
    for (const auto& c : cases) {
        combo->setEditText(QString::fromUtf8(c.text));
        EXPECT_EQ(window.ProverkaTComboParam(combo, 0, c.isFloat, message, 22.5f, 0.0f), c.refused) << c.text;
    }
}

TEST_F(RangeCheckTest, TheFocusGoesToAControlOnAHiddenChannelPage)
{
    MainWindow& window = open();
    PageControl* channels = showFirstChannelPage(window);
    auto* edit = find<QLineEdit>("edInputMin3");
    ASSERT_FALSE(edit->isVisible());

    edit->setText(QStringLiteral("20"));
    EXPECT_TRUE(window.ProverkaTEditParam(edit, 2, true, message, 10, 0));
    EXPECT_EQ(channels->currentIndex(), 2);
    EXPECT_TRUE(edit->hasFocus());
}

TEST_F(RangeCheckTest, DuringAVerificationAConversionErrorLeavesTheFocus)
{
    MainWindow& window = open();
    PageControl* channels = showFirstChannelPage(window);
    auto* edit = find<QLineEdit>("edInputMax2");
    const RunGuard run(window.session().run, GuardedRun::Verification);

    edit->setText(QStringLiteral("x"));
    EXPECT_TRUE(window.ProverkaTEditParam(edit, 1, true, message, 10, 0));
    EXPECT_EQ(channels->currentIndex(), 0);
    EXPECT_FALSE(edit->hasFocus());

    // A value out of range still moves the focus.
    edit->setText(QStringLiteral("11"));
    EXPECT_TRUE(window.ProverkaTEditParam(edit, 1, true, message, 10, 0));
    EXPECT_EQ(channels->currentIndex(), 1);
    EXPECT_TRUE(edit->hasFocus());
}

} // namespace
} // namespace velt::test
