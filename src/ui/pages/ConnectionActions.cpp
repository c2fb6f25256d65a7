#include "ui/pages/ConnectionActions.h"

#include "device/Identify.h"
#include "shell/DeviceDescription.h"
#include "shell/DeviceSession.h"
#include "shell/Operator.h"
#include "shell/Settings.h"
#include "ui/pages/ConnectionPage.h"
#include "ui/services/OperationFraming.h"
#include "ui/services/RangeCheck.h"
#include "ui/services/WindowOperator.h"
#include "ui/widgets/UpDown.h"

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

ConnectionActions::ConnectionActions(PageServices& services, ConnectionPage& page) : services_(services), page_(page)
{
    page_.btnConnectClick = [this] { btnConnectClick(); };
    page_.btnSearchClick = [this] { btnSearchClick(); };
    page_.Button1Click = [this] { Button1Click(); };
    page_.mnuConnectSelectedClick = [this] { mnuConnectSelectedClick(); };
    page_.lvPortListDblClick = [this] { lvPortListDblClick(); };
    page_.chbSetPriborTypeChange = [this](int index) { chbSetPriborTypeChange(index); };
}

ConnectionActions::~ConnectionActions()
{
    for (auto* hook : {&page_.btnConnectClick, &page_.btnSearchClick, &page_.Button1Click,
                       &page_.mnuConnectSelectedClick, &page_.lvPortListDblClick}) {
        *hook = nullptr;
    }
    page_.chbSetPriborTypeChange = nullptr;
}

void ConnectionActions::onWindow(const std::function<void()>& call)
{
    services_.window.onWindowThread(call);
}

// ---------------------------------------------------------------------------
// Connection

bool ConnectionActions::checkConnectAddress()
{
    const AddressRange range =
        connectAddressRange(services_.mode == WindowMode::FactoryMode, services_.session.address0Allowed);
    return !services_.rangeCheck.ProverkaTEditParam(page_.edAdres, 0, false, connectAddressMessage(range), range.max,
                                                    range.min);
}

bool ConnectionActions::readConnectRequest(ConnectRequest& request)
{
    // The address was checked before the captions were restored, but the
    // edit stays live during the post-write pause: check what it holds now.
    if (!checkConnectAddress()) {
        return false;
    }
    request.address = static_cast<int>(parseInteger64(page_.edAdres->text()).value_or(0));
    request.portIndex = page_.cbPORTI->currentIndex();
    request.speedIndex = page_.cbSpeed->currentIndex();
    request.identityPageActive = services_.currentPageIndex() == 0;
    request.enableMessages = services_.settings.enableMessages;
    request.readMemory = page_.chbAutoEEPROMRead->isChecked();
    request.procedureReconnect = services_.session.run.procedureRunning();
    return true;
}

ConnectHooks ConnectionActions::connectHooks()
{
    ConnectHooks hooks;
    hooks.enability = [this](bool enable, bool enableWrite) {
        onWindow([&] { services_.enability(enable, enableWrite); });
    };
    hooks.selectKindEntry = [this](int entry) { onWindow([&] { selectPriborTypeEntry(entry); }); };
    hooks.reshapeForKind = [this] { onWindow([this] { Q_EMIT kindChanged(); }); };
    hooks.memoryRead = [this](const MemoryPages& pages) { onWindow([&] { Q_EMIT memoryPagesRead(pages); }); };
    hooks.deviceForgotten = [this] { onWindow([this] { Q_EMIT deviceForgotten(); }); };
    return hooks;
}

void ConnectionActions::btnConnectClick()
{
    // The address is checked first, before the captions are restored; the
    // request is read once the post-write pause is over, as the connection
    // goes. The work reports its own success and failures and enables the
    // controls itself, so the framing only frames it.
    auto request = std::make_shared<ConnectRequest>();
    auto outcome = std::make_shared<ConnectOutcome>();
    OperationRequest operation;
    operation.button = page_.btnConnect;
    operation.precheck = [this] { return checkConnectAddress(); };
    operation.check = [this, request] { return readConnectRequest(*request); };
    operation.work = [this, request, outcome, hooks = connectHooks()](Operator&) {
        *outcome = connectDevice(services_.exchange, *request, hooks);
        OperationOutcome framed;
        framed.enableControls = false;
        // Timer1 is started at the end of a connection only; a stop leaves it.
        framed.startCaptionTimer = outcome->completed;
        return framed;
    };
    operation.finished = [this, outcome](const OperationOutcome&) {
        showKindChooser();
        Q_EMIT connectFinished(outcome->completed);
    };
    services_.framing.runOperation(std::move(operation));
}

void ConnectionActions::showKindChooser()
{
    page_.chbSetPriborType->setVisible(!services_.session.identity().connected);
}

void ConnectionActions::selectPriborTypeEntry(int entry)
{
    {
        const QSignalBlocker block(page_.chbSetPriborType);
        page_.chbSetPriborType->setCurrentIndex(entry);
    }
    page_.edSetPriborType->setText(page_.chbSetPriborType->currentText());
}

void ConnectionActions::chbSetPriborTypeChange(int index)
{
    DeviceSession& session = services_.session;
    DeviceIdentity identity = session.identity();
    // The kind belongs to the running operation until it ends, and to the
    // connected device for as long as it is connected: a pick then changes
    // nothing (memory would otherwise be read with another kind's layout).
    if (services_.framing.isRunning() || identity.connected) {
        selectPriborTypeEntry(kindEntryIndex(identity.kind, identity.familyMajVer));
        return;
    }
    if (applyKindEntry(index, identity)) {
        session.setIdentity(identity);
        Q_EMIT kindChanged();
    }
}

// ---------------------------------------------------------------------------
// Search

bool ConnectionActions::readSearchOptions(SearchOptions& options)
{
    options.ports.clear();
    for (const int row : checkedRows(page_.clbPortSearchList)) {
        options.ports.append(page_.clbPortSearchList->item(row)->text());
    }
    options.speedIndexes = checkedRows(page_.clbSpeedSearchOptions);
    options.oneDeviceMode = page_.chbAdresMode->isChecked();
    if (options.oneDeviceMode) {
        return true;
    }
    const auto failure = checkSearchRange(page_.edAdresesSearchMin->text(), page_.edAdresesSearchMax->text(),
                                          &options.minAddress, &options.maxAddress);
    if (!failure) {
        return true;
    }
    services_.op.showMessage(*failure, QStringLiteral("Ошибка"), MessageIcon::Error);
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
        onWindow([&] { services_.enability(enable, enableWrite); });
    };
    hooks.forgetChannelConfiguration = [this] { onWindow([this] { Q_EMIT channelConfigurationForgotten(); }); };
    hooks.clearRows = [this] { onWindow([this] { page_.lvPortList->clear(); }); };
    hooks.addRow = [this](const SearchRow& row) {
        onWindow([&] {
            new QTreeWidgetItem(page_.lvPortList, QStringList{row.port, row.speed, row.address, row.type});
        });
    };
    hooks.setRowType = [this](int rowIndex, const QString& type) {
        onWindow([&] {
            if (QTreeWidgetItem* item = page_.lvPortList->topLevelItem(rowIndex)) {
                item->setText(kTypeColumn, type);
            }
        });
    };
    hooks.selectConnection = [this](const SearchRow& row, int speedIndex) {
        onWindow([&] {
            showConnectionSettings(row.port, speedIndex, row.address);
            page_.lvPortList->setCurrentItem(page_.lvPortList->topLevelItem(0));
        });
    };
    return hooks;
}

void ConnectionActions::btnSearchClick()
{
    auto options = std::make_shared<SearchOptions>();
    OperationRequest operation;
    // The search shows its own window state and leaves the operation
    // controls disabled until a connection is made.
    operation.restoreControls = false;
    operation.check = [this, options] {
        if (!readSearchOptions(*options)) {
            return false;
        }
        search_ = std::make_unique<Search>(services_.exchange, searchHooks());
        search_->prepare();
        return true;
    };
    operation.work = [this, options](Operator&) {
        search_->run(*options);
        OperationOutcome framed;
        framed.enableControls = false;
        return framed;
    };
    operation.finished = [this](const OperationOutcome&) { Q_EMIT searchFinished(); };
    services_.framing.runOperation(std::move(operation));
}

void ConnectionActions::Button1Click()
{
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
    if (services_.framing.isRunning() || services_.session.searchRunning) {
        return;
    }
    const QList<QTreeWidgetItem*> selected = page_.lvPortList->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    const QTreeWidgetItem* row = selected.first();
    const QString address = row->text(kAddressColumn);
    showConnectionSettings(row->text(kPortColumn), static_cast<int>(deviceSpeedList().indexOf(row->text(kSpeedColumn))),
                           address);
    bool isNumber = false;
    const int value = address.toInt(&isNumber);
    if (isNumber) {
        DeviceSession& session = services_.session;
        session.address = value;
        session.address0Allowed = value == 0;
    }
    QCoreApplication::processEvents();
    page_.btnConnect->click();
}

void ConnectionActions::lvPortListDblClick()
{
    if (services_.session.searchRunning) {
        return;
    }
    mnuConnectSelectedClick();
}

} // namespace velt
