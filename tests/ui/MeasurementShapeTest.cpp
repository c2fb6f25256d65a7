// The "Измерение" page for each device kind, and what its period edit takes.
#include "DemoWindowFixture.h"

#include "ui/dialogs/ChartsWindow.h"
#include "ui/pages/MeasurementPage.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace velt::test {
namespace {

using MeasurementShapeTest = DemoWindowFixture;

TEST_F(MeasurementShapeTest, PickingAKindShowsItsChannelsAndFields)
{
    MainWindow& window = open();
    // Slot 1 is down: a one-input kind releases it.
    findControl<QPushButton>(window.chartsWindow(), QStringLiteral("btnAddCurrent1"))->click();
    ASSERT_TRUE(window.chartsWindow()->isSlotOn(1));
    // entry is the combo index; channels is how many current groups stay visible; the flags say
    // whether the device-code fields and the manual correction group are shown, and whether slot 1
    // is still on.
    struct Case {
        int entry; // of chbSetPriborType
        int channels;
        bool deviceCodes;
        bool manualCorrection;
        bool slotKept;
    };
    // The order matters: once a one-input kind releases slot 1 it stays off, so the last
    // four-channel case expects false.
    const Case cases[] = {
        {1, 4, false, false, true},  // four-channel converter
        {0, 2, true, false, true},   // two-channel converter
        {2, 1, true, true, false},   // one-channel converter
        {5, 1, true, true, false},   // indicator
        {3, 1, true, true, false},   // one-input, two-output converter
        {4, 4, false, false, false}, // four-channel XX, after the release above
    };
    QComboBox* combo = page().chbSetPriborType;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // Each entry is reached by a key press from a neighbour, so the change arrives as user
        // input; entry 0 is reached from 1 with Up.
        combo->setCurrentIndex(c.entry == 0 ? 1 : c.entry - 1);
        QTest::keyClick(combo, c.entry == 0 ? Qt::Key_Up : Qt::Key_Down);
        ASSERT_EQ(combo->currentIndex(), c.entry);
        for (int n = 1; n <= 4; ++n) {
            // Current groups past the kind's channel count are hidden.
            EXPECT_EQ(hidden(QStringLiteral("gbCurrent%1").arg(n).toLatin1().constData()), n > c.channels) << n;
        }
        for (const char* name : {"edErr", "lbErr", "edTpartADC", "lbTpartADC"}) {
            EXPECT_EQ(hidden(name), !c.deviceCodes) << name;
        }
        EXPECT_EQ(hidden("gbManualCorrection"), !c.manualCorrection);
        EXPECT_EQ(window.chartsWindow()->isSlotOn(1), c.slotKept);
    }
}

TEST_F(MeasurementShapeTest, PeriodEditTakesDigitsAndOneSeparatorOfTheLocale)
{
    open();
    auto* edit = find<QLineEdit>("edFd");
    // For example, "1a,5.2-e" under Russian keeps 1, the comma, 5 and 2 and drops the second
    // separator, the letters and the minus, giving "1,52".
    const struct {
        QLocale::Language language;
        const char* typed;
        const char* shown;
    } cases[] = {
        {QLocale::Russian, "1a,5.2-e", "1,52"},
        {QLocale::English, "0,2.5", "0.25"},
        {QLocale::English, " .1E+", ".1"},
    };
    // The global default locale is saved here and restored at the end, since setDefault affects
    // the whole process.
    const QLocale before;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        QLocale::setDefault(QLocale(c.language));
        edit->clear();
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.shown));
    }
    // A separator typed over a selection that holds the old one replaces it.
    edit->setText(QStringLiteral("1.5"));
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral(".7"));
    EXPECT_EQ(edit->text(), QStringLiteral(".7"));
    // Backspace leaves ".", and Delete from Home removes the lone separator, which leaves the edit
    // empty.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(edit->text(), QString());
    QLocale::setDefault(before);
}

} // namespace
} // namespace velt::test
