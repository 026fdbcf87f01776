/*
 * Adds the panel's monitor submenu and the edge and lock check items to the window's menus, and
 * keeps them matched to the store. A click flips or sets the choice through the store, passes the
 * result to report, and for the monitor and edge choices places the panel again. A store observer
 * reruns showChoices on any prefs or settings change, which updates the checks and greys the items
 * that change buttons. Changes to screens, whether added, removed, a new primary or new geometry,
 * go through monitorsChanged. It places the panel at once and again after a 250 ms settle timer.
 * screensOf makes one controller per window, found again by its object name.
 */
#include "pages/screencontroller.h"
#include "core/filezelnori.h"
#include "platform/desktop/monitors.h"
#include <QAction>
#include <QActionGroup>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace pages {

namespace {

// Appends a checkable action to m and names it so it can be found with findChild.
QAction* checkable(QMenu* m, const char* name, const QString& caption) {
    QAction* a = m->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    a->setCheckable(true);
    return a;
}

} // namespace

ScreenController::ScreenController(core::FileZelnori& w) : QObject(&w), w_(w) {
    setObjectName(QStringLiteral("screens"));
    // In the main menu's settings, after the program's own settings.
    auto* setei = w.kmenu->findChild<QMenu*>(QStringLiteral("SETEI"));
    QMenu* settings = setei ? setei : w.kmenu;
    settings->addSeparator()->setObjectName(QStringLiteral("sepScreen"));
    monitorMenu = settings->addMenu(QStringLiteral("表示するモニタ"));
    monitorMenu->setObjectName(QStringLiteral("monitorMenu"));
    monitorMenu->menuAction()->setObjectName(QStringLiteral("monitorMenu"));
    // The group is exclusive, so only one monitor entry can be checked. The group belongs to the
    // controller and outlives each rebuild of the menu.
    monitorGroup_ = new QActionGroup(this);
    monitorGroup_->setExclusive(true);
    // keepEdgeFree and lockMain go in the settings menu itself, not in the monitor submenu.
    keepEdgeFree = checkable(settings, "keepEdgeFree", QStringLiteral("画面の端を空ける"));
    lockMain = checkable(settings, "lockMain", QStringLiteral("ボタンを固定"));
    // In the button menu's button operations, after the others.
    auto* botun = w.Bt->findChild<QMenu*>(QStringLiteral("botun"));
    QMenu* buttons = botun ? botun : w.Bt;
    buttons->addSeparator()->setObjectName(QStringLiteral("sepLock"));
    lockButton = checkable(buttons, "lockButton", QStringLiteral("ボタンを固定"));
    fillMonitorMenu();
    // The submenu is rebuilt each time it opens, so it lists the monitors present at that moment.
    connect(monitorMenu, &QMenu::aboutToShow, this, [this] { fillMonitorMenu(); });
    connect(keepEdgeFree, &QAction::triggered, this, [this] { keepEdgeFree_Click(); });
    connect(lockMain, &QAction::triggered, this, [this] { lock_Click(); });
    connect(lockButton, &QAction::triggered, this, [this] { lock_Click(); });

    // The observer checks self before using it, so after the controller is deleted a store change
    // no longer touches its items.
    QPointer<ScreenController> self(this);
    w.store.observe([self](const core::StoreChange& c) {
        if (self && (c.kind == core::StoreChange::Kind::PrefsChanged ||
                     c.kind == core::StoreChange::Kind::SettingsChanged))
            self->showChoices();
    });
    // Sets the checks and greying once at start, before any store change arrives.
    showChoices();

    // The timer is single-shot, and each start() restarts it. A burst of screen signals therefore
    // gives one extra placement, 250 ms after the last signal.
    settle_ = new QTimer(this);
    settle_->setSingleShot(true);
    settle_->setInterval(250);
    connect(settle_, &QTimer::timeout, this, [this] { w_.placeOnMonitor(); });
    // A new screen is also watched for geometry changes. Screens present at start are watched by
    // the loop at the end.
    connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen* s) {
        watch(s);
        monitorsChanged();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, [this] { monitorsChanged(); });
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, [this] { monitorsChanged(); });
    for (QScreen* s : QGuiApplication::screens())
        watch(s);
}

void ScreenController::watch(QScreen* s) {
    connect(s, &QScreen::geometryChanged, this, [this] { monitorsChanged(); });
}

void ScreenController::monitorsChanged() {
    // Not while the start lays the panel out or the end has begun: the panel timer places it then.
    if (!w_.Timer2->isActive()) return;
    w_.placeOnMonitor();
    settle_->start();
}

void ScreenController::fillMonitorMenu() {
    // The group is also emptied, so exclusivity applies only to the entries made below.
    monitorMenu->clear();
    for (QAction* a : monitorGroup_->actions())
        monitorGroup_->removeAction(a);
    // An empty name stands for the automatic choice.
    const QString chosen = w_.store.prefs().monitor;
    auto add = [this, &chosen](const QString& caption, const QString& name) {
        QAction* a = monitorMenu->addAction(caption);
        a->setCheckable(true);
        // The automatic entry carries an empty name, so it is checked exactly when no monitor is
        // chosen.
        a->setChecked(name == chosen);
        a->setData(name);
        monitorGroup_->addAction(a);
        // The name is captured by value, so each entry keeps its own monitor name after this call
        // returns.
        connect(a, &QAction::triggered, this, [this, name] { chooseMonitor_Click(name); });
        return a;
    };
    add(QStringLiteral("自動（左端のモニタ）"), QString())->setObjectName(QStringLiteral("monitorAuto"));
    monitorMenu->addSeparator()->setObjectName(QStringLiteral("sepMonitors"));
    bool present = false;
    for (const plat::MonitorInfo& m : plat::monitors()) {
        // Records whether the chosen name matches one of the monitors present now.
        present = present || m.name == chosen;
        // For example, a 1920×1080 main monitor named DP-1 gets the caption "DP-1（1920×1080、メイン）".
        const QString size = QStringLiteral("%1×%2").arg(m.rect.width()).arg(m.rect.height());
        add(m.primary ? QStringLiteral("%1（%2、メイン）").arg(m.name, size)
                      : QStringLiteral("%1（%2）").arg(m.name, size),
            m.name)
            ->setObjectName(QStringLiteral("monitor(%1)").arg(m.name));
    }
    // The monitor chosen is away: the panel waits on the automatic one until it comes back.
    if (!chosen.isEmpty() && !present)
        add(QStringLiteral("%1（接続されていません）").arg(chosen), chosen)
            ->setObjectName(QStringLiteral("monitor(%1)").arg(chosen));
}

void ScreenController::chooseMonitor_Click(const QString& name) {
    w_.hideTip();
    w_.report(w_.store.choosePanelMonitor(name));
    // The menu is refilled at once so its check follows the new choice.
    fillMonitorMenu();
    w_.placeOnMonitor();
}

void ScreenController::keepEdgeFree_Click() {
    // Stores the opposite of the current preference, then places the panel again.
    w_.report(w_.store.setKeepEdgeFree(!w_.store.prefs().keepEdgeFree));
    w_.placeOnMonitor();
}

void ScreenController::lock_Click() {
    w_.hideTip();
    // Locking moves nothing, so no placement follows.
    w_.report(w_.store.setLocked(!w_.store.prefs().locked));
}

void ScreenController::showChoices() {
    const core::PanelPrefs& p = w_.store.prefs();
    keepEdgeFree->setChecked(p.keepEdgeFree);
    // Auto-hide keeps no edge free: the choice waits until auto-hide is off again.
    keepEdgeFree->setEnabled(w_.store.settings().optAutoHide == 0);
    lockMain->setChecked(p.locked);
    // Both lock items, one per menu, always show the same state.
    lockButton->setChecked(p.locked);
    for (QAction* a :
         {w_.filein, w_.foldin, w_.filein3, w_.foldin3, w_.filechange, w_.del, w_.Btchange, w_.tch, w_.chico})
        a->setEnabled(!p.locked);
    // The submenus of registration hold nothing else. The menu itself is greyed (its item
    // follows): an item alone would be switched on again when the window is enabled after the
    // start.
    for (QMenu* m : {w_.Rightbot->findChild<QMenu*>(QStringLiteral("Cbt")),
                     w_.kmenu->findChild<QMenu*>(QStringLiteral("Cbt3"))})
        if (m) m->setEnabled(!p.locked);
}

ScreenController& screensOf(core::FileZelnori& w) {
    // Only direct children named "screens" count, so a second call returns the controller made by
    // the first.
    if (auto* made = w.findChild<ScreenController*>(QStringLiteral("screens"), Qt::FindDirectChildrenOnly))
        return *made;
    return *new ScreenController(w);
}

} // namespace pages
