/*
 * Paints four figures in fixed pixel coordinates on a 100 by 120 canvas, from back to front, so
 * later shapes hide the edges of earlier ones. Each function fills a fresh Canvas and returns its
 * image. Nothing but the mouth, beak or grille depends on the argument, so a figure's pictures
 * line up when one replaces another.
 */
#include "CharacterDrawings.h"

#include <QPainter>
#include <QPainterPath>

namespace kurvo {
namespace {

// A transparent canvas with a painter that draws smooth edges and thin dark outlines.
struct Canvas {
    // Declared before the painter, so it is destroyed after it; a QPainter must not outlive the
    // image it paints on.
    QImage image{kCharacterWidth, kCharacterHeight, QImage::Format_ARGB32_Premultiplied};
    QPainter p;
    Canvas() {
        // A new QImage holds uninitialised pixels, so it is cleared before painting starts.
        image.fill(Qt::transparent);
        p.begin(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(40, 30, 30), 1.5));
    }
    QImage Done() {
        // Painting ends before the image is handed out, so nothing may be drawn on this canvas
        // afterwards.
        p.end();
        return image;
    }
};

void Eyes(QPainter& p, QPointF left, QPointF right, qreal size, const QColor& iris) {
    for (const QPointF& at : {left, right}) {
        p.setBrush(Qt::white);
        p.drawEllipse(at, size, size * 1.2);
        p.setBrush(iris);
        // For size 4 the white has radii 4 and 4.8 and the iris 2 and 2.4. Shifted down by 0.8,
        // the iris reaches 3.2 below the centre and stays inside the white.
        p.drawEllipse(at + QPointF(0, size * 0.2), size * 0.5, size * 0.6);
    }
}

// A mouth that opens downwards from its top edge.
void Mouth(QPainter& p, QPointF centre, qreal width, int open) {
    if (open == 0) {
        QPainterPath smile;
        smile.moveTo(centre.x() - width / 2, centre.y());
        // The control point lies 5 below the ends, so the curve itself dips 2.5 in the middle.
        smile.quadTo(centre.x(), centre.y() + 5, centre.x() + width / 2, centre.y());
        // Without this the brush left by the caller would fill the area under the smile.
        p.setBrush(Qt::NoBrush);
        p.drawPath(smile);
        return;
    }
    p.setBrush(QColor(120, 20, 30));
    // The top stays 2 above the centre while the height grows: 9 when half open, 14 when open.
    p.drawEllipse(QRectF(centre.x() - width / 2, centre.y() - 2, width, 4.0 + 5.0 * open));
}

} // namespace

QImage DrawGenie(int mouth) {
    Canvas c;
    QPainter& p = c.p;
    const QColor skin(70, 130, 220);
    // The smoky tail he rises from.
    QPainterPath tail;
    tail.moveTo(34, 80);
    // The tail's top edge at y = 80 disappears under the body, which reaches down to 86.
    tail.cubicTo(20, 100, 60, 104, 40, 118);
    tail.cubicTo(70, 112, 76, 96, 66, 80);
    tail.closeSubpath();
    p.setBrush(skin.lighter(130));
    p.drawPath(tail);
    // Body and crossed arms.
    p.setBrush(skin);
    p.drawRoundedRect(QRectF(26, 50, 48, 36), 14, 14);
    p.setBrush(skin.darker(115));
    // The bar of the arms is 4 wider than the body on each side, and the two gold circles sit over
    // its ends.
    p.drawRoundedRect(QRectF(22, 64, 56, 12), 6, 6);
    p.setBrush(QColor(250, 210, 60));
    p.drawEllipse(QPointF(24, 70), 4, 4);
    p.drawEllipse(QPointF(76, 70), 4, 4);
    // Head and turban with its jewel.
    p.setBrush(skin);
    p.drawEllipse(QRectF(32, 18, 36, 38));
    p.setBrush(QColor(200, 40, 60));
    // Angles are in sixteenths of a degree, so this is the upper half of the ellipse, with its
    // flat edge at y = 21 across the forehead.
    p.drawChord(QRectF(28, 6, 44, 30), 0, 180 * 16);
    p.setBrush(QColor(90, 220, 120));
    p.drawEllipse(QPointF(50, 14), 4, 4);
    Eyes(p, {43, 32}, {57, 32}, 4, QColor(20, 20, 60));
    // Beard point and the mouth above it.
    p.setBrush(QColor(20, 20, 40));
    p.drawPolygon(QPolygonF({QPointF(46, 52), QPointF(54, 52), QPointF(50, 62)}));
    // Drawn after the beard: fully open the mouth reaches y = 56, over the beard's top edge at 52.
    Mouth(p, {50, 44}, 12, mouth);
    return c.Done();
}

QImage DrawMerlin(int mouth) {
    Canvas c;
    QPainter& p = c.p;
    const QColor robe(110, 60, 170);
    // Robe.
    p.setBrush(robe);
    p.drawPolygon(QPolygonF({QPointF(50, 48), QPointF(84, 118), QPointF(16, 118)}));
    // Face.
    p.setBrush(QColor(245, 205, 170));
    p.drawEllipse(QRectF(34, 34, 32, 30));
    // Tall hat with stars.
    p.setBrush(robe.darker(120));
    p.drawPolygon(QPolygonF({QPointF(50, 0), QPointF(72, 40), QPointF(28, 40)}));
    p.setBrush(robe.darker(140));
    // The brim hides the hat's base at y = 40 and ends at 45, just above the eyes, whose tops are
    // at 46.4.
    p.drawEllipse(QRectF(22, 36, 56, 9));
    p.setBrush(QColor(255, 230, 80));
    p.drawEllipse(QPointF(46, 22), 2.5, 2.5);
    p.drawEllipse(QPointF(55, 30), 2, 2);
    p.drawEllipse(QPointF(51, 12), 1.8, 1.8);
    Eyes(p, {44, 50}, {56, 50}, 3, QColor(40, 80, 160));
    // Long white beard; the mouth sits in it.
    QPainterPath beard;
    beard.moveTo(36, 56);
    beard.cubicTo(36, 80, 44, 96, 50, 104);
    beard.cubicTo(56, 96, 64, 80, 64, 56);
    // The beard's upper edge sags from 56 to 60 in the middle, so even the open mouth, whose top
    // is at 61, lies within it.
    beard.quadTo(50, 64, 36, 56);
    p.setBrush(QColor(245, 245, 245));
    p.drawPath(beard);
    Mouth(p, {50, 63}, 10, mouth);
    // The staff.
    p.setPen(QPen(QColor(120, 80, 40), 3));
    p.drawLine(QPointF(88, 40), QPointF(88, 118));
    // The pen stays as set until changed, so the thin dark outline is restored for the ball on the
    // staff.
    p.setPen(QPen(QColor(40, 30, 30), 1.5));
    p.setBrush(QColor(120, 220, 255));
    p.drawEllipse(QPointF(88, 36), 5, 5);
    return c.Done();
}

QImage DrawPeedy(int mouth) {
    Canvas c;
    QPainter& p = c.p;
    const QColor feathers(60, 170, 70);
    // Tail feathers and body.
    p.setBrush(feathers.darker(130));
    p.drawPolygon(
        QPolygonF({QPointF(42, 96), QPointF(34, 118), QPointF(58, 118), QPointF(56, 96)}));
    p.setBrush(feathers);
    p.drawEllipse(QRectF(26, 46, 48, 60));
    p.setBrush(QColor(250, 220, 80));
    p.drawEllipse(QRectF(36, 60, 28, 40));
    // Wing.
    p.setBrush(feathers.darker(115));
    p.drawEllipse(QRectF(60, 60, 16, 34));
    // Head with a crest.
    p.setBrush(QColor(220, 50, 40));
    // The crest is painted before the head, which covers its base.
    p.drawPolygon(QPolygonF({QPointF(46, 14), QPointF(52, 0), QPointF(56, 14)}));
    p.setBrush(feathers);
    p.drawEllipse(QRectF(28, 10, 44, 44));
    Eyes(p, {42, 28}, {58, 28}, 5, Qt::black);
    // Beak: the lower half drops as he talks.
    p.setBrush(QColor(250, 160, 40));
    p.drawPolygon(QPolygonF({QPointF(42, 38), QPointF(58, 38), QPointF(50, 50)}));
    p.setBrush(QColor(230, 130, 30));
    // Moves the lower half down by 0, 3 or 6, so its tip stands at 50, 53 or 56. Shut, it shares
    // its tip with the upper half.
    const qreal drop = 3.0 * mouth;
    p.drawPolygon(
        QPolygonF({QPointF(44, 42 + drop), QPointF(56, 42 + drop), QPointF(50, 50 + drop)}));
    // Feet.
    p.setPen(QPen(QColor(230, 130, 30), 2.5));
    p.drawLine(QPointF(42, 104), QPointF(40, 114));
    p.drawLine(QPointF(58, 104), QPointF(60, 114));
    return c.Done();
}

QImage DrawRobby(int mouth) {
    Canvas c;
    QPainter& p = c.p;
    const QColor metal(170, 180, 190);
    // Antenna.
    p.drawLine(QPointF(50, 4), QPointF(50, 18));
    p.setBrush(QColor(240, 60, 60));
    p.drawEllipse(QPointF(50, 5), 4, 4);
    // Head and eyes that glow.
    p.setBrush(metal);
    p.drawRoundedRect(QRectF(28, 18, 44, 36), 5, 5);
    p.setBrush(QColor(80, 230, 255));
    p.drawRect(QRectF(36, 27, 9, 7));
    p.drawRect(QRectF(55, 27, 9, 7));
    // Mouth grille: more bars light up as it talks.
    for (int bar = 0; bar < 5; ++bar) {
        // Bars light from the middle outwards: bar 2 alone for 0, bars 1 to 3 for 1 and all five
        // for 2.
        const bool lit = bar >= 2 - mouth && bar <= 2 + mouth;
        p.setBrush(lit ? QColor(255, 200, 60) : QColor(70, 70, 80));
        // The bars start at 37, 42.5, 48, 53.5 and 59 and are 4 wide, so the grille spans 37 to
        // 63, centred on x = 50.
        p.drawRect(QRectF(37 + 5.5 * bar, 42, 4, 6));
    }
    // Neck, body with a dial, arms and tracks.
    p.setBrush(metal.darker(120));
    p.drawRect(QRectF(44, 54, 12, 6));
    p.setBrush(metal);
    p.drawRoundedRect(QRectF(24, 60, 52, 40), 4, 4);
    p.setBrush(QColor(60, 200, 90));
    p.drawEllipse(QPointF(50, 78), 7, 7);
    p.setBrush(metal.darker(110));
    // The arms mirror each other about x = 50, each 2 pixels clear of the body.
    p.drawRoundedRect(QRectF(12, 62, 10, 30), 4, 4);
    p.drawRoundedRect(QRectF(78, 62, 10, 30), 4, 4);
    p.setBrush(QColor(60, 60, 70));
    p.drawRoundedRect(QRectF(22, 102, 56, 14), 7, 7);
    return c.Done();
}

} // namespace kurvo
