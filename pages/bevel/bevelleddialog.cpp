#include "bevelleddialog.h"
#include <QPainter>

namespace core {

BevelFrame::BevelFrame(QWidget* dialog, int bevelInner) : surface_(dialog) {
    bevel.setClient(&surface_);
    bevel.setCanvas(&surface_);
    bevel.setStyle3D(5);
    bevel.setBevelOuter(CBorder3D::BevelRaised);
    bevel.setBevelInner(bevelInner);
    bevel.setBevelWidth(3);
    bevel.setBorderWidth(2);
}

void BevelFrame::paint(QPainter& p) {
    surface_.begin(&p);
    try {
        bevel.Refresh();
    } catch (const BevelError&) {
        // a paint cannot report; the frame is simply not drawn
    }
    surface_.end();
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
    bevel.setClient(&surface_);
    bevel.setCanvas(&surface_);
    bevel.setStyle3D(5);
    bevel.setBevelOuter(CBorder3D::BevelRaised);
    bevel.setBevelInner(bevelInner);
    bevel.setBevelWidth(3);
    bevel.setBorderWidth(2);
}

void BevelledDialog::paintEvent(QPaintEvent* e) {
    QDialog::paintEvent(e);
    QPainter p(this);
    surface_.begin(&p);
    try {
        bevel.Refresh();
    } catch (const BevelError&) {
        // a paint cannot report; the frame is simply not drawn
    }
    surface_.end();
}

} // namespace core
