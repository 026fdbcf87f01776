#pragma once
// End-to-end support: a private Xvfb display and the real program started on it with a data
// home of its own. The tests wait for what they can see on the display, each wait with a bound
// (testenv::waitUntil), and where they look for something not to happen, first make sure that
// the program and the window manager have handled what came before (Program::sync,
// XSession::syncWindowManager).
#include <QMargins>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <functional>
#include <memory>
#include <optional>

namespace e2e {

class XSession {
  public:
    enum class Manager { None, Openbox };
    // Starts a private display of one screen of that size; with Manager::Openbox also the window
    // manager, as on a desktop.
    explicit XSession(Manager manager = Manager::None, QSize screen = QSize(1024, 768));
    ~XSession();
    bool ok() const { return !display_.isEmpty(); }
    // The window manager is up and managing windows.
    bool managed() const { return managed_; }
    QString display() const { return display_; }
    // Runs a command on the display and returns its standard output ("" on failure).
    QString run(const QString& program, const QStringList& args, int timeoutMs = 10000) const;
    // Starts openbox on the display and waits until it manages windows. False when it cannot.
    bool startWindowManager();
    // Returns once the window manager has handled every request sent to it before the call
    // (it answers a change of the number of desktops, which it handles in turn). False when it
    // did not answer within timeoutMs.
    bool syncWindowManager(int timeoutMs = 20000) const;
    // Starts another program's window on the display (an xmessage with this instance name, at
    // 300x200+300+200) in other, and returns its id once it is shown; "" when it did not appear.
    QString openOtherWindow(QProcess& other, const QString& name) const;

    // What the X server printed, to tell why a display went away.
    QString serverLog() const;

  private:
    bool startServer(int number);
    bool answers() const;
    void stopServer();
    QTemporaryFile log_;
    QProcess xvfb_;
    QProcess wm_;
    QString display_;
    QSize screen_;
    bool managed_ = false;
    mutable int desktops_ = 1;
};

// A top-level window as the X server sees it: the client area and the frame the window
// manager put round it (_NET_FRAME_EXTENTS).
struct XWindow {
    QRect client;
    QMargins frame;
    bool viewable = false;
    QRect outer() const { return client.marginsAdded(frame); }
};
std::optional<XWindow> xwindow(const XSession& x, const QString& id);

class Program {
  public:
    // Starts build/zelnori on the display with XDG_DATA_HOME/XDG_CONFIG_HOME in a temporary folder.
    explicit Program(const XSession& x, const QString& dataHomeParent = QString());
    ~Program();
    QString dataHome() const;   // <xdg data>/zelnori
    QString windowsDir() const; // host path of C:\WINDOWS
    QString configHome() const; // its XDG_CONFIG_HOME
    // adjust may change the environment the program gets; with captureErrors its stderr is kept
    // for process().readAllStandardError() instead of being passed on.
    void start(const std::function<void(QProcessEnvironment&)>& adjust = {}, bool captureErrors = false);
    bool waitForFile(const QString& hostPath, int timeoutMs = 20000) const;
    // The main window's geometry once it is mapped (the tallest window of the program).
    std::optional<QRect> mainWindowGeometry(int timeoutMs = 20000) const;
    // The same once the window is width pixels wide (the splash has gone): the last geometry seen
    // when it never gets there within ten seconds.
    std::optional<QRect> mainWindowGeometryAtWidth(int width) const;
    QString mainWindowId(int timeoutMs = 20000) const;
    // One look: the main window's id, "" while it is not mapped.
    QString currentMainWindowId() const;
    // Waits until the main window is mapped and the splash has gone (the start is over and the
    // panel takes input); its id, "" when that did not come within timeoutMs.
    QString waitForStart(int timeoutMs = 30000) const;
    // The splash is on the screen.
    bool splashShown() const;
    // Returns once the program has handled every event sent to it before the call. The panel is
    // moved off its place; the panel timer (every 0.1 s while the panel shows) pins it back only
    // after the program has read the move, and with it all that came before. False when it did
    // not come back within timeoutMs.
    bool sync(int timeoutMs = 20000) const;
    // The program's mapped windows whose client area has this size.
    QStringList windowsOfSize(QSize size) const;
    // Lets the program run for about ms milliseconds and stops it (SIGSTOP) again: a test that
    // must look at a passing moment, such as the start, holds the program still while it looks.
    // resume() lets it go on for good.
    void step(int ms = 20);
    void resume();
    // Runs the program in steps until its main window is mapped and holds it still there (the
    // caller resumes it); the window's id, "" when that did not come within timeoutMs.
    QString stepUntilMapped(int timeoutMs = 30000);
    // A window of the program other than the panel has been mapped: the menu just popped up. Its
    // id, "" when none came within timeoutMs.
    QString waitForMenu(const QString& panel, int timeoutMs = 20000) const;
    // Sends a signal and waits for the program to end; returns the exit code (-1 on timeout).
    int terminate(int signal, int timeoutMs = 20000);
    QProcess& process() { return proc_; }

  private:
    const XSession& x_;
    QTemporaryDir dir_;
    QString xdgData_;
    QProcess proc_;
};

// The client size of the splash window.
QSize splashSize();

} // namespace e2e
