#pragma once

#include "link/PortList.h"

#include <QList>
#include <QObject>
#include <functional>
#include <optional>

class QThread;

namespace velt {

class MainWindow;

// The system's serial ports for the main window's port lists. Asking the
// system can take a few hundred milliseconds, longer than the rest of the
// start-up: the window starts with its extra, simulated and network ports,
// and once it is first shown the system's ports are listed on a thread of
// their own. Nothing is shared with that thread but its result, handed over
// when it has ended; the lists take the ports between operations (no
// operation, search or readings running), so that no work in progress sees
// the list or its indexes move. The exchanges keep their port, the search
// what was unchecked, and a stored port that only the system knows is
// chosen then, unless the person has chosen another.
//
// A child of the window; tests find it with findChild<PortListing*>().
class PortListing : public QObject {
    Q_OBJECT
public:
    using Lister = std::function<QList<SystemPort>()>;

    explicit PortListing(MainWindow& window);
    // Waits for a listing still running.
    ~PortListing() override;

    // Replaces the system's lister (tests), before the window is shown.
    void setLister(Lister lister) { lister_ = std::move(lister); }
    // The system's ports are in the lists.
    bool listed() const { return listed_; }
    // Whether the settings file keeps the stored port at exit rather than
    // the one shown: before the listing, a stored port missing from the
    // list may well be one of the system's, and only the person's own
    // choice replaces it.
    bool keepsStoredPort(const QString& stored, bool calibrator) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void start();
    // Puts the listed ports into the lists, or tries again once work has ended.
    void take();

    MainWindow& window_;
    Lister lister_;
    QThread* thread_ = nullptr;
    QList<SystemPort> result_; // written by the thread, read once it has finished
    std::optional<QList<SystemPort>> waiting_;
    bool listed_ = false;
    bool devicePortChosen_ = false;     // cbPORTI changed after the start-up
    bool calibratorPortChosen_ = false; // cbPORTIKALM likewise
    bool taking_ = false;               // the listing itself changes the lists
};

} // namespace velt
