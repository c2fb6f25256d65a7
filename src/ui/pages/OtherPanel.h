#pragma once

#include "shell/DeviceKind.h"

class QWidget;

namespace velt {

// The controls of the other settings inside pnOther beside the correction
// group gbCorrections: the password group gbPass (edPass) and the brightness
// group gbBrightNess (edLCDBrightness/updLCDBrightness "ЖКИ",
// edLEDsBrightness/updLEDsBrightness "Светодиоды").
void buildOtherPanel(QWidget* pnOther);

// Corrections and password on kinds 2, 3 and 4, brightness on kind 4, with
// the brightness hints of the kind.
void applyOtherKind(QWidget* pnOther, DeviceKind kind);

} // namespace velt
