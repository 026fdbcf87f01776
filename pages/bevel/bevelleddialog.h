#pragma once
// A dialog with the bevelled frame of its time: a raised bevel three pixels wide along the
// edge of its inner area and, two pixels further in, a second one, inset or raised.
#include "core/dialogframe.h"
#include "pages/bevel/cborder3d.h"
#include "pages/bevel/widgetbevel.h"
#include <QDialog>

namespace core {

// The frame of a dialog of core's (FramedDialog): the same bevels, drawn by the same class.
class BevelFrame : public DialogFrame {
  public:
    BevelFrame(QWidget* dialog, int bevelInner);
    void paint(QPainter& painter) override;
    CBorder3D bevel;

  private:
    WidgetBevel surface_;
};
// Hands the bevelled frame over to core's dialogs; the program's start calls it.
void installDialogFrame();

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
