// Editing the buttons of the page: a new target, deletion, renaming and swapping. The store
// makes each change and writes it through; the controls follow.
#include "buttons/btnchange.h"
#include "buttons/buttoncontroller.h"
#include "buttons/targets.h"
#include "core/filezelnori.h"
#include "core/tooltip.h"
#include "platform/desktop/dialogs.h"
#include "platform/filesystem/errors.h"
#include "platform/formats/icons.h"

namespace buttons {

using namespace core;

void ButtonController::filechange_Click() {
    const int k = column_.selectedButton();
    if (!store_.page().valid(k)) return;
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
            column_.clearPic1();
            column_.drawPic1(h);
            plat::DestroyIcon(h);
        } else {
            if (store_.page().find(p) >= 0) {
                refuse(Refusal::Duplicate, p, false);
                return;
            }
            column_.SetButtonIcon(p, e);
        }
        const Outcome out = store_.retarget(k, e);
        if (refuse(out.refused, p, false)) return;
        column_.buttonRetargeted(k);
        view_.report(out);
    } catch (const plat::RuntimeError&) {
        // ends without a word; the button stays as it was
    }
}

void ButtonController::del_Click() {
    const int k = column_.selectedButton();
    if (!store_.page().valid(k)) return;
    if (refuse(store_.buttonChangeRefusal(), QString(), false)) return;
    if (plat::MsgBox(store_.page().caption(k) + QStringLiteral("ボタンを削除します。よろしいですか"),
                     plat::vbYesNo | plat::vbQuestion | plat::vbSystemModal,
                     QStringLiteral("ボタンの削除")) != plat::vbYes)
        return;
    ShowTip(QString());
    column_.RemoveButton(k);
}

void ButtonController::tch_Click() {
    const int k = column_.selectedButton();
    if (!store_.page().valid(k)) return;
    const QString caption = store_.page().caption(k);
    // A pasted line break would split the caption over two lines of the page file.
    const QString answer = withoutLineBreaks(plat::InputBox(
        caption + QStringLiteral("の変更名を入力してください\r\n(ぬもZelnoriで表示されるボタン名です)"),
        QStringLiteral("名前の変更"), caption));
    if (answer.isEmpty()) return;
    const Outcome out = store_.renameButton(k, answer);
    if (refuse(out.refused, answer, false)) return;
    column_.buttonRenamed();
    view_.report(out);
}

void ButtonController::Btchange_Click() {
    if (!store_.page().valid(column_.selectedButton())) return;
    if (refuse(store_.buttonChangeRefusal(), QString(), false)) return;
    ShowTip(QString());
    // One swap dialog at a time, for the button last pressed.
    if (swapDialog_) swapDialog_->close();
    swapDialog_ = new btnchange(this, column_.dialogParent());
    plat::dialogs().showModeless(swapDialog_);
}

} // namespace buttons
