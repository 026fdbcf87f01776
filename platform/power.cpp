// Shutting down and restarting through logind.
//
// Windows needed a privilege for ExitWindowsEx; here logind decides, asking polkit, which may
// ask the user for a password (the call is interactive). The call waits for that answer, so it
// gets a generous time limit. Logging off alone has no counterpart and is refused.
#include "power.h"
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>

namespace plat {

namespace {

// Time for the user to answer a password request of polkit.
constexpr int CallTimeoutMs = 5 * 60 * 1000;

class RealPower : public Power {
  public:
    bool disabled = false;

    bool exitWindowsEx(unsigned flags, unsigned, QString* why) override {
        auto fail = [why](const QString& text) {
            if (why) *why = text;
            return false;
        };
        const QString method = logindMethodFor(flags);
        if (method.isEmpty()) return fail(QStringLiteral("この終了の方法には対応していません。"));
        if (disabled) return fail(QStringLiteral("このプログラムでは電源の操作が禁止されています。"));
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected()) return fail(QStringLiteral("システムのメッセージバスに接続できません。"));
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), method);
        call << true; // interactive: polkit may ask for a password
        call.setInteractiveAuthorizationAllowed(true);
        const QDBusMessage reply = bus.call(call, QDBus::Block, CallTimeoutMs);
        if (reply.type() == QDBusMessage::ErrorMessage) {
            const QString name = reply.errorName();
            if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
                name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
                return fail(QStringLiteral("ログインマネージャー (logind) が動いていません。"));
            if (name == QLatin1String("org.freedesktop.DBus.Error.AccessDenied") ||
                name == QLatin1String("org.freedesktop.DBus.Error.InteractiveAuthorizationRequired"))
                return fail(QStringLiteral("この操作は許可されていません。"));
            return fail(reply.errorMessage().isEmpty() ? name : reply.errorMessage());
        }
        return true;
    }
};

RealPower g_real;
Power* g_power = nullptr;

} // namespace

QString logindMethodFor(unsigned flags) {
    if (flags & EWX_REBOOT) return QStringLiteral("Reboot");
    if (flags & (EWX_SHUTDOWN | EWX_POWEROFF)) return QStringLiteral("PowerOff");
    return QString();
}

Power& power() {
    return g_power ? *g_power : g_real;
}

void setPower(Power* p) {
    g_power = p;
}

void disableRealPower() {
    g_real.disabled = true;
}

bool RecordingPower::exitWindowsEx(unsigned flags, unsigned reserved, QString* why) {
    calls.push_back({flags, reserved});
    if (!accept && why) *why = refusal;
    return accept;
}

} // namespace plat
