#pragma once

// A simulated line served on a pseudo-terminal and a connection to the
// device at address 1 through the real serial path, for the benchmarks that
// measure device work end to end.
#include "StderrOperator.h"
#include "device/Connect.h"
#include "link/Exchange.h"
#include "shell/DeviceSession.h"
#include "shell/Settings.h"
#include "sim/PtyServer.h"
#include "sim/SimBus.h"

#include <QTemporaryDir>

#include <memory>

namespace velt::bench {

class PtyDevice {
public:
    PtyDevice(std::shared_ptr<sim::SimBus> bus, const Settings& settings) : server_(std::move(bus))
    {
        QString error;
        if (!server_.start(dir_.filePath(QStringLiteral("line")), &error)) {
            failure_ = "no pty";
            return;
        }
        session.portList = {server_.linkPath()};
        exchange = std::make_unique<Exchange>(session, settings, op, makeSystemSerialLine);
    }

    // Connects at the speed index; the failure to report, or nullptr.
    const char* connect(int speedIndex)
    {
        if (failure_ == nullptr &&
            !connectDevice(*exchange, {1, 0, speedIndex, true, false}, ConnectHooks{}).completed) {
            failure_ = "connection failed";
        }
        return failure_;
    }

    DeviceSession session;
    StderrOperator op;
    std::unique_ptr<Exchange> exchange;

private:
    QTemporaryDir dir_;
    sim::PtyServer server_;
    const char* failure_ = nullptr;
};

} // namespace velt::bench
