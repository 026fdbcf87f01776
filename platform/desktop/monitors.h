#pragma once
// The monitors of the desktop (EnumDisplayMonitors) and the screen edges that application bars
// keep free for themselves (SHAppBarMessage): those of other programs, read, and the panel's own,
// set. On X11 the monitors are the toolkit's screens (RandR monitors), the bars the partial struts
// (_NET_WM_STRUT_PARTIAL) of the managed windows; the panel's frame is read from the server,
// never from what the toolkit last heard.
#include <QPoint>
#include <QRect>
#include <QString>
#include <optional>
#include <vector>

class QWidget;

namespace plat {

struct MonitorInfo {
    QString name; // as the system names it ("HDMI-1"); the choice is kept by it
    QRect rect;   // in desktop pixels
    bool primary = false;
};

// The monitors now, in the system's order. Where tests override the screen size or the work area
// (screen.h), one monitor of that size.
std::vector<MonitorInfo> monitors();
// Tests set the monitors; nullopt restores the real ones.
void setMonitorsOverride(std::optional<std::vector<MonitorInfo>> list);

// A desktop edge kept free by an application bar, with the area it keeps (desktop pixels).
enum class Edge { Left, Top, Right, Bottom };
struct AppBar {
    Edge edge;
    QRect area;
};

// The bars of the other programs (own: the panel, whose bar is left out). Where tests override
// the work area, the bars that make the screen that work area.
std::vector<AppBar> otherAppBars(const QWidget* own);
// Tests set the other programs' bars; nullopt restores the real ones.
void setAppBarsOverride(std::optional<std::vector<AppBar>> bars);

// The panel keeps the left desktop edge free over the rows of area (its width from the desktop's
// left edge), or nothing (nullopt). Set again only when it changes.
void setOwnAppBar(QWidget* panel, std::optional<QRect> area);
// The area the panel keeps free now (as last set); nullopt when none.
std::optional<QRect> ownAppBar(const QWidget* panel);

// The window's frame as the server has it now (the frame the window manager put round it
// included); the toolkit's idea where there is no server to ask.
QRect frameOnScreen(const QWidget* window);
// Asks the window manager to put the window's frame with its top-left corner at pos, whatever
// the toolkit believes of where the window stands.
void moveFrameTo(QWidget* window, QPoint pos);

} // namespace plat
