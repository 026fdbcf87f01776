// The three popup menus of the panel: Rightbot (the panel surface), Bt (a button) and kmenu
// (the menu button). Items whose work is not done by this program yet are present and do nothing.
#include "core/filezelnori.h"
#include <QMenu>

namespace core {

namespace {
// Adds an action with this caption to m and names it; the menu owns the action, and the action is
// also kept in a member.
QAction* item(QMenu* m, const char* name, const QString& caption) {
    QAction* a = m->addAction(caption);
    // The object name lets code find the item with findChild; only the caption is shown.
    a->setObjectName(QString::fromLatin1(name));
    return a;
}
QMenu* submenu(QMenu* m, const char* name, const QString& caption) {
    QMenu* s = m->addMenu(caption);
    s->setObjectName(QString::fromLatin1(name));
    // The submenu's own entry in its parent menu gets the same name, so a search over QAction
    // finds it by that name too.
    s->menuAction()->setObjectName(QString::fromLatin1(name));
    return s;
}
} // namespace

// Builds the panel, button and main menus and stores each action in its member. buttonsOf reads
// filein, del, Btchange and the others, so this must run before the controller is wired.
void FileZelnori::createMenus() {
    // Panel menu.
    Rightbot = new QMenu(QStringLiteral("右クリック"), this);
    Rightbot->setObjectName("Rightbot");
    // The char* captions are converted to QString as UTF-8.
    QMenu* Cbt = submenu(Rightbot, "Cbt", "ボタンの登録");
    filein = item(Cbt, "filein", "ファイル");
    foldin = item(Cbt, "foldin", "フォルダ");
    Cnewfile = item(Rightbot, "Cnewfile", "ファイルの新規作成");
    ken1 = item(Rightbot, "ken1", "検索");
    // Separators are named like the items, so each can be found by name.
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
    // The caption starts empty; btn_MouseDown sets it to the pressed button's name each time this
    // menu opens.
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
    // On every right click, btn_MouseDown enables or disables CViewer, Ckabe, CPRINT, SETPRINT,
    // Kzuke and Cdelfile by the target's kind.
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
    // Pchange is filled at indexes 1 to 9 to match the page numbers; index 0 is not set here.
    for (int i = 1; i <= 9; ++i) {
        Pchange[size_t(i)] = pagech->addAction(QStringLiteral("ページ%1").arg(i));
        // Each item is named with its page number in parentheses, such as "Pchange(3)".
        Pchange[size_t(i)]->setObjectName(QStringLiteral("Pchange(%1)").arg(i));
        // Only page 1 starts enabled. main_Click enables a page whose file exists, up to
        // store.pageCount(), and disables one whose file is missing.
        Pchange[size_t(i)]->setEnabled(i == 1);
        Pchange[size_t(i)]->setCheckable(true);
        // A checkable item flips itself when chosen: the mark is put back on the page shown.
        // (The page controller switches the page.)
        connect(Pchange[size_t(i)], &QAction::triggered, this, [this] { markPageOnScreen(); });
    }
    // The marks are set from the page on screen just before the submenu shows, so a mark left from
    // an earlier choice never shows.
    connect(pagech, &QMenu::aboutToShow, this, [this] { markPageOnScreen(); });
    // pagein, pnchange, pagedel and the page items get no handler that switches pages in this
    // function.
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
    // These tool items start disabled, but their handlers are still connected in the table below.
    for (QAction* a : {MAnotepad, MAwrite, MDdefrag, MDdrvspace, MDscandisk, MAcalc, MAcdplayer, MAmplayer,
                       MApbrush, MAtaskman, MAdialer})
        a->setEnabled(false);

    // Items handled by this program.
    connect(filein, &QAction::triggered, this, [this] { filein_Click(); });
    connect(filein3, &QAction::triggered, this, [this] { filein_Click(); });
    connect(foldin, &QAction::triggered, this, [this] { foldin_Click(); });
    connect(foldin3, &QAction::triggered, this, [this] { foldin_Click(); });
    connect(ONHELP, &QAction::triggered, this, [this] { ONHELP_Click(); });
    connect(ONHELP2, &QAction::triggered, this, [this] { ONHELP_Click(); });
    // The three help items share one handler, and so do the three version items below.
    connect(ONHELP3, &QAction::triggered, this, [this] { ONHELP_Click(); });
    connect(ver, &QAction::triggered, this, [this] { ver_Click(); });
    connect(ver2, &QAction::triggered, this, [this] { ver_Click(); });
    connect(ver3, &QAction::triggered, this, [this] { ver_Click(); });
    connect(end, &QAction::triggered, this, [this] { end_Click(); });
    // The two exit items of the panel menu and the main menu have separate handlers.
    connect(end3, &QAction::triggered, this, [this] { end3_Click(); });
    connect(Gfilecaption, &QAction::triggered, this, [this] { Gfilecaption_Click(); });
    connect(ken1, &QAction::triggered, this, [this] { ken1_Click(); });
    connect(ken2, &QAction::triggered, this, [this] { ken2_Click(); });
    connect(ken3, &QAction::triggered, this, [this] { ken3_Click(); });
    connect(Cnewfile, &QAction::triggered, this, [this] { Cnewfile_Click(); });
    connect(Cnewfile3, &QAction::triggered, this, [this] { Cnewfile_Click(); });
    connect(chico, &QAction::triggered, this, [this] { chico_Click(); });
    // buttonsOf also connects filechange, del, Btchange and tch to the controller, so each trigger
    // reaches both receivers in the order they were connected.
    connect(filechange, &QAction::triggered, this, [this] { filechange_Click(); });
    connect(del, &QAction::triggered, this, [this] { del_Click(); });
    connect(Btchange, &QAction::triggered, this, [this] { Btchange_Click(); });
    connect(tch, &QAction::triggered, this, [this] { tch_Click(); });
    connect(skof, &QAction::triggered, this, [this] { skof_Click(); });
    connect(Ccopyfile, &QAction::triggered, this, [this] { Ccopyfile_Click(); });
    connect(Cidofile, &QAction::triggered, this, [this] { Cidofile_Click(); });
    connect(Cdelfile, &QAction::triggered, this, [this] { Cdelfile_Click(); });
    connect(rnm, &QAction::triggered, this, [this] { rnm_Click(); });
    connect(irun, &QAction::triggered, this, [this] { irun_Click(); });
    connect(orun, &QAction::triggered, this, [this] { orun_Click(); });
    connect(exwin, &QAction::triggered, this, [this] { exwin_Click(); });
    connect(exwin2, &QAction::triggered, this, [this] { exwin2_Click(); });
    // The table lets one loop wire all fifteen tool items straight to member functions, while the
    // others go through lambdas.
    const std::pair<QAction*, void (FileZelnori::*)()> tools[] = {
        {conpane, &FileZelnori::conpane_Click},       {progman, &FileZelnori::progman_Click},
        {winfile, &FileZelnori::winfile_Click},       {exp, &FileZelnori::exp_Click},
        {MAnotepad, &FileZelnori::MAnotepad_Click},   {MAwrite, &FileZelnori::MAwrite_Click},
        {MDdefrag, &FileZelnori::MDdefrag_Click},     {MDdrvspace, &FileZelnori::MDdrvspace_Click},
        {MDscandisk, &FileZelnori::MDscandisk_Click}, {MAcalc, &FileZelnori::MAcalc_Click},
        {MAcdplayer, &FileZelnori::MAcdplayer_Click}, {MAmplayer, &FileZelnori::MAmplayer_Click},
        {MApbrush, &FileZelnori::MApbrush_Click},     {MAtaskman, &FileZelnori::MAtaskman_Click},
        {MAdialer, &FileZelnori::MAdialer_Click},
    };
    // triggered(bool) can drive a handler with no parameters, because Qt drops the extra argument
    // of the signal.
    for (const auto& [action, handler] : tools)
        connect(action, &QAction::triggered, this, handler);
    connect(Cshortkat, &QAction::triggered, this, [this] { Cshortkat_Click(); });
    connect(Kzuke, &QAction::triggered, this, [this] { Kzuke_Click(); });
    connect(prop, &QAction::triggered, this, [this] { prop_Click(); });
    connect(Czoku, &QAction::triggered, this, [this] { Czoku_Click(); });
    // btn_MouseDown enables Ckabe only for a target whose last three characters are "bmp" or
    // "BMP".
    connect(Ckabe, &QAction::triggered, this, [this] { Ckabe_Click(); });
    connect(Dkabe, &QAction::triggered, this, [this] { Dkabe_Click(); });
    // CViewer is enabled only when the quick viewer path passes DirExists.
    connect(CViewer, &QAction::triggered, this, [this] { CViewer_Click(); });
    // CPRINT and SETPRINT share one rule: the lowercased last three characters must be in the
    // printable list, such as "txt" or ".rc".
    connect(CPRINT, &QAction::triggered, this, [this] { CPRINT_Click(); });
    connect(SETPRINT, &QAction::triggered, this, [this] { SETPRINT_Click(); });
}

} // namespace core
