// Opening the popup menus: the button menu with its items enabled by the kind of target, the
// main menu with the items of the pages that exist.
#include "core/filezelnori.h"
#include "core/tooltip.h"
#include "platform/desktop/tools.h"
#include "platform/filesystem/errors.h"
#include "platform/filesystem/files.h"
#include <QMenu>

namespace core {

void FileZelnori::btn_MouseDown(int index, int button, int, int, int) {
    ShowTip(QString());
    selBtn = index;
    if (button != vbRightButton) return;
    const QString p = store.page().path(selBtn);
    const QString tail = p.right(3);
    const QString lower = tail.toLower();
    Ckabe->setEnabled(tail == QLatin1String("bmp") || tail == QLatin1String("BMP"));
    CViewer->setEnabled(plat::DirExists(plat::quickViewerPath(sdir), 46));
    static const QStringList printable = {"txt", "doc", "ini", "sys", "inf",
                                          "log", "wri", "frm", "bas", ".rc"};
    const bool canPrint = printable.contains(lower);
    CPRINT->setEnabled(canPrint);
    SETPRINT->setEnabled(canPrint);
    const int a = plat::GetAttrOr(p, plat::vbArchive); // a target that vanished counts as a plain file
    Kzuke->setEnabled(!(a == plat::vbDirectory || lower == QLatin1String("exe")));
    Cdelfile->setEnabled(a != plat::vbDirectory);
    Gfilecaption->setText(store.page().caption(selBtn));
    Timer2->stop();
    PopupMenu(Bt);
    if (!parked()) Timer2->start(); // parking from the menu keeps it off
}

void FileZelnori::btn_MouseMove(int index, int, int, int, int) {
    if (store.settings().optNoTips != 0) return;
    // Only a dimmed button is looked at again: its medium may have come since.
    const bool away = size_t(index) < btn.size() && btn[size_t(index)] && btn[size_t(index)]->unavailable() &&
                      targetAway(index);
    ShowTip(store.page().caption(index) + (away ? QStringLiteral("（現在使用できません）") : QString()));
}

void FileZelnori::main_MouseMove(int, int, int, int) {
    if (store.settings().optNoTips == 0) ShowTip(QStringLiteral("ボタンの追加、設定、終了など"));
}

void FileZelnori::main_Click() {
    ShowTip(QString());
    try {
        MakeWindowsDirCurrent();
        for (int i = 1; i <= 9; ++i) {
            if (plat::DirExists(pageFileName(i), 46)) {
                if (i > store.pageCount()) break;
                Pchange[size_t(i)]->setEnabled(true);
            } else {
                Pchange[size_t(i)]->setEnabled(false);
            }
        }
    } catch (const plat::RuntimeError&) {
    }
    Timer2->stop();
    PopupMenu(kmenu);
    if (!parked()) Timer2->start(); // parking from the menu keeps it off
}

} // namespace core
