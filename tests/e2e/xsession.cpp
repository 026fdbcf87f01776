#include "xsession.h"
#include "platform/codepage.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>
#include <csignal>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {

QByteArray sjisLines(const QStringList& lines) {
    QByteArray out;
    for (const QString& l : lines)
        out += plat::toAnsi(l) + "\r\n";
    return out;
}

void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
}

XSession::XSession(Manager manager) {
    int fds[2];
    if (pipe(fds) != 0) return;
    xvfb_.setProgram("Xvfb");
    // The write end is inherited by Xvfb, which writes the display number to it once it is ready.
    xvfb_.setArguments(
        {"-displayfd", QString::number(fds[1]), "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    xvfb_.start();
    if (!xvfb_.waitForStarted(5000)) {
        close(fds[0]);
        close(fds[1]);
        return;
    }
    close(fds[1]);
    QByteArray number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (!number.isEmpty()) display_ = ":" + QString::fromLatin1(number);
    if (!display_.isEmpty() && manager == Manager::Openbox) managed_ = startWindowManager();
}

XSession::~XSession() {
    if (wm_.state() != QProcess::NotRunning) {
        wm_.terminate();
        wm_.waitForFinished(5000);
    }
    if (xvfb_.state() != QProcess::NotRunning) {
        xvfb_.terminate();
        xvfb_.waitForFinished(5000);
    }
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
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
        if (run("wmctrl", {"-m"}).contains("Openbox")) return true;
        settle(100);
    }
    return false;
}

Program::Program(const XSession& x, const QString& dataHomeParent) : x_(x) {
    xdgData_ = dataHomeParent.isEmpty() ? dir_.path() + "/data" : dataHomeParent;
    QDir().mkpath(xdgData_);
    QDir().mkpath(dir_.path() + "/config");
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
    proc_.start(QStringLiteral(ZELNORI_BINARY), {});
    proc_.waitForStarted(10000);
}

bool Program::waitForFile(const QString& hostPath, int timeoutMs) const {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (QFile::exists(hostPath)) return true;
        settle(100);
    }
    return false;
}

QString Program::mainWindowId(int timeoutMs) const {
    QElapsedTimer t;
    t.start();
    const QString pid = QString::number(proc_.processId());
    while (t.elapsed() < timeoutMs) {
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
        if (bestHeight > 400) return best;
        settle(200);
    }
    return {};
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
    for (int i = 0; i < 100; ++i) {
        g = mainWindowGeometry();
        if (g && g->width() == width) break;
        settle(100);
    }
    return g;
}

int Program::terminate(int signal, int timeoutMs) {
    ::kill(pid_t(proc_.processId()), signal);
    if (!proc_.waitForFinished(timeoutMs)) return -1;
    return proc_.exitStatus() == QProcess::NormalExit ? proc_.exitCode() : 128 + proc_.exitCode();
}

} // namespace e2e
