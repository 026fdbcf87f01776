#pragma once
// End-to-end support: a private Xvfb display and the real program started on it with a data
// home of its own.
#include <QMargins>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

namespace e2e {

class XSession {
  public:
    enum class Manager { None, Openbox };
    // Starts a private display; with Manager::Openbox also the window manager, as on a desktop.
    explicit XSession(Manager manager = Manager::None);
    ~XSession();
    bool ok() const { return !display_.isEmpty(); }
    // The window manager is up and managing windows.
    bool managed() const { return managed_; }
    QString display() const { return display_; }
    // Runs a command on the display and returns its standard output ("" on failure).
    QString run(const QString& program, const QStringList& args, int timeoutMs = 10000) const;
    // Starts openbox on the display and waits until it manages windows. False when it cannot.
    bool startWindowManager();

  private:
    QProcess xvfb_;
    QProcess wm_;
    QString display_;
    bool managed_ = false;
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
    // The program's mapped windows whose client area has this size.
    QStringList windowsOfSize(QSize size) const;
    // Sends a signal and waits for the program to end; returns the exit code (-1 on timeout).
    int terminate(int signal, int timeoutMs = 20000);
    QProcess& process() { return proc_; }

  private:
    const XSession& x_;
    QTemporaryDir dir_;
    QString xdgData_;
    QProcess proc_;
};

// Settles the display: waits until the program has drawn its first frames.
void settle(int ms);

// The bytes of a data file as the program writes it: Shift-JIS lines ended by CR LF.
QByteArray sjisLines(const QStringList& lines);

} // namespace e2e
