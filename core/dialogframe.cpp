#include "dialogframe.h"
#include <QPainter>

namespace core {

namespace {
DialogFrameMaker& maker() {
    static DialogFrameMaker m;
    return m;
}
} // namespace

void setDialogFrameMaker(DialogFrameMaker m) {
    maker() = std::move(m);
}

FramedDialog::FramedDialog(QWidget* parent, bool innerRaised) : QDialog(parent) {
    // A dialog border: a title and a close box, nothing to minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    if (maker()) frame_ = maker()(this, innerRaised);
}

FramedDialog::~FramedDialog() = default;

void FramedDialog::paintEvent(QPaintEvent* e) {
    QDialog::paintEvent(e);
    if (!frame_) return;
    QPainter p(this);
    frame_->paint(p);
}

} // namespace core
