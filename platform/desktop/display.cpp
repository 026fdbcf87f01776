/*
 * Decides, before the Qt application exists, which windowing platform to ask Qt for and whether
 * any platform it would try can be reached. preferredPlatform asks for X11 first with Wayland as
 * the fallback, but only on a Wayland session where no platform was chosen; platformNotice then
 * reports which one Qt took. displayProblem walks the same ";" list and probes each entry: for X11
 * an xcb connection, for Wayland Qt's Wayland plugin and then a connect to the compositor's
 * socket. Each probe opens and closes its own connection and keeps no state.
 */
#include "platform/desktop/display.h"
#include <QDir>
#include <QLibraryInfo>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace plat {

QByteArray preferredPlatform(const QByteArray& waylandDisplay, const QByteArray& chosenPlatform) {
    // Example: WAYLAND_DISPLAY "wayland-0" with no chosen platform gives "xcb;wayland"; an X-only
    // session, or any platform the user set, gives empty.
    if (waylandDisplay.isEmpty() || !chosenPlatform.isEmpty()) return {};
    return QByteArrayLiteral("xcb;wayland");
}

QString platformNotice(const QByteArray& preferred, const QString& platformName) {
    // Empty means the session or the user decided, so nothing is printed.
    if (preferred.isEmpty()) return {};
    if (platformName == QLatin1String("xcb"))
        return QStringLiteral("zelnori: Wayland セッションのため XWayland (X11) で動かします。");
    return QStringLiteral("zelnori: X サーバーが見つからないため Wayland で動かします。"
                          "パネルの左上への固定、自動的に隠す機能、ツールチップの消去は働きません。");
}

} // namespace plat

namespace plat {

namespace {

bool x11Opens() {
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    // xcb_connect hands back a connection object even when it fails, so only its error state tells
    // whether the X server answered.
    const bool ok = c && xcb_connection_has_error(c) == 0;
    if (c) xcb_disconnect(c);
    return ok;
}

bool waylandOpens() {
    // Without Qt's Wayland plugin there is nothing to open it with.
    const QDir plugins(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
    if (plugins.entryList({QStringLiteral("libqwayland*.so")}, QDir::Files).isEmpty()) return false;
    QByteArray socket = qgetenv("WAYLAND_DISPLAY");
    if (socket.isEmpty()) socket = "wayland-0";
    // A relative socket name lives in the runtime folder: "wayland-0" with XDG_RUNTIME_DIR
    // "/run/user/N" becomes "/run/user/N/wayland-0".
    if (!socket.startsWith('/')) {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (runtime.isEmpty()) return false;
        socket = runtime + '/' + socket;
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // sun_path must keep a terminating zero from the zeroed addr, so a name that would fill it is
    // refused rather than cut short.
    if (size_t(socket.size()) >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, socket.constData(), size_t(socket.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

} // namespace

QString displayProblem(const QByteArray& platforms) {
    // Empty means Qt's own default, which is judged here as X11.
    const QList<QByteArray> names = (platforms.isEmpty() ? QByteArray("xcb") : platforms).split(';');
    for (const QByteArray& entry : names) {
        // Options after ":" (as in "xcb:option") are dropped, so only the platform name is probed.
        const QByteArray name =
            entry.left(entry.indexOf(':') < 0 ? entry.size() : entry.indexOf(':')).trimmed();
        if (name.isEmpty()) continue;
        if (name == "xcb") {
            if (x11Opens()) return {};
        } else if (name.startsWith("wayland")) {
            if (waylandOpens()) return {};
        } else {
            // A platform other than X11 or Wayland is left to Qt, so no problem is reported.
            return {};
        }
    }
    // Reached only when every X11 or Wayland entry failed, or the list held only empty entries.
    return QStringLiteral(
               "zelnori: 画面を開けません。X サーバー（DISPLAY=%1）にも Wayland（WAYLAND_DISPLAY=%2）にも"
               "接続できませんでした。X サーバーの動いているデスクトップで起動してください。")
        .arg(QString::fromLocal8Bit(qgetenv("DISPLAY")), QString::fromLocal8Bit(qgetenv("WAYLAND_DISPLAY")));
}

} // namespace plat
