#include "pages/pagecontroller.h"
#include "core/filezelnori.h"
#include "core/pageshift.h"
#include "platform/desktop/dialogs.h"
#include "platform/filesystem/errors.h"
#include <QAction>

namespace pages {

PageController::PageController(core::Store& store, core::PanelView& view, QObject* parent)
    : QObject(parent), store_(store), view_(view) {
    setObjectName(QStringLiteral("pages"));
}

void PageController::pagein_Click() {
    if (store_.pageCount() > 8) return;
    view_.hideTip();
    // The store makes the new page's file, writes the page left and then shows the new one;
    // where a step fails the page on screen stays.
    const int shown = store_.curPage();
    const core::Outcome out = store_.addPage();
    if (store_.curPage() != shown) view_.showNewPage();
    view_.report(out);
}

void PageController::Pchange_Click(int index) {
    if (index == store_.curPage() || index < 1 || index > core::MaxPages) return;
    view_.hideTip();
    // The page left is on disk before another is shown; if it cannot be written, it stays.
    std::vector<core::SaveFailure> failures = store_.commit();
    const QString leftFile = store_.filePath(core::pageFileName(store_.curPage()));
    bool pageKept = true;
    for (core::SaveFailure& f : failures)
        if (f.file == leftFile) {
            f.unchanged = true;
            pageKept = false;
        }
    view_.tellSaveFailures(failures);
    if (!pageKept) return;
    view_.ReadPage(index);
}

void PageController::pnchange_Click() {
    const QString name = view_.Caption();
    // A pasted line break would split the name over two lines of the page file.
    const QString answer = core::withoutLineBreaks(plat::InputBox(
        name + QStringLiteral("の変更名を入力して下さい"), QStringLiteral("ページ名の変更"), name));
    if (answer.isEmpty()) return;
    view_.report(store_.renamePage(answer));
}

void PageController::pagedel_Click() {
    if (store_.curPage() == 1) {
        plat::MsgBox(QStringLiteral("このページは削除できません"), plat::vbCritical | plat::vbSystemModal,
                     QStringLiteral("削除エラー"));
        return;
    }
    if (plat::MsgBox(QStringLiteral("ページ　[") + view_.Caption() +
                         QStringLiteral("] を削除します。よろしいですか"),
                     plat::vbYesNo | plat::vbQuestion | plat::vbSystemModal,
                     QStringLiteral("ページの削除")) != plat::vbYes)
        return;
    view_.hideTip();
    // The later pages move down one number by renaming, so that a move needs no room on the
    // disk and can be undone. Either all of them move or none does; the new page count is
    // saved before the deletion is complete, so that a kill cannot leave the two apart (a
    // settings file that cannot be written is told when the next page is shown).
    QString failed;
    try {
        view_.MakeWindowsDirCurrent();
        core::deletePageFiles(
            store_.curPage(), store_.pageCount(), [this] { store_.pageDeleted(); }, &failed);
    } catch (const plat::RuntimeError& e) {
        view_.tellSaveFailures({{store_.filePath(failed), e.text(), true}});
        return;
    }
    // The deleted page's buttons are discarded; the new last page is read whole and shown.
    view_.ReadPage(store_.pageCount());
}

PageController& pagesOf(core::FileZelnori& w) {
    if (auto* made = w.findChild<PageController*>(QStringLiteral("pages"), Qt::FindDirectChildrenOnly))
        return *made;
    auto* c = new PageController(w.store, w, &w);
    QObject::connect(w.pagein, &QAction::triggered, c, [c] { c->pagein_Click(); });
    QObject::connect(w.pnchange, &QAction::triggered, c, [c] { c->pnchange_Click(); });
    QObject::connect(w.pagedel, &QAction::triggered, c, [c] { c->pagedel_Click(); });
    for (int i = 1; i <= core::MaxPages; ++i)
        QObject::connect(w.Pchange[size_t(i)], &QAction::triggered, c, [c, i] { c->Pchange_Click(i); });
    // A click on the clock asks for the next page (left) or the one before (right).
    QObject::connect(&w, &core::FileZelnori::pageAsked, c, [c](int n) { c->Pchange_Click(n); });
    return *c;
}

} // namespace pages
