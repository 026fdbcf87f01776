/*
 * Carries out the panel's window-manager requests on X11 by reading the root window's properties
 * and sending EWMH client messages to it through the x11 helpers. Each method that needs X11
 * returns early, or answers 0, when no xcb connection exists. windowing() gives the instance set
 * by setWindowing, else a function-local RealWindowing; FakeWindowing only records each request in
 * calls.
 */
#include "platform/desktop/windowing.h"
#include "platform/desktop/x11.h"
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <vector>

namespace plat {

namespace {

// Source indication of a request by a pager or taskbar: window managers carry it out even
// when the requesting window does not have the keyboard.
constexpr std::uint32_t SourcePager = 2;
// The _NET_WM_DESKTOP value that puts a window on every desktop.
constexpr std::uint32_t AllDesktops = 0xFFFFFFFF;
constexpr std::uint32_t NetWmStateAdd = 1;

using x11::atom;
using x11::sendToRoot;

class RealWindowing : public Windowing {
  public:
    WindowId foregroundWindow() override {
        xcb_connection_t* c = x11::connection();
        if (!c) return 0;
        // One WINDOW value from the root's _NET_ACTIVE_WINDOW; a missing property or one not in
        // 32-bit format gives 0.
        const std::vector<std::uint32_t> active =
            x11::cardinals(c, x11::root(c), atom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 1);
        return active.empty() ? 0 : active.front();
    }

    void setForegroundWindow(WindowId window) override {
        xcb_connection_t* c = x11::connection();
        if (!c || window == 0) return;
        sendToRoot(c, window, "_NET_ACTIVE_WINDOW", SourcePager, XCB_CURRENT_TIME, 0);
    }

    void takeKeyboard(QWidget* panel) override {
        QWindow* w = panel->windowHandle();
        if (!w) return;
        // The flag is cleared first, so the window accepts the focus the requests below give it.
        w->setFlag(Qt::WindowDoesNotAcceptFocus, false);
        panel->raise();
        // The EWMH request is sent as from a pager so window managers grant it; requestActivate
        // also covers platforms without X11.
        if (xcb_connection_t* c = x11::connection())
            sendToRoot(c, xcb_window_t(panel->winId()), "_NET_ACTIVE_WINDOW", SourcePager, XCB_CURRENT_TIME,
                       0);
        w->requestActivate();
    }

    void releaseKeyboard(QWidget* panel) override {
        // A window without a native handle yet is left as it is.
        if (QWindow* w = panel->windowHandle()) w->setFlag(Qt::WindowDoesNotAcceptFocus, true);
    }

    void showOnAllWorkspaces(QWidget* panel) override {
        xcb_connection_t* c = x11::connection();
        if (!c) return;
        const auto id = xcb_window_t(panel->winId());
        // The property for a window about to be mapped, the requests for one already mapped.
        const std::uint32_t all = AllDesktops;
        // Writing the property covers a window not yet mapped; the two messages cover one already
        // mapped.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32,
                            1, &all);
        sendToRoot(c, id, "_NET_WM_DESKTOP", AllDesktops, SourcePager);
        sendToRoot(c, id, "_NET_WM_STATE", NetWmStateAdd, atom(c, "_NET_WM_STATE_STICKY"), 0);
    }
};

Windowing* g_windowing = nullptr;

} // namespace

Windowing& windowing() {
    // Constructed on first use, so it exists only if some caller reaches the real one.
    static RealWindowing real;
    return g_windowing ? *g_windowing : real;
}

void setWindowing(Windowing* w) {
    g_windowing = w;
}

void FakeWindowing::setForegroundWindow(WindowId window) {
    calls << QStringLiteral("foreground %1").arg(window);
    foreground = window;
}
void FakeWindowing::takeKeyboard(QWidget*) {
    calls << QStringLiteral("take");
}
void FakeWindowing::releaseKeyboard(QWidget*) {
    calls << QStringLiteral("release");
}
void FakeWindowing::showOnAllWorkspaces(QWidget*) {
    calls << QStringLiteral("sticky");
}

} // namespace plat
