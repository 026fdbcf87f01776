#include "tooltip.h"
#include "platform/desktop/fonts.h"
#include "platform/desktop/screen.h"
#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPointer>

namespace {

class TipPicture : public QWidget {
  public:
    using QWidget::QWidget;
    QString text;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(255, 255, 192));
        p.setFont(font());
        p.setPen(Qt::black);
        p.drawText(QRect(0, 0, width(), height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        p.drawRect(0, 0, width() - 1, height() - 1);
    }
};

QPointer<frmToolTip> g_tip;

} // namespace

frmToolTip::frmToolTip(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                          Qt::WindowStaysOnTopHint) {
    setObjectName("frmToolTip");
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    picToolTip = new TipPicture(this);
    picToolTip->setObjectName("picToolTip");
    picToolTip->setFont(plat::windowsFont(QStringLiteral("ＭＳ Ｐゴシック"), 10.8));
    tmrToolTip = new QTimer(this);
    tmrToolTip->setInterval(50);
    connect(tmrToolTip, &QTimer::timeout, this, &frmToolTip::tmrToolTip_Timer);
}

QString frmToolTip::paddedText(const QString& text) {
    return " " + text.trimmed() + "  ";
}

QPoint frmToolTip::boxPosition(QPoint pointer, QSize box, const QRect& screen) {
    const int w = box.width(), h = box.height();
    QPoint at(int(pointer.x() - 0.1 * w), pointer.y() + h);
    // Below the bottom edge the box goes as far above the pointer; it never leaves the screen.
    if (at.y() + h > screen.bottom() + 1) at.setY(pointer.y() - 2 * h);
    at.setY(std::max(at.y(), screen.top()));
    at.setX(std::min(at.x(), screen.right() + 1 - w));
    at.setX(std::max(at.x(), screen.left()));
    return at;
}

void frmToolTip::ShowTip(const QString& text) {
    tmrToolTip->stop();
    if (text.isEmpty()) {
        tipShown = 0;
        hide();
        return;
    }
    tipText = text;
    // A box hidden while its tick was drawing it is marked shown but is not on screen: the
    // same text must bring it back.
    if (text != lastTip || !isVisible()) tipShown = 0;
    lastTip = text;
    tmrToolTip->start();
}

void frmToolTip::tmrToolTip_Timer() {
    if (tipShown == -1) return;
    const QString s = paddedText(tipText);
    const QFontMetricsF fm(picToolTip->font());
    const int w = int(fm.horizontalAdvance(s) + 0.5);
    const int h = int(fm.height() * 1.1 + 0.5);
    picToolTip->setGeometry(0, 0, w, h);
    setGeometry(QRect(boxPosition(plat::GetCursorPos(), QSize(w, h), plat::screenRect()), QSize(w, h)));
    const QString asked = tipText;
    show();
    QApplication::processEvents();
    // The events run while the box comes up may hide it or ask for another text; this tick is
    // then over and the box is not marked shown.
    if (!tmrToolTip->isActive() || tipText != asked) return;
    auto* pic = static_cast<TipPicture*>(picToolTip);
    pic->text = s;
    shown_ = s;
    pic->update();
    tipShown = -1;
}

frmToolTip* tipWindow() {
    if (!g_tip) g_tip = new frmToolTip();
    return g_tip;
}

void ShowTip(const QString& text) {
    tipWindow()->ShowTip(text);
}

void destroyToolTip() {
    delete g_tip.data();
}
