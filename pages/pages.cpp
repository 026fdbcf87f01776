// Pages: adding, switching, renaming and deleting the page on screen. Only the page on screen
// is in memory; the others live in their files.
#include "core/filezelnori.h"
#include "core/pageshift.h"
#include "core/tooltip.h"
#include "platform/codepage.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/screen.h"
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
    const ColumnFill fill(*this);
    for (int i = btnCount - 1; i >= 0; --i) {
        if (i == 0) {
            btn[0]->setPicture(QPixmap());
            btn[0]->hide();
        } else {
            UnloadButton(i);
        }
    }
    buttons.clear();
    resetPanel();
    emit buttonsShifted();
}

void FileZelnori::pagein_Click() {
    if (pageCount > 8) return;
    ShowTip(QString());
    const int newPage = pageCount + 1;
    try {
        MakeWindowsDirCurrent();
        // The new page's file first: if it cannot be made, nothing has changed yet.
        plat::writeTextFile(pageFileName(newPage), {QString::number(EmptyPageMarker)});
    } catch (const plat::RuntimeError& e) {
        reportPageError(wdir, pageFileName(newPage), e);
        return;
    }
    try {
        WritePage(curPage);
    } catch (const plat::RuntimeError& e) {
        try {
            plat::Kill(pageFileName(newPage));
        } catch (const plat::RuntimeError&) {
        }
        reportPageError(wdir, pageFileName(curPage), e);
        return;
    }
    if (btnCount > 0) clearPanel();
    pageCount = newPage;
    curPage = pageCount;
    setCaption(pageItemName(curPage));
    btnCount = 0;
}

void FileZelnori::Pchange_Click(int index) {
    if (index == curPage || index < 1 || index > MaxPages) return;
    ShowTip(QString());
    try {
        WritePage(curPage);
    } catch (const plat::RuntimeError& e) {
        reportPageError(wdir, pageFileName(curPage), e);
        return;
    }
    if (btnCount > 0) clearPanel();
    curPage = index;
    ReadPage(index);
}

void FileZelnori::pnchange_Click() {
    const QString name = Caption();
    // A pasted line break would split the name over two lines of the page file.
    const QString answer = withoutLineBreaks(plat::InputBox(name + QStringLiteral("の変更名を入力して下さい"),
                                                            QStringLiteral("ページ名の変更"), name));
    if (answer.isEmpty()) return;
    setCaption(answer);
    setPageItemName(curPage, answer);
}

void FileZelnori::pagedel_Click() {
    if (curPage == 1) {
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
            curPage, pageCount,
            [this] {
                pageCount -= 1;
                try {
                    WriteSettings();
                } catch (const plat::RuntimeError&) {
                    // The count is saved again at the end.
                }
            },
            &failed);
    } catch (const plat::RuntimeError& e) {
        reportPageError(wdir, failed, e);
        return;
    }
    curPage = pageCount;
    clearPanel();
    ReadPage(curPage);
}

} // namespace core
