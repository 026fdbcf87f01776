/*
 * Answers the primary screen's size and rectangle, its work area and the pointer position, and
 * tracks the hourglass; tests can replace each answer through a file-level override. The work area
 * falls back in order: its own override, then the screen override, then the real available
 * geometry, then the screen rectangle.
 */
#include "platform/desktop/screen.h"
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>

namespace plat {

namespace {
std::optional<QSize> g_screenOverride;
std::optional<QRect> g_workAreaOverride;
std::optional<QPoint> g_cursorOverride;
bool g_busy = false;
} // namespace

QSize screenSizePx() {
    if (g_screenOverride) return *g_screenOverride;
    if (QScreen* s = QGuiApplication::primaryScreen()) return s->geometry().size();
    // Without a primary screen and without an override, the size is 1024 by 768.
    return QSize(1024, 768);
}

void setScreenSizeOverride(std::optional<QSize> size) {
    g_screenOverride = size;
}

QRect screenRect() {
    if (g_screenOverride) return QRect(QPoint(0, 0), *g_screenOverride);
    if (QScreen* s = QGuiApplication::primaryScreen()) return s->geometry();
    return QRect(0, 0, 1024, 768);
}

QRect workArea() {
    if (g_workAreaOverride) return *g_workAreaOverride;
    // A screen override of 800x600 alone gives the work area (0,0,800,600), with no panels taken
    // off.
    if (g_screenOverride) return screenRect();
    if (QScreen* s = QGuiApplication::primaryScreen()) return s->availableGeometry();
    return screenRect();
}

void setWorkAreaOverride(std::optional<QRect> area) {
    g_workAreaOverride = area;
}

bool screenSizeOverridden() {
    return g_screenOverride || g_workAreaOverride;
}

void waitUntilMapped(QWidget* window, int maxMs) {
    QElapsedTimer t;
    t.start();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        const QWindow* w = window->windowHandle();
        // Stops once the window has no native window, is exposed, or maxMs has passed; otherwise
        // it polls again after 5 ms.
        if (!w || w->isExposed() || t.elapsed() >= maxMs) break;
        QThread::msleep(5);
    }
}

QPoint GetCursorPos() {
    return g_cursorOverride ? *g_cursorOverride : QCursor::pos();
}

void setCursorPosOverride(std::optional<QPoint> pos) {
    g_cursorOverride = pos;
}

void setBusyCursor(bool busy) {
    // Repeating the current value does nothing, so one busy spell pushes one override cursor and
    // one restore pops it.
    if (busy == g_busy) return;
    g_busy = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

bool busyCursor() {
    return g_busy;
}

} // namespace plat
