/*
 * Checks the setpoint key filter in two ways: the character mapping on its own, and the filter
 * installed on a real line edit. With positiveOnly false, as for levels, the filter accepts
 * digits, a minus sign and an exponent, turns '.' into the given decimal separator and lowers 'E'
 * to 'e'. With positiveOnly true, as for hystereses, it refuses the sign and the exponent.
 */
#include "ui/widgets/SetpointKeyFilter.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace velt;

namespace {

TEST(SetpointKeyFilter, LevelsTakeSignAndExponentHysteresesDoNot)
{
    struct Case {
        char16_t typed;
        bool positiveOnly;
        char16_t becomes; // 0: refused
    };
    const Case cases[] = {
        {u'7', false, u'7'}, {u'.', false, u','}, {u',', true, u','}, {u'-', false, u'-'}, {u'-', true, 0},
        {u'E', false, u'e'}, {u'e', true, 0},     {u'a', false, 0},   {u'+', false, 0},
    };
    for (const Case& c : cases) {
        // The third argument is the separator that '.' is mapped to, here a comma.
        const auto result = setpointCharacter(QChar(c.typed), c.positiveOnly, QChar(u','));
        if (c.becomes == 0) {
            EXPECT_FALSE(result) << static_cast<int>(c.typed);
        } else {
            // ASSERT ends the case before an empty result could be dereferenced.
            ASSERT_TRUE(result) << static_cast<int>(c.typed);
            EXPECT_EQ(*result, QChar(c.becomes));
        }
    }
}

TEST(SetpointKeyFilter, TypingIntoAnEditKeepsOnlyWhatTheFilterAllows)
{
    QLineEdit level;
    installSetpointKeyFilter(&level, false);
    QTest::keyClicks(&level, QStringLiteral("-1x2E3"));
    EXPECT_EQ(level.text(), QStringLiteral("-12e3"));
    QLineEdit hysteresis;
    installSetpointKeyFilter(&hysteresis, true);
    QTest::keyClicks(&hysteresis, QStringLiteral("-5e1"));
    // 'x' is dropped from both edits, while '-' and 'e' are dropped only from the positive-only
    // edit, which leaves 51.
    EXPECT_EQ(hysteresis.text(), QStringLiteral("51"));
}

} // namespace
