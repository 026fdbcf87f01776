#pragma once
// A dialog with the bevelled frame of its time: a raised bevel three pixels wide along the
// edge of its inner area and, two pixels further in, a second one, inset or raised.
#include "pages/bevel/cborder3d.h"
#include "pages/bevel/widgetbevel.h"
#include <QDialog>

namespace core {

class BevelledDialog : public QDialog {
    Q_OBJECT
  public:
    // bevelInner: CBorder3D::BevelInset or CBorder3D::BevelRaised.
    BevelledDialog(QWidget* parent, int bevelInner);

    // The dialog's bevel drawer, refreshed on every paint.
    CBorder3D bevel;

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    WidgetBevel surface_;
};

} // namespace core
