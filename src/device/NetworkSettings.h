#pragma once

namespace velt {

class Exchange;

// btnConnectionWrite's work: the device's connection segment (from offset 9,
// of the kind's length) read first except on kind 1, the new address and
// speed index stored into it, sealed and written with a closing request; on
// success the session talks to the device at the new address and speed.
// The address was range-checked by the caller. False after its message.
bool connectionWrite(Exchange& exchange, int newAddress, int newSpeedIndex);

} // namespace velt
