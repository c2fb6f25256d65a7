#pragma once

#include <QString>
#include <optional>

namespace velt {

// What is wrong with a request body typed on the command line, or nothing
// when it is ":" + address + ";" + fields each ending in ";" (the address in
// decimal digits, at least one field, none empty) of printable ASCII only.
std::optional<QString> requestBodyFault(const QString& body);

} // namespace velt
