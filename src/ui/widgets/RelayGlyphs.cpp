/*
 * Builds small relay and matrix icons drawn as vectors instead of bitmaps. Each icon wraps a
 * painter function in VectorGlyphEngine, which centres a 16 x 16 unit square in the target
 * rectangle, scales it, dims it in the disabled mode and calls the function; pixmaps are painted
 * the same way onto a transparent image. relayGlyphIcon picks the drawing for each glyph value,
 * and matrixGlyphIcon returns the grid picture.
 */
#include "ui/widgets/RelayGlyphs.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace velt {

namespace {

// Draws into a 16 x 16 unit square; the engine scales it to any size.
using GlyphPainter = std::function<void(QPainter&)>;

class VectorGlyphEngine : public QIconEngine {
public:
    explicit VectorGlyphEngine(GlyphPainter painter) : painter_(std::move(painter)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        // save and restore keep the caller's transform, opacity and hints from leaking out of the
        // icon.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const int side = qMin(rect.width(), rect.height());
        // The square is centred in a non-square rectangle: a 32 x 24 rectangle gives a side of 24,
        // an x offset of 4 and a scale of 1.5.
        painter->translate(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0);
        painter->scale(side / 16.0, side / 16.0);
        if (mode == QIcon::Disabled) {
            painter->setOpacity(0.4);
        }
        painter_(*painter);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap image(size);
        // The transparent fill keeps the parts the glyph does not cover see-through.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return image;
    }

    // The clone shares a copy of the same painter function, so it draws the same glyph.
    QIconEngine* clone() const override { return new VectorGlyphEngine(painter_); }

private:
    GlyphPainter painter_;
};

QPen roundPen(const QColor& colour, double width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void drawCheck(QPainter& p)
{
    p.setPen(roundPen(QColor(0x1b, 0x8a, 0x2e), 2.4));
    p.drawPolyline(QPolygonF{QPointF(2.5, 8.5), QPointF(6.5, 12.5), QPointF(13.5, 3.5)});
}

void drawSwitchedOff(QPainter& p)
{
    p.setPen(roundPen(QColor(0x70, 0x70, 0x70), 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(8, 8), 5.8, 5.8);
    p.drawLine(QPointF(3.9, 12.1), QPointF(12.1, 3.9));
}

// An arrow towards a level line: down onto it (falling) or up to it (rising).
void drawLevelArrow(QPainter& p, bool rising)
{
    const QColor colour = rising ? QColor(0xc6, 0x28, 0x28) : QColor(0x15, 0x65, 0xc0);
    // Rising puts the line at the top (y 2.5) with the shaft from 14 up to 5; falling puts it at
    // the bottom (13.5) with the shaft from 2 down to 11.
    const double level = rising ? 2.5 : 13.5;
    const double tail = rising ? 14 : 2;
    const double tip = rising ? 5 : 11;
    p.setPen(roundPen(colour, 1.6));
    p.drawLine(QPointF(2, level), QPointF(14, level));
    p.setPen(roundPen(colour, 2.0));
    p.drawLine(QPointF(8, tail), QPointF(8, tip));
    QPainterPath head;
    // The head's point sits 1.5 beyond the shaft end and its back 3.5 behind it: rising gives a
    // point at 3.5, just below the line, and a back at 8.5.
    const double back = rising ? tip + 3.5 : tip - 3.5;
    head.moveTo(8, rising ? tip - 1.5 : tip + 1.5);
    head.lineTo(4, back);
    head.lineTo(12, back);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(head);
}

// A relay contact: closed (forced on) or lifted open (forced off).
void drawContact(QPainter& p, bool closed)
{
    const QColor colour = closed ? QColor(0x1b, 0x8a, 0x2e) : QColor(0xc6, 0x28, 0x28);
    constexpr double base = 11;
    p.setPen(roundPen(colour, 2.0));
    // Leads run from the square's edges to terminal dots at x 4 and 12 on the base line.
    p.drawLine(QPointF(0.8, base), QPointF(3.5, base));
    p.drawLine(QPointF(12.5, base), QPointF(15.2, base));
    p.setBrush(colour);
    p.drawEllipse(QPointF(4, base), 1.6, 1.6);
    p.drawEllipse(QPointF(12, base), 1.6, 1.6);
    p.setPen(roundPen(colour, 2.2));
    // Closed, the blade ends 1.6 above the right terminal's centre, on top of its dot; open, it is
    // lifted to a point near the top.
    p.drawLine(QPointF(4, base), closed ? QPointF(12, base - 1.6) : QPointF(11, 2.5));
}

void drawMatrix(QPainter& p)
{
    p.setPen(roundPen(QColor(0x37, 0x47, 0x4f), 1.2));
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 3; ++i) {
        // The lines lie at 3, 8 and 13 in each direction, so the filled dot at 8, 8 marks the
        // middle crossing.
        const double at = 3 + 5 * i;
        p.drawLine(QPointF(1.5, at), QPointF(14.5, at));
        p.drawLine(QPointF(at, 1.5), QPointF(at, 14.5));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x15, 0x65, 0xc0));
    p.drawEllipse(QPointF(8, 8), 2.2, 2.2);
}

QIcon vectorIcon(GlyphPainter painter)
{
    return QIcon(new VectorGlyphEngine(std::move(painter)));
}

} // namespace

QIcon relayGlyphIcon(RelayGlyph glyph)
{
    switch (glyph) {
    case GlyphNone:
        // A null icon, so nothing is drawn for this value.
        return {};
    case GlyphLinked:
        return vectorIcon(drawCheck);
    case GlyphSetpointOff:
        return vectorIcon(drawSwitchedOff);
    case GlyphFalling:
        return vectorIcon([](QPainter& p) { drawLevelArrow(p, false); });
    case GlyphRising:
        return vectorIcon([](QPainter& p) { drawLevelArrow(p, true); });
    case GlyphForcedOn:
        return vectorIcon([](QPainter& p) { drawContact(p, true); });
    case GlyphForcedOff:
        return vectorIcon([](QPainter& p) { drawContact(p, false); });
    }
    // Reached only for a value outside the listed glyphs, which also gets a null icon.
    return {};
}

QIcon matrixGlyphIcon()
{
    return vectorIcon(drawMatrix);
}

} // namespace velt
