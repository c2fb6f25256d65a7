#pragma once

#include "device/PageModel.h"

class QObject;

namespace velt {

// The state of the named controls under root as the widgets hold them: the
// text of an edit, the item index of a combo box, the position of an
// up-down, "0"/"1" for check boxes and buttons. Names with no widget are left out.
ControlState collectControls(const QObject* root, const QStringList& names);

// Control states into the widgets of those names under root, their change
// signals blocked (showing a value read is not an edit).
void showControls(const QObject* root, const ControlState& state);

// Moves every up-down under root to the number its edit shows (a text that
// is not a number in its range leaves it where it is).
void followBuddies(const QObject* root);

} // namespace velt
