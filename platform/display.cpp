/*
 * Picks the Qt platform order when a Wayland display is set and no platform was chosen, trying X11
 * through XWayland first, and words the notice about which platform the program got.
 */
#include "platform/display.h"

namespace plat {

QByteArray preferredPlatform(const QByteArray& waylandDisplay, const QByteArray& chosenPlatform) {
    if (waylandDisplay.isEmpty() || !chosenPlatform.isEmpty()) return {};
    return QByteArrayLiteral("xcb;wayland");
}

QString platformNotice(const QByteArray& preferred, const QString& platformName) {
    if (preferred.isEmpty()) return {};
    if (platformName == QLatin1String("xcb"))
        return QStringLiteral("zelnori: Wayland セッションのため XWayland (X11) で動かします。");
    return QStringLiteral("zelnori: X サーバーが見つからないため Wayland で動かします。"
                          "パネルの左上への固定、自動的に隠す機能、ツールチップの消去は働きません。");
}

} // namespace plat
