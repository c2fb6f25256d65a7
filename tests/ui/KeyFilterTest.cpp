/*
 * Checks the key filter on the main window's address and serial edits. Digits and the marks # $ %
 * ' get through, while letters, spaces, dots and dashes are dropped. That includes a Cyrillic
 * letter and letters sent with Alt, Alt+Shift or AltGr. Backspace and Delete still edit, and an
 * edit outside that set takes every key typed.
 */
#include "WindowFixture.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

namespace velt::test {
namespace {

class KeyFilterTest : public WindowFixture {};

TEST_F(KeyFilterTest, AddressAndSerialEditsTakeOnlyDigitsAndTheirMarks)
{
    open({QStringLiteral("/mxa")});
    for (const char* name : {"edAdres", "edAdresKALM", "edSerialNo1", "edSerialNo2"}) {
        auto* edit = find<QLineEdit>(name);
        edit->clear();
        // Of this mix only 1 # $ % ' and 2 may remain.
        QTest::keyClicks(edit, QStringLiteral("1a#$%'b2 .-"));
        // A Cyrillic letter, typed as the keyboard would deliver it.
        QKeyEvent cyrillic(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("Ж"));
        QCoreApplication::sendEvent(edit, &cyrillic);
        EXPECT_EQ(edit->text(), QStringLiteral("1#$%'2")) << name;
        // Editing keys carry no text and must not be swallowed by the filter.
        QTest::keyClick(edit, Qt::Key_Backspace);
        EXPECT_EQ(edit->text(), QStringLiteral("1#$%'")) << name;
        QTest::keyClick(edit, Qt::Key_Home);
        QTest::keyClick(edit, Qt::Key_Delete);
        EXPECT_EQ(edit->text(), QStringLiteral("#$%'")) << name;
    }
}

TEST_F(KeyFilterTest, ALetterTypedIntoTheAddressChangesNothing)
{
    open();
    auto* edit = find<QLineEdit>("edAdres");
    const QString before = edit->text();
    QTest::keyClick(edit, Qt::Key_Q);
    QTest::keyClick(edit, Qt::Key_Z, Qt::ShiftModifier);
    // Alt+letter and AltGr+letter carry text an edit would type.
    for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::AltModifier),
                                                   Qt::KeyboardModifiers(Qt::AltModifier | Qt::ShiftModifier),
                                                   Qt::KeyboardModifiers(Qt::GroupSwitchModifier)}) {
        // Each event carries the text "q"; the filter must drop it whatever the modifiers are.
        QKeyEvent withAlt(QEvent::KeyPress, Qt::Key_Q, modifiers, QStringLiteral("q"));
        QCoreApplication::sendEvent(edit, &withAlt);
    }
    EXPECT_EQ(edit->text(), before);
    // Alt with a digit types the digit, as the digit alone does.
    QKeyEvent altDigit(QEvent::KeyPress, Qt::Key_7, Qt::AltModifier, QStringLiteral("7"));
    QCoreApplication::sendEvent(edit, &altDigit);
    EXPECT_EQ(edit->text(), before + QStringLiteral("7"));
}

TEST_F(KeyFilterTest, OtherEditsAreNotFiltered)
{
    open();
    auto* edit = find<QLineEdit>("edInputMin1");
    // The letter e is kept here, so this edit is not filtered.
    QTest::keyClicks(edit, QStringLiteral("1.5e"));
    EXPECT_EQ(edit->text(), QStringLiteral("1.5e"));
}

} // namespace
} // namespace velt::test
