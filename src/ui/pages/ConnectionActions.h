#pragma once

#include "device/Connect.h"
#include "device/Search.h"
#include "ui/services/PageServices.h"

#include <QObject>
#include <functional>
#include <memory>

namespace velt {

class ConnectionPage;

// The commands of the "Связь" page: connecting to a device, the search and
// its stop, connecting to a found device, and choosing a device kind without
// a device. The window checks what was typed; the device work runs on the
// framing's worker thread, and the hooks it calls there are carried over to
// the window thread.
class ConnectionActions : public QObject {
    Q_OBJECT
public:
    ConnectionActions(PageServices& services, ConnectionPage& page);
    ~ConnectionActions() override;

    // Handlers of the page's controls.
    void btnConnectClick();
    void btnSearchClick();
    void Button1Click();
    void mnuConnectSelectedClick();
    void lvPortListDblClick();
    void chbSetPriborTypeChange(int index);

    // The last search started (its rows), or nothing before the first.
    const Search* lastSearch() const { return search_.get(); }

Q_SIGNALS:
    // The session's kind or family changed: the window takes its shape.
    // Emitted on the window thread (the worker waits for it).
    void kindChanged();
    // A search began: the channel configuration shown in the status bar is
    // no longer known. Emitted on the window thread.
    void channelConfigurationForgotten();
    // A connection has ended; completed when it ran to "Связь установлена.".
    void connectFinished(bool completed);
    // A connection began: the session forgot the previous device, and every
    // page goes back to its unread state. Emitted on the window thread.
    void deviceForgotten();
    // The automatic memory read after a connection filled the pages.
    void memoryPagesRead(const velt::MemoryPages& pages);
    // A search has ended, stopped or not.
    void searchFinished();

private:
    ConnectHooks connectHooks();
    SearchHooks searchHooks();
    // Runs the call on the window thread (a hook called by the worker).
    void onWindow(const std::function<void()>& call);
    // The address range check of edAdres (true: valid).
    bool checkConnectAddress();
    // Checks edAdres and fills the request from the page; false when refused.
    bool readConnectRequest(ConnectRequest& request);
    // Reads the search lists and checks the address range; false when refused.
    bool readSearchOptions(SearchOptions& options);
    // Selects an entry of chbSetPriborType without its change handler and
    // shows its text in edSetPriborType.
    void selectPriborTypeEntry(int entry);
    // The kind chooser is for a demonstration without a device: hidden while
    // a device is connected, whose type edSetPriborType shows.
    void showKindChooser();
    // Shows a device's port, speed and address as the connection settings.
    void showConnectionSettings(const QString& port, int speedIndex, const QString& address);

    PageServices& services_;
    ConnectionPage& page_;
    std::unique_ptr<Search> search_;
};

} // namespace velt
