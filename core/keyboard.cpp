// The panel shown by a later start, and launching from the keyboard: the mark moves over the
// buttons, Return starts the marked one, letters jump to a caption, Esc hands the keyboard back.
#include "core/filezelnori.h"
#include "core/frmmain.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/windowing.h"
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

namespace core {

namespace {

// Letters typed within this many seconds of each other make one prefix, as in a file list.
constexpr double TypingPause = 1.0;

} // namespace

void FileZelnori::holdShown() {
    holdShown_ = true;
    pointerCame_ = false;
}

void FileZelnori::showFromOutside() {
    if (endingOrEnded()) return;
    if (parked()) frmmain_->bringPanelBack();
    show();
    raise();
    holdShown();
    // A dialog of the panel that waits for an answer comes to the front instead; the panel
    // takes no keys while it is open.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
        return;
    }
    // While it starts, the panel takes no input; it shows itself when the start is complete.
    if (!isEnabled()) return;
    enterKeyboard();
}

void FileZelnori::enterKeyboard() {
    plat::Windowing& ws = plat::windowing();
    if (!keyboardMode_) {
        const plat::WindowId had = ws.foregroundWindow();
        keyboardFrom_ = had == plat::WindowId(winId()) ? 0 : had;
    }
    keyboardMode_ = true;
    typed_.clear();
    ws.takeKeyboard(this);
    markButton(store.page().count() > 0 ? 0 : -1);
}

void FileZelnori::leaveKeyboard(bool giveBack) {
    if (!keyboardMode_) return;
    keyboardMode_ = false;
    markButton(-1);
    plat::Windowing& ws = plat::windowing();
    ws.releaseKeyboard(this);
    const plat::WindowId had = std::exchange(keyboardFrom_, 0);
    if (giveBack) ws.setForegroundWindow(had);
}

void FileZelnori::markButton(int k) {
    if (k < 0 || k >= store.page().count()) k = -1;
    if (marked_ >= 0 && size_t(marked_) < btn.size() && btn[size_t(marked_)])
        btn[size_t(marked_)]->setMarked(false);
    marked_ = k;
    if (k < 0 || size_t(k) >= btn.size() || !btn[size_t(k)]) return;
    PanelButton* b = btn[size_t(k)];
    b->setMarked(true);
    // The column scrolls so that the marked button is seen whole.
    const int view = back->height();
    const int top = b->y();
    int value = VScroll1->value();
    if (top < value)
        value = top;
    else if (top + b->height() > value + view)
        value = top + b->height() - view;
    value = std::clamp(value, VScroll1->minimum(), VScroll1->maximum());
    if (value != VScroll1->value()) VScroll1->setValue(value);
    table->move(2, -VScroll1->value());
}

void FileZelnori::jumpToCaption(const QString& letters) {
    const int count = store.page().count();
    if (count <= 0) return;
    const double now = plat::clock().timer();
    const bool goesOn = !typed_.isEmpty() && now - typedAt_ >= 0 && now - typedAt_ < TypingPause;
    typed_ = goesOn ? typed_ + letters : letters;
    typedAt_ = now;
    // A longer prefix may still fit the marked button; a new first letter looks from the next.
    const int from = goesOn ? std::max(marked_, 0) : marked_ + 1;
    for (int step = 0; step < count; ++step) {
        const int k = (from + step) % count;
        if (store.page().caption(k).startsWith(typed_, Qt::CaseInsensitive)) {
            markButton(k);
            return;
        }
    }
}

void FileZelnori::keyPressEvent(QKeyEvent* e) {
    if (!keyboardMode_) {
        QWidget::keyPressEvent(e);
        return;
    }
    const int count = store.page().count();
    const int page = std::max(1, back->height() / std::max(1, H()));
    const int m = marked_;
    const bool menuKey =
        e->key() == Qt::Key_Menu || (e->key() == Qt::Key_F10 && e->modifiers() & Qt::ShiftModifier);
    if (menuKey) {
        if (m < 0) return;
        PanelButton* b = btn[size_t(m)];
        popupAt_ = b->mapToGlobal(QPoint(b->width(), 0));
        btn_MouseDown(m, vbRightButton, 0, 0, 0);
        popupAt_.reset();
        return;
    }
    switch (e->key()) {
    case Qt::Key_Up:
        if (count > 0) markButton(std::max(0, m - 1));
        return;
    case Qt::Key_Down:
        if (count > 0) markButton(std::min(count - 1, m + 1));
        return;
    case Qt::Key_Home:
        if (count > 0) markButton(0);
        return;
    case Qt::Key_End:
        if (count > 0) markButton(count - 1);
        return;
    case Qt::Key_PageUp:
        if (count > 0) markButton(std::max(0, m - page));
        return;
    case Qt::Key_PageDown:
        if (count > 0) markButton(std::min(count - 1, m + page));
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m >= 0) emit buttonClicked(m);
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // As the clock strip's clicks: the left button goes on to the next page, the right back.
        Ltime_MouseDown(e->key() == Qt::Key_Right ? vbLeftButton : vbRightButton, 0, 0, 0);
        if (keyboardMode_) markButton(store.page().count() > 0 ? 0 : -1);
        return;
    case Qt::Key_Escape:
        leaveKeyboard(true);
        if (store.settings().optAutoHide == 1) {
            holdShown_ = false;
            hide();
        }
        return;
    default:
        break;
    }
    const QString text = e->text();
    if (!text.isEmpty() && text.at(0).isPrint() &&
        !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        jumpToCaption(text);
        return;
    }
    QWidget::keyPressEvent(e);
}

void FileZelnori::changeEvent(QEvent* e) {
    // The keyboard went to another window (a program the panel started, a click elsewhere):
    // the mark goes, and the keyboard stays where it went.
    if (e->type() == QEvent::ActivationChange && keyboardMode_ && !isActiveWindow() &&
        !QApplication::activePopupWidget() && !QApplication::activeModalWidget())
        leaveKeyboard(false);
    QWidget::changeEvent(e);
}

void FileZelnori::markPageOnScreen() {
    for (int n = 1; n <= MaxPages; ++n)
        if (Pchange[size_t(n)]) Pchange[size_t(n)]->setChecked(n == store.curPage());
}

} // namespace core
