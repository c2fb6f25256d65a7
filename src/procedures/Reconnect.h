#pragma once

#include <functional>

namespace velt {

class Exchange;

// The connection made again during a run: the window's connection when it
// hands one over, otherwise a connect to the session's address, port and
// speed with the identity page left alone and what the run read kept.
// True when connected.
bool reconnectDevice(Exchange& exchange, const std::function<bool()>& windowConnect);

} // namespace velt
