#pragma once

#include "device/Connect.h"
#include "device/Search.h"
#include "link/Exchange.h"

#include <QObject>
#include <functional>
#include <memory>

namespace velt {

class ConnectionPage;
class MainWindow;

// The commands of the "Связь" page: connecting to a device, the search and
// its stop, connecting to a found device, and choosing a device kind without
// a device. The window checks what was typed; the device work runs on the
// framing's worker thread, and the hooks it calls there are carried over to
// the window thread.
class ConnectionActions : public QObject {
    Q_OBJECT
public:
    explicit ConnectionActions(MainWindow& window);
    ~ConnectionActions() override;

    // Handlers of the page's controls.
    void btnConnectClick();
    void btnSearchClick();
    void Button1Click();
    void mnuConnectSelectedClick();
    void lvPortListDblClick();
    void chbSetPriborTypeChange(int index);

    // Shapes the window for the session's kind and family. For now: the unit
    // lists of the family (CheckFamilyMajVer); the channel count is the
    // session's. The per-kind window shape joins here.
    void SetControlsToCurrentPriborType();

    // Hooks of later features, empty until they exist; the connection skips
    // an empty one. The chart hooks run on the window thread. The memory read
    // runs on the worker, as btnEEPROMRead's after-connection form, and
    // returns true when valid data were read (ErrorFlag set on failure).
    std::function<void()> clearCharts;
    std::function<void()> setChartButtons;
    std::function<bool()> readMemoryAfterConnection;

    // The last search started (its rows), or nothing before the first.
    const Search* lastSearch() const { return search_.get(); }

Q_SIGNALS:
    // A connection has ended; completed when it ran to "Связь установлена.".
    void connectFinished(bool completed);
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
    // Shows a device's port, speed and address as the connection settings.
    void showConnectionSettings(const QString& port, int speedIndex, const QString& address);

    MainWindow& window_;
    ConnectionPage& page_;
    Exchange exchange_;
    std::unique_ptr<Search> search_;
};

} // namespace velt
