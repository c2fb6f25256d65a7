#include "ui/PortListing.h"

#include "link/NetworkPort.h"
#include "link/NetworkPortSettings.h"
#include "ui/MainWindow.h"
#include "ui/pages/ConnectionPage.h"

#include <QComboBox>
#include <QEvent>
#include <QListWidget>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace velt {

namespace {

// How often the lists are tried again while work reads them.
constexpr int kBusyRetryMs = 250;

// The port list with the system's ports: the local ports (the system's and
// the extra names) sorted together, the network ports after them as before.
QStringList withSystemPorts(const QStringList& current, const QList<SystemPort>& system)
{
    QStringList local;
    QStringList network;
    for (const QString& port : current) {
        (isNetworkPortName(port) ? network : local).append(port);
    }
    return withNetworkPorts(mergePortList(system, local), network);
}

// A name of the earlier list in the new one: an extra device path that is a
// system port's is listed by the port's name.
QString listedName(const QString& name, const QStringList& list, const QList<SystemPort>& system)
{
    if (list.contains(name)) {
        return name;
    }
    const auto port = std::find_if(system.cbegin(), system.cend(),
                                   [&name](const SystemPort& p) { return p.location == name; });
    return port != system.cend() ? port->name : QString();
}

void selectText(QComboBox* combo, const QString& text)
{
    const int index = combo->findText(text);
    combo->setCurrentIndex(index >= 0 ? index : (combo->count() > 0 ? 0 : -1));
}

} // namespace

PortListing::PortListing(MainWindow& window) : QObject(&window), window_(window), lister_(systemSerialPorts)
{
    setObjectName(QStringLiteral("PortListing"));
    window.installEventFilter(this);
    // Made after the start-up has chosen the ports: a port chosen from now
    // on, other than by the listing itself, is the person's.
    ConnectionPage* page = window.connectionPage();
    connect(page->cbPORTI, &QComboBox::currentIndexChanged, this, [this] { devicePortChosen_ |= !taking_; });
    connect(page->cbPORTIKALM, &QComboBox::currentIndexChanged, this,
            [this] { calibratorPortChosen_ |= !taking_; });
}

PortListing::~PortListing()
{
    if (thread_ != nullptr) {
        thread_->wait();
        delete thread_;
    }
}

bool PortListing::keepsStoredPort(const QString& stored, bool calibrator) const
{
    const bool chosen = calibrator ? calibratorPortChosen_ : devicePortChosen_;
    return !listed_ && !chosen && !window_.session().portList.contains(stored);
}

bool PortListing::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &window_ && event->type() == QEvent::Show && thread_ == nullptr) {
        // Started from the event loop: the first frame does not wait for it.
        QTimer::singleShot(0, this, &PortListing::start);
    }
    return QObject::eventFilter(watched, event);
}

void PortListing::start()
{
    if (thread_ != nullptr) {
        return;
    }
    thread_ = QThread::create([this] { result_ = lister_(); });
    connect(
        thread_, &QThread::finished, this,
        [this] {
            waiting_ = result_;
            take();
        },
        Qt::QueuedConnection);
    thread_->start(QThread::LowPriority);
}

void PortListing::take()
{
    if (!waiting_) {
        return;
    }
    DeviceSession& session = window_.session();
    // An operation, a search or the readings read the list and hold indexes into it.
    if (window_.framing().isRunning() || session.searchRunning || session.readingsRunning) {
        QTimer::singleShot(kBusyRetryMs, this, &PortListing::take);
        return;
    }
    const QList<SystemPort> system = *std::exchange(waiting_, std::nullopt);
    listed_ = true;
    const QStringList before = session.portList;
    const QStringList after = withSystemPorts(before, system);
    if (after == before) {
        return;
    }
    ConnectionPage& page = *window_.connectionPage();
    const QString exchangePort = session.currentPort();
    const QString device = page.cbPORTI->currentText();
    const QString calibrator = page.cbPORTIKALM->currentText();
    QSet<QString> unchecked;
    for (int i = 0; i < page.clbPortSearchList->count(); ++i) {
        const QListWidgetItem* item = page.clbPortSearchList->item(i);
        if (item->checkState() != Qt::Checked) {
            unchecked.insert(listedName(item->text(), after, system));
        }
    }

    // The exchanges keep their port; its index moves with the list.
    session.portList = after;
    if (!exchangePort.isEmpty()) {
        session.selectedPortIndex = static_cast<int>(after.indexOf(listedName(exchangePort, after, system)));
    }
    taking_ = true;
    page.setPortList(after);

    // A port of the settings file that was not there before is chosen now,
    // unless the person has chosen another (the demonstration chose its own).
    const bool demo = window_.demoLines() != nullptr;
    const auto shown = [&](const QString& stored, const QString& wasShown, bool chosen) {
        if (!chosen && !demo && !before.contains(stored) && after.contains(stored)) {
            return stored;
        }
        return listedName(wasShown, after, system);
    };
    selectText(page.cbPORTI, shown(window_.settings().port, device, devicePortChosen_));
    selectText(page.cbPORTIKALM, shown(window_.settings().portKalm, calibrator, calibratorPortChosen_));
    taking_ = false;

    // The search keeps what was unchecked; a new port is searched when every
    // port was.
    QSet<QString> earlier;
    for (const QString& name : before) {
        earlier.insert(listedName(name, after, system));
    }
    const Qt::CheckState added = unchecked.isEmpty() ? Qt::Checked : Qt::Unchecked;
    for (int i = 0; i < page.clbPortSearchList->count(); ++i) {
        QListWidgetItem* item = page.clbPortSearchList->item(i);
        const bool wasListed = earlier.contains(item->text());
        item->setCheckState(unchecked.contains(item->text()) ? Qt::Unchecked : (wasListed ? Qt::Checked : added));
    }
}

} // namespace velt
