#pragma once

#include <QRect>

class QWidget;

namespace velt {

// The rectangle moved (and, when larger, shrunk) the least so that it lies
// wholly inside the area.
QRect placedInside(QRect wanted, const QRect& area);

// Places a top-level window wholly inside the available area of the screen
// of `over` (frame and title bar included); a window the user has not moved
// yet is first centred over `over`.
void placeOnScreen(QWidget* window, const QWidget* over);

} // namespace velt
