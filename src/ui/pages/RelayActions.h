#pragma once

#include "ui/services/PageServices.h"

#include <QObject>

namespace velt {

class RelayPage;

// The read and write buttons of the "Управление реле" page: the controls are
// collected and shown by object name; the checks, encodings and memory work
// are the relay page model's, run on the framing's worker.
class RelayActions : public QObject {
    Q_OBJECT
public:
    RelayActions(PageServices& services, RelayPage& page);

    void btnRelayReadClick();
    void btnRelayWriteClick();
    // After a whole-memory read: the page shows the image's setpoints and relays.
    void showImage();

private:
    PageServices& services_;
    RelayPage& page_;
};

} // namespace velt
