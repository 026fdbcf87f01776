#include "bevelleddialog.h"
#include <QPainter>

namespace core {

namespace {
// Every dialog's frame: a raised bevel three pixels wide, and two pixels in the inner one.
void setUpFrame(CBorder3D& bevel, WidgetBevel& surface, int bevelInner) {
    bevel.setClient(&surface);
    bevel.setCanvas(&surface);
    bevel.setStyle3D(5);
    bevel.setBevelOuter(CBorder3D::BevelRaised);
    bevel.setBevelInner(bevelInner);
    bevel.setBevelWidth(3);
    bevel.setBorderWidth(2);
}

void paintFrame(CBorder3D& bevel, WidgetBevel& surface, QPainter& p) {
    surface.begin(&p);
    try {
        bevel.Refresh();
    } catch (const BevelError&) {
        // a paint cannot report; the frame is simply not drawn
    }
    surface.end();
}
} // namespace

BevelFrame::BevelFrame(QWidget* dialog, int bevelInner) : surface_(dialog) {
    setUpFrame(bevel, surface_, bevelInner);
}

void BevelFrame::paint(QPainter& p) {
    paintFrame(bevel, surface_, p);
}

void installDialogFrame() {
    setDialogFrameMaker([](QDialog* dialog, bool innerRaised) -> std::unique_ptr<DialogFrame> {
        return std::make_unique<BevelFrame>(dialog,
                                            innerRaised ? CBorder3D::BevelRaised : CBorder3D::BevelInset);
    });
}

BevelledDialog::BevelledDialog(QWidget* parent, int bevelInner) : QDialog(parent), surface_(this) {
    // A dialog border: a title and a close box, nothing to minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setUpFrame(bevel, surface_, bevelInner);
}

void BevelledDialog::paintEvent(QPaintEvent* e) {
    QDialog::paintEvent(e);
    QPainter p(this);
    paintFrame(bevel, surface_, p);
}

} // namespace core
