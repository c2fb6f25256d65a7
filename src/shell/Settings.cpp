/*
 * Fills every channel's calibration limit ranges and default output codes, which the header leaves
 * zero-initialised.
 */
#include "shell/Settings.h"

namespace velt {

Settings::Settings()
{
    adcI04.fill({2000, 8000});
    adcI20.fill({18000, 24000});
    dacI01.fill({200, 400});
    dacI05.fill({23000, 31000});
    dacI04.fill({2000, 8000});
    dacI20.fill({18000, 24000});
    dacI01Def.fill(309);
    dacI05Def.fill(27172);
    dacI04Def.fill(5471);
    dacI20Def.fill(20871);
}

} // namespace velt
