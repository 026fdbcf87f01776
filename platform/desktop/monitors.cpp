#include "platform/desktop/monitors.h"
#include "platform/desktop/screen.h"
#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <xcb/xcb.h>

namespace plat {

namespace {

std::optional<std::vector<MonitorInfo>> g_monitors;
std::optional<std::vector<AppBar>> g_bars;
const char* const OwnBarProperty = "zelnoriOwnAppBar";

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_connection_t* x11() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* native = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return native ? native->connection() : nullptr;
}

xcb_screen_t* rootScreen(xcb_connection_t* c) {
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data;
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
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    if (a != XCB_ATOM_NONE) known.emplace(name, a);
    return a;
}

// The 32-bit values of a property; empty when the window has none.
std::vector<std::uint32_t> cardinals(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property,
                                     xcb_atom_t type, std::uint32_t count) {
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, count), nullptr), &std::free);
    if (!reply || reply->format != 32) return {};
    const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    const int n = xcb_get_property_value_length(reply.get()) / 4;
    return std::vector<std::uint32_t>(v, v + n);
}

// The bars a screen's work area leaves out of its rectangle (where the system gives no struts).
void barsBetween(const QRect& screen, const QRect& work, std::vector<AppBar>& out) {
    if (work.isEmpty() || !screen.contains(work)) return;
    if (work.top() > screen.top())
        out.push_back(
            {Edge::Top, QRect(screen.left(), screen.top(), screen.width(), work.top() - screen.top())});
    if (work.bottom() < screen.bottom())
        out.push_back({Edge::Bottom, QRect(screen.left(), work.bottom() + 1, screen.width(),
                                           screen.bottom() - work.bottom())});
    if (work.left() > screen.left())
        out.push_back(
            {Edge::Left, QRect(screen.left(), screen.top(), work.left() - screen.left(), screen.height())});
    if (work.right() < screen.right())
        out.push_back({Edge::Right, QRect(work.right() + 1, screen.top(), screen.right() - work.right(),
                                          screen.height())});
}

bool testScreen() {
    return screenSizeOverridden();
}

} // namespace

std::vector<MonitorInfo> monitors() {
    if (g_monitors) return *g_monitors;
    if (testScreen()) return {{QStringLiteral("screen"), screenRect(), true}};
    std::vector<MonitorInfo> out;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* s : QGuiApplication::screens())
        out.push_back({s->name(), s->geometry(), s == primary});
    return out;
}

void setMonitorsOverride(std::optional<std::vector<MonitorInfo>> list) {
    g_monitors = std::move(list);
}

std::vector<AppBar> otherAppBars(const QWidget* own) {
    if (g_bars) return *g_bars;
    std::vector<AppBar> out;
    if (testScreen()) {
        barsBetween(screenRect(), workArea(), out);
        return out;
    }
    xcb_connection_t* c = x11();
    if (!c) {
        for (const QScreen* s : QGuiApplication::screens())
            barsBetween(s->geometry(), s->availableGeometry(), out);
        return out;
    }
    const xcb_screen_t* root = rootScreen(c);
    const int width = root->width_in_pixels, height = root->height_in_pixels;
    const xcb_atom_t partial = atom(c, "_NET_WM_STRUT_PARTIAL"), whole = atom(c, "_NET_WM_STRUT");
    const xcb_window_t ownId =
        own && own->testAttribute(Qt::WA_WState_Created) ? xcb_window_t(own->winId()) : 0;
    // Every request first, then the replies: one wait for the server, however many windows.
    std::vector<std::uint32_t> clients =
        cardinals(c, root->root, atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 4096);
    std::erase(clients, ownId);
    std::vector<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> asked;
    for (const std::uint32_t w : clients)
        asked.emplace_back(xcb_get_property(c, 0, w, partial, XCB_ATOM_CARDINAL, 0, 12),
                           xcb_get_property(c, 0, w, whole, XCB_ATOM_CARDINAL, 0, 4));
    const auto values = [c](xcb_get_property_cookie_t cookie) {
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr), &std::free);
        if (!reply || reply->format != 32) return std::vector<std::uint32_t>();
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        return std::vector<std::uint32_t>(v, v + xcb_get_property_value_length(reply.get()) / 4);
    };
    for (const auto& [partialAsked, wholeAsked] : asked) {
        std::vector<std::uint32_t> s = values(partialAsked);
        const std::vector<std::uint32_t> old = values(wholeAsked);
        if (s.size() < 12) {
            // The older property: each edge over its whole length.
            if (old.size() < 4) continue;
            s = {old[0], old[1],
                 old[2], old[3],
                 0,      std::uint32_t(height - 1),
                 0,      std::uint32_t(height - 1),
                 0,      std::uint32_t(width - 1),
                 0,      std::uint32_t(width - 1)};
        }
        const auto span = [](std::uint32_t from, std::uint32_t to) { return int(to) - int(from) + 1; };
        if (s[0] > 0) out.push_back({Edge::Left, QRect(0, int(s[4]), int(s[0]), span(s[4], s[5]))});
        if (s[1] > 0)
            out.push_back({Edge::Right, QRect(width - int(s[1]), int(s[6]), int(s[1]), span(s[6], s[7]))});
        if (s[2] > 0) out.push_back({Edge::Top, QRect(int(s[8]), 0, span(s[8], s[9]), int(s[2]))});
        if (s[3] > 0)
            out.push_back(
                {Edge::Bottom, QRect(int(s[10]), height - int(s[3]), span(s[10], s[11]), int(s[3]))});
    }
    return out;
}

void setAppBarsOverride(std::optional<std::vector<AppBar>> bars) {
    g_bars = std::move(bars);
}

std::optional<QRect> ownAppBar(const QWidget* panel) {
    const QVariant v = panel->property(OwnBarProperty);
    if (!v.isValid() || v.toRect().isNull()) return std::nullopt;
    return v.toRect();
}

void setOwnAppBar(QWidget* panel, std::optional<QRect> area) {
    if (area && area->isEmpty()) area.reset();
    if (ownAppBar(panel) == area && panel->property(OwnBarProperty).isValid()) return;
    panel->setProperty(OwnBarProperty, area ? QVariant(*area) : QVariant(QRect()));
    xcb_connection_t* c = x11();
    if (!c) return;
    const auto id = xcb_window_t(panel->winId());
    const xcb_atom_t partial = atom(c, "_NET_WM_STRUT_PARTIAL");
    if (!area) {
        xcb_delete_property(c, id, partial);
    } else {
        // The left edge, from the desktop's left edge to the bar's right, over the bar's rows.
        const std::uint32_t v[12] = {std::uint32_t(area->right() + 1),
                                     0,
                                     0,
                                     0,
                                     std::uint32_t(area->top()),
                                     std::uint32_t(area->bottom()),
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, partial, XCB_ATOM_CARDINAL, 32, 12, v);
    }
    xcb_flush(c);
}

QRect frameOnScreen(const QWidget* window) {
    xcb_connection_t* c = x11();
    if (!c || !window->testAttribute(Qt::WA_WState_Created) || !window->isVisible())
        return window->frameGeometry();
    const auto id = xcb_window_t(window->winId());
    Reply<xcb_get_geometry_reply_t> geo(xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr),
                                        &std::free);
    Reply<xcb_translate_coordinates_reply_t> at(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, rootScreen(c)->root, 0, 0),
                                        nullptr),
        &std::free);
    if (!geo || !at) return window->frameGeometry();
    const std::vector<std::uint32_t> e =
        cardinals(c, id, atom(c, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 4);
    const int l = e.size() == 4 ? int(e[0]) : 0, r = e.size() == 4 ? int(e[1]) : 0;
    const int t = e.size() == 4 ? int(e[2]) : 0, b = e.size() == 4 ? int(e[3]) : 0;
    return QRect(at->dst_x - l, at->dst_y - t, geo->width + l + r, geo->height + t + b);
}

void moveFrameTo(QWidget* window, QPoint pos) {
    xcb_connection_t* c = x11();
    if (!c || !window->isVisible()) {
        window->move(pos);
        return;
    }
    const auto id = xcb_window_t(window->winId());
    const xcb_window_t root = rootScreen(c)->root;
    if (cardinals(c, root, atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 1).empty()) {
        // No window manager: no frame either, and nobody else to ask.
        const std::uint32_t xy[2] = {std::uint32_t(pos.x()), std::uint32_t(pos.y())};
        xcb_configure_window(c, id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, xy);
        xcb_flush(c);
        return;
    }
    // _NET_MOVERESIZE_WINDOW from a pager: the window manager carries it out whatever the toolkit
    // last heard of the window. The position is given in the gravity the window itself declares,
    // since not every window manager converts from another one: with static gravity (the
    // toolkit's choice once a shown window has been hidden and shown again) it is the client
    // area's corner, inside the frame; otherwise the frame's own corner.
    constexpr std::uint32_t NorthWestGravity = 1, StaticGravity = 10, WinGravityGiven = 1u << 9;
    const std::vector<std::uint32_t> hints =
        cardinals(c, id, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 18);
    const bool isStatic = hints.size() == 18 && (hints[0] & WinGravityGiven) && hints[17] == StaticGravity;
    QPoint at = pos;
    if (isStatic) {
        const std::vector<std::uint32_t> e =
            cardinals(c, id, atom(c, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 4);
        if (e.size() == 4) at += QPoint(int(e[0]), int(e[2]));
    }
    constexpr std::uint32_t WithX = 1u << 8, WithY = 1u << 9, FromPager = 2u << 12;
    xcb_client_message_event_t ev;
    std::memset(&ev, 0, sizeof ev);
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = id;
    ev.type = atom(c, "_NET_MOVERESIZE_WINDOW");
    ev.data.data32[0] = (isStatic ? StaticGravity : NorthWestGravity) | WithX | WithY | FromPager;
    ev.data.data32[1] = std::uint32_t(at.x());
    ev.data.data32[2] = std::uint32_t(at.y());
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
    xcb_flush(c);
}

} // namespace plat
