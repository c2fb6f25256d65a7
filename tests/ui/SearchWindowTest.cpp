/*
 * Tests the connection page's device search against the simulated line, with every probe recorded
 * by the simulated bus. The fixture sets up a range search on SIM1 at 9600 through the page's own
 * controls, then changes the shown speed and address to catch a search that reads them. search
 * presses "Поиск" and waits on searchFinished; an optional callback is hooked to each row
 * insertion, so state can be sampled or clicks made while the search runs. rowTexts flattens the
 * found list to "port|speed|address|type" strings, and expectFinished asserts the state that every
 * ended search must leave.
 */
#include "DemoWindowFixture.h"

#include "device/Connect.h"
#include "ui/widgets/PageControl.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

namespace velt::test {
namespace {

class SearchWindowTest : public DemoWindowFixture {
protected:
    // Probes only SIM1 at 9600 bit/s over the address range, chosen with the
    // page's own buttons, with another speed and address shown meanwhile.
    MainWindow& openForRangeSearch(const QString& min, const QString& max)
    {
        MainWindow& window = open();
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The advanced options must be on for the port and speed choices below to apply.
        page().chbAdvancedSearchParam->setChecked(true);
        page().cbPORTI->setCurrentText(QStringLiteral("SIM1"));
        page().cbSpeed->setCurrentText(QStringLiteral("9600"));
        // These buttons fix the shown port and speed as the search's choice before the shown
        // values are changed at the end.
        page().btnPortiCurrent->click();
        page().btnSpeedCurrent->click();
        // A click goes through the checkbox's clicked signal, which setChecked would not emit.
        // Unchecked, the mode uses the min..max range.
        if (page().chbAdresMode->isChecked()) {
            page().chbAdresMode->click();
        }
        page().edAdresesSearchMin->setText(min);
        page().edAdresesSearchMax->setText(max);
        // These shown values differ from the chosen ones, so a search that used them would show
        // 19200 in its labels and rows.
        page().cbSpeed->setCurrentText(QStringLiteral("19200"));
        page().edAdres->setText(QStringLiteral("9"));
        return window;
    }

    // Presses "Поиск", runs duringSearch on the window thread each time a
    // row appears, and waits for the end of the search.
    bool search(const std::function<void(int rows)>& duringSearch = {})
    {
        QSignalSpy finished(&actions(), &ConnectionActions::searchFinished);
        QMetaObject::Connection watch;
        if (duringSearch) {
            // The window is the context object, so the connection cannot outlive it. rowsInserted
            // fires on each insertion, and the callback gets the current row count.
            watch = QObject::connect(page().lvPortList->model(), &QAbstractItemModel::rowsInserted, window_.get(),
                                     [this, duringSearch] { duringSearch(page().lvPortList->topLevelItemCount()); });
        }
        page().btnSearch->click();
        // The search may end inside the click. The 20 s limit covers the reply time-outs of silent
        // addresses.
        const bool ended = !finished.isEmpty() || finished.wait(20000);
        // Disconnected so that later insertions never call a callback whose captured locals are
        // gone.
        QObject::disconnect(watch);
        return ended;
    }

    QStringList rowTexts() const
    {
        QStringList rows;
        for (int i = 0; i < page().lvPortList->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = page().lvPortList->topLevelItem(i);
            // The same format as kDemoRows: port, speed, address and type, joined by '|'.
            rows.append(QStringList{item->text(0), item->text(1), item->text(2), item->text(3)}.join(u'|'));
        }
        return rows;
    }

    // The state every search ends in, stopped or not.
    void expectFinished()
    {
        const DeviceSession& session = window_->session();
        EXPECT_FALSE(session.searchRunning);
        EXPECT_TRUE(hidden("gbSearch"));
        EXPECT_FALSE(hidden("gbConnection"));
        for (const char* name : {"gbSearchOptions", "btnConnect", "btnConnectKALM", "btnSearch"}) {
            EXPECT_TRUE(enabled(name)) << name;
        }
        EXPECT_FALSE(enabled("btnConnectionWrite"));
        // The operation controls wait for a connection.
        EXPECT_FALSE(enabled("btnParamRead1"));
        EXPECT_FALSE(enabled("btnEEPROMRead"));
        // Emptied progress labels show that the search display was reset.
        for (const char* label : {"lbSearchCurrentPort", "lbSearchCurrentSpeed", "lbSearchCurrentAdres"}) {
            EXPECT_TRUE(find<QLabel>(label)->text().isEmpty()) << label;
        }
        // The caption returns to the unconnected one.
        EXPECT_EQ(window_->windowTitle(), kWindowCaption);
        EXPECT_FALSE(window_->framing().isRunning());
    }

    // A person's double click: press, release, double click, release.
    void doubleClickRow(int row)
    {
        QTreeWidget* list = page().lvPortList;
        // The centre of the row's rectangle in viewport coordinates, where the mouse events go.
        const QPoint at = list->visualItemRect(list->topLevelItem(row)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
    }
};

// One row per answering address 1..6, all on SIM1 at 9600; the fourth column is the type the
// device reported.
const QStringList kDemoRows{
    QStringLiteral("SIM1|9600|1|Т10/T11/T12"), QStringLiteral("SIM1|9600|2|Т1X-4"),
    QStringLiteral("SIM1|9600|3|Т1X-X4"),      QStringLiteral("SIM1|9600|4|Т12-11"),
    QStringLiteral("SIM1|9600|5|ОРН 310"),     QStringLiteral("SIM1|9600|6|Т12-12"),
};

// A demonstration's options hold its line: the first press of "Поиск" finds
// every simulated device; a search that finds nothing says so.
TEST_F(SearchWindowTest, FirstDemonstrationSearchFindsTheLineAndAnEmptyOneSaysSo)
{
    open();
    // The demonstration's saved options start in range mode with the range editable.
    EXPECT_FALSE(page().chbAdresMode->isChecked());
    EXPECT_TRUE(page().edAdresesSearchMin->isEnabled());
    ASSERT_TRUE(search());
    EXPECT_EQ(rowTexts(), kDemoRows);
    EXPECT_EQ(find<QLabel>("lbPortList")->text(), QStringLiteral("Найденные приборы:"));
    expectFinished();

    // With no device present, the same search must end with an empty list and the not-found label.
    bus()->setPresent(false);
    ASSERT_TRUE(search());
    EXPECT_TRUE(rowTexts().isEmpty());
    EXPECT_EQ(find<QLabel>("lbPortList")->text(), QStringLiteral("Приборы не найдены"));
    expectFinished();
    EXPECT_TRUE(op_.messages().isEmpty());
}

TEST_F(SearchWindowTest, RangeSearchListsEveryDeviceAndSelectsTheFirst)
{
    MainWindow& window = openForRangeSearch(QStringLiteral("1"), QStringLiteral("6"));
    window.Enability(true, true);
    struct Seen {
        bool running = false, gbSearchShown = false, gbConnectionHidden = false, optionsDisabled = false;
        bool stopLive = false, searchDisabled = false, connectDisabled = false, readDisabled = false;
        QString portLabel, speedLabel, caption;
    } seen;
    // Sampled at the first row, while addresses 2..6 are still to come, so the search is surely
    // still running.
    ASSERT_TRUE(search([&](int rows) {
        if (rows != 1) {
            return;
        }
        seen.running = window.session().searchRunning;
        seen.gbSearchShown = !hidden("gbSearch");
        seen.gbConnectionHidden = hidden("gbConnection");
        seen.optionsDisabled = !enabled("gbSearchOptions");
        // Button1 is the stop button; it must be enabled and shown during the search.
        seen.stopLive = enabled("Button1") && page().Button1->isVisible();
        seen.searchDisabled = !enabled("btnSearch");
        seen.connectDisabled = !enabled("btnConnect") && !enabled("btnConnectKALM");
        seen.readDisabled = !enabled("btnParamRead1") && !enabled("btnParamWrite1");
        seen.portLabel = page().lbSearchCurrentPort->text();
        seen.speedLabel = page().lbSearchCurrentSpeed->text();
        seen.caption = window.windowTitle();
    }));

    EXPECT_TRUE(seen.running);
    EXPECT_TRUE(seen.gbSearchShown);
    EXPECT_TRUE(seen.gbConnectionHidden);
    EXPECT_TRUE(seen.optionsDisabled);
    EXPECT_TRUE(seen.stopLive);
    EXPECT_TRUE(seen.searchDisabled);
    EXPECT_TRUE(seen.connectDisabled);
    EXPECT_TRUE(seen.readDisabled);
    EXPECT_EQ(seen.portLabel, QStringLiteral("Порт:  SIM1"));
    EXPECT_EQ(seen.speedLabel, QStringLiteral("Скорость:  9600"));
    EXPECT_EQ(seen.caption, kWindowCaption);

    EXPECT_EQ(rowTexts(), kDemoRows);
    // The first device found is the connection now.
    EXPECT_EQ(page().cbPORTI->currentText(), QStringLiteral("SIM1"));
    EXPECT_EQ(page().cbSpeed->currentText(), QStringLiteral("9600"));
    EXPECT_EQ(page().edAdres->text(), QStringLiteral("1"));
    // After the search, the first found row is selected and its port, speed and address become the
    // connection.
    EXPECT_EQ(page().lvPortList->currentItem(), page().lvPortList->topLevelItem(0));
    EXPECT_EQ(window.session().address, 1);
    EXPECT_FALSE(window.session().address0Allowed);
    // Six requests carry ";254;", matching the six addresses of the range 1..6.
    EXPECT_EQ(bus()->requestCount(";254;"), 6);
    EXPECT_TRUE(op_.messages().isEmpty());
    expectFinished();
}

TEST_F(SearchWindowTest, StopKeepsTheRowsFoundWhileClosingAndPagesWait)
{
    // Addresses 7 to 40 are silent: each costs a whole reply time-out.
    MainWindow& window = openForRangeSearch(QStringLiteral("1"), QStringLiteral("40"));
    bool closed = true;
    QString currentPage;
    QString addressAfterDoubleClick;
    ASSERT_TRUE(search([&](int rows) {
        // At four rows the third row is double-clicked. The address edit reads "1", not that row's
        // "3".
        if (rows == 4) {
            // A double click on a found row waits for the search to end.
            doubleClickRow(2);
            addressAfterDoubleClick = page().edAdres->text();
        }
        if (rows != 6) {
            return;
        }
        // At six rows, each step that the search must block is tried, and then the search is
        // stopped.
        closed = window.close();
        QTabBar* tabs = window.PageControl1()->tabBar();
        // A click on the second tab leaves "Связь" current and raises the panels message.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        currentPage = window.PageControl1()->tabText(window.PageControl1()->currentIndex());
        page().Button1->click();
    }));

    EXPECT_FALSE(closed);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(currentPage, QStringLiteral("Связь"));
    EXPECT_EQ(addressAfterDoubleClick, QStringLiteral("1"));
    EXPECT_FALSE(window.session().identity().connected);
    // Exactly two messages: the refused close and the refused tab switch. The double click raised
    // none.
    ASSERT_EQ(op_.messages().size(), 2);
    EXPECT_EQ(op_.messages()[0].text, QStringLiteral("Остановите поиск!"));
    EXPECT_EQ(op_.messages()[0].caption, QStringLiteral("Внимание"));
    EXPECT_EQ(op_.messages()[1].text, QStringLiteral("Другие панели станут доступны после окончания поиска"));

    EXPECT_EQ(rowTexts(), kDemoRows);
    // The stop came before the silent addresses were all probed.
    EXPECT_EQ(bus()->requestCount(":40;0;"), 0);
    EXPECT_LE(bus()->requestCount(";0;"), 8);
    expectFinished();

    // Afterwards the window may close again.
    op_.clear();
    // With the search over, closing is allowed and silent.
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(op_.messages().isEmpty());
}

struct RangeErrorCase {
    const char* min;
    const char* max;
    const char* message;
};

TEST_F(SearchWindowTest, ABadAddressRangeIsReportedAndNothingIsProbed)
{
    // Cases: minimum 0 or empty is outside 1..254, maximum 255 is outside it, and 6..2 is
    // reversed. Each case has its own message.
    const RangeErrorCase cases[] = {
        {"0", "5", "Минимальное значение диаппазона адресов должно лежать в пределах 1-254!"},
        {"", "5", "Минимальное значение диаппазона адресов должно лежать в пределах 1-254!"},
        {"1", "255", "Максимальное значение диаппазона адресов должно лежать в пределах 1-254!"},
        {"6", "2", "Максимальное значение диаппазона адресов должно быть больше минимального"},
    };
    MainWindow& window = openForRangeSearch(QStringLiteral("1"), QStringLiteral("5"));
    // A stray row that every refused search must leave in place, showing the list is not cleared
    // before the range is checked.
    new QTreeWidgetItem(page().lvPortList, QStringList{QStringLiteral("SIM1")});
    for (const RangeErrorCase& c : cases) {
        SCOPED_TRACE(c.message);
        op_.clear();
        page().edAdresesSearchMin->setText(QString::fromUtf8(c.min));
        page().edAdresesSearchMax->setText(QString::fromUtf8(c.max));
        page().btnSearch->click();
        EXPECT_TRUE(showedOnly(op_, QString::fromUtf8(c.message), QStringLiteral("Ошибка"), MessageIcon::Error));
        EXPECT_FALSE(window.framing().isRunning());
        EXPECT_FALSE(window.session().searchRunning);
        EXPECT_TRUE(hidden("gbSearch"));
        EXPECT_TRUE(enabled("btnSearch"));
        EXPECT_EQ(page().lvPortList->topLevelItemCount(), 1);
    }
    // No case sent anything on the line.
    EXPECT_TRUE(bus()->requests().isEmpty());
}

TEST_F(SearchWindowTest, AFoundRowConnectsByDoubleClickOrMenu)
{
    MainWindow& window = openForRangeSearch(QStringLiteral("1"), QStringLiteral("6"));
    ASSERT_TRUE(search());
    ASSERT_EQ(page().lvPortList->topLevelItemCount(), 6);

    struct Way {
        int row;
        bool byMenu;
        DeviceKind kind;
        const char* type;
    };
    // The row index is the address minus one: row 4 is address 5 and row 2 is address 3. The
    // expected type text is what the page shows after connecting, not the row's caption.
    const Way ways[] = {
        {4, false, DeviceKind::Indicator, "ОРН 310/Т2-5"},
        {2, true, DeviceKind::FourChannel, "ВЕЛТ 5160 Т11-XX/Т12-XX"},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.row);
        op_.clear();
        // 19200 is set before each connection, so the row's 9600 is seen replacing it.
        page().cbSpeed->setCurrentText(QStringLiteral("19200"));
        QSignalSpy connected(&actions(), &ConnectionActions::connectFinished);
        if (way.byMenu) {
            page().lvPortList->setCurrentItem(page().lvPortList->topLevelItem(way.row));
            page().mnuConnectSelected->trigger();
        } else {
            doubleClickRow(way.row);
        }
        // The connection may finish inside the click or menu trigger, hence the check before
        // waiting.
        ASSERT_TRUE(!connected.isEmpty() || connected.wait(10000));
        EXPECT_TRUE(connected.first().first().toBool());
        EXPECT_EQ(page().edAdres->text(), QString::number(way.row + 1));
        EXPECT_EQ(page().cbSpeed->currentText(), QStringLiteral("9600"));
        EXPECT_EQ(window.session().address, way.row + 1);
        EXPECT_EQ(window.session().identity().kind, way.kind);
        EXPECT_EQ(window.windowTitle(), kWindowCaptionConnected);
        EXPECT_EQ(page().edSetPriborType->text(), QString::fromUtf8(way.type));
        // The only message is the connection notice.
        ASSERT_EQ(op_.messages().size(), 1);
        EXPECT_EQ(op_.messages()[0].text, QStringLiteral("Связь установлена."));
    }
}

TEST_F(SearchWindowTest, AFoundRowPickedDuringAConnectionChangesNothing)
{
    MainWindow& window = openForRangeSearch(QStringLiteral("1"), QStringLiteral("6"));
    ASSERT_TRUE(search());
    ASSERT_EQ(page().lvPortList->topLevelItemCount(), 6);

    // A slow line keeps the connection to address 1 running while the
    // person picks the row of address 4.
    bus()->setWireTimeScale(5.0);
    bus()->clearRequests();
    page().cbSpeed->setCurrentText(QStringLiteral("9600"));
    page().edAdres->setText(QStringLiteral("1"));
    QSignalSpy connected(&actions(), &ConnectionActions::connectFinished);
    page().btnConnect->click();
    // The row is picked only after the framing reports the operation running.
    QTRY_VERIFY_WITH_TIMEOUT(window.framing().isRunning(), 5000);
    page().lvPortList->setCurrentItem(page().lvPortList->topLevelItem(3));
    page().mnuConnectSelected->trigger();
    // The pick during the connection leaves the address edit at "1".
    EXPECT_EQ(page().edAdres->text(), QStringLiteral("1"));
    ASSERT_TRUE(!connected.isEmpty() || connected.wait(20000));

    EXPECT_TRUE(connected.first().first().toBool());
    EXPECT_EQ(window.session().address, 1);
    EXPECT_EQ(window.session().identity().kind, DeviceKind::TwoChannel);
    // Every request recorded since clearRequests must start with ":1;", the prefix the connection
    // to address 1 uses throughout.
    for (const QByteArray& request : bus()->requests()) {
        EXPECT_TRUE(request.startsWith(":1;")) << request.constData();
    }
}

} // namespace
} // namespace velt::test
