#pragma once

#include <QString>

namespace velt {

// The version of this build ("1.7.6"): the one version the programs print,
// the About box shows and the package carries.
QString applicationVersion();

} // namespace velt
