#include "core/programicon.h"
#include <QPainter>

namespace core {

namespace {

// A raised bevel as the classic buttons have: light above and left, dark below and right.
void bevel(QPainter& p, const QRectF& r, const QColor& face) {
    p.fillRect(r, face);
    p.setPen(QPen(Qt::white, 0.6));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(QPen(QColor(64, 64, 64), 0.6));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

} // namespace

QImage programIcon(int side) {
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, side >= 32);
    // Drawn on a 32 x 32 grid.
    p.scale(side / 32.0, side / 32.0);

    // The panel.
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(0, 0, 128));
    p.drawRect(QRectF(6.5, 0.5, 19, 31));
    // The clock strip: yellow figures on blue.
    p.fillRect(QRectF(7, 1, 18, 5), QColor(0, 0, 192));
    p.fillRect(QRectF(9, 3, 14, 1.5), QColor(255, 255, 0));
    // The menu button.
    bevel(p, QRectF(7.5, 6.5, 17, 4), QColor(192, 192, 192));
    // The column of buttons, each with a picture.
    const QColor pictures[] = {QColor(224, 32, 32), QColor(240, 200, 48), QColor(32, 160, 64)};
    for (int i = 0; i < 3; ++i) {
        const qreal top = 12 + i * 6.5;
        bevel(p, QRectF(8.5, top, 15, 5.5), QColor(224, 224, 224));
        p.fillRect(QRectF(13, top + 1.25, 6, 3), pictures[i]);
    }
    p.end();
    return img;
}

} // namespace core
