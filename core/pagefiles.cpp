// Reading and writing the settings file and the page files of the page on screen.
#include "core/filezelnori.h"
#include "core/splash.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/screen.h"
#include "platform/filesystem/backups.h"
#include "platform/filesystem/drives.h"
#include "platform/filesystem/errors.h"
#include "platform/filesystem/files.h"
#include "platform/formats/codepage.h"
#include "platform/formats/icons.h"
#include <cmath>
#include <utility>

namespace core {

void FileZelnori::CreateDefaultFiles() {
    plat::writeTextFile(store.filePath(SettingsFile), defaultSettingsLines());
    // A first page that is already there keeps its buttons and its name.
    if (!plat::DirExists(store.filePath(pageFileName(1)),
                         plat::vbHidden | plat::vbSystem | plat::vbDirectory))
        plat::writeTextFile(store.filePath(pageFileName(1)), defaultPageLines());
}

QString FileZelnori::ReadPageName(int n) {
    return store.readPageName(n);
}

void FileZelnori::showCaption() {
    // A name may be as long as the file holds it; the title bar gets a bounded part of it.
    setWindowTitle(boundedTitle(store.pageName()));
    markPageOnScreen();
}

QString FileZelnori::Caption() const {
    return store.pageName();
}

QString boundedTitle(const QString& name) {
    return name.size() > MaxTitleLength ? name.left(MaxTitleLength) + QStringLiteral("…") : name;
}

void FileZelnori::setPageItemName(int n, const QString& name) {
    store.pageNameRead(n, name);
    Pchange[size_t(n)]->setText(boundedTitle(name));
}

QString FileZelnori::pageItemName(int n) const {
    return store.pageNameOf(n);
}

void FileZelnori::showEmptyPage() {
    showCaption();
    setWidth(1000);
    Ltime->resize(ScaleWidth(), Ltime->height());
    main->resize(ScaleWidth(), main->height());
    setEnabled(true);
    unsetCursor();
    btn[0]->hide();
}

void FileZelnori::notice(const QString& text, const QString& title) {
    if (phase_ == Phase::Starting)
        startNotices_.emplace_back(text, title);
    else
        plat::MsgBox(text, plat::vbOKOnly | plat::vbExclamation, title);
}

void FileZelnori::tellAboutPage(const LoadedPage& page) {
    const QString file = store.filePath(pageFileName(page.number));
    if (!page.unreadable.isEmpty()) {
        notice(QStringLiteral("ページファイル %1 を読み込めませんでした。\n%2\n"
                              "このページは空のページとして表示します。読み込めなかったファイルには"
                              "書き込みません。")
                   .arg(file, page.unreadable),
               QStringLiteral("ページエラー"));
    } else if (page.damaged) {
        const QString held =
            page.announced > 0 && page.announced != page.held
                ? QStringLiteral("（ファイルには %1 個と記録されていました）").arg(page.announced)
                : QString();
        const QString beyond =
            page.held > MaxButtons
                ? QStringLiteral("ファイルにある %1 個のうち、表示できるのは %2 個までです。\n")
                      .arg(page.held)
                      .arg(MaxButtons)
                : QString();
        notice(QStringLiteral("ページファイル %1 は壊れていました。\n"
                              "ページ名と、読み取れた %2 個のボタン%3を読み込みました。\n%4"
                              "このページを変更しない限り、ファイルはそのままにします。変更したときは、"
                              "元のファイルを %5 として残してから書き直します。")
                   .arg(file)
                   .arg(std::min(page.held, MaxButtons))
                   .arg(held, beyond, Store::keptName(page.number)),
               QStringLiteral("ページエラー"));
    }
}

void FileZelnori::ReadPage(int n) {
    // Read whole before anything on screen changes; what there is to tell about it comes once
    // it is shown.
    const LoadedPage page = store.readPage(n);
    showLoadedPage(page);
    tellAboutPage(page);
}

void FileZelnori::showLoadedPage(const LoadedPage& page) {
    const bool starting = phase_ == Phase::Starting;
    if (!starting) clearPanel();
    // The page is whole in the store before the window shows any of it. The start writes once
    // it is done.
    const Outcome out = store.showPage(page, starting ? Store::Write::Later : Store::Write::Through);
    if (starting) {
        // The splash shows the progress; the page menu has the names already.
        showCaption();
        if (page.storedEmpty) {
            finishEmptyFirstPage();
        } else {
            loadButtons(page.unavailable, true);
            finishLoadedFirstPage();
        }
        return;
    }
    if (page.storedEmpty) {
        showEmptyPage();
    } else {
        showCaption();
        setPageItemName(store.curPage(), store.pageName());
        plat::setBusyCursor(true);
        loadButtons(page.unavailable, false);
        layoutAfterLoad();
        setEnabled(true);
        unsetCursor();
        reachLastButton();
        plat::setBusyCursor(false);
    }
    report(out);
}

FileZelnori::ColumnFill::ColumnFill(FileZelnori& w)
    : w_(w), shown_(!w.table->isHidden()), updates_(w.updatesEnabled()) {
    w_.setUpdatesEnabled(false);
    w_.table->hide();
}

FileZelnori::ColumnFill::~ColumnFill() {
    w_.table->setVisible(shown_);
    w_.setUpdatesEnabled(updates_);
}

void FileZelnori::loadButtons(const std::vector<bool>& unavailable, bool startup) {
    const plat::LookupScope lookups;
    const int n = store.page().count();
    const ColumnFill fill(*this);
    if (n == 0) btn[0]->hide(); // every target gone
    for (int k = 0; k < n; ++k) {
        if (startup && splash_)
            splash_->Label1->setText(QStringLiteral("Load in Progress - ") + store.page().caption(k));
        // The button and its icon (buttons with the same icon file and index share one face).
        if (k > 0)
            LoadButton(k);
        else
            btn[0]->show();
        restoreButtonIcon(k);
        const bool away = size_t(k) < unavailable.size() && unavailable[size_t(k)];
        btn[size_t(k)]->setUnavailable(away);
        if (away) showUnavailableFace(k);
        // Growth: at startup the clock strip counts too.
        const int need = H() * (k + 1) + main->height() + (startup ? Ltime->height() : 0);
        if (ScaleHeight() <= need) GrowPanel();
        // The share is rounded to a whole percentage, as the panel's fill always was (2 of 3 is 67).
        if (startup && splash_) {
            splash_->SSPanel1->setPercent(n <= 1 ? 100 : int(std::nearbyint(double(k) / (n - 1) * 100)));
            showProgress();
        }
    }
    keepFacesSoon();
}

} // namespace core
