// The three popup menus of the panel: Rightbot (the panel surface), Bt (a button) and kmenu
// (the menu button), and their opening. The window connects the items of its own (help, version,
// settings, the notification area, the end); the subsystems' controllers connect theirs.
#include "core/filezelnori.h"
#include "core/tooltip.h"
#include "platform/desktop/tools.h"
#include "platform/filesystem/errors.h"
#include "platform/filesystem/files.h"
#include <QMenu>

namespace core {

namespace {
// Adds one item to the menu with the given caption, names it from the ASCII name, and returns the
// action so the caller can keep it in a member field.
QAction* item(QMenu* m, const char* name, const QString& caption) {
    QAction* a = m->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}
// The same name is set on the submenu and on the action that opens it in the parent menu, so a
// lookup by that name finds either one.
QMenu* submenu(QMenu* m, const char* name, const QString& caption) {
    QMenu* s = m->addMenu(caption);
    s->setObjectName(QString::fromLatin1(name));
    s->menuAction()->setObjectName(QString::fromLatin1(name));
    return s;
}
} // namespace

// Builds the panel menu, the button menu and the main menu in that order, storing each item in a
// member field. It must run before btn_MouseDown or main_Click, which read and change Ckabe,
// CViewer, Pchange and the other items. Only the window's own items get handlers here; the rest
// stay unconnected until other code connects them.
void FileZelnori::createMenus() {
    // Panel menu.
    Rightbot = new QMenu(QStringLiteral("右クリック"), this);
    Rightbot->setObjectName("Rightbot");
    QMenu* Cbt = submenu(Rightbot, "Cbt", "ボタンの登録");
    filein = item(Cbt, "filein", "ファイル");
    foldin = item(Cbt, "foldin", "フォルダ");
    Cnewfile = item(Rightbot, "Cnewfile", "ファイルの新規作成");
    ken1 = item(Rightbot, "ken1", "検索");
    Rightbot->addSeparator()->setObjectName("sep1");
    irun = item(Rightbot, "irun", "タスクバーへ登録");
    QMenu* HELP2 = submenu(Rightbot, "HELP2", "ヘルプ");
    ONHELP2 = item(HELP2, "ONHELP2", "ヘルプの表示");
    ver = item(HELP2, "ver", "バージョン情報");
    Rightbot->addSeparator()->setObjectName("sep2");
    end = item(Rightbot, "end", "ぬもZelnoriの終了");
    Rightbot->addSeparator()->setObjectName("sep8");
    exwin2 = item(Rightbot, "exwin2", "Ｗｉｎｄｏｗｓの終了");

    // Button menu.
    Bt = new QMenu(QStringLiteral("Menu"), this);
    Bt->setObjectName("Bt");
    Gfilecaption = item(Bt, "Gfilecaption", QString());
    Bt->addSeparator()->setObjectName("sep10");
    QMenu* botun = submenu(Bt, "botun", "ボタン操作");
    filechange = item(botun, "filechange", "ボタンの変更");
    del = item(botun, "del", "ボタンの削除");
    Btchange = item(botun, "Btchange", "ボタンの入れ替え");
    botun->addSeparator()->setObjectName("sep12");
    tch = item(botun, "tch", "ボタン名の変更");
    chico = item(botun, "chico", "アイコンの変更");
    QMenu* menufile2 = submenu(Bt, "menufile2", "ファイラー操作");
    Ccopyfile = item(menufile2, "Ccopyfile", "コピー");
    Cidofile = item(menufile2, "Cidofile", "移動");
    Cdelfile = item(menufile2, "Cdelfile", "削除（シュレッダー）");
    rnm = item(menufile2, "rnm", "名前の変更");
    ken2 = item(Bt, "ken2", "検索");
    Bt->addSeparator()->setObjectName("sep9");
    CViewer = item(Bt, "CViewer", "クイックビューワ");
    QMenu* kabe = submenu(Bt, "kabe", "壁紙");
    Ckabe = item(kabe, "Ckabe", "壁紙の変更");
    Dkabe = item(kabe, "Dkabe", "壁紙の削除");
    SETPRINT = item(Bt, "SETPRINT", "プリンタの設定");
    CPRINT = item(Bt, "CPRINT", "印刷");
    Bt->addSeparator()->setObjectName("sep3");
    Cshortkat = item(Bt, "Cshortkat", "ショートカットの作成");
    Kzuke = item(Bt, "Kzuke", "関連付け");
    Czoku = item(Bt, "Czoku", "属性の変更");
    QMenu* HELP3 = submenu(Bt, "HELP3", "ヘルプ");
    ONHELP3 = item(HELP3, "ONHELP3", "ヘルプの表示");
    ver2 = item(HELP3, "ver2", "バージョン情報");
    Bt->addSeparator()->setObjectName("sep4");
    prop = item(Bt, "prop", "プロパティ");

    // Main menu.
    kmenu = new QMenu(QStringLiteral("Menu"), this);
    kmenu->setObjectName("kmenu");
    QMenu* Cbt3 = submenu(kmenu, "Cbt3", "ボタンの登録");
    filein3 = item(Cbt3, "filein3", "ファイル");
    foldin3 = item(Cbt3, "foldin3", "フォルダ");
    Cnewfile3 = item(kmenu, "Cnewfile3", "ファイルの新規作成");
    ken3 = item(kmenu, "ken3", "検索");
    kmenu->addSeparator()->setObjectName("sep13");
    QMenu* Mpage = submenu(kmenu, "Mpage", "ページ");
    pagein = item(Mpage, "pagein", "ページの追加");
    QMenu* pagech = submenu(Mpage, "pagech", "ページを変更");
    // Pchange is indexed from 1 to 9, and slot 0 is never filled. At first only page 1 can be
    // chosen; main_Click changes which pages are enabled each time the main menu opens.
    for (int i = 1; i <= 9; ++i) {
        Pchange[size_t(i)] = pagech->addAction(QStringLiteral("ページ%1").arg(i));
        Pchange[size_t(i)]->setObjectName(QStringLiteral("Pchange(%1)").arg(i));
        Pchange[size_t(i)]->setEnabled(i == 1);
        Pchange[size_t(i)]->setCheckable(true);
        // A checkable item flips itself when chosen: the mark is put back on the page shown.
        // (The page controller switches the page.)
        connect(Pchange[size_t(i)], &QAction::triggered, this, [this] { markPageOnScreen(); });
    }
    // Setting the mark each time the submenu opens keeps the check on store.curPage(), even when
    // the page was changed some other way.
    connect(pagech, &QMenu::aboutToShow, this, [this] { markPageOnScreen(); });
    pnchange = item(Mpage, "pnchange", "ページ名の変更");
    pagedel = item(Mpage, "pagedel", "ページの削除");
    QMenu* SETEI = submenu(kmenu, "SETEI", "設定");
    conpane = item(SETEI, "conpane", "コントロールパネル");
    skof = item(SETEI, "skof", "ぬもZelnoriの設定");
    QMenu* Mwin = submenu(kmenu, "Mwin", "Ｗｉｎ９５ソフト");
    QMenu* fwin = submenu(Mwin, "fwin", "ファイル関連");
    progman = item(fwin, "progman", "プログラムマネージャー");
    winfile = item(fwin, "winfile", "ファイルマネージャー");
    exp = item(fwin, "exp", "エクスプローラー");
    MAnotepad = item(fwin, "MAnotepad", "メモ帳");
    MAwrite = item(fwin, "MAwrite", "ワードパッド");
    QMenu* dwin = submenu(Mwin, "dwin", "ディスク関連");
    MDdefrag = item(dwin, "MDdefrag", "デフラグ");
    MDdrvspace = item(dwin, "MDdrvspace", "ドライブスペース");
    MDscandisk = item(dwin, "MDscandisk", "スキャンディスク");
    QMenu* awin = submenu(Mwin, "awin", "アクセサリ関連");
    MAcalc = item(awin, "MAcalc", "電卓");
    MAcdplayer = item(awin, "MAcdplayer", "CDプレーヤー");
    MAmplayer = item(awin, "MAmplayer", "メディアプレーヤー");
    MApbrush = item(awin, "MApbrush", "ペイント");
    MAtaskman = item(awin, "MAtaskman", "タスクリスト");
    MAdialer = item(awin, "MAdialer", "ダイヤラー");
    kmenu->addSeparator()->setObjectName("sep5");
    orun = item(kmenu, "orun", "タスクバーへ登録");
    QMenu* HELP = submenu(kmenu, "HELP", "ヘルプ");
    ONHELP = item(HELP, "ONHELP", "ヘルプの表示");
    ver3 = item(HELP, "ver3", "バージョン情報");
    kmenu->addSeparator()->setObjectName("sep6");
    end3 = item(kmenu, "end3", "ぬもZelnoriの終了");
    kmenu->addSeparator()->setObjectName("sep7");
    exwin = item(kmenu, "exwin", "Ｗｉｎｄｏｗｓの終了");

    // Disabled when the window is made.
    Ckabe->setEnabled(false);
    // These start disabled, and nothing in this code enables them again.
    for (QAction* a : {MAnotepad, MAwrite, MDdefrag, MDdrvspace, MDscandisk, MAcalc, MAcdplayer, MAmplayer,
                       MApbrush, MAtaskman, MAdialer})
        a->setEnabled(false);

    // The window's own items; the subsystems' controllers connect theirs.
    connect(ONHELP, &QAction::triggered, this, [this] { ONHELP_Click(); });
    // Each menu has its own help, version and end items. The help and version items all lead to
    // one handler per action, but end and end3 keep separate handlers.
    connect(ONHELP2, &QAction::triggered, this, [this] { ONHELP_Click(); });
    connect(ONHELP3, &QAction::triggered, this, [this] { ONHELP_Click(); });
    connect(ver, &QAction::triggered, this, [this] { ver_Click(); });
    connect(ver2, &QAction::triggered, this, [this] { ver_Click(); });
    connect(ver3, &QAction::triggered, this, [this] { ver_Click(); });
    connect(end, &QAction::triggered, this, [this] { end_Click(); });
    connect(end3, &QAction::triggered, this, [this] { end3_Click(); });
    connect(skof, &QAction::triggered, this, [this] { skof_Click(); });
    // Both items park the panel, because orun_Click only calls irun_Click.
    connect(irun, &QAction::triggered, this, [this] { irun_Click(); });
    connect(orun, &QAction::triggered, this, [this] { orun_Click(); });
}

// ---- opening the menus ----

void FileZelnori::btn_MouseDown(int index, int button, int, int, int) {
    // The tip is cleared and selBtn is recorded for any button. Only a right click goes on to set
    // up and open the button menu.
    ShowTip(QString());
    selBtn = index;
    if (button != vbRightButton) return;
    const QString p = store.page().path(selBtn);
    // The last three characters decide the file type: "readme.TXT" gives tail "TXT" and lower
    // "txt", so printing is enabled. This is why ".rc" is listed with its dot. The wallpaper item
    // compares tail itself, so only "bmp" or "BMP" enable it.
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
    // File association is offered for anything that is neither a folder nor an .exe target.
    Kzuke->setEnabled(!(a == plat::vbDirectory || lower == QLatin1String("exe")));
    Cdelfile->setEnabled(a != plat::vbDirectory);
    Gfilecaption->setText(store.page().caption(selBtn));
    // Timer2 stays off while PopupMenu runs. If an item parks the panel, Form_Load stops the timer
    // too, and only bringPanelBack starts it again.
    Timer2->stop();
    PopupMenu(Bt);
    if (!parked()) Timer2->start(); // parking from the menu keeps it off
}

void FileZelnori::btn_MouseMove(int index, int, int, int, int) {
    // Any nonzero optNoTips turns off all tips.
    if (store.settings().optNoTips != 0) return;
    // Only a dimmed button is looked at again: its medium may have come since.
    const bool away = size_t(index) < btn.size() && btn[size_t(index)] && btn[size_t(index)]->unavailable() &&
                      targetAway(index);
    // targetAway runs only for a button already dimmed, because of the && order. A caption "Memo"
    // whose target is still missing shows "Memo（現在使用できません）".
    ShowTip(store.page().caption(index) + (away ? QStringLiteral("（現在使用できません）") : QString()));
}

void FileZelnori::main_MouseMove(int, int, int, int) {
    // This shows the tip for the menu button, with the same optNoTips rule as the buttons.
    if (store.settings().optNoTips == 0) ShowTip(QStringLiteral("ボタンの追加、設定、終了など"));
}

// Before opening the main menu, this sets which "ページを変更" items can be chosen, then opens the menu
// with the panel timer held off.
void FileZelnori::main_Click() {
    ShowTip(QString());
    // If MakeWindowsDirCurrent or a page check throws RuntimeError, the loop stops and the menu
    // still opens. The items not reached keep the state they had.
    try {
        MakeWindowsDirCurrent();
        // A page item is enabled only if its file exists and its number is within
        // store.pageCount(). With pageCount 3 and page files 1 to 5 present, items 1 to 3 are
        // enabled. The loop then breaks at 4, so items 4 to 9 keep their earlier state.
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
