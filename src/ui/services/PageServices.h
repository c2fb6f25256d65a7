#pragma once

#include "records/HistorySettings.h"

#include "ui/services/WindowMode.h"

#include <functional>

namespace velt {

class DeviceSession;
class Exchange;
class OperationFraming;
class Operator;
class RangeCheck;
class WindowOperator;
struct Settings;

// What every page controller works with, owned once by the main window:
// the device state, the one exchange (device and calibrator), the operation
// framing, the operator, the range checks and the shared enabling rule.
// Controllers hold this, never the window; the window wires their signals.
struct PageServices {
    DeviceSession& session;
    const Settings& settings;
    Exchange& exchange;
    OperationFraming& framing;
    Operator& op;           // messages, questions and controls (tests replace it)
    WindowOperator& window; // runs a call of the worker on the window thread
    RangeCheck& rangeCheck;
    WindowMode mode;
    std::function<void(bool enable, bool enableWrite)> enability; // Enability
    std::function<int()> currentPageIndex;                        // index shown in PageControl1
    HistorySettings history;                                      // where runs are recorded
};

} // namespace velt
