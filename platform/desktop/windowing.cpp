#include "platform/desktop/windowing.h"
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <xcb/xcb.h>

namespace plat {

namespace {

// Source indication of a request by a pager or taskbar: window managers carry it out even
// when the requesting window does not have the keyboard.
constexpr std::uint32_t SourcePager = 2;
constexpr std::uint32_t AllDesktops = 0xFFFFFFFF;
constexpr std::uint32_t NetWmStateAdd = 1;

xcb_connection_t* x11() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* native = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return native ? native->connection() : nullptr;
}

xcb_window_t rootOf(xcb_connection_t* c) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    return xcb_setup_roots_iterator(setup).data->root;
}

// Atoms never change while the connection lives: each is asked for once.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    static std::map<std::string, xcb_atom_t> known;
    static xcb_connection_t* knownFor = nullptr;
    if (knownFor != c) {
        known.clear();
        knownFor = c;
    }
    if (const auto it = known.find(name); it != known.end()) return it->second;
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    if (a != XCB_ATOM_NONE) known.emplace(name, a);
    return a;
}

// A client message to the root window, as the window manager protocol asks for requests.
void sendToRoot(xcb_connection_t* c, xcb_window_t window, const char* type, std::uint32_t d0,
                std::uint32_t d1 = 0, std::uint32_t d2 = 0) {
    xcb_client_message_event_t ev;
    std::memset(&ev, 0, sizeof ev);
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = atom(c, type);
    ev.data.data32[0] = d0;
    ev.data.data32[1] = d1;
    ev.data.data32[2] = d2;
    xcb_send_event(c, 0, rootOf(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
    xcb_flush(c);
}

class RealWindowing : public Windowing {
  public:
    WindowId foregroundWindow() override {
        xcb_connection_t* c = x11();
        if (!c) return 0;
        const xcb_atom_t active = atom(c, "_NET_ACTIVE_WINDOW");
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(c, xcb_get_property(c, 0, rootOf(c), active, XCB_ATOM_WINDOW, 0, 1),
                                   nullptr),
            &std::free);
        if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) return 0;
        return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    }

    void setForegroundWindow(WindowId window) override {
        xcb_connection_t* c = x11();
        if (!c || window == 0) return;
        sendToRoot(c, window, "_NET_ACTIVE_WINDOW", SourcePager, XCB_CURRENT_TIME, 0);
    }

    void takeKeyboard(QWidget* panel) override {
        QWindow* w = panel->windowHandle();
        if (!w) return;
        w->setFlag(Qt::WindowDoesNotAcceptFocus, false);
        panel->raise();
        if (xcb_connection_t* c = x11())
            sendToRoot(c, xcb_window_t(panel->winId()), "_NET_ACTIVE_WINDOW", SourcePager, XCB_CURRENT_TIME,
                       0);
        w->requestActivate();
    }

    void releaseKeyboard(QWidget* panel) override {
        if (QWindow* w = panel->windowHandle()) w->setFlag(Qt::WindowDoesNotAcceptFocus, true);
    }

    void showOnAllWorkspaces(QWidget* panel) override {
        xcb_connection_t* c = x11();
        if (!c) return;
        const auto id = xcb_window_t(panel->winId());
        // The property for a window about to be mapped, the requests for one already mapped.
        const std::uint32_t all = AllDesktops;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32,
                            1, &all);
        sendToRoot(c, id, "_NET_WM_DESKTOP", AllDesktops, SourcePager);
        sendToRoot(c, id, "_NET_WM_STATE", NetWmStateAdd, atom(c, "_NET_WM_STATE_STICKY"), 0);
    }
};

Windowing* g_windowing = nullptr;

} // namespace

Windowing& windowing() {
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
