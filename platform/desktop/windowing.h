#pragma once
// The window manager's side of the panel: which window has the keyboard, handing it over and
// back, and showing the panel on every workspace. The real one speaks the window manager
// protocol of X11 (_NET_ACTIVE_WINDOW, _NET_WM_DESKTOP); on other platforms it does what the
// toolkit can. Tests install FakeWindowing, which records the requests.
#include <QString>
#include <QStringList>
#include <cstdint>

class QWidget;

namespace plat {

using WindowId = std::uint32_t; // 0: none

class Windowing {
  public:
    virtual ~Windowing() = default;
    // The window that has the keyboard now (GetForegroundWindow); 0 when none is known.
    virtual WindowId foregroundWindow() = 0;
    // SetForegroundWindow: gives the keyboard to window (0: nothing happens).
    virtual void setForegroundWindow(WindowId window) = 0;
    // The panel takes the keyboard: it is raised and made the active window, although a click
    // on it takes none.
    virtual void takeKeyboard(QWidget* panel) = 0;
    // The panel takes no keyboard again on a click.
    virtual void releaseKeyboard(QWidget* panel) = 0;
    // The panel is shown on every workspace.
    virtual void showOnAllWorkspaces(QWidget* panel) = 0;
};

Windowing& windowing();
void setWindowing(Windowing* w); // not owned; nullptr restores the real one

class FakeWindowing : public Windowing {
  public:
    WindowId foreground = 0;
    QStringList calls; // "take", "release", "sticky", "foreground <id>"
    WindowId foregroundWindow() override { return foreground; }
    void setForegroundWindow(WindowId window) override;
    void takeKeyboard(QWidget* panel) override;
    void releaseKeyboard(QWidget* panel) override;
    void showOnAllWorkspaces(QWidget* panel) override;
};

} // namespace plat
