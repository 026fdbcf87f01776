// Pages: adding, switching, renaming and deleting the page on screen. Only the page on screen
// is in memory; the others live in their files.
#include "core/filezelnori.h"
#include "core/pageshift.h"
#include "core/tooltip.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/screen.h"
#include "platform/filesystem/backups.h"
#include "platform/filesystem/errors.h"
#include "platform/filesystem/files.h"
#include "platform/formats/codepage.h"
#include <QMenu>

namespace core {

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

void FileZelnori::pagein_Click() {
    if (store.pageCount() > 8) return;
    ShowTip(QString());
    // The store makes the new page's file, writes the page left and then shows the new one;
    // where a step fails the page on screen stays.
    const int shown = store.curPage();
    const Outcome out = store.addPage();
    if (store.curPage() != shown) {
        clearPanel();
        pageFile = pageFileName(store.curPage());
        showCaption();
    }
    report(out);
}

void FileZelnori::Pchange_Click(int index) {
    if (index == store.curPage() || index < 1 || index > MaxPages) return;
    ShowTip(QString());
    // The page left is on disk before another is shown; if it cannot be written, it stays.
    std::vector<SaveFailure> failures = store.commit();
    const QString leftFile = store.filePath(pageFileName(store.curPage()));
    bool pageKept = true;
    for (SaveFailure& f : failures)
        if (f.file == leftFile) {
            f.unchanged = true;
            pageKept = false;
        }
    tellSaveFailures(failures);
    if (!pageKept) return;
    ReadPage(index);
}

void FileZelnori::pnchange_Click() {
    const QString name = Caption();
    // A pasted line break would split the name over two lines of the page file.
    const QString answer = withoutLineBreaks(plat::InputBox(name + QStringLiteral("の変更名を入力して下さい"),
                                                            QStringLiteral("ページ名の変更"), name));
    if (answer.isEmpty()) return;
    report(store.renamePage(answer));
}

void FileZelnori::pagedel_Click() {
    if (store.curPage() == 1) {
        plat::MsgBox(QStringLiteral("このページは削除できません"), plat::vbCritical | plat::vbSystemModal,
                     QStringLiteral("削除エラー"));
        return;
    }
    if (plat::MsgBox(QStringLiteral("ページ　[") + Caption() +
                         QStringLiteral("] を削除します。よろしいですか"),
                     plat::vbYesNo | plat::vbQuestion | plat::vbSystemModal,
                     QStringLiteral("ページの削除")) != plat::vbYes)
        return;
    ShowTip(QString());
    // The later pages move down one number by renaming, so that a move needs no room on the
    // disk and can be undone. Either all of them move or none does; the new page count is
    // saved before the deletion is complete, so that a kill cannot leave the two apart (a
    // settings file that cannot be written is told when the next page is shown).
    QString failed;
    try {
        MakeWindowsDirCurrent();
        deletePageFiles(
            store.curPage(), store.pageCount(), [this] { store.pageDeleted(); }, &failed);
    } catch (const plat::RuntimeError& e) {
        tellSaveFailures({{store.filePath(failed), e.text(), true}});
        return;
    }
    // The deleted page's buttons are discarded; the new last page is read whole and shown.
    ReadPage(store.pageCount());
}

} // namespace core
