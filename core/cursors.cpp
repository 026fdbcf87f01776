/*
 * Draws the program's two cursor pictures in code and picks cursors from setting values.
 * programCursor turns either picture into a cursor with its hot spot. pointerShape maps a number
 * to a standard Qt shape. Each picture comes from drawnPicture, which is given a size and a
 * painting callback.
 */
#include "cursors.h"
#include "core/drawn.h"
#include <QPainter>
#include <QPainterPath>

namespace core {

QPixmap fishIcon() {
    // A 32-pixel picture. The body path goes from the nose at (1,14) over the top to (23,14) and
    // back underneath, closing the oval.
    return drawnPicture(32, false, [](QPainter& p) {
        // Body: a blue fish swimming to the left, nose at the hot spot.
        QPainterPath body;
        body.moveTo(1, 14);
        body.cubicTo(6, 5, 18, 5, 23, 14);
        body.cubicTo(18, 23, 6, 23, 1, 14);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(0, 0, 255));
        p.drawPath(body);
        // Drawn after the body, the tail covers the body's right end.
        QPolygon tail({QPoint(22, 14), QPoint(31, 6), QPoint(29, 14), QPoint(31, 22)});
        p.setBrush(QColor(0, 128, 128));
        p.drawPolygon(tail);
        p.setBrush(Qt::white);
        p.drawEllipse(QPoint(7, 12), 2, 2);
        p.setBrush(Qt::black);
        p.drawPoint(7, 12);
        p.setPen(QColor(0, 255, 255));
        // QPainter takes angles in sixteenths of a degree, so this arc runs from -60 to +60
        // degrees.
        p.drawArc(10, 9, 8, 10, -60 * 16, 120 * 16);
    });
}

QPixmap catIcon() {
    return drawnPicture(16, false, [](QPainter& p) {
        p.setPen(Qt::black);
        p.setBrush(QColor(255, 255, 0));
        // Ears, head, eyes and whiskers of a little yellow cat.
        p.drawPolygon(QPolygon({QPoint(2, 6), QPoint(3, 0), QPoint(7, 4)}));
        p.drawPolygon(QPolygon({QPoint(13, 6), QPoint(12, 0), QPoint(8, 4)}));
        p.drawEllipse(QRect(1, 3, 13, 11));
        p.setPen(Qt::black);
        p.drawPoint(5, 7);
        p.drawPoint(10, 7);
        p.setPen(QColor(255, 0, 0));
        p.drawPoint(7, 10);
        p.drawPoint(8, 10);
        p.setPen(QColor(128, 128, 128));
        p.drawLine(0, 9, 4, 10);
        p.drawLine(11, 10, 15, 9);
    });
}

QCursor programCursor(int resource) {
    // Only 3 gives the cat, with its hot spot at the top-left corner. Every other value gives the
    // fish, with its hot spot at (0,14), beside the nose.
    if (resource == 3) return QCursor(catIcon(), 0, 0);
    return QCursor(fishIcon(), 0, 14);
}

QCursor pointerShape(int value) {
    // Values with no case of their own, such as 0, 4 or 16, give the arrow, as 1 does. Both 5 and
    // 15 give SizeAll.
    switch (value) {
    case 1:
        return Qt::ArrowCursor;
    case 2:
        return Qt::CrossCursor;
    case 3:
        return Qt::IBeamCursor;
    case 5:
        return Qt::SizeAllCursor;
    case 6:
        return Qt::SizeBDiagCursor;
    case 7:
        return Qt::SizeVerCursor;
    case 8:
        return Qt::SizeFDiagCursor;
    case 9:
        return Qt::SizeHorCursor;
    case 10:
        return Qt::UpArrowCursor;
    case 11:
        return Qt::WaitCursor;
    case 12:
        return Qt::ForbiddenCursor;
    case 13:
        return Qt::BusyCursor;
    case 14:
        return Qt::WhatsThisCursor;
    case 15:
        return Qt::SizeAllCursor;
    default:
        return Qt::ArrowCursor;
    }
}

} // namespace core
