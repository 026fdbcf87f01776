#pragma once
// The panel's place on the desktop and the lock of its buttons: the menu items that choose the
// monitor the panel stands on, whether the left edge is kept free for it, and whether its buttons
// are locked; and the panel's following of the monitors as they come, go, change and move. The
// store keeps the choices; the window places itself (FileZelnori::placeOnMonitor).
#include <QObject>
#include <QString>

class QAction;
class QActionGroup;
class QMenu;
class QScreen;
class QTimer;

namespace core {
class FileZelnori;
}

namespace pages {

class ScreenController : public QObject {
    Q_OBJECT
  public:
    explicit ScreenController(core::FileZelnori& w);

    // "表示するモニタ": the automatic choice (empty name) or a monitor by name.
    void chooseMonitor_Click(const QString& name);
    // "画面の端を空ける" and "ボタンを固定" (in the main menu and the button menu) flip their choice.
    void keepEdgeFree_Click();
    void lock_Click();

    // The items, for the tests.
    QMenu* monitorMenu = nullptr;
    QAction* keepEdgeFree = nullptr;
    QAction* lockMain = nullptr;   // in the main menu's settings
    QAction* lockButton = nullptr; // in the button menu's button operations

    // The monitor menu's entries as they are now: the automatic one first, then one per monitor
    // (and the chosen one while it is away), the choice checked.
    void fillMonitorMenu();

  private:
    // The items that change buttons are greyed while the buttons are locked; the checks follow
    // the choices.
    void showChoices();
    void watch(QScreen* s);
    // A monitor came, went or changed: the panel moves to its place now and once more when the
    // window manager has caught up.
    void monitorsChanged();

    core::FileZelnori& w_;
    QActionGroup* monitorGroup_ = nullptr;
    QTimer* settle_ = nullptr;
};

// The window's screen controller, made and connected to its menus on first use.
ScreenController& screensOf(core::FileZelnori& w);

} // namespace pages
