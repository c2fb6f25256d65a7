/*
 * Draws a 150 by 110 picture of a device variant onto a transparent pixmap. frontOf picks the
 * caption, display and LED counts, display style and body colour from the kind and family.
 * devicePicture then paints the housing, terminals, displays, LEDs and caption in that order, and
 * fittingPointSize shrinks the digit font for each display.
 */
#include "ui/DevicePicture.h"

#include "shell/DeviceDescription.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <array>

namespace velt {

namespace {

constexpr int kWidth = 150;
constexpr int kHeight = 110;

// What the front of a variant shows.
struct Front {
    const char* caption;
    int displays;    // seven-segment displays
    int leds;        // channel LEDs
    bool wide;       // one large display (the indicator)
    QColor body;
};

Front frontOf(DeviceKind kind, const QString& family)
{
    // The XX family check runs before the switch, so a four-channel device of that family gets the
    // "Т12-XX" front instead of "Т12-4".
    if (kind == DeviceKind::FourChannel && isXxFamily(family)) {
        return {"Т12-XX", 1, 4, false, QColor(210, 214, 220)};
    }
    switch (kind) {
    case DeviceKind::TwoChannel:
        return {"Т10/Т11/Т12", 2, 2, false, QColor(205, 215, 205)};
    case DeviceKind::FourChannel:
        return {"Т12-4", 4, 4, false, QColor(215, 210, 200)};
    case DeviceKind::OneChannel11:
        return {"Т12-11", 1, 2, false, QColor(200, 210, 225)};
    case DeviceKind::Indicator:
        return {"ОРН 310", 1, 2, true, QColor(60, 60, 70)};
    case DeviceKind::OneChannel12:
        return {"Т12-12", 1, 4, false, QColor(225, 215, 195)};
    }
    // A kind the switch does not handle gets an empty caption, one display and one LED.
    return {"", 1, 1, false, Qt::lightGray};
}

} // namespace

int fittingPointSize(QFont font, const QString& text, const QSizeF& box, int largest)
{
    constexpr int kSmallest = 4;
    // Counting down from largest, which is raised to 4 if lower, the first size whose single-line
    // text fits both width and height is kept; if size 5 fails, the loop ends and 4 is returned
    // untested.
    int size = std::max(largest, kSmallest);
    for (; size > kSmallest; --size) {
        font.setPointSize(size);
        const QSizeF needed = QFontMetricsF(font).size(Qt::TextSingleLine, text);
        if (needed.width() <= box.width() && needed.height() <= box.height()) {
            break;
        }
    }
    return size;
}

QPixmap devicePicture(DeviceKind kind, const QString& family)
{
    const Front front = frontOf(kind, family);
    QPixmap pixmap(kWidth, kHeight);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    // Housing with its terminal rows.
    const QRectF body(10, 14, kWidth - 20, kHeight - 28);
    p.setPen(QPen(QColor(70, 70, 70), 1.5));
    p.setBrush(front.body);
    p.drawRoundedRect(body, 6, 6);
    p.setBrush(QColor(90, 140, 90));
    for (int i = 0; i < 6; ++i) {
        // Terminals lie 22.8 pixels apart starting at x 13, once at y 6 above the body and once at
        // y 96 below it.
        const double x = 18 + i * ((kWidth - 36) / 5.0) - 5;
        p.drawRect(QRectF(x, 6, 10, 8));
        p.drawRect(QRectF(x, kHeight - 14, 10, 8));
    }

    // Displays.
    const double area = body.width() - 20;
    const int count = front.displays;
    // The usable area is 130 - 20 = 110 pixels; four displays with 6-pixel gaps are (110 - 18) / 4
    // = 23 wide each, and the wide display takes all 110.
    const double w = front.wide ? area : (area - 6 * (count - 1)) / count;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const QRectF display(body.left() + 10 + i * (w + 6), body.top() + 10, w, 26);
        p.setBrush(QColor(25, 25, 25));
        p.drawRoundedRect(display, 2, 2);
        p.setPen(QColor(255, 60, 40));
        QFont digits = p.font();
        digits.setBold(true);
        const QString shown = front.wide ? QStringLiteral("8888") : QStringLiteral("88.8");
        // The digits get the display less 4 pixels each way, so a 23 by 26 display offers 19 by
        // 22.
        digits.setPointSize(fittingPointSize(digits, shown, display.size() - QSizeF(4, 4), front.wide ? 14 : 11));
        p.setFont(digits);
        p.drawText(display, Qt::AlignCenter, shown);
        p.setPen(Qt::NoPen);
    }

    // Channel LEDs.
    for (int i = 0; i < front.leds; ++i) {
        p.setBrush(QColor(60, 200, 80));
        p.drawEllipse(QPointF(body.left() + 16 + i * 14, body.top() + 46), 3.5, 3.5);
    }

    // Front caption.
    p.setPen(front.wide ? Qt::white : QColor(30, 30, 30));
    QFont caption = p.font();
    caption.setPointSize(8);
    caption.setBold(true);
    p.setFont(caption);
    p.drawText(QRectF(body.left(), body.bottom() - 22, body.width() - 8, 18), Qt::AlignRight | Qt::AlignVCenter,
               QString::fromUtf8(front.caption));
    return pixmap;
}

} // namespace velt
