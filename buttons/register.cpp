// Making buttons: the open-file dialog, the folder dialog and files dropped on the panel.
#include "buttons/buttoncontroller.h"
#include "buttons/infold.h"
#include "buttons/targets.h"
#include "core/filezelnori.h"
#include "core/tooltip.h"
#include "platform/desktop/dialogs.h"
#include "platform/filesystem/errors.h"
#include "platform/filesystem/files.h"
#include "platform/formats/icons.h"

namespace buttons {

using namespace core;

bool ButtonController::refuse(Refusal why, const QString& path, bool systemModal) {
    const int modal = systemModal ? plat::vbSystemModal : 0;
    switch (why) {
    case Refusal::None:
        return false;
    case Refusal::Duplicate:
        plat::MsgBox(QStringLiteral("既にボタンは存在します"), plat::vbOKOnly | modal);
        return true;
    case Refusal::PageFull:
        plat::MsgBox(QStringLiteral("このページにはこれ以上ボタンを登録できません（１ページ999個まで）。\n"
                                    "ページを追加してから登録して下さい"),
                     plat::vbOKOnly | plat::vbExclamation | modal, QStringLiteral("ボタンの登録"));
        return true;
    case Refusal::Locked:
        plat::MsgBox(lockedText(), plat::vbOKOnly | plat::vbExclamation | modal, lockedTitle());
        return true;
    case Refusal::LineBreak:
        // A name with a line break could not be kept in the page file, whose lines hold one
        // value each.
        plat::MsgBox(QStringLiteral("名前に改行が含まれているため、ボタンに登録できません。\n%1")
                         .arg(withoutLineBreaks(path)),
                     plat::vbOKOnly | plat::vbCritical | modal, QStringLiteral("ボタンの登録"));
        return true;
    }
    return false;
}

bool ButtonController::addButton(const ButtonEntry& e, bool systemModal) {
    const Outcome out = store_.addButton(e);
    if (refuse(out.refused, e.path, systemModal)) return false;
    column_.buttonAdded();
    view_.report(out);
    return true;
}

bool ButtonController::registerFolder(const QString& path, bool systemModal) {
    if (hasLineBreak(path)) return !refuse(Refusal::LineBreak, path, systemModal);
    const QString library = column_.windowsDir() + QStringLiteral("\\system\\shell32.dll");
    column_.clearPic1();
    const plat::HICON h = plat::ExtractIcon(library, 3);
    column_.drawPic1(h);
    if (h > 1) plat::DestroyIcon(h);
    return addButton({path, library, path, 3}, systemModal);
}

bool ButtonController::registerPlainFile(const QString& path, bool systemModal) {
    if (hasLineBreak(path)) return !refuse(Refusal::LineBreak, path, systemModal);
    ButtonEntry e{path, path, fileNameOf(path), 0};
    const plat::HICON h = plat::ExtractIcon(path, 0);
    if (h > 1) {
        column_.clearPic1();
        column_.drawPic1(h);
        plat::DestroyIcon(h);
    } else {
        if (refuse(store_.refusalFor(path), path, systemModal)) return false;
        column_.SetButtonIcon(path, e);
    }
    return addButton(e, systemModal);
}

void ButtonController::RegisterFile(const QString& path) {
    ShowTip(QString());
    if (isArchiveName(path)) {
        ExtractArchive(path, ExtractVariant::Register);
        return;
    }
    if (registerPlainFile(path, true)) column_.growPanelStep3();
}

void ButtonController::filein_Click() {
    try {
        ShowTip(QString());
        if (const std::optional<QString> file = chooseTargetFile()) RegisterFile(*file);
    } catch (const plat::RuntimeError&) {
        // ends without a word, as a cancelled dialog does
    }
}

void ButtonController::foldin_Click() {
    ShowTip(QString());
    InFold dlg(this, column_.dialogParent());
    plat::dialogs().showModal(&dlg);
}

void ButtonController::WinMsg1_Message(unsigned msg, plat::HDROP wParam) {
    if (msg != 0x233) return;
    const plat::HDROP drop = wParam;
    if (store_.prefs().locked) {
        plat::DragFinish(drop); // locked buttons take no drop
        return;
    }
    bool released = false;
    auto release = [&] {
        if (!released) plat::DragFinish(drop);
        released = true;
    };
    try {
        ShowTip(QString());
        // Of several items dropped at once, the last is the one registered.
        const unsigned n = plat::DragQueryFile(drop, 0xFFFFFFFFu, nullptr);
        QString p;
        for (unsigned i = 0; i < n; ++i) {
            QString item;
            plat::DragQueryFile(drop, i, &item);
            p = item;
        }
        // A name that no longer exists (or never did) ends here, as any other error does.
        const int attributes = plat::GetAttr(p);
        if (attributes == plat::vbDirectory) {
            const bool added = registerFolder(p, true);
            release();
            if (added) column_.growPanelStep3();
            return;
        }
        if (isArchiveName(p)) {
            released = true; // the extraction flow releases the handle on every way out
            ExtractArchive(p, ExtractVariant::Drop, drop);
            return;
        }
        const bool added = registerPlainFile(p, true);
        release();
        if (added) column_.growPanelStep3();
    } catch (const plat::RuntimeError&) {
        release();
    }
}

} // namespace buttons
