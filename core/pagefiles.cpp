// Reading and writing the settings file and the page files of the page on screen.
#include "core/filezelnori.h"
#include "core/splash.h"
#include "platform/codepage.h"
#include "platform/dialogs.h"
#include "platform/drives.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/icons.h"
#include "platform/screen.h"
#include <cmath>
#include <utility>

namespace core {

void FileZelnori::CreateDefaultFiles() {
    MakeWindowsDirCurrent();
    plat::writeTextFile(SettingsFile, defaultSettingsLines());
    // A first page that is already there keeps its buttons and its name.
    if (!plat::DirExists(pageFileName(1), plat::vbHidden | plat::vbSystem | plat::vbDirectory))
        plat::writeTextFile(pageFileName(1), defaultPageLines());
}

QString FileZelnori::ReadPageName(int n) {
    MakeWindowsDirCurrent();
    try {
        // The name is the second line: the buttons after it are not read.
        const QStringList lines = plat::readTextFileHead(pageFileName(n), 2);
        return lines.size() >= 2 ? lines[1] : QString();
    } catch (const plat::RuntimeError&) {
        return QString(); // a page whose file is gone reads as an empty page without a name
    }
}

void FileZelnori::WriteSettings() {
    MakeWindowsDirCurrent();
    Settings s;
    s.pageCount = pageCount;
    s.optExtractDir = optExtractDir;
    s.width = Width();
    s.left = Left();
    s.backColor = BackColor();
    s.optMouseIcon = optMouseIcon;
    s.optRunStyle = optRunStyle;
    s.optAutoHide = optAutoHide;
    s.optNoTips = optNoTips;
    const QStringList lines = formatSettings(s);
    if (settingsGuard_ && *settingsGuard_ == lines) return; // unreadable, and nothing changed
    plat::writeTextFile(SettingsFile, lines);
    settingsGuard_.reset();
}

void FileZelnori::WritePage(int n) {
    MakeWindowsDirCurrent();
    pageFile = pageFileName(n);
    const QStringList lines = formatPage(Caption(), entries());
    if (pageGuard_ && pageGuard_->first == n && pageGuard_->second == lines) return; // unreadable, unchanged
    plat::writeTextFile(pageFile, lines);
    if (pageGuard_ && pageGuard_->first == n) pageGuard_.reset();
}

void FileZelnori::setCaption(const QString& c) {
    caption_ = c;
    // A name may be as long as the file holds it; the title bar gets a bounded part of it.
    setWindowTitle(boundedTitle(c));
}

QString boundedTitle(const QString& name) {
    return name.size() > MaxTitleLength ? name.left(MaxTitleLength) + QStringLiteral("…") : name;
}

void FileZelnori::setPageItemName(int n, const QString& name) {
    QAction* item = Pchange[size_t(n)];
    item->setData(name);
    item->setText(boundedTitle(name));
}

QString FileZelnori::pageItemName(int n) const {
    const QVariant whole = Pchange[size_t(n)]->data();
    return whole.isValid() ? whole.toString() : Pchange[size_t(n)]->text();
}

void FileZelnori::showEmptyPage(const QString& name) {
    setCaption(name);
    setWidth(1000);
    Ltime->resize(ScaleWidth(), Ltime->height());
    main->resize(ScaleWidth(), main->height());
    setEnabled(true);
    unsetCursor();
    btnCount = 0;
    btn[0]->hide();
    optMouseIcon = 1;
    optRunStyle = 1;
}

FileZelnori::LoadedPage FileZelnori::readPageFile(int n) {
    MakeWindowsDirCurrent();
    pageFile = pageFileName(n);
    LoadedPage page;
    try {
        page.data = parsePage(plat::readTextFile(pageFile));
    } catch (const plat::RuntimeError& e) {
        // A page whose file is gone shows as an empty page without a name; one that is there
        // but cannot be read shows so too, and its file is left alone.
        page.data = PageData();
        if (e.number() == plat::ErrFileNotFound || e.number() == plat::ErrPathNotFound)
            page.missing = true;
        else
            page.unreadable = e.text();
    }
    return page;
}

void FileZelnori::notice(const QString& text, const QString& title) {
    if (starting_)
        startNotices_.emplace_back(text, title);
    else
        plat::MsgBox(text, plat::vbOKOnly | plat::vbExclamation, title);
}

void FileZelnori::notePageRead(int n, const LoadedPage& page) {
    const QString file = wdir + QLatin1Char('\\') + pageFileName(n);
    pageGuard_.reset();
    if (!page.unreadable.isEmpty()) {
        pageGuard_.emplace(n, formatPage(QString(), {}));
        notice(QStringLiteral("ページファイル %1 を読み込めませんでした。\n%2\n"
                              "このページは空のページとして表示します。ページを変更しない限り、"
                              "ファイルには書き込みません。")
                   .arg(file, page.unreadable),
               QStringLiteral("ページエラー"));
    } else if (page.data.damaged) {
        const QString held =
            page.data.announced > 0
                ? QStringLiteral("（ファイルには %1 個と記録されていました）").arg(page.data.announced)
                : QString();
        notice(QStringLiteral("ページファイル %1 は壊れていました。\n"
                              "ページ名と、読み取れた %2 個のボタン%3を読み込みました。\n"
                              "次にこのページを保存すると、読み込んだ内容で書き直されます。")
                   .arg(file)
                   .arg(page.data.buttons.size())
                   .arg(held),
               QStringLiteral("ページエラー"));
    }
}

void FileZelnori::ReadPage(int n) {
    const LoadedPage page = readPageFile(n);
    notePageRead(n, page);
    const PageData& data = page.data;
    if (data.buttons.empty()) {
        showEmptyPage(data.name);
        return;
    }
    setCaption(data.name);
    setPageItemName(curPage, data.name);
    plat::setBusyCursor(true);
    const int dropped = loadEntries(data.buttons, false);
    layoutAfterLoad();
    setEnabled(true);
    unsetCursor();
    btnCount = int(data.buttons.size()) - dropped;
    reachLastButton();
    plat::setBusyCursor(false);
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

int FileZelnori::loadEntries(const std::vector<ButtonEntry>& entries, bool startup) {
    // Hundreds of targets and icon files in a handful of folders: each folder is looked up once.
    const plat::LookupScope lookups;
    const int h = int(entries.size()) - 1;
    int s = 0;
    const ColumnFill fill(*this);
    for (int i = 0; i <= h; ++i) {
        const int k = i - s;
        const ButtonEntry& e = entries[size_t(i)];
        buttons.setEntry(k, e);
        if (startup && splash_) splash_->Label1->setText(QStringLiteral("Load in Progress - ") + e.caption);
        // Targets that vanished are dropped without a word (below); their buttons get no face.
        const bool exists = !e.path.isEmpty() && plat::DirExists(e.path, 62);
        // The button and its icon (buttons with the same icon file and index share one face).
        if (k > 0)
            LoadButton(k);
        else
            btn[0]->show();
        if (exists) restoreButtonIcon(k);
        // Growth: at startup the clock strip counts too.
        const int need = H() * (k + 1) + main->height() + (startup ? Ltime->height() : 0);
        if (ScaleHeight() <= need) GrowPanel();
        // The share is rounded to a whole percentage, as the panel's fill always was (2 of 3 is 67).
        if (startup && splash_) {
            splash_->SSPanel1->setPercent(h == 0 ? 100 : int(std::nearbyint(double(i) / h * 100)));
            showProgress();
        }
        if (!exists) {
            if (k == 0) {
                btn[0]->hide();
                btn[0]->setPicture(QPixmap());
            } else {
                // The slot, not the entry's place in the file: with entries dropped before it the
                // file's number is larger and the panel would keep a button's height of scrolling.
                UnloadButton(k);
                ShrinkPanel(k);
            }
            ++s;
        }
    }
    return s;
}

} // namespace core
