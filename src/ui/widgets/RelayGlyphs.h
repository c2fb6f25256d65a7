#pragma once

#include "device/RelayTable.h"

#include <QIcon>

namespace velt {

// The glyphs of the setpoint and relay table, drawn as vector shapes so they
// stay crisp at any size: 1 a relay linked to a setpoint (a check mark),
// 2 a setpoint switched off (a crossed-out circle), 3 a falling setpoint
// (an arrow down to a level), 4 a rising one (an arrow up to a level),
// 5 a relay forced on (a closed contact), 6 forced off (an open contact).
// GlyphNone gives a null icon.
QIcon relayGlyphIcon(RelayGlyph glyph);

// The glyph of the channel matrix buttons: an input-to-output grid.
QIcon matrixGlyphIcon();

} // namespace velt
