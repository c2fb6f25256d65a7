/*
 * Builds the "Связь" page: the device and calibrator link groups, the search state and device type
 * groups on the left, and the search options with the list of found devices on the right. The page
 * runs no commands itself. Each control calls a std::function hook through callHook, so a click
 * does nothing until the hook is set. The ConnectionActions shown here sets its hooks in its
 * constructor and clears them in its destructor. setPortList and addPort keep both port combos and
 * the port search list in step, and presetSearch, checkOnly and checkAll change only check states.
 */
#include "ui/pages/ConnectionPage.h"

#include "device/Search.h"
#include "shell/DeviceDescription.h"
#include "shell/LineSpeeds.h"
#include "ui/widgets/UpDown.h"
#include "ui/widgets/Widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace velt {

namespace {

// Drops every existing entry, including its check state, and adds each text as a checked,
// user-checkable item; each item is owned by the list through its constructor's parent argument.
void fillChecked(QListWidget* list, const QStringList& entries)
{
    list->clear();
    for (const QString& text : entries) {
        auto* item = new QListWidgetItem(text, list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
}

void checkAll(QListWidget* list)
{
    for (int i = 0; i < list->count(); ++i) {
        list->item(i)->setCheckState(Qt::Checked);
    }
}

// A hook stays empty until the actions object assigns it and is reset to nullptr when that object
// is destroyed; calling an empty std::function throws std::bad_function_call, so the empty case is
// skipped.
void callHook(const std::function<void()>& hook)
{
    if (hook) {
        hook();
    }
}

} // namespace

ConnectionPage::ConnectionPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tsConnection"));

    // Groups stack top to bottom in this order, and the final stretch keeps them packed at the top
    // when the page is taller than they need.
    auto* leftColumn = new QVBoxLayout;
    leftColumn->addWidget(buildDeviceLink());
    leftColumn->addWidget(buildSearchState());
    leftColumn->addWidget(buildCalibratorLink());
    leftColumn->addWidget(buildDeviceType());
    gbSostPribora = makeGroup(this, QStringLiteral("gbSostPribora"), QStringLiteral("Состояние прибора"));
    gbSostPribora->setMinimumHeight(40);
    leftColumn->addWidget(gbSostPribora);
    leftColumn->addStretch(1);

    // This must run before lvPortList is added below, because it creates lvPortList. The stretch
    // factors 1 and 2 give the found-device list two thirds of any extra height and the search
    // options one third.
    buildResultList();
    auto* rightColumn = new QVBoxLayout;
    rightColumn->addWidget(buildSearchOptions(), 1);
    rightColumn->addWidget(makeLabel(this, QStringLiteral("lbPortList"), kFoundTitle));
    rightColumn->addWidget(lvPortList, 2);

    // The left column has stretch 0, so all extra width goes to the right column.
    auto* page = new QHBoxLayout(this);
    page->addLayout(leftColumn, 0);
    page->addLayout(rightColumn, 1);

    // The search state, the search options (shown later by chbAdvancedSearchParam) and the
    // read-only type edit start hidden. wireControls comes last because it connects signals of
    // every widget built above.
    gbSearch->hide();
    gbSearchOptions->hide();
    edSetPriborType->hide();
    wireControls();
}

// The suffix is appended to every object name: the suffix "KALM" gives "cbPORTIKALM" and
// "gbConnectionKALM", and an empty suffix gives "cbPORTI". Rows 0 to 2 hold label and control
// pairs, and column 2 is left for the caller's buttons, which is why the grid is returned in the
// LinkGroup.
ConnectionPage::LinkGroup ConnectionPage::buildLinkGroup(const QString& suffix, const QString& title,
                                                         const QStringList& speeds)
{
    const auto name = [&suffix](const char* stem) { return QLatin1String(stem) + suffix; };
    LinkGroup link;
    link.group = makeGroup(this, name("gbConnection"), title);
    link.port = makeCombo(link.group, name("cbPORTI"));
    link.port->setMinimumWidth(120);
    link.speed = makeCombo(link.group, name("cbSpeed"));
    link.speed->addItems(speeds);
    link.speed->setCurrentIndex(kDefaultSpeedIndex);
    link.address = makeNumericEdit(link.group, name("edAdres"));
    link.address->setMaximumWidth(60);
    // The up-down is bound to the address edit with the range 0 to 255 and a step of 1.
    // ConnectionActions::showConnectionSettings moves it only for values inside this range and
    // puts the address text into the edit either way.
    link.upDown = new UpDown(link.address, name("updAddres"), 0, 255, 1);

    auto* address = new QHBoxLayout;
    address->setSpacing(0);
    address->addWidget(link.address);
    address->addWidget(link.upDown);
    address->addStretch(1);

    link.grid = new QGridLayout(link.group);
    link.grid->addWidget(makeLabel(link.group, name("lbPort"), QStringLiteral("Порт")), 0, 0);
    link.grid->addWidget(link.port, 0, 1);
    link.grid->addWidget(makeLabel(link.group, name("lbSpeed"), QStringLiteral("Скорость")), 1, 0);
    link.grid->addWidget(link.speed, 1, 1);
    link.grid->addWidget(makeLabel(link.group, name("lbAdres"), QStringLiteral("Адрес")), 2, 0);
    link.grid->addLayout(address, 2, 1);
    return link;
}

QGroupBox* ConnectionPage::buildDeviceLink()
{
    // An empty suffix keeps the plain object names that ConnectionActions reads, such as edAdres
    // and cbSpeed.
    const LinkGroup link = buildLinkGroup(QString(), QStringLiteral("Параметры связи с прибором"), deviceSpeedList());
    gbConnection = link.group;
    cbPORTI = link.port;
    cbSpeed = link.speed;
    edAdres = link.address;
    updAddres = link.upDown;
    btnConnect = makeButton(gbConnection, QStringLiteral("btnConnect"), QStringLiteral("Установить связь"));
    btnSearch = makeButton(gbConnection, QStringLiteral("btnSearch"), QStringLiteral("Поиск"));
    btnConnectionWrite =
        makeButton(gbConnection, QStringLiteral("btnConnectionWrite"), QStringLiteral("Записать в прибор"));
    btnConnectionWrite->setToolTip(QStringLiteral("Записывает в прибор выбранные параметры связи"));
    btnConnectionWrite->setEnabled(false);
    chbAutoEEPROMRead = makeCheck(gbConnection, QStringLiteral("chbAutoEEPROMRead"),
                                  QStringLiteral("Читать параметры после установки связи"));
    chbAdvancedSearchParam =
        makeCheck(gbConnection, QStringLiteral("chbAdvancedSearchParam"), QStringLiteral("Расширенный поиск"));

    // The three buttons sit in column 2 beside the port, speed and address rows. The two check
    // boxes span all three columns in rows 3 and 4, and the network port button goes in row 5.
    QGridLayout* grid = link.grid;
    grid->addWidget(btnConnect, 0, 2);
    grid->addWidget(btnSearch, 1, 2);
    grid->addWidget(btnConnectionWrite, 2, 2);
    grid->addWidget(chbAutoEEPROMRead, 3, 0, 1, 3);
    grid->addWidget(chbAdvancedSearchParam, 4, 0, 1, 3);
    // A device server's port joins the lists without editing the settings file.
    btnAddNetworkPort = makeButton(gbConnection, QStringLiteral("btnAddNetworkPort"), QStringLiteral("Сетевой порт…"));
    btnAddNetworkPort->setToolTip(
        QStringLiteral("Добавить порт сервера последовательных портов: rfc2217://УЗЕЛ:ПОРТ или tcp://УЗЕЛ:ПОРТ"));
    grid->addWidget(btnAddNetworkPort, 5, 2);
    return gbConnection;
}

QGroupBox* ConnectionPage::buildSearchOptions()
{
    gbSearchOptions = makeGroup(this, QStringLiteral("gbSearchOptions"), QStringLiteral("Параметры поиска"));
    clbPortSearchList = new QListWidget(gbSearchOptions);
    clbPortSearchList->setObjectName(QStringLiteral("clbPortSearchList"));
    clbSpeedSearchOptions = new QListWidget(gbSearchOptions);
    clbSpeedSearchOptions->setObjectName(QStringLiteral("clbSpeedSearchOptions"));
    // The lists grow with the window (a maximised window shows more ports at once).
    for (QListWidget* list : {clbPortSearchList, clbSpeedSearchOptions}) {
        // This is a floor only; the lists still take the stretch of grid row 1 set below.
        list->setMinimumHeight(110);
    }
    btnPortiCurrent = makeButton(gbSearchOptions, QStringLiteral("btnPortiCurrent"), QStringLiteral("Текущий"));
    btnPortiAll = makeButton(gbSearchOptions, QStringLiteral("btnPortiAll"), QStringLiteral("Все"));
    btnSpeedCurrent = makeButton(gbSearchOptions, QStringLiteral("btnSpeedCurrent"), QStringLiteral("Текущая"));
    btnSpeedAll = makeButton(gbSearchOptions, QStringLiteral("btnSpeedAll"), QStringLiteral("Все"));
    chbAdresMode = makeCheck(gbSearchOptions, QStringLiteral("chbAdresMode"), QStringLiteral("1 порт - 1 прибор"));
    chbAdresMode->setToolTip(QStringLiteral("Флаг нужно снять, если к одному порту подключено несколько приборов"));
    chbAdresMode->setChecked(true);
    edAdresesSearchMin = makeNumericEdit(gbSearchOptions, QStringLiteral("edAdresesSearchMin"), QStringLiteral("1"));
    edAdresesSearchMax = makeNumericEdit(gbSearchOptions, QStringLiteral("edAdresesSearchMax"), QStringLiteral("5"));
    lbAdresesSeparator = makeLabel(gbSearchOptions, QStringLiteral("lbAdresesSeparator"), QStringLiteral("-"));
    // These widgets start disabled because chbAdresMode starts checked (one device per port, no
    // range needed). The click handler in wireControls flips each one's enabled state, so it
    // relies on this starting match.
    for (QWidget* w : {static_cast<QWidget*>(edAdresesSearchMin), static_cast<QWidget*>(edAdresesSearchMax),
                       static_cast<QWidget*>(lbAdresesSeparator)}) {
        w->setEnabled(false);
    }
    edAdresesSearchMin->setMaximumWidth(50);
    edAdresesSearchMax->setMaximumWidth(50);

    auto* grid = new QGridLayout(gbSearchOptions);
    grid->addWidget(makeLabel(gbSearchOptions, QStringLiteral("lbPortSearchList"), QStringLiteral("Порты")), 0, 0, 1,
                    2);
    grid->addWidget(makeLabel(gbSearchOptions, QStringLiteral("lbSpeedSearchOptions"), QStringLiteral("Скорости")), 0,
                    2, 1, 2);
    grid->addWidget(clbPortSearchList, 1, 0, 1, 2);
    grid->addWidget(clbSpeedSearchOptions, 1, 2, 1, 2);
    grid->addWidget(btnPortiCurrent, 2, 0);
    grid->addWidget(btnPortiAll, 2, 1);
    grid->addWidget(btnSpeedCurrent, 2, 2);
    grid->addWidget(btnSpeedAll, 2, 3);
    auto* range = new QHBoxLayout;
    range->addWidget(chbAdresMode);
    range->addStretch(1);
    range->addWidget(makeLabel(gbSearchOptions, QStringLiteral("lbAdresesSearch"), QStringLiteral("Адреса")));
    range->addWidget(edAdresesSearchMin);
    range->addWidget(lbAdresesSeparator);
    range->addWidget(edAdresesSearchMax);
    grid->addLayout(range, 3, 0, 1, 4);
    // Only the row holding the two check lists grows with the group, so the buttons and the range
    // row keep their height.
    grid->setRowStretch(1, 1);
    return gbSearchOptions;
}

QGroupBox* ConnectionPage::buildSearchState()
{
    // The three labels start empty. Button1 stops a running search through its hook, which calls
    // Search::requestStop in ConnectionActions.
    gbSearch = makeGroup(this, QStringLiteral("gbSearch"), QStringLiteral("Состояние поиска"));
    lbSearchCurrentPort = makeLabel(gbSearch, QStringLiteral("lbSearchCurrentPort"), QString());
    lbSearchCurrentSpeed = makeLabel(gbSearch, QStringLiteral("lbSearchCurrentSpeed"), QString());
    lbSearchCurrentAdres = makeLabel(gbSearch, QStringLiteral("lbSearchCurrentAdres"), QString());
    Button1 = makeButton(gbSearch, QStringLiteral("Button1"), QStringLiteral("Остановить"));
    auto* column = new QVBoxLayout(gbSearch);
    column->addWidget(lbSearchCurrentPort);
    column->addWidget(lbSearchCurrentSpeed);
    column->addWidget(lbSearchCurrentAdres);
    column->addWidget(Button1, 0, Qt::AlignLeft);
    return gbSearch;
}

QGroupBox* ConnectionPage::buildCalibratorLink()
{
    // The calibrator group reuses the same layout with the "KALM" names and the calibrator speeds,
    // and adds only its connect button in column 2.
    const LinkGroup link =
        buildLinkGroup(QStringLiteral("KALM"), QStringLiteral("Параметры связи с КАЛМ"), calibratorSpeedList());
    gbConnectionKALM = link.group;
    cbPORTIKALM = link.port;
    cbSpeedKALM = link.speed;
    edAdresKALM = link.address;
    updAddresKALM = link.upDown;
    btnConnectKALM =
        makeButton(gbConnectionKALM, QStringLiteral("btnConnectKALM"), QStringLiteral("Установить связь с КАЛМ"));
    link.grid->addWidget(btnConnectKALM, 0, 2);
    return gbConnectionKALM;
}

QGroupBox* ConnectionPage::buildDeviceType()
{
    gbPriborType = makeGroup(this, QStringLiteral("gbPriborType"), QStringLiteral("Прибор"));
    lbPriborType = makeLabel(gbPriborType, QStringLiteral("lbPriborType"), QStringLiteral("Тип прибора"));
    // The entries follow deviceKindNames() in order, so ConnectionActions can address them by
    // index through kindEntryIndex. The read-only edit beside it shows the chosen text.
    chbSetPriborType = makeCombo(gbPriborType, QStringLiteral("chbSetPriborType"));
    chbSetPriborType->addItems(deviceKindNames());
    edSetPriborType = makeEdit(gbPriborType, QStringLiteral("edSetPriborType"));
    edSetPriborType->setReadOnly(true);
    lbPriborTypeDemo = makeLabel(gbPriborType, QStringLiteral("lbPriborTypeDemo"),
                                 QStringLiteral("Прибор не подключен: тип можно выбрать для просмотра"));
    lbPriborTypeDemo->setWordWrap(true);

    auto* column = new QVBoxLayout(gbPriborType);
    column->addWidget(lbPriborType);
    column->addWidget(chbSetPriborType);
    column->addWidget(edSetPriborType);
    column->addWidget(lbPriborTypeDemo);
    return gbPriborType;
}

void ConnectionPage::buildResultList()
{
    // The four columns are port, speed, address and type, matching column indexes 0 to 3 in
    // ConnectionActions. With single selection, mnuConnectSelectedClick acts on the one selected
    // row.
    lvPortList = new QTreeWidget(this);
    lvPortList->setObjectName(QStringLiteral("lvPortList"));
    lvPortList->setColumnCount(4);
    lvPortList->setHeaderLabels(
        {QStringLiteral("Порт"), QStringLiteral("Скор."), QStringLiteral("Адрес"), QStringLiteral("Тип")});
    lvPortList->setRootIsDecorated(false);
    lvPortList->setSelectionMode(QAbstractItemView::SingleSelection);
    lvPortList->setContextMenuPolicy(Qt::CustomContextMenu);
    lvPortList->header()->setStretchLastSection(true);

    pmPortList = new QMenu(lvPortList);
    pmPortList->setObjectName(QStringLiteral("pmPortList"));
    mnuConnectSelected = pmPortList->addAction(QStringLiteral("&Установить связь"));
    mnuConnectSelected->setObjectName(QStringLiteral("mnuConnectSelected"));
}

// Every left group gets the largest sizeHint width among the five as its minimum, so they line up.
// For example, with hints of 300, 260 and 240, all five get a minimum of 300. The hint of a hidden
// group such as gbSearch still counts.
void ConnectionPage::holdColumnWidth()
{
    const QList<QWidget*> column{gbConnection, gbSearch, gbConnectionKALM, gbPriborType, gbSostPribora};
    int width = 0;
    for (const QWidget* group : column) {
        width = std::max(width, group->sizeHint().width());
    }
    for (QWidget* group : column) {
        group->setMinimumWidth(width);
    }
}

// Both combos get the same ports and select the first, or no entry (-1) when the list is empty.
// The search list is rebuilt with every port checked, so earlier unchecks are lost.
void ConnectionPage::setPortList(const QStringList& ports)
{
    for (QComboBox* combo : {cbPORTI, cbPORTIKALM}) {
        combo->clear();
        combo->addItems(ports);
        combo->setCurrentIndex(ports.isEmpty() ? -1 : 0);
    }
    fillChecked(clbPortSearchList, ports);
}

// A port is added only where its exact text is absent, so repeated calls add no duplicates. The
// combos' current selection is left unchanged, and the new search entry starts checked.
void ConnectionPage::addPort(const QString& port)
{
    for (QComboBox* combo : {cbPORTI, cbPORTIKALM}) {
        if (combo->findText(port) < 0) {
            combo->addItem(port);
        }
    }
    if (clbPortSearchList->findItems(port, Qt::MatchExactly).isEmpty()) {
        auto* item = new QListWidgetItem(port, clbPortSearchList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
}

// The speed list is rebuilt from deviceSpeedList() with all entries checked. The port list keeps
// its entries and only has each one checked again.
void ConnectionPage::checkAllSearchEntries()
{
    fillChecked(clbSpeedSearchOptions, deviceSpeedList());
    checkAll(clbPortSearchList);
}

void ConnectionPage::presetSearch(const QString& port, const QString& speed, int minAddress, int maxAddress)
{
    checkOnly(clbPortSearchList, port);
    checkOnly(clbSpeedSearchOptions, speed);
    // click() is used because the range edits are toggled by the clicked signal, which setChecked
    // does not emit. It runs only when the box is checked, since clicking an unchecked box would
    // tick it and disable the edits again.
    if (chbAdresMode->isChecked()) {
        chbAdresMode->click(); // as the person does: the range edits come alive
    }
    edAdresesSearchMin->setText(QString::number(minAddress));
    edAdresesSearchMax->setText(QString::number(maxAddress));
}

// Matching is by exact text. When no entry matches, for example an empty current port, every entry
// ends up unchecked.
void ConnectionPage::checkOnly(QListWidget* list, const QString& text)
{
    for (int i = 0; i < list->count(); ++i) {
        list->item(i)->setCheckState(list->item(i)->text() == text ? Qt::Checked : Qt::Unchecked);
    }
}

void ConnectionPage::wireControls()
{
    connect(btnConnect, &QPushButton::clicked, this, [this] { callHook(btnConnectClick); });
    connect(btnSearch, &QPushButton::clicked, this, [this] { callHook(btnSearchClick); });
    connect(Button1, &QPushButton::clicked, this, [this] { callHook(Button1Click); });
    connect(btnConnectKALM, &QPushButton::clicked, this, [this] { callHook(btnConnectKALMClick); });
    connect(btnConnectionWrite, &QPushButton::clicked, this, [this] { callHook(btnConnectionWriteClick); });
    connect(mnuConnectSelected, &QAction::triggered, this, [this] { callHook(mnuConnectSelectedClick); });
    connect(lvPortList, &QTreeWidget::itemDoubleClicked, this, [this] { callHook(lvPortListDblClick); });
    connect(lvPortList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmPortList->popup(lvPortList->viewport()->mapToGlobal(at)); });
    // activated fires only on a user's pick, not on setCurrentIndex, so selecting an entry from
    // code does not call the handler. The hook takes an index, so it is checked here rather than
    // through callHook.
    connect(chbSetPriborType, &QComboBox::activated, this, [this](int index) {
        if (chbSetPriborTypeChange) {
            chbSetPriborTypeChange(index);
        }
    });

    // toggled fires for changes made by code as well as by the user, so the options group's
    // visibility always follows the check box.
    connect(chbAdvancedSearchParam, &QCheckBox::toggled, gbSearchOptions, &QWidget::setVisible);
    connect(chbAdresMode, &QCheckBox::clicked, this, [this] {
        for (QWidget* w : {static_cast<QWidget*>(edAdresesSearchMin), static_cast<QWidget*>(edAdresesSearchMax),
                           static_cast<QWidget*>(lbAdresesSeparator)}) {
            // The handler flips each widget's state rather than setting it from the check box. It
            // stays correct only while the edits start disabled with the box checked and every
            // change of the box goes through clicked.
            w->setEnabled(!w->isEnabled());
        }
    });
    // The "current" buttons keep only the entry matching the link group's current port or speed
    // checked in the corresponding search list.
    connect(btnPortiCurrent, &QPushButton::clicked, this,
            [this] { checkOnly(clbPortSearchList, cbPORTI->currentText()); });
    connect(btnPortiAll, &QPushButton::clicked, this, [this] { checkAll(clbPortSearchList); });
    connect(btnSpeedCurrent, &QPushButton::clicked, this,
            [this] { checkOnly(clbSpeedSearchOptions, cbSpeed->currentText()); });
    connect(btnSpeedAll, &QPushButton::clicked, this, [this] { checkAll(clbSpeedSearchOptions); });
}

} // namespace velt
