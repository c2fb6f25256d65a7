#pragma once

#include <QLocale>

namespace velt {

// The locale dates, month names and times are shown in: Russian, whatever
// the system's locale is, like every other text of the program. Numbers keep
// the system's own separators (QLocale()).
QLocale dateTimeLocale();

} // namespace velt
