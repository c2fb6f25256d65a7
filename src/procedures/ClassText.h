#pragma once

#include <QLocale>
#include <QString>

namespace velt {

// The accuracy class and the coefficient 0.7 as a text shows them, with the
// one decimal separator of the locale every other number of that text uses.

// "коэффициент 0,7" (or "0.7" where the locale says so).
QString coefficient07Text(const QLocale& locale = QLocale());

// A class text as recorded ("0,05" or "0.05", whichever locale it was
// recorded in) with the locale's separator; a text that is no number stays.
QString classTextInLocale(const QString& recorded, const QLocale& locale = QLocale());

} // namespace velt
