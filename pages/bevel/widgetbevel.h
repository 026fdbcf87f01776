#pragma once
// A widget as the client and the canvas of a bevel. Lines go to the painter of the widget's
// paint in progress; outside a paint the widget is asked to repaint. Colours with the system
// bit take the widget's palette: button face, button shadow (dark), 3D highlight (light).
#include "pages/bevel/cborder3d.h"
#include <QColor>
#include <memory>

class QPainter;
class QPalette;
class QWidget;

namespace core {

// A colour of the runtime (red in the low byte, or a system colour number with the high bit
// set) as the palette shows it.
QColor resolveColour(long colour, const QPalette& palette);

class WidgetBevel : public BevelCanvas, public BevelClient {
  public:
    explicit WidgetBevel(QWidget* widget, int scaleMode = vbTwips);
    ~WidgetBevel() override;

    // Lines are drawn with this painter until end().
    void begin(QPainter* painter) { painter_ = painter; }
    void end() { painter_ = nullptr; }

    int ScaleMode() const override { return scaleMode_; }
    void setScaleMode(int mode) override { scaleMode_ = mode; }
    void Line(int x1, int y1, int x2, int y2, long colour, bool box) override;

    int Left() const override;
    int Top() const override;
    int Width() const override;
    int Height() const override;
    int ScaleWidth() const override;
    int ScaleHeight() const override;
    BevelCanvas* Parent() override;
    BevelCanvas* Surface() override { return this; }

  private:
    int containerUnits(int px) const;
    int toPixels(int v, bool vertical) const;

    QWidget* widget_;
    int scaleMode_;
    QPainter* painter_ = nullptr;
    std::unique_ptr<WidgetBevel> parent_;
};

} // namespace core
