#include "widgetbevel.h"
#include "platform/desktop/screen.h"
#include <QPainter>
#include <QPalette>
#include <QWidget>
#include <cmath>

namespace core {

namespace {
int unitsOf(int px, int mode, int twipsPerPixel) {
    return mode == vbTwips ? px * twipsPerPixel : px;
}
} // namespace

QColor resolveColour(long colour, const QPalette& palette) {
    if (colour & 0x80000000L) {
        switch (colour & 0xFF) {
        case 5:
            return palette.color(QPalette::Base);
        case 8:
            return palette.color(QPalette::Text);
        case 15:
            return palette.color(QPalette::Button);
        case 16:
            return palette.color(QPalette::Dark);
        case 18:
            return palette.color(QPalette::ButtonText);
        case 20:
            return palette.color(QPalette::Light);
        case 21:
            return palette.color(QPalette::Shadow);
        case 22:
            return palette.color(QPalette::Midlight);
        default:
            return palette.color(QPalette::WindowText);
        }
    }
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

WidgetBevel::WidgetBevel(QWidget* widget, int scaleMode) : widget_(widget), scaleMode_(scaleMode) {}

WidgetBevel::~WidgetBevel() = default;

int WidgetBevel::containerUnits(int px) const {
    // A window sits on the screen, which counts in twips.
    const int mode = widget_->isWindow() || !parent_ ? vbTwips : parent_->scaleMode_;
    return unitsOf(px, mode, plat::TwipsPerPixelX);
}

int WidgetBevel::Left() const {
    return containerUnits(widget_->isWindow() ? widget_->frameGeometry().x() : widget_->x());
}
int WidgetBevel::Top() const {
    return containerUnits(widget_->isWindow() ? widget_->frameGeometry().y() : widget_->y());
}
int WidgetBevel::Width() const {
    return containerUnits(widget_->width());
}
int WidgetBevel::Height() const {
    return containerUnits(widget_->height());
}
int WidgetBevel::ScaleWidth() const {
    return unitsOf(widget_->width(), scaleMode_, plat::TwipsPerPixelX);
}
int WidgetBevel::ScaleHeight() const {
    return unitsOf(widget_->height(), scaleMode_, plat::TwipsPerPixelY);
}

BevelCanvas* WidgetBevel::Parent() {
    QWidget* p = widget_->isWindow() ? nullptr : widget_->parentWidget();
    if (!p) return nullptr;
    if (!parent_) parent_ = std::make_unique<WidgetBevel>(p);
    return parent_.get();
}

int WidgetBevel::toPixels(int v, bool vertical) const {
    if (scaleMode_ != vbTwips) return v;
    const int tpp = vertical ? plat::TwipsPerPixelY : plat::TwipsPerPixelX;
    return int(std::lround(double(v) / tpp));
}

// A line leaves out its end point, as the system's line drawing always has (so a raised edge's
// right side is given one pixel more at its lower end); a box takes both corners in. Lines
// along an axis are filled as rectangles one pixel wide, so that on a screen of two or more
// device pixels to the pixel each line is as wide as the pixel, with no gap between lines.
void WidgetBevel::Line(int x1, int y1, int x2, int y2, long colour, bool box) {
    if (!painter_) {
        widget_->update();
        return;
    }
    const QPoint a(toPixels(x1, false), toPixels(y1, true));
    const QPoint b(toPixels(x2, false), toPixels(y2, true));
    const QColor c = resolveColour(colour, widget_->palette());
    // The pixels from p to q (q included), along one axis.
    const auto run = [&](QPoint p, QPoint q) { painter_->fillRect(QRect(p, q).normalized(), c); };
    if (box) {
        const QRect r = QRect(a, b).normalized();
        run(r.topLeft(), r.topRight());
        run(r.bottomLeft(), r.bottomRight());
        run(r.topLeft(), r.bottomLeft());
        run(r.topRight(), r.bottomRight());
    } else if (a == b) {
        run(a, a);
    } else if (a.y() == b.y()) {
        run(a, QPoint(b.x() + (b.x() > a.x() ? -1 : 1), b.y()));
    } else if (a.x() == b.x()) {
        run(a, QPoint(b.x(), b.y() + (b.y() > a.y() ? -1 : 1)));
    } else {
        painter_->save();
        painter_->setRenderHint(QPainter::Antialiasing, false);
        painter_->setPen(QPen(c, 1));
        painter_->drawLine(a, b);
        painter_->restore();
    }
}

} // namespace core
