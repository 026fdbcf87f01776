/*
 * Thin helpers over the XCB connection the Qt xcb platform already holds: finding it and the root
 * window, interning atoms with a cache, reading 32-bit properties, sending client messages to the
 * root, and passing native events to registered listeners. Replies from XCB are allocated with
 * malloc and released by the free deleter in Reply. The helpers that take a connection expect a
 * non-null one, which connection() gives only under the xcb platform.
 */
#include "platform/desktop/x11.h"
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace plat::x11 {

namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Hands each event to the listeners; lets the toolkit handle it as always.
class Listeners : public QAbstractNativeEventFilter {
  public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        // Only XCB events are passed on; anything else goes untouched to the toolkit.
        if (type != "xcb_generic_event_t") return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        for (const auto& heard : heard_)
            heard(e);
        // False lets Qt handle the event as well.
        return false;
    }
    std::vector<std::function<void(const xcb_generic_event_t*)>> heard_;
};

} // namespace

xcb_connection_t* connection() {
    // Any other platform, Wayland for example, gives null, and callers then skip their X11 work.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* native = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return native ? native->connection() : nullptr;
}

xcb_window_t root(xcb_connection_t* c) {
    // The first screen's root.
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    static std::map<std::string, xcb_atom_t> known;
    static xcb_connection_t* knownFor = nullptr;
    // Atom values belong to one server connection, so the cache starts again when the connection
    // changes.
    if (knownFor != c) {
        known.clear();
        knownFor = c;
    }
    if (const auto it = known.find(name); it != known.end()) return it->second;
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // XCB_ATOM_NONE is not cached, so a failed lookup is retried on the next call.
    if (a != XCB_ATOM_NONE) known.emplace(name, a);
    return a;
}

std::vector<std::uint32_t> cardinals(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property,
                                     xcb_atom_t type, std::uint32_t count) {
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, count), nullptr), &std::free);
    // A missing property has format 0 and gives an empty list, as does one of 8 or 16 bits.
    if (!reply || reply->format != 32) return {};
    const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes, so 8 bytes give 2 values.
    const int n = xcb_get_property_value_length(reply.get()) / 4;
    return std::vector<std::uint32_t>(v, v + n);
}

void sendToRoot(xcb_connection_t* c, xcb_window_t window, const char* type, std::uint32_t d0,
                std::uint32_t d1, std::uint32_t d2, std::uint32_t d3) {
    xcb_client_message_event_t ev;
    // Zeroing leaves every unset field and the fifth data word at 0.
    std::memset(&ev, 0, sizeof ev);
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = atom(c, type);
    ev.data.data32[0] = d0;
    ev.data.data32[1] = d1;
    ev.data.data32[2] = d2;
    ev.data.data32[3] = d3;
    // These masks make the message reach a window manager listening on the root window.
    xcb_send_event(c, 0, root(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
    // Flushed so the request leaves now instead of waiting in XCB's buffer.
    xcb_flush(c);
}

void listen(std::function<void(const xcb_generic_event_t*)> heard) {
    // Lives until the process ends, as the toolkit may walk its filter list at its end.
    static Listeners* const listeners = new Listeners;
    static QCoreApplication* installedOn = nullptr;
    // Without an application yet, the listener is stored but hears nothing until a later call
    // finds one; a new application instance gets the filter too.
    if (QCoreApplication* app = QCoreApplication::instance(); app && app != installedOn) {
        app->installNativeEventFilter(listeners);
        installedOn = app;
    }
    listeners->heard_.push_back(std::move(heard));
    // The root's property changes reach this client too (the toolkit asks for them already;
    // asking again keeps whatever else it asked for).
    if (xcb_connection_t* c = connection()) {
        const xcb_window_t r = root(c);
        Reply<xcb_get_window_attributes_reply_t> attrs(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, r), nullptr), &std::free);
        // The mask is changed only when property changes are missing, and the OR keeps every bit
        // already set.
        if (attrs && !(attrs->your_event_mask & XCB_EVENT_MASK_PROPERTY_CHANGE)) {
            const std::uint32_t mask = attrs->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(c, r, XCB_CW_EVENT_MASK, &mask);
            xcb_flush(c);
        }
    }
}

} // namespace plat::x11
