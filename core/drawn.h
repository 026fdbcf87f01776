#pragma once
// Pictures the program draws itself: a transparent square painted by a function.
#include <QPainter>
#include <QPixmap>
#include <functional>

namespace core {

// smooth: antialiased; the sixteen-colour pictures are drawn pixel for pixel without it.
inline QPixmap drawnPicture(int side, bool smooth, const std::function<void(QPainter&)>& draw) {
    QPixmap pm(side, side);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, smooth);
    draw(p);
    p.end();
    return pm;
}

} // namespace core
