/*
 * Ties the connection page's buttons and lists to the connect and search work. The constructor
 * points each page callback at a member, and the destructor clears those callbacks again. Each
 * click becomes an OperationRequest for the window's framing: its precheck and check run first,
 * then its work runs with an Operator. Hooks called from the work wrap their widget changes in
 * onWindow so those changes run on the window thread. Connect and search share one exchange built
 * from the window's session, settings, operator and line maker. The Search made at each start
 * stays in search_ so the stop button can reach it.
 */
#include "ui/ConnectionActions.h"

#include "device/DeviceKindTable.h"
#include "device/Identify.h"
#include "shell/Operator.h"
#include "ui/ConnectionPage.h"
#include "ui/MainWindow.h"
#include "ui/PageControl.h"
#include "ui/StatusPanels.h"
#include "ui/UpDown.h"
#include "ui/Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>

namespace velt {

namespace {

// Column order of the found-device rows that addRow fills: port, speed, address, type.
constexpr int kPortColumn = 0;
constexpr int kSpeedColumn = 1;
constexpr int kAddressColumn = 2;
constexpr int kTypeColumn = 3;

// Rows of a check list box that are checked, in list order.
QList<int> checkedRows(const QListWidget* list)
{
    QList<int> rows;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->checkState() == Qt::Checked) {
            rows.append(i);
        }
    }
    return rows;
}

} // namespace

// The line maker is looked up on every call, so the exchange uses whatever lineMaker the window
// holds when a port is opened.
ConnectionActions::ConnectionActions(MainWindow& window)
    : window_(window), page_(*window.connectionPage()),
      exchange_(window.session(), window.settings(), window.op(),
                [&window](const QString& port) { return window.lineMaker()(port); })
{
    // Each callback captures this, which is why the destructor resets them all.
    page_.btnConnectClick = [this] { btnConnectClick(); };
    page_.btnSearchClick = [this] { btnSearchClick(); };
    page_.Button1Click = [this] { Button1Click(); };
    page_.mnuConnectSelectedClick = [this] { mnuConnectSelectedClick(); };
    page_.lvPortListDblClick = [this] { lvPortListDblClick(); };
    page_.chbSetPriborTypeChange = [this](int index) { chbSetPriborTypeChange(index); };
}

ConnectionActions::~ConnectionActions()
{
    // chbSetPriborTypeChange has a different function type, so it cannot join this list of
    // pointers and is cleared on its own.
    for (auto* hook : {&page_.btnConnectClick, &page_.btnSearchClick, &page_.Button1Click,
                       &page_.mnuConnectSelectedClick, &page_.lvPortListDblClick}) {
        *hook = nullptr;
    }
    page_.chbSetPriborTypeChange = nullptr;
}

void ConnectionActions::onWindow(const std::function<void()>& call)
{
    // Runs call on the window thread through the window's operator.
    window_.windowOperator().onWindowThread(call);
}

// ---------------------------------------------------------------------------
// Connection

bool ConnectionActions::checkConnectAddress()
{
    const AddressRange range =
        connectAddressRange(window_.mode() == WindowMode::FactoryMode, window_.session().address0Allowed);
    // The result of ProverkaTEditParam is negated, so true here means the address passed. The
    // allowed range depends on factory mode and on session.address0Allowed.
    return !window_.ProverkaTEditParam(page_.edAdres, 0, false, connectAddressMessage(range), range.max, range.min);
}

bool ConnectionActions::readConnectRequest(ConnectRequest& request)
{
    // The address was checked before the captions were restored, but the
    // edit stays live during the post-write pause: check what it holds now.
    if (!checkConnectAddress()) {
        return false;
    }
    // The combo indexes and the check box are read as they stand now, after the pause, not at
    // click time.
    request.address = static_cast<int>(parseInteger64(page_.edAdres->text()).value_or(0));
    request.portIndex = page_.cbPORTI->currentIndex();
    request.speedIndex = page_.cbSpeed->currentIndex();
    // True only while the first page of PageControl1 is showing.
    request.identityPageActive = window_.PageControl1()->currentIndex() == 0;
    request.autoEepromRead = page_.chbAutoEEPROMRead->isChecked();
    request.enableMessages = window_.settings().enableMessages;
    return true;
}

ConnectHooks ConnectionActions::connectHooks()
{
    ConnectHooks hooks;
    // connectDevice calls these hooks from the worker, so every widget change inside them goes
    // through onWindow.
    hooks.enability = [this](bool enable, bool enableWrite) {
        onWindow([&] { window_.Enability(enable, enableWrite); });
    };
    hooks.selectPriborType = [this](int entry) { onWindow([&] { selectPriborTypeEntry(entry); }); };
    hooks.reshapeForKind = [this] { onWindow([this] { SetControlsToCurrentPriborType(); }); };
    // Chart hooks are optional: an unset member leaves its hook empty, and a set one is copied
    // now, so a later change to the member does not reach these hooks.
    if (clearCharts) {
        hooks.clearCharts = [this, clear = clearCharts] { onWindow(clear); };
    }
    if (setChartButtons) {
        hooks.setChartButtons = [this, set = setChartButtons] { onWindow(set); };
    }
    // The memory read is device work: it stays on the worker.
    hooks.readMemoryAfterConnection = readMemoryAfterConnection;
    return hooks;
}

void ConnectionActions::btnConnectClick()
{
    // The address is checked first, before the captions are restored; the
    // request is read once the post-write pause is over, as the connection
    // goes. The work reports its own success and failures and enables the
    // controls itself, so the framing only frames it.
    auto request = std::make_shared<ConnectRequest>();
    // check, work and finished run at different moments, so they share the request and the outcome
    // through shared pointers; outcome carries the result to finished.
    auto outcome = std::make_shared<ConnectOutcome>();
    OperationRequest operation;
    operation.button = page_.btnConnect;
    operation.precheck = [this] { return checkConnectAddress(); };
    operation.check = [this, request] { return readConnectRequest(*request); };
    // The hooks are built here, when the click is handled, and copied into the work.
    operation.work = [this, request, outcome, hooks = connectHooks()](Operator&) {
        *outcome = connectDevice(exchange_, *request, hooks);
        OperationOutcome framed;
        framed.enableControls = false;
        // Timer1 is started at the end of a connection only; a stop leaves it.
        framed.startCaptionTimer = outcome->completed;
        return framed;
    };
    // connectFinished reports whether the connection completed.
    operation.finished = [this, outcome](const OperationOutcome&) { Q_EMIT connectFinished(outcome->completed); };
    window_.framing().runOperation(std::move(operation));
}

void ConnectionActions::selectPriborTypeEntry(int entry)
{
    {
        // The blocker keeps the combo's change signals from firing while the index is set, so a
        // selection made in code does not run chbSetPriborTypeChange.
        const QSignalBlocker block(page_.chbSetPriborType);
        page_.chbSetPriborType->setCurrentIndex(entry);
    }
    page_.edSetPriborType->setText(page_.chbSetPriborType->currentText());
}

void ConnectionActions::SetControlsToCurrentPriborType()
{
    // The unit list for the session's familyMajVer refills both channel display combos, and
    // cbOtobrVelichina too when alsoOtobrVelichina is set. An empty list leaves each combo with no
    // selection (-1).
    const UnitList units = checkFamilyMajVer(window_.session().familyMajVer);
    QStringList targets{QStringLiteral("cbOtobrVelichina1"), QStringLiteral("cbOtobrVelichina2")};
    if (units.alsoOtobrVelichina) {
        targets << QStringLiteral("cbOtobrVelichina");
    }
    for (const QString& name : targets) {
        // A combo that findControl cannot find by name is skipped.
        if (auto* combo = findControl<QComboBox>(&window_, name)) {
            combo->clear();
            combo->addItems(units.units);
            combo->setCurrentIndex(units.units.isEmpty() ? -1 : 0);
        }
    }
}

void ConnectionActions::chbSetPriborTypeChange(int index)
{
    DeviceSession& session = window_.session();
    // The kind belongs to the running operation until it ends.
    if (window_.framing().isRunning()) {
        // Puts the combo back on the entry for the session's current kind and familyMajVer,
        // dropping the user's choice without applying it.
        selectPriborTypeEntry(setPriborTypeCombo(session.kind, session.familyMajVer));
        return;
    }
    // Controls are reshaped only when applyPriborTypeEntry returns true.
    if (applyPriborTypeEntry(index, session)) {
        SetControlsToCurrentPriborType();
    }
}

// ---------------------------------------------------------------------------
// Search

bool ConnectionActions::readSearchOptions(SearchOptions& options)
{
    // Ports are taken by their list text, in list order; speedIndexes are the row numbers of the
    // checked speeds.
    options.ports.clear();
    for (const int row : checkedRows(page_.clbPortSearchList)) {
        options.ports.append(page_.clbPortSearchList->item(row)->text());
    }
    options.speedIndexes = checkedRows(page_.clbSpeedSearchOptions);
    options.oneDeviceMode = page_.chbAdresMode->isChecked();
    // In one-device mode the address fields are not read, and minAddress and maxAddress keep
    // whatever they held.
    if (options.oneDeviceMode) {
        return true;
    }
    const auto failure = checkSearchRange(page_.edAdresesSearchMin->text(), page_.edAdresesSearchMax->text(),
                                          &options.minAddress, &options.maxAddress);
    // checkSearchRange returns a message on failure, or nothing once both bounds are stored
    // through the out parameters.
    if (!failure) {
        return true;
    }
    window_.op().showMessage(*failure, QStringLiteral("Ошибка"), MessageIcon::Error);
    // A bad number takes the focus, as every range check does.
    if (*failure == kSearchMinAddressMessage) {
        page_.edAdresesSearchMin->setFocus();
    } else if (*failure == kSearchMaxAddressMessage) {
        page_.edAdresesSearchMax->setFocus();
    }
    return false;
}

void ConnectionActions::showConnectionSettings(const QString& port, int speedIndex, const QString& address)
{
    // A port the combo lacks, a negative speed index or an address outside the up-down's range
    // leaves that control as it was.
    const int portIndex = page_.cbPORTI->findText(port);
    if (portIndex >= 0) {
        page_.cbPORTI->setCurrentIndex(portIndex);
    }
    if (speedIndex >= 0) {
        page_.cbSpeed->setCurrentIndex(speedIndex);
    }
    bool isNumber = false;
    const int value = address.toInt(&isNumber);
    if (isNumber && value >= page_.updAddres->minimum() && value <= page_.updAddres->maximum()) {
        page_.updAddres->setValue(value);
    }
    // Address 0 of a user-mode window lies outside the up-down: the edit keeps it.
    page_.edAdres->setText(address);
}

SearchHooks ConnectionActions::searchHooks()
{
    SearchHooks hooks;
    hooks.enability = [this](bool enable, bool enableWrite) {
        onWindow([&] { window_.Enability(enable, enableWrite); });
    };
    hooks.forgetChannelConfiguration = [this] {
        onWindow([this] {
            // The channel configuration shown for the session's familyMajVer is set to Unknown.
            window_.statusPanels()->setChannelConfig(window_.session().familyMajVer,
                                                     StatusPanels::ChannelConfig::Unknown);
        });
    };
    hooks.clearRows = [this] { onWindow([this] { page_.lvPortList->clear(); }); };
    hooks.addRow = [this](const SearchRow& row) {
        onWindow([&] {
            // The item is created as a top-level item of the tree, which owns it from then on.
            new QTreeWidgetItem(page_.lvPortList, QStringList{row.port, row.speed, row.address, row.type});
        });
    };
    hooks.setRowType = [this](int rowIndex, const QString& type) {
        onWindow([&] {
            // A row index past the end of the list gives no item and is ignored.
            if (QTreeWidgetItem* item = page_.lvPortList->topLevelItem(rowIndex)) {
                item->setText(kTypeColumn, type);
            }
        });
    };
    hooks.selectConnection = [this](const SearchRow& row, int speedIndex) {
        onWindow([&] {
            showConnectionSettings(row.port, speedIndex, row.address);
            // After the chosen connection is shown, the first row is made current.
            page_.lvPortList->setCurrentItem(page_.lvPortList->topLevelItem(0));
        });
    };
    return hooks;
}

void ConnectionActions::btnSearchClick()
{
    // check fills the options and work reads them later, so they are shared through a pointer.
    auto options = std::make_shared<SearchOptions>();
    OperationRequest operation;
    // The search shows its own window state and leaves the operation
    // controls disabled until a connection is made.
    operation.restoreControls = false;
    operation.check = [this, options] {
        if (!readSearchOptions(*options)) {
            return false;
        }
        // Every start makes and prepares a new Search, replacing the previous one; if the options
        // fail to read, search_ is left as it was.
        search_ = std::make_unique<Search>(exchange_, searchHooks());
        search_->prepare();
        return true;
    };
    operation.work = [this, options](Operator&) {
        // run performs the whole search on the worker; Button1Click reaches it meanwhile through
        // search_.
        search_->run(*options);
        OperationOutcome framed;
        framed.enableControls = false;
        return framed;
    };
    operation.finished = [this](const OperationOutcome&) { Q_EMIT searchFinished(); };
    window_.framing().runOperation(std::move(operation));
}

void ConnectionActions::Button1Click()
{
    // Before the first search, search_ is null and the button does nothing.
    if (search_) {
        search_->requestStop();
    }
}

// ---------------------------------------------------------------------------
// Connecting to a found device

void ConnectionActions::mnuConnectSelectedClick()
{
    // While an operation or the search runs the connect button is disabled:
    // the found row must not change the settings the running work uses.
    if (window_.framing().isRunning() || window_.session().searchRunning) {
        return;
    }
    const QList<QTreeWidgetItem*> selected = page_.lvPortList->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    const QTreeWidgetItem* row = selected.first();
    const QString address = row->text(kAddressColumn);
    // The speed text is looked up in deviceSpeedList; an unknown speed gives -1, which
    // showConnectionSettings ignores.
    showConnectionSettings(row->text(kPortColumn), static_cast<int>(deviceSpeedList().indexOf(row->text(kSpeedColumn))),
                           address);
    bool isNumber = false;
    const int value = address.toInt(&isNumber);
    // A numeric address goes into the session. address0Allowed is true only for address 0, and
    // checkConnectAddress passes it to connectAddressRange.
    if (isNumber) {
        DeviceSession& session = window_.session();
        session.address = value;
        session.address0Allowed = value == 0;
    }
    // Pending events are handled first, so the new settings are on screen before the connect
    // button is clicked in code.
    QCoreApplication::processEvents();
    page_.btnConnect->click();
}

void ConnectionActions::lvPortListDblClick()
{
    // A double click during a search is ignored; mnuConnectSelectedClick also checks searchRunning
    // and the framing state itself.
    if (window_.session().searchRunning) {
        return;
    }
    mnuConnectSelectedClick();
}

} // namespace velt
