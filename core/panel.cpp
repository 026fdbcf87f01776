// The panel: layout, growing and shrinking by whole buttons, scrolling, the panel timer, the
// mouse on the panel's own surfaces, and the end of the program.
#include "core/filezelnori.h"
#include "core/tooltip.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/instance.h"
#include "platform/desktop/notify.h"
#include "platform/desktop/screen.h"
#include "platform/desktop/session.h"
#include "platform/filesystem/errors.h"
#include "platform/formats/codepage.h"
#include <QCoreApplication>
#include <QMenu>
#include <utility>

namespace core {

void FileZelnori::initialLayout() {
    Ltime->move(0, 0);
    main->move(0, Ltime->height());
    const int top = main->height() + Ltime->height();
    const int h = ScaleHeight() - main->height() - Ltime->height();
    back->setGeometry(0, top, btn[0]->width() + 13, h);
    VScroll1->setGeometry(back->width(), top, VScroll1->width(), h);
    table->setGeometry(2, 0, back->width() - 9, h);
    panelMinHeight = back->height();
    laidOut_ = true;
}

void FileZelnori::fitToScreen() {
    const QRect area = plat::workArea();
    const int frameTop = frameGeometry().top();
    setHeight(plat::pxToTwips(std::max(1, area.y() + area.height() - frameTop)));
}

void FileZelnori::followHeight(int delta) {
    panelMinHeight += delta;
    back->resize(back->width(), back->height() + delta);
    table->resize(table->width(), table->height() + delta);
    VScroll1->resize(VScroll1->width(), VScroll1->height() + delta);
    reachLastButton();
    clampScroll();
}

void FileZelnori::reachLastButton() {
    // The bottom of the last button in table's coordinates, and the part of back the window shows.
    const int column = btn[0]->y() + store.page().count() * H();
    const int view = ScaleHeight() - back->y();
    while (table->height() < column || VScroll1->maximum() < column - view)
        GrowPanel();
}

void FileZelnori::LoadButton(int k) {
    if (k <= 0) return;
    if (size_t(k) >= btn.size()) btn.resize(size_t(k) + 1, nullptr);
    delete btn[size_t(k)];
    PanelButton* b = size_t(k) < parked_.size() ? std::exchange(parked_[size_t(k)], nullptr) : nullptr;
    if (b) {
        b->setDown(false);
    } else {
        b = new PanelButton(k, table);
        b->onMouseDown = [this](int i, int bt, int s, int x, int y) { btn_MouseDown(i, bt, s, x, y); };
        b->onMouseMove = [this](int i, int bt, int s, int x, int y) { btn_MouseMove(i, bt, s, x, y); };
        b->onWheel = [this](int delta) { columnWheel(delta); };
        connect(b, &QPushButton::clicked, this, [this, k] { emit buttonClicked(k); });
    }
    b->setGeometry(btn[0]->x(), btn[0]->y() + H() * k, btn[0]->width(), btn[0]->height());
    applyButtonPointer(b);
    btn[size_t(k)] = b;
    b->show();
}

void FileZelnori::UnloadButton(int k) {
    if (k <= 0 || size_t(k) >= btn.size()) return;
    if (PanelButton* b = btn[size_t(k)]) {
        // Out of sight and without its face until its slot is loaded again.
        b->hide();
        b->setPicture(QPixmap());
        if (parked_.size() <= size_t(k)) parked_.resize(size_t(k) + 1, nullptr);
        delete std::exchange(parked_[size_t(k)], b);
    }
    btn[size_t(k)] = nullptr;
    while (btn.size() > 1 && btn.back() == nullptr)
        btn.pop_back();
}

void FileZelnori::GrowPanel() {
    back->resize(back->width(), back->height() + H());
    table->resize(table->width(), table->height() + H());
    VScroll1->setMaximum(VScroll1->maximum() + H());
    VScroll1->show();
}

void FileZelnori::ShrinkPanel(int e) {
    if (table->height() > H() * e) {
        back->resize(back->width(), back->height() - H());
        table->resize(table->width(), table->height() - H());
        VScroll1->setMaximum(VScroll1->maximum() - H());
        VScroll1->show();
    }
    if (panelMinHeight > back->height()) {
        back->resize(back->width(), panelMinHeight);
        table->resize(table->width(), panelMinHeight);
    }
    if (VScroll1->maximum() <= 0) {
        VScroll1->hide();
        // A maximum taken below 0 drags the scroll bar's minimum and value down with it.
        VScroll1->setRange(0, 0);
    }
    reachLastButton();
    clampScroll();
}

void FileZelnori::clampScroll() {
    if (VScroll1->value() > VScroll1->maximum()) VScroll1->setValue(VScroll1->maximum());
    table->move(2, -VScroll1->value());
}

void FileZelnori::VScroll1_Change() {
    table->move(2, -VScroll1->value());
}
void FileZelnori::VScroll1_Scroll() {
    table->move(2, -VScroll1->value());
}

void FileZelnori::columnWheel(int angleDelta) {
    // A fine-stepping wheel sends parts of a notch: they add up to whole ones.
    wheelRest_ += angleDelta;
    const int notches = wheelRest_ / 120;
    wheelRest_ -= notches * 120;
    // Turning the wheel away from oneself (positive) shows the buttons above.
    if (notches != 0) VScroll1->setValue(VScroll1->value() - notches * H());
}

void FileZelnori::Timer2_Timer() {
    Ltime->setText(plat::clock().timeOfDay().toString(QStringLiteral("H:mm:ss")));
    // Pinned while it runs: the end saves the edge it is at.
    if (store.settings().left != 0) {
        Settings pinned = store.settings();
        pinned.left = 0;
        store.setSettings(pinned, Store::Write::Later);
    }
    placeOnMonitor();
    const QPoint pt = plat::GetCursorPos();
    const int leftPx = plat::twipsToPx(Left());
    if (store.settings().optNoTips == 0 && pt.x() > leftPx + back->width() + VScroll1->width())
        ShowTip(QString());
    const bool away = pt.x() > leftPx + ScaleWidth() + back->width() + VScroll1->width();
    // Shown from outside, the panel stays until the pointer has been over it and gone again.
    if (holdShown_) {
        if (!away)
            pointerCame_ = true;
        else if (pointerCame_)
            holdShown_ = false;
    }
    if (store.settings().optAutoHide == 1) {
        if (away && !holdShown_) {
            if (isVisible()) leaveKeyboard(true);
            hide();
        }
        const bool atEdge = atPanelEdge(pt);
        if (atEdge) show();
        // Coming back, the panel is put in front of the other windows (a maximized one would
        // keep it covered); once each time the pointer reaches the edge.
        if (atEdge && !pointerAtEdge_) raise();
        pointerAtEdge_ = atEdge;
    }
}

void FileZelnori::Form_MouseDown(int button, int, int, int) {
    if (button != vbRightButton) return;
    ShowTip(QString());
    Timer2->stop();
    PopupMenu(Rightbot);
    if (!parked()) Timer2->start(); // parking from the menu keeps it off
}

void FileZelnori::Form_MouseMove(int, int, int, int) {
    ShowTip(QString());
}

void FileZelnori::back_MouseDown(int button, int, int, int) {
    if (button == vbRightButton) PopupMenu(kmenu);
}

void FileZelnori::back_MouseMove(int, int, int, int) {
    ShowTip(QString());
}

void FileZelnori::table_MouseDown(int button, int, int, int) {
    if (button == vbRightButton) PopupMenu(Rightbot);
}

void FileZelnori::table_MouseMove(int, int, int, int) {
    ShowTip(QString());
}

void FileZelnori::Ltime_MouseDown(int button, int, int, int) {
    if (button == vbLeftButton)
        emit pageAsked(store.curPage() + 1 > store.pageCount() ? 1 : store.curPage() + 1);
    else if (button == vbRightButton)
        emit pageAsked(store.curPage() - 1 < 1 ? store.pageCount() : store.curPage() - 1);
}

void FileZelnori::Ltime_MouseMove(int, int, int, int) {
    if (store.settings().optNoTips == 0) ShowTip(QString());
}

void FileZelnori::end_Click() {
    close();
}
void FileZelnori::end3_Click() {
    close();
}

void FileZelnori::tellSaveFailures(const std::vector<SaveFailure>& failures) {
    for (const SaveFailure& f : failures) {
        if (f.unchanged) {
            // Nothing of the change was made: the page is as it was.
            plat::MsgBox(
                QStringLiteral("ページファイル %1 を処理できませんでした。\n%2\nページは元のままです。")
                    .arg(f.file, f.why),
                plat::vbOKOnly | plat::vbCritical, QStringLiteral("ページエラー"));
        } else {
            plat::MsgBox(QStringLiteral("%1 に保存できませんでした。\n%2").arg(f.file, f.why),
                         plat::vbCritical | plat::vbOKOnly, QStringLiteral("保存エラー"));
        }
    }
}

bool FileZelnori::report(const Outcome& outcome) {
    tellSaveFailures(outcome.failures);
    return outcome.failures.empty();
}

bool FileZelnori::writeThrough() {
    Outcome written;
    written.failures = store.commit();
    return report(written);
}

void FileZelnori::enterPhase(Phase next) {
    // The steps a run can take; any other is a fault of the program.
    const bool allowed = (phase_ == Phase::Running && next != Phase::Running) ||
                         (phase_ == Phase::Starting && next == Phase::Running) ||
                         (phase_ == Phase::Saving && (next == Phase::Running || next == Phase::Ended)) ||
                         (phase_ == Phase::Ended && next == Phase::Ended); // asked again: it goes on
    Q_ASSERT_X(allowed, "FileZelnori::enterPhase", "a step the program's run cannot take");
    (void)allowed;
    phase_ = next;
}

bool FileZelnori::Form_Unload(bool interactive) {
    if (phase_ == Phase::Ended) {
        if (onEnd) onEnd(); // asked again: the end goes on
        return true;
    }
    if (phase_ == Phase::Saving) {
        // The end under way saves first; this one is held. One from outside while the user is
        // being asked about a failed save ends as a logout does: the question is closed as its
        // cancel, and the end goes on without waiting for anyone.
        if (!interactive && !outsideEndWhileAsking_) {
            outsideEndWhileAsking_ = true;
            plat::closeOpenDialogs();
        }
        return true;
    }
    if (phase_ == Phase::Starting) {
        // The start has not shown what it read yet: the end follows it, as from outside if any
        // of the ends asked for was.
        if (!interactive)
            endAskedWhileStarting_ = EndAsked::FromOutside;
        else if (endAskedWhileStarting_ == EndAsked::No)
            endAskedWhileStarting_ = EndAsked::ByUser;
        return false;
    }
    enterPhase(Phase::Saving);
    outsideEndWhileAsking_ = false;
    plat::endSaveBegins();
    // A dialog still open is closed as its cancel before anything is saved: a width being tried
    // in the settings, say, is not what the user kept.
    if (!interactive) plat::closeOpenDialogs();
    std::vector<SaveFailure> failures = store.commit();
    if (!failures.empty() && interactive) {
        plat::endWaitsForUser();
        tellSaveFailures(failures);
        const int answer = plat::MsgBox(QStringLiteral("変更は保存されていません。このまま終了しますか"),
                                        plat::vbYesNo | plat::vbQuestion, QStringLiteral("終了の確認"));
        if (outsideEndWhileAsking_) {
            // Ended from outside meanwhile: what can be saved now is saved (room may have been
            // made on the disk), the rest is told without waiting.
            plat::endSaveBegins();
            failures = store.commit();
            interactive = false;
        } else if (answer != plat::vbYes) {
            // The panel goes on; a later end, from outside too, is a new one with its own save.
            enterPhase(Phase::Running);
            plat::endDeclined();
            return false;
        }
    }
    if (!failures.empty()) {
        if (!interactive)
            // Nobody may be there to answer: nothing waits for a reply.
            for (const SaveFailure& f : failures)
                plat::reportWithoutWaiting(
                    QStringLiteral("保存エラー"),
                    QStringLiteral("%1 に保存できませんでした。%2 変更は保存されていません。")
                        .arg(f.file, f.why));
        // Work was lost: whoever started the program learns it from its status.
        exitCode_ = 1;
    }
    endProgram();
    return true;
}

void FileZelnori::endProgram() {
    enterPhase(Phase::Ended);
    // What a handler still does once its dialogs have closed is not saved any more: the
    // state that was saved is the state the program ends with.
    store.freeze();
    plat::closeOpenDialogs();
    Timer2->stop();
    ShowTip(QString());
    plat::releaseSingleInstance();
    if (onEnd) onEnd();
}

void FileZelnori::resetPanel() {
    VScroll1->setRange(0, 0);
    VScroll1->hide();
    back->resize(back->width(), panelMinHeight);
    table->resize(table->width(), panelMinHeight);
    table->move(2, -VScroll1->value());
}

void FileZelnori::clearPanel() {
    // Only the panel: the store's page is replaced whole by the page shown next (or has been).
    const ColumnFill fill(*this);
    for (int i = int(btn.size()) - 1; i >= 0; --i) {
        if (i == 0) {
            btn[0]->setPicture(QPixmap());
            btn[0]->setUnavailable(false);
            btn[0]->hide();
        } else {
            UnloadButton(i);
        }
    }
    resetPanel();
    emit buttonsShifted();
}

void FileZelnori::showNewPage() {
    clearPanel();
    showCaption();
}

void FileZelnori::hideTip() {
    ShowTip(QString());
}

} // namespace core
