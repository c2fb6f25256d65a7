/*
 * Picks entries of the type box chbSetPriborType with the keyboard, as a user would, and checks
 * how the window reshapes itself for each kind, in user mode and in factory mode (/mxa). The
 * checks cover which parameter tabs, page-tree nodes and notebook tabs show, which groups are
 * hidden, the digit spin box's maximum, the input range tooltip and the verification caption. Each
 * case table is keyed by combo entry index. To pick an entry, the combo is first set one step
 * away, so that a single arrow key lands on the wanted entry as user input. A last test shows that
 * the window starts in the same shape as a pick of entry 0.
 */
#include "DemoWindowFixture.h"

#include "ui/pages/ParametersPage.h"
#include "ui/widgets/PageControl.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

namespace velt::test {
namespace {

using ParamShapeTest = DemoWindowFixture;

// Picking each kind in chbSetPriborType shapes the parameter pages.
TEST_F(ParamShapeTest, PickingAKindShapesTheParameterPages)
{
    MainWindow& window = open();
    // pages is how many of tsParam1..4 are visible. units and output say whether cbOtobrVelichina1
    // and gbOutRange1 show. numCharsMax and hint are the maximum of udNumChars1 and the tooltip of
    // edInputMin1.
    struct Case {
        int entry;
        int pages;
        bool units;
        bool output;
        int numCharsMax;
        const char* hint;
    };
    const Case cases[] = {
        {0, 2, true, true, 4, "-9999 .. 9999"}, {1, 4, false, true, 3, "-1999 .. 9999"},
        {2, 1, true, true, 3, "-1999 .. 9999"}, {5, 1, true, false, 3, "-1999 .. 9999"},
        {3, 0, true, true, 3, "-1999 .. 9999"},
    };
    QComboBox* combo = page().chbSetPriborType;
    PageControl* pcParam = window.parametersPage()->pcParam;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // Entry 0 is reached with Up from index 1, any other entry with Down from the index below
        // it. For example, entry 5 sets index 4 and then presses Down.
        combo->setCurrentIndex(c.entry == 0 ? 1 : c.entry - 1);
        QTest::keyClick(combo, c.entry == 0 ? Qt::Key_Up : Qt::Key_Down);
        // Makes sure the key press really reached the wanted entry, so the checks below concern
        // that kind.
        ASSERT_EQ(combo->currentIndex(), c.entry);
        for (int n = 1; n <= 4; ++n) {
            EXPECT_EQ(pcParam->isTabVisible(pcParam->indexOfPage(QStringLiteral("tsParam") + QString::number(n))),
                      n <= c.pages)
                << n;
        }
        EXPECT_EQ(hidden("cbOtobrVelichina1"), !c.units);
        EXPECT_EQ(hidden("gbOutRange1"), !c.output);
        EXPECT_EQ(find<QSpinBox>("udNumChars1")->maximum(), c.numCharsMax);
        EXPECT_EQ(find<QLineEdit>("edInputMin1")->toolTip(), QString::fromLatin1(c.hint));
    }
}

// Picks an entry of chbSetPriborType as the user does (the keyboard).
void pickEntry(QComboBox* combo, int entry)
{
    // Same stepping as in the first test. The entry must lie within the combo's items, and entry 0
    // needs at least two items.
    combo->setCurrentIndex(entry == 0 ? 1 : entry - 1);
    QTest::keyClick(combo, entry == 0 ? Qt::Key_Up : Qt::Key_Down);
}

// Looks the tab up by its object name through indexOfPage. It reports whether the tab is visible,
// not whether it is current.
bool tabShown(const PageControl* tabs, const char* page)
{
    return tabs->isTabVisible(tabs->indexOfPage(QString::fromLatin1(page)));
}

// Each kind in each mode: the page-tree nodes, the tabs, the verification
// caption and the groups the kind shows.
TEST_F(ParamShapeTest, EachKindAndModeShowsItsNodesTabsAndGroups)
{
    struct Case {
        bool factory;
        int entry;
        QStringList nodes;
        bool relays, dacTabs; // tsRelayControl; tsGradCAP, tsGradAll and tsOTK (factory mode only)
        const char* verification;
        bool corrections; // gbCorrections: kinds 2, 3, 4
        // dacPages is how many of tsCAPGrad1..4 show.
        int dacPages;
    };
    // These are the expected node captions exactly as the tree shows them.
    const QString h = QStringLiteral("Заголовок"), p = QStringLiteral("Параметры"), a = QStringLiteral("Градуировка АЦП"),
                  d = QStringLiteral("Градуировка ЦАП"), t = QStringLiteral("Температурная коррекция"),
                  i = QStringLiteral("Индикация"), o = QStringLiteral("Разное");
    const Case cases[] = {
        {true, 0, {h, p, a, d, t}, false, true, "Поверка", false, 2},
        {true, 1, {h, p, a, d, i}, false, true, "Поверка", false, 4},
        {true, 4, {h, p, a, d, i}, false, true, "Поверка", false, 4},
        {true, 2, {h, p, a, d, t, o}, true, true, "Поверка", true, 1},
        {true, 5, {h, p, a, t, o}, true, false, "Поверка и ОТК", true, 1},
        {true, 3, {h, p, a, d, t, o}, true, true, "Поверка", true, 2},
        {false, 0, {h, p}, false, false, "Поверка", false, 2},
        {false, 1, {h, p, i}, false, false, "Поверка", false, 4},
        {false, 2, {h, p, o}, true, false, "Поверка", true, 1},
        {false, 5, {h, p, o}, true, false, "Поверка и ОТК", true, 1},
        {false, 3, {h, p, o}, true, false, "Поверка", true, 2},
    };
    // One window per mode, the factory one opened with /mxa; cases of the other mode are skipped.
    for (const bool factory : {true, false}) {
        MainWindow& window = factory ? open({QStringLiteral("/mxa")}) : open();
        PageControl* main = window.PageControl1();
        auto* inner = find<PageControl>("PageControl2");
        for (const Case& c : cases) {
            if (c.factory != factory) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << (factory ? "factory " : "user ") << c.entry);
            pickEntry(page().chbSetPriborType, c.entry);
            // nodeTexts is compared as an ordered list, so both the nodes present and their order
            // count.
            EXPECT_EQ(window.parametersPage()->nodeTexts(), c.nodes);
            EXPECT_EQ(tabShown(main, "tsRelayControl"), c.relays);
            EXPECT_EQ(tabShown(main, "tsOTK"), c.dacTabs);
            if (factory) { // the user mode hides the whole calibration page
                EXPECT_EQ(tabShown(inner, "tsGradCAP"), c.dacTabs);
                EXPECT_EQ(tabShown(inner, "tsGradAll"), c.dacTabs);
            }
            // tsSensorGrad is expected hidden for every kind in both modes.
            EXPECT_FALSE(tabShown(inner, "tsSensorGrad"));
            // The user mode keeps the factory's pages hidden whatever the kind.
            EXPECT_EQ(tabShown(main, "tsPoverka"), factory);
            // The verification tab's caption follows the kind even in user mode, where the tab
            // itself is hidden.
            EXPECT_EQ(main->tabText(main->indexOfPage(QStringLiteral("tsPoverka"))), QString::fromUtf8(c.verification));
            EXPECT_EQ(hidden("gbCorrections"), !c.corrections);
            // The temperature calibration: the Т12-11 (entry 2) and the indicator (entry 5) only.
            const bool gradT = c.entry == 2 || c.entry == 5;
            for (const char* name : {"chbNeedGradT", "edCalibrTemperACP"}) {
                EXPECT_EQ(hidden(name), !gradT) << name;
            }
            // pcCAPGrad holds tsCAPGrad1..4, and the kind shows the first dacPages of them.
            PageControl* dac = window.parametersPage()->pcCAPGrad;
            for (int n = 1; n <= 4; ++n) {
                EXPECT_EQ(tabShown(dac, QStringLiteral("tsCAPGrad%1").arg(n).toLatin1().constData()), n <= c.dacPages)
                    << n;
            }
        }
    }
}

// Before any connection the window is shaped for the kind the type box
// shows: the same as picking that kind, in both modes.
TEST_F(ParamShapeTest, TheWindowStartsShapedForTheKindTheTypeBoxShows)
{
    // These widgets are ones whose hidden state depends on the kind. Their state at start must
    // come back after a pick of entry 1 and then entry 0.
    const char* const shaped[] = {"gbCurrent2", "gbCurrent3", "gbCurrent4", "gbCorrections", "gbManualCorrection",
                                  "gbRegime", "gbTdevice", "chbNeedGradT", "rbChanal2Poverka", "rbChanal3Poverka"};
    for (const bool factory : {false, true}) {
        SCOPED_TRACE(factory ? "factory" : "user");
        MainWindow& window = factory ? open({QStringLiteral("/mxa")}) : open();
        // The type box starts on entry 0 in both modes.
        ASSERT_EQ(page().chbSetPriborType->currentIndex(), 0);
        const PageControl* main = window.PageControl1();
        const bool relays = tabShown(main, "tsRelayControl");
        const QStringList nodes = window.parametersPage()->nodeTexts();
        QList<bool> atStart;
        for (const char* name : shaped) {
            atStart << hidden(name);
        }
        EXPECT_FALSE(relays); // the two-channel converter has no relays
        EXPECT_TRUE(hidden("gbCurrent3"));

        // Picking 1 and then 0 makes entry 0 arrive as a user pick, so the shape it produces can
        // be compared with the shape built at start.
        pickEntry(page().chbSetPriborType, 1);
        pickEntry(page().chbSetPriborType, 0);
        EXPECT_EQ(tabShown(main, "tsRelayControl"), relays);
        EXPECT_EQ(window.parametersPage()->nodeTexts(), nodes);
        // atStart was filled in the order of shaped, so index i of one matches index i of the
        // other.
        for (std::size_t i = 0; i < std::size(shaped); ++i) {
            EXPECT_EQ(hidden(shaped[i]), atStart.at(qsizetype(i))) << shaped[i];
        }
    }
}

} // namespace
} // namespace velt::test
