#include "platform/desktop/monitors.h"
#include "platform/desktop/screen.h"
#include "platform/desktop/x11.h"
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <cstdlib>
#include <memory>

namespace plat {

namespace {

std::optional<std::vector<MonitorInfo>> g_monitors;
std::optional<std::vector<AppBar>> g_bars;
const char* const OwnBarProperty = "zelnoriOwnAppBar";

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

using x11::atom;
using x11::cardinals;

// What was last read from the server, kept until the server reports a change that may touch it,
// and never longer than a second (for a window manager that does not report each one): the
// panel's timer asks for both ten times a second, and each fresh read is a wait for the server.
constexpr int KeptMs = 1000;

struct KeptBars {
    bool valid = false;
    xcb_window_t own = 0;
    int width = 0, height = 0;
    std::vector<AppBar> bars;
    QDeadlineTimer until;
} g_keptBars;

struct KeptFrame {
    bool valid = false;
    xcb_window_t window = 0;
    QRect frame;
    QDeadlineTimer until;
} g_keptFrame;

// Listens to the server once: a window listed or gone and a changed work area (which the window
// manager sets again whenever a bar's strut changes) make the bars stale; the panel's window
// moved, resized, mapped, unmapped or given another frame makes its frame stale.
void watchServer() {
    static const bool listening = [] {
        x11::listen([](const xcb_generic_event_t* e) {
            const auto frameEvent = [](const auto* ev) {
                if (ev->window == g_keptFrame.window) g_keptFrame.valid = false;
            };
            switch (e->response_type & 0x7f) {
            case XCB_PROPERTY_NOTIFY: {
                const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
                xcb_connection_t* c = x11::connection();
                if (!c) return;
                if (p->window == g_keptFrame.window && p->atom == atom(c, "_NET_FRAME_EXTENTS"))
                    g_keptFrame.valid = false;
                if (p->atom == atom(c, "_NET_CLIENT_LIST") || p->atom == atom(c, "_NET_WORKAREA") ||
                    p->atom == atom(c, "_NET_WM_STRUT_PARTIAL") || p->atom == atom(c, "_NET_WM_STRUT"))
                    g_keptBars.valid = false;
                return;
            }
            case XCB_CONFIGURE_NOTIFY:
                return frameEvent(reinterpret_cast<const xcb_configure_notify_event_t*>(e));
            case XCB_REPARENT_NOTIFY:
                return frameEvent(reinterpret_cast<const xcb_reparent_notify_event_t*>(e));
            case XCB_MAP_NOTIFY:
                return frameEvent(reinterpret_cast<const xcb_map_notify_event_t*>(e));
            case XCB_UNMAP_NOTIFY:
                return frameEvent(reinterpret_cast<const xcb_unmap_notify_event_t*>(e));
            default:
                return;
            }
        });
        return true;
    }();
    (void)listening;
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
    xcb_connection_t* c = x11::connection();
    if (!c) {
        for (const QScreen* s : QGuiApplication::screens())
            barsBetween(s->geometry(), s->availableGeometry(), out);
        return out;
    }
    watchServer();
    // Struts count from the edges of the whole desktop, as large as the monitors span now.
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QRect desktop = primary ? primary->virtualGeometry() : QRect();
    const int width = desktop.right() + 1, height = desktop.bottom() + 1;
    const xcb_window_t ownId =
        own && own->testAttribute(Qt::WA_WState_Created) ? xcb_window_t(own->winId()) : 0;
    KeptBars& kept = g_keptBars;
    if (kept.valid && kept.own == ownId && !kept.until.hasExpired() && kept.width == width &&
        kept.height == height)
        return kept.bars;
    const xcb_atom_t partial = atom(c, "_NET_WM_STRUT_PARTIAL"), whole = atom(c, "_NET_WM_STRUT");
    // Every request first, then the replies: one wait for the server, however many windows.
    std::vector<std::uint32_t> clients =
        cardinals(c, x11::root(c), atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 4096);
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
    kept = {true, ownId, width, height, out, QDeadlineTimer(KeptMs)};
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
    xcb_connection_t* c = x11::connection();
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
    xcb_connection_t* c = x11::connection();
    if (!c || !window->testAttribute(Qt::WA_WState_Created) || !window->isVisible())
        return window->frameGeometry();
    watchServer();
    const auto id = xcb_window_t(window->winId());
    KeptFrame& kept = g_keptFrame;
    if (kept.valid && kept.window == id && !kept.until.hasExpired()) return kept.frame;
    kept.window = id; // from now on its changes are heard
    kept.valid = false;
    // The three questions at once: one wait for the server.
    const xcb_get_geometry_cookie_t geoAsked = xcb_get_geometry(c, id);
    const xcb_translate_coordinates_cookie_t atAsked = xcb_translate_coordinates(c, id, x11::root(c), 0, 0);
    const xcb_get_property_cookie_t extentsAsked =
        xcb_get_property(c, 0, id, atom(c, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4);
    Reply<xcb_get_geometry_reply_t> geo(xcb_get_geometry_reply(c, geoAsked, nullptr), &std::free);
    Reply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(c, atAsked, nullptr),
                                                &std::free);
    Reply<xcb_get_property_reply_t> extents(xcb_get_property_reply(c, extentsAsked, nullptr), &std::free);
    if (!geo || !at) return window->frameGeometry();
    int l = 0, r = 0, t = 0, b = 0;
    if (extents && extents->format == 32 && xcb_get_property_value_length(extents.get()) >= 16) {
        const auto* e = static_cast<const std::uint32_t*>(xcb_get_property_value(extents.get()));
        l = int(e[0]), r = int(e[1]), t = int(e[2]), b = int(e[3]);
    }
    const QRect frame(at->dst_x - l, at->dst_y - t, geo->width + l + r, geo->height + t + b);
    kept = {true, id, frame, QDeadlineTimer(KeptMs)};
    return frame;
}

void moveFrameTo(QWidget* window, QPoint pos) {
    xcb_connection_t* c = x11::connection();
    if (!c || !window->isVisible()) {
        window->move(pos);
        return;
    }
    const auto id = xcb_window_t(window->winId());
    if (g_keptFrame.window == id) g_keptFrame.valid = false; // it is asked to move
    const xcb_window_t root = x11::root(c);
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
    x11::sendToRoot(c, id, "_NET_MOVERESIZE_WINDOW",
                    (isStatic ? StaticGravity : NorthWestGravity) | WithX | WithY | FromPager,
                    std::uint32_t(at.x()), std::uint32_t(at.y()));
}

} // namespace plat
