#pragma once
// The notification area of the taskbar (Shell_NotifyIconA).
//
// An icon is known by its owner window and its number, as on Windows. The owner learns of the
// mouse over its icon through the record's callback: the callback message, with the mouse
// message (WM_LBUTTONUP, WM_RBUTTONUP ...) as its second value. The real tray shows a
// QSystemTrayIcon; tests install FakeTray, which records every request and lets a test click.
#include <QPixmap>
#include <QString>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace plat {

enum NotifyIconMessage { NIM_ADD = 0, NIM_MODIFY = 1, NIM_DELETE = 2 };
enum NotifyIconFlags { NIF_MESSAGE = 1, NIF_ICON = 2, NIF_TIP = 4 };
enum MouseMessage {
    WM_MOUSEMOVE = 0x200,
    WM_LBUTTONDOWN = 0x201,
    WM_LBUTTONUP = 0x202,
    WM_LBUTTONDBLCLK = 0x203,
    WM_RBUTTONDOWN = 0x204,
    WM_RBUTTONUP = 0x205,
    WM_MBUTTONUP = 0x208,
};

// The NOTIFYICONDATA record in the fields the program uses.
struct NotifyIconData {
    unsigned cbSize = 88;
    const void* hWnd = nullptr; // the owner window
    unsigned uID = 0;
    unsigned uFlags = 0;
    unsigned uCallbackMessage = 0;
    QPixmap hIcon;
    QString szTip; // at most 63 characters are shown
    // The owner's window procedure for the callback message: (message, mouse message).
    std::function<void(unsigned message, long lParam)> callback;
};

class Tray {
  public:
    virtual ~Tray() = default;
    // Shell_NotifyIconA: true when the shell carried the request out. NIM_ADD fails for an icon
    // that is already there and where no notification area is available.
    virtual bool notifyIcon(int message, const NotifyIconData& data) = 0;
    // Whether a notification area is there now (its host may go away while icons are in it).
    virtual bool areaAvailable() const = 0;
};

Tray& tray();
void setTray(Tray* t); // not owned; nullptr restores the real one
// After this call the real tray refuses every request and never shows an icon (test programs).
void disableRealTray();

inline bool Shell_NotifyIcon(int message, const NotifyIconData& data) {
    return tray().notifyIcon(message, data);
}

class FakeTray : public Tray {
  public:
    struct Call {
        int message;
        unsigned uID;
        unsigned uFlags;
        unsigned uCallbackMessage;
        QString szTip;
        bool iconSet;
    };
    std::vector<Call> calls;
    bool available = true; // false: no notification area (every NIM_ADD fails)
    // Icons in the area now, by owner and number.
    std::map<std::pair<const void*, unsigned>, NotifyIconData> icons;

    bool notifyIcon(int message, const NotifyIconData& data) override;
    bool areaAvailable() const override { return available; }
    // The mouse over the only icon: its callback gets the callback message and mouseMessage.
    // False when there is not exactly one icon.
    bool mouse(long mouseMessage);
};

} // namespace plat
