// The notification area over QSystemTrayIcon.
//
// Qt reports a click on the icon as an activation: Trigger for the left button, Context for
// the right one (the icon has no menu of its own), DoubleClick and MiddleClick. They reach the
// owner as the button-up messages a Windows shell sends. Moving the pointer over the icon is
// not reported by Qt; on Windows it was a message the program ignored.
#include "platform/desktop/tray.h"
#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>
#include <memory>

namespace plat {

namespace {

long mouseMessageOf(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        return WM_LBUTTONUP;
    case QSystemTrayIcon::Context:
        return WM_RBUTTONUP;
    case QSystemTrayIcon::DoubleClick:
        return WM_LBUTTONDBLCLK;
    case QSystemTrayIcon::MiddleClick:
        return WM_MBUTTONUP;
    default:
        return WM_MOUSEMOVE;
    }
}

class RealTray : public Tray {
  public:
    bool disabled = false;

    bool notifyIcon(int message, const NotifyIconData& data) override {
        if (disabled) return false;
        const auto key = std::make_pair(data.hWnd, data.uID);
        auto it = icons_.find(key);
        switch (message) {
        case NIM_ADD: {
            if (it != icons_.end()) return false;
            // Without a notification area show() would "succeed" and nothing would be seen.
            if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
            auto icon = std::unique_ptr<QSystemTrayIcon, Later>(new QSystemTrayIcon);
            apply(icon.get(), data);
            QObject::connect(
                icon.get(), &QSystemTrayIcon::activated, icon.get(),
                [this, key](QSystemTrayIcon::ActivationReason reason) {
                    const auto found = icons_.find(key);
                    if (found == icons_.end() || !found->second.callback) return;
                    const auto callback = found->second.callback;
                    callback(found->second.uCallbackMessage, mouseMessageOf(reason));
                },
                // Queued: Qt reports from inside the icon's own mouse event, and
                // the owner may delete the icon.
                Qt::QueuedConnection);
            icon->show();
            if (!icon->isVisible()) return false;
            icons_.emplace(key, Entry{std::move(icon), data.callback, data.uCallbackMessage});
            return true;
        }
        case NIM_MODIFY:
            if (it == icons_.end()) return false;
            apply(it->second.icon.get(), data);
            if (data.uFlags & NIF_MESSAGE) {
                it->second.callback = data.callback;
                it->second.uCallbackMessage = data.uCallbackMessage;
            }
            return true;
        case NIM_DELETE:
            if (it == icons_.end()) return false;
            it->second.icon->hide();
            icons_.erase(it);
            return true;
        default:
            return false;
        }
    }

    bool areaAvailable() const override { return !disabled && QSystemTrayIcon::isSystemTrayAvailable(); }

  private:
    // An icon is deleted once the event it may be reporting has been handled.
    struct Later {
        void operator()(QSystemTrayIcon* icon) const { icon->deleteLater(); }
    };
    struct Entry {
        std::unique_ptr<QSystemTrayIcon, Later> icon;
        std::function<void(unsigned, long)> callback;
        unsigned uCallbackMessage;
    };

    static void apply(QSystemTrayIcon* icon, const NotifyIconData& data) {
        if (data.uFlags & NIF_ICON) icon->setIcon(QIcon(data.hIcon));
        if (data.uFlags & NIF_TIP) icon->setToolTip(data.szTip.left(63));
    }

    std::map<std::pair<const void*, unsigned>, Entry> icons_;
};

RealTray& realTray() {
    static RealTray* t = new RealTray; // icons live until the end, past static destruction
    return *t;
}

Tray* g_tray = nullptr;

} // namespace

Tray& tray() {
    return g_tray ? *g_tray : realTray();
}

void setTray(Tray* t) {
    g_tray = t;
}

void disableRealTray() {
    realTray().disabled = true;
}

bool FakeTray::notifyIcon(int message, const NotifyIconData& data) {
    calls.push_back(
        {message, data.uID, data.uFlags, data.uCallbackMessage, data.szTip, !data.hIcon.isNull()});
    const auto key = std::make_pair(data.hWnd, data.uID);
    switch (message) {
    case NIM_ADD:
        if (!available || icons.count(key)) return false;
        icons.emplace(key, data);
        return true;
    case NIM_MODIFY:
        return available && icons.count(key);
    case NIM_DELETE:
        return icons.erase(key) > 0;
    default:
        return false;
    }
}

bool FakeTray::mouse(long mouseMessage) {
    if (icons.size() != 1) return false;
    const NotifyIconData data = icons.begin()->second;
    if (data.callback) data.callback(data.uCallbackMessage, mouseMessage);
    return true;
}

} // namespace plat
