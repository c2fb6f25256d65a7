/*
 * Reconnects the device during a run, preferring a connect routine that the window hands over.
 */
#include "procedures/Reconnect.h"

#include "device/Connect.h"
#include "link/Exchange.h"
#include "shell/DeviceSession.h"
#include "shell/Settings.h"

namespace velt {

bool reconnectDevice(Exchange& exchange, const std::function<bool()>& windowConnect)
{
    if (windowConnect) {
        return windowConnect();
    }
    const DeviceSession& session = exchange.session();
    ConnectRequest request;
    request.address = session.address;
    request.portIndex = session.selectedPortIndex;
    request.speedIndex = session.connectionSpeedIndex;
    request.identityPageActive = false;
    request.enableMessages = exchange.settings().enableMessages;
    // Marks the connect as a procedure's reconnect and leaves the identity page untouched; the
    // result is whether the connect completed.
    request.procedureReconnect = true;
    return connectDevice(exchange, request, {}).completed;
}

} // namespace velt
