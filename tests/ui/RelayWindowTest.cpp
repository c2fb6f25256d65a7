#include "DemoWindowFixture.h"
#include "device/RelayTable.h"
#include "ui/pages/ParametersPage.h"
#include "ui/pages/RelayPage.h"
#include "ui/pages/PageController.h"
#include "ui/pages/TreeMarks.h"

#include <QTableWidget>

using namespace velt;
using namespace velt::test;

namespace {

class RelayWindowTest : public DemoWindowFixture {
protected:
    RelayPage& relays() const { return *window_->relayPage(); }
    QPushButton* cell(int row, int column) const
    {
        return relays().sgRelaysVsUsts->findChild<QPushButton*>(relayCellName("btn", row, column));
    }
};

// The one-input two-output converter: the table is built with its cell
// controls; clicks cycle the states kept in the page's model, the buttons
// show them, and a write then a read bring them back from the device.
TEST_F(RelayWindowTest, TheTableCellsCycleThroughTheirStates)
{
    openConnected(QStringLiteral("6"));
    ASSERT_TRUE(relays().pnTableSettings->isVisibleTo(&relays()));
    ASSERT_NE(cell(4, 6), nullptr);
    ASSERT_NE(cell(kTypeRow, 4), nullptr);
    EXPECT_EQ(relays().sgRelaysVsUsts->item(0, 6)->text(), QStringLiteral("Принудительно"));
    EXPECT_EQ(relays().sgRelaysVsUsts->item(7, 0)->text(), QStringLiteral("Тип уставки"));

    ASSERT_TRUE(runOperation([this] { relays().btnRelayRead->click(); }));
    QPushButton* type = cell(kTypeRow, 2);
    const QStringList typeCaptions{QStringLiteral("Отключена"), QStringLiteral("Понижение"), QStringLiteral("Повышение")};
    for (int i = 0; i < 3; ++i) {
        const int next = (relays().tableState().setpointType(2) + 1) % 3;
        type->click();
        EXPECT_EQ(relays().tableState().setpointType(2), next);
        EXPECT_EQ(type->text(), typeCaptions.at(next));
        EXPECT_FALSE(type->icon().isNull());
    }
    QPushButton* forced = cell(3, kForcedColumn);
    const QStringList forcedCaptions{QString(), QStringLiteral("Вкл."), QStringLiteral("Выкл.")};
    for (int i = 0; i < 3; ++i) {
        const int next = (relays().tableState().cell(3, kForcedColumn) + 1) % 3;
        forced->click();
        EXPECT_EQ(relays().tableState().cell(3, kForcedColumn), next);
        EXPECT_EQ(forced->text(), forcedCaptions.at(next));
        EXPECT_EQ(forced->icon().isNull(), next == 0);
    }
    QPushButton* link = cell(4, 1);
    const bool before = link->isChecked();
    link->click();
    EXPECT_EQ(link->isChecked(), !before);
    EXPECT_EQ(relays().tableState().cell(4, 1), before ? 0 : 1);
    link->click();
    EXPECT_EQ(relays().tableState().cell(4, 1), before ? 1 : 0);

    // Set a state worth writing, write, spoil the buttons, read it back.
    while (relays().tableState().setpointType(2) != SetpointFalling) {
        type->click();
    }
    while (relays().tableState().cell(3, kForcedColumn) != ForcedOn) {
        forced->click();
    }
    cell(2, kBreakColumn)->click();
    const RelayTableState written = relays().tableState();
    ASSERT_TRUE(runOperation([this] { relays().btnRelayWrite->click(); }));
    EXPECT_TRUE(op_.messageTexts().filter(QStringLiteral("Уставка")).isEmpty());
    forced->click();
    type->click();
    ASSERT_TRUE(runOperation([this] { relays().btnRelayRead->click(); }));
    EXPECT_EQ(relays().tableState(), written);
    EXPECT_EQ(forced->text(), QStringLiteral("Вкл."));
    EXPECT_EQ(type->text(), QStringLiteral("Понижение"));
    EXPECT_TRUE(window_->session().relayDataRead);
}

// The one-channel converter: fixed controls, a pair with at most one down.
TEST_F(RelayWindowTest, TheFixedPairsKeepAtMostOneButtonDown)
{
    openConnected(QStringLiteral("4"));
    EXPECT_FALSE(relays().pnTableSettings->isVisibleTo(&relays()));
    EXPECT_EQ(cell(1, 1), nullptr); // no table controls on this kind
    auto* less = find<QPushButton>("btnLevelMoreU21");
    auto* more = find<QPushButton>("btnUMoreLevel21");
    less->click();
    EXPECT_TRUE(less->isChecked());
    EXPECT_FALSE(more->isChecked());
    more->click();
    EXPECT_TRUE(more->isChecked());
    EXPECT_FALSE(less->isChecked());
    more->click();
    EXPECT_FALSE(more->isChecked() || less->isChecked());
}

// The other settings: the password edit marks "Разное" only once the write
// button is enabled; a successful write clears the mark.
TEST_F(RelayWindowTest, EditingTheOtherSettingsMarksTheirTreeNode)
{
    openConnected(QStringLiteral("6"));
    ParametersPage& parameters = *window_->parametersPage();
    parameters.insertNode(QStringLiteral("Разное"), -1);
    auto* pass = find<QLineEdit>("edPass");
    pass->setText(QString());
    QTest::keyClicks(pass, QStringLiteral("12"));
    EXPECT_FALSE(window_->otherActions().marked()); // nothing read yet: the write button is off
    ASSERT_TRUE(runOperation([&] { find<QPushButton>("btnOtherRead")->click(); }));
    QTest::keyClicks(pass, QStringLiteral("3"));
    EXPECT_TRUE(window_->otherActions().marked());
    EXPECT_TRUE(hasUnsavedMark(parameters.TreeView1, QStringLiteral("Разное")));
    ASSERT_TRUE(runOperation([&] { find<QPushButton>("btnOtherWrite")->click(); }));
    EXPECT_FALSE(window_->otherActions().marked());
    EXPECT_FALSE(hasUnsavedMark(parameters.TreeView1, QStringLiteral("Разное")));
}

} // namespace
