// Shutting down and restarting through logind.
//
// Windows needed a privilege for ExitWindowsEx; here logind decides, asking polkit, which may
// ask the user for a password (the call is interactive). The call is sent without waiting: the
// answer comes through the event loop, so the panel and its clock go on meanwhile; it gets a
// generous time limit. Logging off alone has no counterpart and is refused.
#include "platform/desktop/power.h"
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <utility>

namespace plat {

namespace {

// Time for the user to answer a password request of polkit.
constexpr int CallTimeoutMs = 5 * 60 * 1000;

class RealPower : public Power {
  public:
    bool disabled = false;

    void exitWindowsEx(unsigned flags, unsigned, PowerAnswer answer) override {
        auto fail = [&answer](const QString& text) {
            if (answer) answer(false, text);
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
        auto* w =
            new QDBusPendingCallWatcher(bus.asyncCall(call, CallTimeoutMs), QCoreApplication::instance());
        QObject::connect(w, &QDBusPendingCallWatcher::finished, w, [answer](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            const QDBusPendingReply<> reply = *w;
            if (!answer) return;
            if (!reply.isError()) {
                answer(true, QString());
                return;
            }
            const QString name = reply.error().name();
            if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
                name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
                answer(false, QStringLiteral("ログインマネージャー (logind) が動いていません。"));
            else if (name == QLatin1String("org.freedesktop.DBus.Error.AccessDenied") ||
                     name == QLatin1String("org.freedesktop.DBus.Error.InteractiveAuthorizationRequired"))
                answer(false, QStringLiteral("この操作は許可されていません。"));
            else
                answer(false, reply.error().message().isEmpty() ? name : reply.error().message());
        });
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

void RecordingPower::exitWindowsEx(unsigned flags, unsigned reserved, PowerAnswer answer) {
    calls.push_back({flags, reserved});
    held = std::move(answer);
    if (!hold) answerHeld();
}

void RecordingPower::answerHeld() {
    PowerAnswer a = std::exchange(held, nullptr);
    if (a) a(accept, accept ? QString() : refusal);
}

} // namespace plat
