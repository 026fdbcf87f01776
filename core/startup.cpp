// Startup of the main window: splash, placing the panel, the tool items, the settings and
// page 1.
#include "core/filezelnori.h"
#include "core/pageshift.h"
#include "core/splash.h"
#include "core/tooltip.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/instance.h"
#include "platform/desktop/registry.h"
#include "platform/desktop/screen.h"
#include "platform/filesystem/drives.h"
#include "platform/filesystem/errors.h"
#include "platform/filesystem/files.h"
#include "platform/formats/codepage.h"
#include <QCoreApplication>
#include <QTimer>
#include <utility>

namespace core {

void Wait(double seconds) {
    plat::Clock& c = plat::clock();
    const double start = c.timer();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        double elapsed = c.timer() - start;
        if (elapsed < 0) elapsed += 86400.0; // past midnight
        if (elapsed >= seconds) break;
        c.idle();
    }
}

namespace {

// The settings file's lines, from the Windows directory made current; why it could not be read,
// or empty.
QString readSettingsLines(QStringList* lines) {
    try {
        *lines = plat::readTextFile(SettingsFile);
    } catch (const plat::RuntimeError& e) {
        return e.text();
    }
    return {};
}

// How many page files there are in a row from page 1.
int pageFilesPresent() {
    int present = 0;
    while (present < MaxPages && plat::DirExists(pageFileName(present + 1), plat::vbHidden | plat::vbSystem))
        ++present;
    return present;
}

} // namespace

void FileZelnori::MakeWindowsDirCurrent() {
    const QString wdir = store.windowsDir();
    plat::ChDrive(wdir.left(2));
    plat::ChDir(wdir);
}

bool FileZelnori::Form_Load() {
    enterPhase(Phase::Starting);
    bool started = false;
    try {
        started = startUp();
    } catch (const plat::RuntimeError& e) {
        failStart(e.text());
    } catch (const std::exception& e) {
        failStart(QString::fromLocal8Bit(e.what()));
    }
    enterPhase(Phase::Running);
    if (!started) return false;
    const EndAsked endAsked = std::exchange(endAskedWhileStarting_, EndAsked::No);
    // A later start asked for the panel while it started.
    if (std::exchange(showAfterStart_, false) && endAsked == EndAsked::No) showFromOutside();
    // An end asked for during the start: the state that was read is the state written.
    if (endAsked != EndAsked::No && Form_Unload(endAsked == EndAsked::ByUser)) return true;
    // The notices of the start; an end while one is up closes it and ends the program (main()
    // sees hasEnded()), the later ones are not shown.
    const auto notices = std::exchange(startNotices_, {});
    for (const auto& [text, title] : notices) {
        if (hasEnded()) break;
        plat::MsgBox(text, plat::vbOKOnly | plat::vbExclamation, title);
    }
    return true;
}

void FileZelnori::failStart(const QString& text) {
    exitCode_ = 1;
    delete splash_;
    splash_ = nullptr;
    hide();
    plat::MsgBox(QStringLiteral("ぬもZelnoriを起動できませんでした。\n%1").arg(text),
                 plat::vbOKOnly | plat::vbCritical, QStringLiteral("起動エラー"));
    plat::releaseSingleInstance();
}

bool FileZelnori::startUp() {
    // 1. One copy only. A data home where not even the lock can be made is no other copy.
    QString why;
    switch (plat::acquireSingleInstance(&why)) {
    case plat::InstanceLock::Acquired:
        break;
    case plat::InstanceLock::OtherCopy:
        return false;
    case plat::InstanceLock::Failed:
        failStart(QStringLiteral("データフォルダに書き込めません。\n%1").arg(why));
        return false;
    }
    // 2. Dropped files reach dropEvent (accepted since the window was made).
    // 3. Tooltip state, hourglass over the window.
    tipWindow()->tipShown = 0;
    setCursor(Qt::WaitCursor);
    // 4, 6. Splash, a window of its own that the panel owns, so that it stays in front of the
    // panel and keeps its colours while the panel is disabled.
    splash_ = new Splash();
    splash_->setOwner(this);
    splash_->Label1->clear();
    CenterForm(splash_);
    splash_->show();
    splash_->SSPanel1->setPercent(0);
    // 5. No input until one of the finish steps.
    setEnabled(false);
    // 7.
    splash_->Label1->setText(QStringLiteral("Load in Progress - Filling Backup"));
    // 8. The panel at the left edge, as high as the screen with its frame, provisional width.
    setLeft(0);
    // Fixed in size from its first appearance: a window manager may frame a resizable window
    // differently (openbox adds a grip along the bottom) and would change the frame after the
    // height below was measured against it.
    setFixedSize(size());
    show();
    plat::waitUntilMapped(this);
    setTop(0);
    fitToScreen();
    placeOnMonitor();
    setWidth((btn[0]->width() + VScroll1->width()) * 27);
    // 9.
    initialLayout();
    showProgress();
    // 10, 11.
    store.setWindowsDir(plat::GetWindowsDirectory());
    sdir = plat::GetSystemDirectory();
    MakeWindowsDirCurrent();
    // 12. Tools whose program is in the Windows directory.
    const std::pair<const char*, QAction*> tools[] = {
        {"calc.exe", MAcalc},         {"cdplayer.exe", MAcdplayer}, {"defrag.exe", MDdefrag},
        {"drvspace.exe", MDdrvspace}, {"notepad.exe", MAnotepad},   {"mplayer.exe", MAmplayer},
        {"scandskw.exe", MDscandisk}, {"taskman.exe", MAtaskman},   {"write.exe", MAwrite},
        {"dialer.exe", MAdialer},     {"pbrush.exe", MApbrush},
    };
    for (const auto& [file, action] : tools)
        if (plat::DirExists(QString::fromLatin1(file), plat::vbNormal)) action->setEnabled(true);
    // Files that saves cut short by a kill left behind, and a page deletion cut short.
    recoverInterruptedChanges();
    // A file-type reassignment whose database rebuild a kill stopped is rebuilt now.
    plat::catchUpTypeDatabase();
    // The panel's own choices, on a first start too (an import cut short has put its own in
    // place by now); the panel timer takes the panel to the monitor chosen.
    readPanelPrefs();
    // 13, 14. The settings, made on the first start. A settings file exists whatever its
    // attributes; a folder in its place can never be saved and stops the start.
    if (plat::FolderExists(SettingsFile))
        throw plat::RuntimeError(plat::ErrPathFileAccess,
                                 QStringLiteral("設定ファイル %1\\%2 がフォルダになっています。")
                                     .arg(store.windowsDir(), SettingsFile));
    const bool created = !plat::DirExists(SettingsFile, plat::vbHidden | plat::vbSystem);
    if (created) CreateDefaultFiles();
    QStringList lines;
    const QString unreadable = readSettingsLines(&lines);
    // 15. First start: the bare "0" of a new settings file, while page 1 holds no buttons.
    if (unreadable.isEmpty() && isFirstStartMarker(lines)) {
        const LoadedPage first = store.readPage(1);
        if (first.unreadable.isEmpty() && !first.damaged && first.storedEmpty) {
            // The settings file holds the marker, not these values: the first save writes them.
            store.settingsRead(Settings(), false);
            // The first page's name as the page file holds it, so that the first save keeps it.
            setPageItemName(1, first.name);
            showLoadedPage(first);
            return true;
        }
    }
    // Any other settings file that cannot be used whole keeps every page file: values that
    // are missing or out of range take their defaults, and the page count is the number of
    // page files there are.
    const int present = pageFilesPresent();
    bool damaged = false;
    const Settings st = checkedSettings(unreadable.isEmpty() ? lines : QStringList(), present, &damaged);
    const QString settingsPath = store.filePath(SettingsFile);
    if (created) {
        notice(QStringLiteral("設定ファイル %1 が見つからなかったため、設定を初期値に戻しました。\n"
                              "ページファイル（%2 ページ分）はそのまま使います。")
                   .arg(settingsPath)
                   .arg(st.pageCount),
               QStringLiteral("設定エラー"));
    } else if (!unreadable.isEmpty()) {
        notice(QStringLiteral("設定ファイル %1 を読み込めなかったため、設定を初期値に戻しました。\n%2\n"
                              "設定を変更しない限り、このファイルには書き込みません。")
                   .arg(settingsPath, unreadable),
               QStringLiteral("設定エラー"));
    } else if (damaged) {
        notice(QStringLiteral("設定ファイル %1 が壊れていたため、読み取れなかった設定を初期値に戻しました。")
                   .arg(settingsPath),
               QStringLiteral("設定エラー"));
    }
    // 16. The settings, applied in order.
    store.settingsRead(st, !unreadable.isEmpty());
    setWidth(st.width);
    setLeft(st.left);
    const int screenTw = plat::pxToTwips(plat::screenSizePx().width());
    if (Left() > screenTw - Width()) {
        setLeft(screenTw - Width());
        Settings within = store.settings();
        within.left = Left();
        store.setSettings(within, Store::Write::Later);
    }
    setBackColor(st.backColor);
    applyMousePointerSetting(st.optMouseIcon);
    // 17. Page names into the page menu. Page 1's file is read whole, once: its name and then
    // its buttons come from that one reading.
    const LoadedPage first = store.readPage(1);
    setPageItemName(1, first.name);
    for (int n = 2; n <= store.pageCount(); ++n)
        setPageItemName(n, ReadPageName(n));
    // 18. Page 1, whole in the store before the panel shows it.
    tellAboutPage(first);
    showLoadedPage(first);
    return true;
}

void FileZelnori::reloadDataFiles() {
    ShowTip(QString());
    MakeWindowsDirCurrent();
    QStringList lines;
    const QString unreadable = readSettingsLines(&lines);
    const int present = pageFilesPresent();
    const bool marker = unreadable.isEmpty() && isFirstStartMarker(lines);
    Settings st =
        checkedSettings(unreadable.isEmpty() && !marker ? lines : QStringList(), std::max(present, 1));
    if (marker) st.pageCount = std::max(present, 1);
    store.settingsRead(st, !unreadable.isEmpty());
    store.readPrefs();
    setWidth(st.width);
    setBackColor(st.backColor);
    applyMousePointerSetting(st.optMouseIcon);
    for (int n = 1; n <= MaxPages; ++n)
        setPageItemName(n, n <= store.pageCount() ? ReadPageName(n) : QStringLiteral("ページ%1").arg(n));
    const LoadedPage page = store.readPage(std::min(store.curPage(), store.pageCount()));
    leaveKeyboard(false);
    showLoadedPage(page);
    // The import that asked for the reload is answered first: a notice waits for the user, the
    // later start that brought the files does not.
    QTimer::singleShot(0, this, [this, page] { tellAboutPage(page); });
}

void FileZelnori::applyMousePointerSetting(int value) {
    Settings s = store.settings();
    if (value == 2 || value == 3) {
        btnMouseIcon = value;
        btnMousePointer = vbCustom;
        s.optMouseIcon = value;
    } else {
        s.optMouseIcon = 1;
        btnMouseIcon = 0;
        btnMousePointer = value;
    }
    store.setSettings(s, Store::Write::Later);
    applyButtonPointer(btn[0]);
}

// Lets the splash show what was just set on it, as often as it can show anything new (a page
// load sets it for every button); clicks and keys wait for the panel.
void FileZelnori::showProgress() {
    if (splash_ && splash_->eventsDue()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The last second of the splash, then the panel takes input.
void FileZelnori::closeSplash() {
    splash_->Label1->clear();
    splash_->Label3->setText(QStringLiteral("Thanks for waiting."));
    splash_->SSPanel1->setPercent(100);
    Wait(1);
    delete splash_;
    splash_ = nullptr;
    setEnabled(true);
    unsetCursor();
}

void FileZelnori::finishEmptyFirstPage() {
    // The clock and the pinning run through the splash's waits.
    Timer2->start();
    Wait(1);
    setWidth(1000);
    Ltime->resize(ScaleWidth(), Ltime->height());
    main->resize(ScaleWidth(), main->height());
    closeSplash();
    btn[0]->hide();
}

void FileZelnori::finishLoadedFirstPage() {
    layoutAfterLoad();
    reachLastButton();
    Timer2->start();
    closeSplash();
}

void FileZelnori::layoutAfterLoad() {
    back->resize(btn[0]->width() + 13, back->height());
    table->resize(back->width() - 9, table->height());
    Ltime->resize(ScaleWidth(), Ltime->height());
    main->resize(ScaleWidth(), main->height());
    VScroll1->move(back->width(), VScroll1->y());
}

} // namespace core
