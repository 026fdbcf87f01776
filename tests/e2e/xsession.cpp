#include "xsession.h"
#include "platform/desktop/screen.h"
#include "support/waits.h"
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <csignal>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {

QSize splashSize() {
    return QSize(plat::twipsToPx(4740), plat::twipsToPx(2580));
}

XSession::XSession(Manager manager, QSize screen) : screen_(screen) {
    log_.open();
    // Every session takes a display number of its own from a wide range instead of the lowest
    // free one: a server that another test is shutting down at the same moment still removes
    // the socket file and the lock of its number, and a new server on that same number would
    // lose them. A number in use (or just left) makes that server fail; the next try takes
    // another number. The display must then answer a client before the session counts as up.
    static quint32 tries = quint32(getpid()) * 2654435761u;
    for (int attempt = 0; attempt < 8 && display_.isEmpty(); ++attempt) {
        tries += 7919u;
        const int number = 200 + int(tries % 3800u);
        if (startServer(number) && answers()) break;
        stopServer();
        display_.clear();
    }
    if (!display_.isEmpty() && manager == Manager::Openbox) managed_ = startWindowManager();
}

bool XSession::startServer(int number) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    xvfb_.setProgram("Xvfb");
    xvfb_.setStandardOutputFile(log_.fileName(), QIODevice::Append);
    xvfb_.setStandardErrorFile(log_.fileName(), QIODevice::Append);
    // The write end is inherited by Xvfb, which writes the display number to it once it is ready.
    // -noreset: a display that resets whenever its last client leaves would refuse, for that
    // moment, the program that connects next.
    xvfb_.setArguments({":" + QString::number(number), "-displayfd", QString::number(fds[1]), "-screen", "0",
                        QStringLiteral("%1x%2x24").arg(screen_.width()).arg(screen_.height()), "-nolisten",
                        "tcp", "-noreset"});
    xvfb_.start();
    if (!xvfb_.waitForStarted(5000)) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    close(fds[1]);
    QByteArray reported;
    char c;
    // Xvfb that cannot take the number ends, and the pipe reads end of file.
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        reported += c;
    close(fds[0]);
    if (reported.isEmpty()) return false;
    display_ = ":" + QString::fromLatin1(reported);
    return true;
}

bool XSession::answers() const {
    return testenv::waitUntil(
        [this] {
            return xvfb_.state() == QProcess::Running &&
                   !run("xdpyinfo", {"-queryExtensions"}, 5000).isEmpty();
        },
        10000, 100);
}

void XSession::stopServer() {
    if (xvfb_.state() != QProcess::NotRunning) {
        xvfb_.terminate();
        if (!xvfb_.waitForFinished(5000)) {
            xvfb_.kill();
            xvfb_.waitForFinished(5000);
        }
    }
}

QString XSession::serverLog() const {
    QFile f(log_.fileName());
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
}

XSession::~XSession() {
    if (wm_.state() != QProcess::NotRunning) {
        wm_.terminate();
        wm_.waitForFinished(5000);
    }
    stopServer();
}

QString XSession::run(const QString& program, const QStringList& args, int timeoutMs) const {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display_);
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool XSession::startWindowManager() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display_);
    // The window manager reads the system's own configuration, not the tests' private one.
    for (const char* var : {"XDG_CONFIG_DIRS", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
        env.remove(QString::fromLatin1(var));
    wm_.setProcessEnvironment(env);
    wm_.setProgram("openbox");
    wm_.setArguments({"--sm-disable"});
    wm_.start();
    if (!wm_.waitForStarted(5000)) return false;
    return testenv::waitUntil([this] { return run("wmctrl", {"-m"}).contains("Openbox"); }, 20000, 100);
}

bool XSession::syncWindowManager(int timeoutMs) const {
    desktops_ = desktops_ == 2 ? 3 : 2;
    const QString want = QStringLiteral("= %1").arg(desktops_);
    run("wmctrl", {"-n", QString::number(desktops_)});
    return testenv::waitUntil(
        [&] {
            return run("xprop", {"-root", "_NET_NUMBER_OF_DESKTOPS"}).trimmed().endsWith(want);
        },
        timeoutMs, 50);
}

Program::Program(const XSession& x, const QString& dataHomeParent) : x_(x) {
    xdgData_ = dataHomeParent.isEmpty() ? dir_.path() + "/data" : dataHomeParent;
    QDir().mkpath(xdgData_);
    QDir().mkpath(dir_.path() + "/config");
}

QString Program::configHome() const {
    return dir_.path() + "/config";
}

Program::~Program() {
    if (proc_.state() != QProcess::NotRunning) {
        proc_.kill();
        proc_.waitForFinished(5000);
    }
}

QString Program::dataHome() const {
    return xdgData_ + "/zelnori";
}
QString Program::windowsDir() const {
    return dataHome() + "/drive_c/WINDOWS";
}

void Program::start(const std::function<void(QProcessEnvironment&)>& adjust, bool captureErrors) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", x_.display());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("XDG_DATA_HOME", xdgData_);
    env.insert("XDG_CONFIG_HOME", dir_.path() + "/config");
    // Backups, caches and the socket of later starts stay in the test's folder.
    env.insert("XDG_STATE_HOME", dir_.path() + "/state");
    env.insert("XDG_CACHE_HOME", dir_.path() + "/cache");
    QDir().mkpath(dir_.path() + "/runtime");
    QFile::setPermissions(dir_.path() + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert("XDG_RUNTIME_DIR", dir_.path() + "/runtime");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    env.remove("SESSION_MANAGER");
    if (adjust) adjust(env);
    proc_.setProcessEnvironment(env);
    proc_.setProcessChannelMode(captureErrors ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
    // A process group of its own (see step()): a program stopped in the test's group would be
    // woken by SIGHUP and SIGCONT once that group is orphaned, which another test's end can do.
    proc_.setChildProcessModifier([] { ::setpgid(0, 0); });
    proc_.start(QStringLiteral(ZELNORI_BINARY), {});
    proc_.waitForStarted(10000);
}

bool Program::waitForFile(const QString& hostPath, int timeoutMs) const {
    return testenv::waitUntil([&] { return QFile::exists(hostPath); }, timeoutMs, 100);
}

QString Program::currentMainWindowId() const {
    const QString pid = QString::number(proc_.processId());
    const QStringList ids =
        x_.run("xdotool", {"search", "--onlyvisible", "--pid", pid}).split('\n', Qt::SkipEmptyParts);
    QString best;
    int bestHeight = 0;
    for (const QString& id : ids) {
        const QString g = x_.run("xdotool", {"getwindowgeometry", "--shell", id});
        const auto m = QRegularExpression("HEIGHT=(\\d+)").match(g);
        if (m.hasMatch() && m.captured(1).toInt() > bestHeight) {
            bestHeight = m.captured(1).toInt();
            best = id;
        }
    }
    // The panel is the full-height window; the splash is much lower.
    return bestHeight > 400 ? best : QString();
}

QString Program::mainWindowId(int timeoutMs) const {
    QString id;
    testenv::waitUntil(
        [&] {
            id = currentMainWindowId();
            return !id.isEmpty();
        },
        timeoutMs, 200);
    return id;
}

bool Program::splashShown() const {
    return !windowsOfSize(splashSize()).isEmpty();
}

QString Program::waitForStart(int timeoutMs) const {
    // The splash is shown before the panel: once the panel is mapped, a splash that is not on the
    // screen has gone.
    QString id;
    testenv::waitUntil(
        [&] {
            if (id.isEmpty()) id = currentMainWindowId();
            return !id.isEmpty() && !splashShown();
        },
        timeoutMs, 100);
    return !id.isEmpty() && !splashShown() ? id : QString();
}

QString XSession::openOtherWindow(QProcess& other, const QString& name) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display_);
    other.setProcessEnvironment(env);
    other.start("xmessage", {"-name", name, "-geometry", "300x200+300+200", name});
    if (!other.waitForStarted(5000)) return {};
    QString id;
    testenv::waitUntil(
        [&] {
            // xmessage sets no _NET_WM_PID: it is found by its instance name.
            id = run("xdotool", {"search", "--onlyvisible", "--classname", name})
                     .section('\n', 0, 0)
                     .trimmed();
            return !id.isEmpty();
        },
        20000, 100);
    return id;
}

bool Program::sync(int timeoutMs) const {
    const QString id = currentMainWindowId();
    if (id.isEmpty()) return false;
    const auto before = xwindow(x_, id);
    if (!before) return false;
    const QPoint home = before->client.topLeft();
    const QPoint away = home + QPoint(17, 0);
    // --sync: xdotool returns once it has seen the window away from where it was.
    x_.run("xdotool", {"windowmove", "--sync", id, QString::number(away.x()), QString::number(away.y())});
    const auto at = [&] {
        const auto w = xwindow(x_, id);
        return w ? w->client.topLeft() : QPoint(-1, -1);
    };
    return testenv::waitUntil([&] { return at() == home; }, timeoutMs, 20);
}

QStringList Program::windowsOfSize(QSize size) const {
    QStringList found;
    const QString pid = QString::number(proc_.processId());
    for (const QString& id : x_.run("xdotool", {"search", "--pid", pid}).split('\n', Qt::SkipEmptyParts)) {
        const auto w = xwindow(x_, id);
        if (w && w->viewable && w->client.size() == size) found << id;
    }
    return found;
}

std::optional<XWindow> xwindow(const XSession& x, const QString& id) {
    const QString info = x.run("xwininfo", {"-id", id});
    if (info.isEmpty()) return std::nullopt;
    auto num = [&](const char* label) {
        return QRegularExpression(QString::fromLatin1(label) + ":\\s+(-?\\d+)")
            .match(info)
            .captured(1)
            .toInt();
    };
    XWindow w;
    w.client = QRect(num("Absolute upper-left X"), num("Absolute upper-left Y"), num("Width"), num("Height"));
    w.viewable = info.contains("IsViewable");
    // _NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom
    const auto m = QRegularExpression("= (\\d+), (\\d+), (\\d+), (\\d+)")
                       .match(x.run("xprop", {"-id", id, "_NET_FRAME_EXTENTS"}));
    if (m.hasMatch())
        w.frame = QMargins(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(2).toInt(),
                           m.captured(4).toInt());
    return w;
}

std::optional<QRect> Program::mainWindowGeometry(int timeoutMs) const {
    const QString id = mainWindowId(timeoutMs);
    if (id.isEmpty()) return std::nullopt;
    const QString g = x_.run("xdotool", {"getwindowgeometry", "--shell", id});
    auto num = [&](const char* key) {
        return QRegularExpression(QString::fromLatin1(key) + "=(-?\\d+)").match(g).captured(1).toInt();
    };
    return QRect(num("X"), num("Y"), num("WIDTH"), num("HEIGHT"));
}

std::optional<QRect> Program::mainWindowGeometryAtWidth(int width) const {
    std::optional<QRect> g;
    testenv::waitUntil(
        [&] {
            g = mainWindowGeometry();
            return g && g->width() == width;
        },
        20000, 100);
    return g;
}

QString Program::stepUntilMapped(int timeoutMs) {
    QString id;
    testenv::waitUntil(
        [&] {
            step();
            id = currentMainWindowId();
            return !id.isEmpty();
        },
        timeoutMs, 0);
    return id;
}

QString Program::waitForMenu(const QString& panel, int timeoutMs) const {
    const QString pid = QString::number(proc_.processId());
    QString menu;
    testenv::waitUntil(
        [&] {
            for (const QString& id :
                 x_.run("xdotool", {"search", "--onlyvisible", "--pid", pid}).split('\n', Qt::SkipEmptyParts))
                if (id != panel) menu = id;
            return !menu.isEmpty();
        },
        timeoutMs, 50);
    return menu;
}

void Program::step(int ms) {
    const pid_t pid = pid_t(proc_.processId());
    ::kill(pid, SIGCONT);
    testenv::runEventsFor(ms);
    ::kill(pid, SIGSTOP);
}

void Program::resume() {
    ::kill(pid_t(proc_.processId()), SIGCONT);
}

int Program::terminate(int signal, int timeoutMs) {
    resume();
    ::kill(pid_t(proc_.processId()), signal);
    if (!proc_.waitForFinished(timeoutMs)) return -1;
    return proc_.exitStatus() == QProcess::NormalExit ? proc_.exitCode() : 128 + proc_.exitCode();
}

} // namespace e2e
