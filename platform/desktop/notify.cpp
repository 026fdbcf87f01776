// Desktop notifications through org.freedesktop.Notifications on the session bus.
#include "platform/desktop/notify.h"
#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>
#include <cstdio>

namespace plat {

namespace {

class DesktopNotifier : public Notifier {
  public:
    void notify(const QString& title, const QString& text) override {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return;
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
        call << QStringLiteral("ぬもZelnori") << 0u << QStringLiteral("dialog-error") << title << text
             << QStringList() << QVariantMap() << -1;
        // The program is about to end: the call is sent and its answer awaited for a moment at
        // most, so that the message leaves before the process does.
        bus.call(call, QDBus::Block, 1000);
    }
};

DesktopNotifier g_real;
Notifier* g_current = nullptr;

} // namespace

Notifier& notifier() {
    return g_current ? *g_current : g_real;
}

void setNotifier(Notifier* n) {
    g_current = n;
}

void RecordingNotifier::notify(const QString& title, const QString& text) {
    notes.push_back({title, text});
}

void reportWithoutWaiting(const QString& title, const QString& text) {
    const QByteArray line =
        (QStringLiteral("zelnori: %1: %2\n").arg(title, QString(text).replace('\n', ' '))).toLocal8Bit();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
    notifier().notify(title, text);
}

void backupFailureNotice(const QString& text) {
    reportWithoutWaiting(QStringLiteral("バックアップエラー"), text);
}

} // namespace plat
