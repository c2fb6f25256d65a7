#pragma once

#include "ui/services/PageServices.h"

#include <QObject>

namespace velt {

class ConnectionPage;

// The calibrator's commands on the "Связь" page: the connect of
// btnConnectKALM with the address check of edAdresKALM. The window checks
// what was typed; the calibrator work runs on the framing's worker thread.
class CalibratorActions : public QObject {
    Q_OBJECT
public:
    CalibratorActions(PageServices& services, ConnectionPage& page);
    ~CalibratorActions() override;

    void btnConnectKALMClick();

Q_SIGNALS:
    // A calibrator connect has ended; connected when the model was recognised.
    void calibratorConnectFinished(bool connected);

private:
    // The range check of edAdresKALM against updAddresKALM (true: valid).
    bool checkCalibratorAddress();

    PageServices& services_;
    ConnectionPage& page_;
};

} // namespace velt
