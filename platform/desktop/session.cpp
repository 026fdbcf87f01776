// The end of the program from outside, brought onto the event loop.
//
// Signal handlers may do almost nothing, so they only write one byte into a socket pair; a
// notifier on the other end runs the handler from the event loop. Signals that follow while the
// end saves are held, so that the desktop's TERM and HUP at logout, or a TERM sent to the
// process and then to its group, cannot cut the save short; once the save has run for more than
// HungSaveSeconds, a further signal ends the program the default way, so that a hung disk can
// still be left.
#include "platform/desktop/session.h"
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QGuiApplication>
#include <QObject>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace plat {

namespace {

int g_fds[2] = {-1, -1};
volatile std::sig_atomic_t g_done = 0; // the handler has run
// Monotonic second at which the end's save began; 0 while it has not.
std::atomic<long long> g_saveStart{0};
static_assert(std::atomic<long long>::is_always_lock_free);

long long monotonicSeconds() {
    struct timespec ts = {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec + 1; // never 0
}

void onSignal(int sig) {
    const int saved = errno;
    const long long began = g_saveStart.load();
    if (began != 0 && monotonicSeconds() - began > HungSaveSeconds) {
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    if (!g_done) {
        const char c = char(sig);
        const ssize_t r = ::write(g_fds[0], &c, 1);
        (void)r;
    }
    errno = saved;
}

class EndWatcher : public QObject {
    Q_OBJECT
  public:
    std::function<void()> handler;
    QDBusUnixFileDescriptor inhibitor; // held open: logind waits for us until it is closed

    void run() {
        if (g_done || !handler) return;
        g_done = 1;
        const std::function<void()> h = handler;
        h();
        inhibitor = QDBusUnixFileDescriptor(); // saving is done: let the shutdown go on
    }

  public slots:
    void prepareForShutdown(bool starting) {
        if (starting) run();
    }
};

EndWatcher* g_watcher = nullptr;

bool g_held = false;

void installSignals() {
    holdEndSignals();
    if (g_fds[1] < 0) return;
    auto* notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, g_watcher);
    QObject::connect(notifier, &QSocketNotifier::activated, g_watcher, [] {
        char buf[16];
        while (::recv(g_fds[1], buf, sizeof buf, MSG_DONTWAIT) > 0) {
        }
        g_watcher->run();
    });
    // Signals that came before the event loop could hear them wait in the socket: the notifier
    // sees them at its first look.
}

} // namespace

void holdEndSignals() {
    if (g_held) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_fds) != 0) return;
    g_held = true;
    ::fcntl(g_fds[0], F_SETFL, ::fcntl(g_fds[0], F_GETFL) | O_NONBLOCK);
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // One end signal at a time in the handler: two at once never interleave.
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&sa.sa_mask, sig);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &sa, nullptr);
}

void releaseEndSignals() {
    if (!g_held) return;
    g_held = false;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        std::signal(sig, SIG_DFL);
    char buf[16];
    int pending = 0;
    for (ssize_t n; (n = ::recv(g_fds[1], buf, sizeof buf, MSG_DONTWAIT)) > 0;)
        pending = buf[n - 1];
    ::close(g_fds[0]);
    ::close(g_fds[1]);
    g_fds[0] = g_fds[1] = -1;
    if (pending) std::raise(pending);
}

namespace {

// A delay lock on shutdown from logind, so that a shutdown started elsewhere waits until the
// settings and the page are saved. Without a system bus or logind there is simply none.
void installInhibitor() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return;
    const QString service = QStringLiteral("org.freedesktop.login1");
    const QString path = QStringLiteral("/org/freedesktop/login1");
    const QString iface = QStringLiteral("org.freedesktop.login1.Manager");
    bus.connect(service, path, iface, QStringLiteral("PrepareForShutdown"), g_watcher,
                SLOT(prepareForShutdown(bool)));
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, iface, QStringLiteral("Inhibit"));
    call << QStringLiteral("shutdown") << QStringLiteral("ぬもZelnori")
         << QStringLiteral("設定とページを保存します") << QStringLiteral("delay");
    auto* w = new QDBusPendingCallWatcher(bus.asyncCall(call), g_watcher);
    QObject::connect(w, &QDBusPendingCallWatcher::finished, g_watcher, [](QDBusPendingCallWatcher* w) {
        QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
        if (!reply.isError() && !g_done) g_watcher->inhibitor = reply.value();
        w->deleteLater();
    });
}

} // namespace

void delayShutdownWhileRunning() {
    // Once: the system bus's connection (and the thread that serves it) for the lock's life.
    static bool installed = false;
    if (!g_watcher || std::exchange(installed, true)) return;
    installInhibitor();
}

void endSaveBegins() {
    long long expected = 0;
    g_saveStart.compare_exchange_strong(expected, monotonicSeconds());
}

int endSaveSeconds() {
    const long long began = g_saveStart.load();
    return began == 0 ? -1 : int(monotonicSeconds() - began);
}

void endWaitsForUser() {
    g_saveStart = 0;
}

void endDeclined() {
    g_saveStart = 0;
    g_done = 0;
}

void onExternalEnd(std::function<void()> handler) {
    if (!g_watcher) {
        g_watcher = new EndWatcher;
        installSignals();
        if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QObject::connect(app, &QGuiApplication::commitDataRequest, g_watcher, [] { g_watcher->run(); });
        }
    }
    g_watcher->handler = std::move(handler);
    g_done = 0;
    g_saveStart = 0;
}

} // namespace plat

#include "session.moc"
