// Editing the buttons of the page: a new target, deletion, renaming and swapping. The store
// makes each change and writes it through; the controls follow.
#include "buttons/btnchange.h"
#include "buttons/targets.h"
#include "core/filezelnori.h"
#include "core/tooltip.h"
#include "platform/desktop/dialogs.h"
#include "platform/filesystem/errors.h"
#include "platform/formats/icons.h"

namespace core {

bool FileZelnori::RemoveButton(int i) {
    if (!store.page().valid(i)) return false;
    if (refuse(store.buttonChangeRefusal(), QString(), false)) return false;
    for (int k = i; k < store.page().count() - 1; ++k) {
        btn[size_t(k)]->setPicture(btn[size_t(k + 1)]->picture());
        btn[size_t(k)]->setUnavailable(btn[size_t(k + 1)]->unavailable());
    }
    const Outcome out = store.removeButton(i);
    if (store.page().count() == 0) {
        btn[0]->hide();
        btn[0]->setPicture(QPixmap());
    } else {
        UnloadButton(store.page().count());
    }
    // Also on an emptied page: a column that had grown gives its scroll range back.
    ShrinkPanel(store.page().count());
    emit buttonsShifted();
    report(out);
    return true;
}

bool FileZelnori::SwapButtons(int i, int j) {
    if (!store.page().valid(i) || !store.page().valid(j)) return false;
    if (refuse(store.buttonChangeRefusal(), QString(), false)) return false;
    const Outcome out = store.swapButtons(i, j);
    const QPixmap pic = btn[size_t(i)]->picture();
    btn[size_t(i)]->setPicture(btn[size_t(j)]->picture());
    btn[size_t(j)]->setPicture(pic);
    const bool dim = btn[size_t(i)]->unavailable();
    btn[size_t(i)]->setUnavailable(btn[size_t(j)]->unavailable());
    btn[size_t(j)]->setUnavailable(dim);
    report(out);
    return true;
}

void FileZelnori::filechange_Click() {
    const int k = selBtn;
    if (!store.page().valid(k)) return;
    try {
        ShowTip(QString());
        const std::optional<QString> file = chooseTargetFile();
        if (!file) return;
        const QString p = *file;
        if (hasLineBreak(p)) {
            refuse(Refusal::LineBreak, p, false);
            return;
        }
        if (isArchiveName(p)) {
            ExtractArchive(p, ExtractVariant::Change);
            return;
        }
        // The button being changed counts too: its own target again is refused.
        ButtonEntry e{p, p, fileNameOf(p), 0};
        const plat::HICON h = plat::ExtractIcon(p, 0);
        if (h > 1) {
            clearPic1();
            drawPic1(h);
            plat::DestroyIcon(h);
        } else {
            if (store.page().find(p) >= 0) {
                refuse(Refusal::Duplicate, p, false);
                return;
            }
            SetButtonIcon(p, e);
        }
        const Outcome out = store.retarget(k, e);
        if (refuse(out.refused, p, false)) return;
        transferPicture(k);
        btn[size_t(k)]->setUnavailable(false);
        emit captionsChanged();
        report(out);
    } catch (const plat::RuntimeError&) {
        // ends without a word; the button stays as it was
    }
}

void FileZelnori::del_Click() {
    const int k = selBtn;
    if (!store.page().valid(k)) return;
    if (plat::MsgBox(store.page().caption(k) + QStringLiteral("ボタンを削除します。よろしいですか"),
                     plat::vbYesNo | plat::vbQuestion | plat::vbSystemModal,
                     QStringLiteral("ボタンの削除")) != plat::vbYes)
        return;
    ShowTip(QString());
    RemoveButton(k);
}

void FileZelnori::tch_Click() {
    const int k = selBtn;
    if (!store.page().valid(k)) return;
    const QString caption = store.page().caption(k);
    // A pasted line break would split the caption over two lines of the page file.
    const QString answer = withoutLineBreaks(plat::InputBox(
        caption + QStringLiteral("の変更名を入力してください\r\n(ぬもZelnoriで表示されるボタン名です)"),
        QStringLiteral("名前の変更"), caption));
    if (answer.isEmpty()) return;
    const Outcome out = store.renameButton(k, answer);
    if (refuse(out.refused, answer, false)) return;
    emit captionsChanged();
    report(out);
}

btnchange* FileZelnori::swapDialog() const {
    return swapDialog_;
}

void FileZelnori::Btchange_Click() {
    if (!store.page().valid(selBtn)) return;
    ShowTip(QString());
    // One swap dialog at a time, for the button last pressed.
    if (swapDialog_) swapDialog_->close();
    swapDialog_ = new btnchange(this);
    plat::dialogs().showModeless(swapDialog_);
}

} // namespace core
