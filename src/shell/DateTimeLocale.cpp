/*
 * Fixes the date and time locale to Russian as used in Russia.
 */
#include "shell/DateTimeLocale.h"

namespace velt {

QLocale dateTimeLocale()
{
    return QLocale(QLocale::Russian, QLocale::Russia);
}

} // namespace velt
