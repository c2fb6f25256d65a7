/*
 * Fits top-level windows onto the screen they belong to. placeOnScreen builds the wanted geometry,
 * centring it over the reference widget if it has not been moved, and insets the screen's
 * available area by the window decorations. placedInside then shrinks and shifts the rectangle
 * into that area.
 */
#include "ui/widgets/ScreenPlacement.h"

#include <QScreen>
#include <QWidget>

namespace velt {

namespace {

// What the window manager adds around a window: its frame, and the title
// bar above it.
constexpr int kFrameWidth = 8;
constexpr int kTitleBarHeight = 32;

} // namespace

QRect placedInside(QRect wanted, const QRect& area)
{
    // The size is capped first, so the moves below can never conflict. For example, with an area
    // spanning x 0..99 and a wanted rectangle at x 80 of width 50, right() is 129, and
    // moveRight(99) puts the left edge at 50.
    wanted.setSize(wanted.size().boundedTo(area.size()));
    if (wanted.right() > area.right()) {
        wanted.moveRight(area.right());
    }
    if (wanted.bottom() > area.bottom()) {
        wanted.moveBottom(area.bottom());
    }
    if (wanted.left() < area.left()) {
        wanted.moveLeft(area.left());
    }
    if (wanted.top() < area.top()) {
        wanted.moveTop(area.top());
    }
    return wanted;
}

void placeOnScreen(QWidget* window, const QWidget* over)
{
    const QScreen* screen = over->screen();
    if (screen == nullptr) {
        return;
    }
    QRect wanted = window->geometry();
    // WA_Moved is unset until the window has been positioned, so a window that has already been
    // placed keeps its position and is only pulled back on screen.
    if (!window->testAttribute(Qt::WA_Moved)) {
        wanted.moveCenter(over->frameGeometry().center());
    }
    // The geometry describes the client area, so the frame width is removed from the left, right
    // and bottom edges and the title bar height from the top. On an available area of 1920x1040 at
    // 0,0, the result spans 8..1911 by 32..1031.
    const QRect inside =
        screen->availableGeometry().adjusted(kFrameWidth, kTitleBarHeight, -kFrameWidth, -kFrameWidth);
    window->setGeometry(placedInside(wanted, inside));
}

} // namespace velt
