#pragma once

#include <QStringList>

namespace velt {

// The fixed entries the window fills in at start-up.
QStringList outputModes();         // "Отключен", "0-5 mA", "0-20 mA", "4-20 mA"
QStringList breakCurrents();       // error currents with the locale's decimal separator
QStringList accuracyClasses();     // 0.05 ... 0.5 with the locale's decimal separator
QStringList indicatorErrorTexts(); // texts the indicator shows for its error states

} // namespace velt
