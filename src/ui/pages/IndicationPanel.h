#pragma once

#include "shell/DeviceKind.h"

#include <QString>

class QWidget;

namespace velt {

// The controls of the indication group inside pnIndication: the per-channel
// groups gbIndicatorCnanel1-4 (chbLEDEn, chbIndEn), the brightness
// edBrightness/updBrightness, and for the XX variant the indication time,
// the mode cbIndicationRegime and the manual channel edChanel/updChanel.
void buildIndicationPanel(QWidget* pnIndication);

// Without "41"/"42" the channel groups show and the time, mode and channel
// controls hide; with them the reverse.
void applyIndicationKind(QWidget* pnIndication, DeviceKind kind, const QString& family);

} // namespace velt
