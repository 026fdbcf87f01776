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

namespace {
void reportPageError(const QString& wdir, const QString& file, const plat::RuntimeError& e) {
    plat::MsgBox(QStringLiteral("ページファイル %1\\%2 を処理できませんでした。\n%3\nページは元のままです。")
                     .arg(wdir, file, e.text()),
                 plat::vbOKOnly | plat::vbCritical, QStringLiteral("ページエラー"));
}
} // namespace

void FileZelnori::resetPanel() {
    VScroll1->setRange(0, 0);
    VScroll1->hide();
    back->resize(back->width(), panelMinHeight);
    table->resize(table->width(), panelMinHeight);
    table->move(2, -VScroll1->value());
}

void FileZelnori::clearPanel() {
    // Only the panel: the store's page is replaced whole by the page shown next.
    const ColumnFill fill(*this);
    for (int i = store.page.btnCount - 1; i >= 0; --i) {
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
    if (store.pageCount > 8) return;
    ShowTip(QString());
    const int newPage = store.pageCount + 1;
    // The new page's file first: if it cannot be made, nothing has changed yet.
    try {
        plat::backupBeforeWrite();
        plat::writeTextFile(store.filePath(pageFileName(newPage)), {QString::number(EmptyPageMarker)});
    } catch (const plat::RuntimeError& e) {
        reportPageError(wdir, pageFileName(newPage), e);
        return;
    }
    // The page on screen is on disk before it is left; if it cannot be written, it stays.
    if (!writeThrough()) {
        try {
            plat::Kill(store.filePath(pageFileName(newPage)));
        } catch (const plat::RuntimeError&) {
        }
        return;
    }
    if (store.page.btnCount > 0) clearPanel();
    store.pageCount = newPage;
    // The new page is named as its menu item reads, and written so at once.
    store.showNewPage(newPage, pageItemName(newPage));
    pageFile = pageFileName(newPage);
    showCaption();
    writeThrough();
}

void FileZelnori::Pchange_Click(int index) {
    if (index == store.curPage || index < 1 || index > MaxPages) return;
    ShowTip(QString());
    // The page left is on disk before another is shown; if it cannot be written, it stays.
    try {
        WritePage(store.curPage);
    } catch (const plat::RuntimeError& e) {
        reportPageError(wdir, pageFileName(store.curPage), e);
        return;
    }
    // The next page is read whole before anything on screen changes; what there is to tell
    // about it comes once it is shown.
    const LoadedPage next = store.readPage(index);
    if (store.page.btnCount > 0) clearPanel();
    showLoadedPage(next);
    writeThrough(true);
    tellAboutPage(next);
}

void FileZelnori::pnchange_Click() {
    const QString name = Caption();
    // A pasted line break would split the name over two lines of the page file.
    const QString answer = withoutLineBreaks(plat::InputBox(name + QStringLiteral("の変更名を入力して下さい"),
                                                            QStringLiteral("ページ名の変更"), name));
    if (answer.isEmpty()) return;
    setCaption(answer);
    setPageItemName(store.curPage, answer);
    writeThrough();
}

void FileZelnori::pagedel_Click() {
    if (store.curPage == 1) {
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
    // saved before the deletion is complete, so that a kill cannot leave the two apart.
    QString failed;
    try {
        MakeWindowsDirCurrent();
        deletePageFiles(
            store.curPage, store.pageCount,
            [this] {
                store.pageCount -= 1;
                try {
                    store.saveSettings();
                } catch (const plat::RuntimeError&) {
                    // Written through again below, and told then.
                }
            },
            &failed);
    } catch (const plat::RuntimeError& e) {
        reportPageError(wdir, failed, e);
        return;
    }
    // The deleted page's buttons are discarded; the new last page is read whole and shown.
    const LoadedPage next = store.readPage(store.pageCount);
    clearPanel();
    showLoadedPage(next);
    writeThrough(true);
    tellAboutPage(next);
}

} // namespace core
