/*
 * Tests how the main window moves between its pages. The covered points are the menu items each
 * page type enables, how page types are looked up, where focus lands on the parameters page, how
 * page changes are refused while a calibration guard is held or a search runs, and which panel
 * each node of the parameters tree shows. The helpers act as a user would: they click tabs on the
 * tab bar of a shown window and pick device kinds with the keyboard. Each check names the current
 * tab by its caption.
 */
#include "WindowFixture.h"

#include "ui/pages/ParametersPage.h"
#include "ui/widgets/PageControl.h"

#include <QAction>
#include <QGroupBox>
#include <QTabBar>
#include <QComboBox>
#include <QTest>
#include <QTreeWidget>
#include <optional>

namespace velt::test {
namespace {

class NavigationTest : public WindowFixture {
protected:
    // Mouse clicks on the tab bar and isVisible checks on panels need the window shown and
    // exposed, so tests that use them open through this helper.
    MainWindow& openShown(const QStringList& args = {QStringLiteral("/mxa")})
    {
        MainWindow& window = open(args);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        return window;
    }

    // Clicks the tab with this caption, as a person would.
    void clickTab(const QString& caption)
    {
        // Finds the first tab whose caption matches and clicks the centre of its rectangle; a
        // caption that matches no tab records a failure without stopping the test.
        PageControl* pages = window_->PageControl1();
        for (int i = 0; i < pages->count(); ++i) {
            if (pages->tabText(i) == caption) {
                QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(i).center());
                return;
            }
        }
        ADD_FAILURE() << "no tab " << caption.toStdString();
    }

    QString currentCaption() const { return window_->PageControl1()->tabText(window_->PageControl1()->currentIndex()); }

    // Picks an entry of the type box as the user does (the window takes its shape).
    void pickKind(int entry)
    {
        auto* combo = find<QComboBox>("chbSetPriborType");
        // Starts one entry away and steps onto the wanted one with a key, so the change arrives as
        // user input and not as setCurrentIndex alone. Entry 0 starts at 1 and goes Up;
        // pickKind(2) starts at 1 and goes Down to 2.
        combo->setCurrentIndex(entry == 0 ? 1 : entry - 1);
        QTest::keyClick(combo, entry == 0 ? Qt::Key_Up : Qt::Key_Down);
    }
};

// Gives, for one page caption, the expected enabled state of the four menu actions.
struct MenuCase {
    const char* page;
    bool eepromRead, messages, errorDiag, param;
};

TEST_F(NavigationTest, EachPageTypeEnablesItsMenuItems)
{
    openShown();
    pickKind(2); // the Т12-11: a kind with the relay page
    const MenuCase cases[] = {
        {"Измерение", false, false, true, false},       {"Поверка", false, false, false, true},
        {"Параметры", true, true, false, false},        {"Градуировка", false, false, false, false},
        {"Управление реле", false, true, false, false}, {"ОТК", false, false, false, false},
        {"Связь", false, true, false, false},
    };
    for (const MenuCase& c : cases) {
        clickTab(QString::fromUtf8(c.page));
        // Checking the caption first keeps a tab that did not change from showing up as wrong menu
        // states.
        ASSERT_EQ(currentCaption(), QString::fromUtf8(c.page));
        EXPECT_EQ(find<QAction>("mnuEEPROMRead")->isEnabled(), c.eepromRead) << c.page;
        EXPECT_EQ(find<QAction>("mnuMessages")->isEnabled(), c.messages) << c.page;
        EXPECT_EQ(find<QAction>("mnuErrorDiagEnable")->isEnabled(), c.errorDiag) << c.page;
        EXPECT_EQ(find<QAction>("mnuParam")->isEnabled(), c.param) << c.page;
    }
}

TEST_F(NavigationTest, PageTypesFollowCaptionsNotPositions)
{
    MainWindow& window = open(); // user mode hides three pages; the types stay
    PageControl* pages = window.PageControl1();
    // Pages are found by object name, so the lookup works even though user mode hides some of
    // them.
    EXPECT_EQ(window.pageTypeAt(pages->indexOfPage(QStringLiteral("tsMeasurement"))), PageType::Measurement);
    EXPECT_EQ(window.pageTypeAt(pages->indexOfPage(QStringLiteral("tsOTK"))), PageType::Acceptance);
    pages->setTabText(pages->indexOfPage(QStringLiteral("tsPoverka")), QStringLiteral("Поверка и ОТК"));
    // After the caption change, the page at the same position reports PageType::Connection, so the
    // type comes from the caption and not from the position.
    EXPECT_EQ(window.pageTypeAt(pages->indexOfPage(QStringLiteral("tsPoverka"))), PageType::Connection);
}

TEST_F(NavigationTest, ParametersPageGivesTheTreeTheFocus)
{
    MainWindow& window = openShown();
    // hasFocus only holds in the active window, so the test waits for activation before it
    // switches pages.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    clickTab(QStringLiteral("Параметры"));
    EXPECT_TRUE(find<QTreeWidget>("TreeView1")->hasFocus());
}

// Gives one way of locking the pages and the warning it must produce.
struct LockCase {
    const char* title;
    bool pagesLocked;
    bool searchRunning;
    const char* message;
};

TEST_F(NavigationTest, PageChangesAreRefusedWhilePagesAreLockedOrASearchRuns)
{
    const LockCase cases[] = {
        {"locked", true, false, "Для доступа к другим панелям необходимо завершить градуировку"},
        {"search", false, true, "Другие панели станут доступны после окончания поиска"},
    };
    MainWindow& window = openShown();
    for (const LockCase& c : cases) {
        op_.clear();
        std::optional<RunGuard> run;
        if (c.pagesLocked) {
            // The guard lives until the end of the pass, so it is gone before the next case runs.
            run.emplace(window.session().run, GuardedRun::AdcCalibration);
        }
        // Set on every pass, so the locked case runs with no search and the search case runs with
        // no guard.
        window.session().searchRunning = c.searchRunning;
        clickTab(QStringLiteral("Измерение"));
        // A refused click leaves the window on the connection page it opened on.
        EXPECT_EQ(currentCaption(), QStringLiteral("Связь")) << c.title;
        EXPECT_TRUE(
            showedOnly(op_, QString::fromUtf8(c.message), QStringLiteral("Внимание"), MessageIcon::Information));

        // A key that moves between tabs asks the same; any other key asks nothing.
        QTabBar* tabs = window.PageControl1()->tabBar();
        op_.clear();
        QTest::keyClick(tabs, Qt::Key_A);
        EXPECT_TRUE(op_.messages().isEmpty()) << c.title;
        QTest::keyClick(tabs, Qt::Key_Right);
        EXPECT_EQ(currentCaption(), QStringLiteral("Связь")) << c.title;
        EXPECT_EQ(op_.messageTexts(), QStringList{QString::fromUtf8(c.message)}) << c.title;
    }
    // With no guard and no search left, the same click must go through silently.
    window.session().searchRunning = false;
    op_.clear();
    clickTab(QStringLiteral("Измерение"));
    EXPECT_EQ(currentCaption(), QStringLiteral("Измерение"));
    EXPECT_TRUE(op_.messages().isEmpty());
}

// Gives a tree node, the device family set beforehand, the channel button state, and the names of
// the panels that must then be visible.
struct PanelCase {
    const char* node;
    const char* family;
    bool channelPressed;
    QStringList shown;
};

TEST_F(NavigationTest, EachTreeNodeShowsItsPanel)
{
    MainWindow& window = openShown();
    clickTab(QStringLiteral("Параметры"));
    const PanelCase cases[] = {
        {"Память", "", false, {"pnEEPROM"}},
        {"Заголовок", "", false, {"pnZagolovok"}},
        {"Параметры", "1", false, {"pnParam"}},
        {"Параметры", "41", false, {"gbRegime"}},
        {"Параметры", "42", true, {"gbRegime", "pnCombinedParam"}},
        {"Параметры", "7", false, {}},
        {"Параметры", "7", true, {"pnCombinedParam"}},
        {"Градуировка АЦП", "", false, {"pnGradACP"}},
        {"Градуировка ЦАП", "", false, {"pnGradCAP"}},
        {"Температурная коррекция", "", false, {"pnTCorrCoef"}},
        {"Индикация", "", false, {"pnIndication"}},
    };
    // Every panel is checked in each case, so the listed ones must be visible and all the others
    // hidden.
    const QStringList panels{"gbRegime",  "pnZagolovok", "pnEEPROM",     "pnParam", "pnGradACP",
                             "pnGradCAP", "pnTCorrCoef", "pnIndication", "pnOther", "pnCombinedParam"};
    QTreeWidget* tree = window.parametersPage()->TreeView1;
    for (const PanelCase& c : cases) {
        if (QString::fromUtf8(c.node) == QStringLiteral("Индикация")) {
            // Switches to the four-channel converter before the indication node is looked up; the
            // kind stays in force for the remaining cases.
            pickKind(1); // the four-channel converter has the indication node
        }
        window.session().updateIdentity([&](DeviceIdentity& id) { id.familyMajVer = QString::fromUtf8(c.family); });
        window.setChannelButtonPressed(c.channelPressed);
        // Clearing the selection first makes re-selecting the same node (the repeated parameter
        // cases) a real change, so the panels are chosen again for the new family.
        tree->setCurrentItem(nullptr);
        const QList<QTreeWidgetItem*> items =
            tree->findItems(QString::fromUtf8(c.node), Qt::MatchExactly | Qt::MatchRecursive);
        // The node must be found exactly once anywhere in the tree.
        ASSERT_EQ(items.size(), 1) << c.node;
        tree->setCurrentItem(items.first());
        for (const QString& panel : panels) {
            EXPECT_EQ(find<QWidget>(panel.toUtf8().constData())->isVisible(), c.shown.contains(panel))
                << c.node << " family " << c.family << " panel " << panel.toStdString();
        }
    }
    // A node added at run time under this name must show pnOther and hide the memory panel.
    window.parametersPage()->insertNode(QStringLiteral("Разное"), -1);
    tree->setCurrentItem(tree->findItems(QStringLiteral("Разное"), Qt::MatchExactly | Qt::MatchRecursive).first());
    EXPECT_TRUE(find<QWidget>("pnOther")->isVisible());
    EXPECT_FALSE(find<QWidget>("pnEEPROM")->isVisible());
}

} // namespace
} // namespace velt::test
