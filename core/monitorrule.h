#pragma once
// Which monitor the panel stands on and where on it: plain rules over the monitors and the
// application bars of the other programs, without a window.
#include "platform/desktop/monitors.h"
#include <QPoint>
#include <QRect>
#include <QString>
#include <optional>
#include <vector>

namespace core {

// The monitor the panel stands on when the user has chosen none (an index into ms; -1 when
// there is no monitor):
// 1. the primary monitor, when it touches the desktop's left edge;
// 2. else, of the monitors that touch the left edge, the one whose rows hold the primary's
//    vertical middle (the left edge at the primary's height);
// 3. else, of those, the one whose vertical middle is nearest the primary's, the upper one of two
//    as near.
// The left edge of the desktop is the smallest left of all monitors.
int defaultMonitor(const std::vector<plat::MonitorInfo>& ms);

// The monitor chosen by name when it is there, else the default one. An empty name: the default.
int panelMonitor(const std::vector<plat::MonitorInfo>& ms, const QString& chosen);

// What of monitor m the other programs' bars leave free: a bar that lies on m cuts its edge off.
QRect freeArea(const plat::MonitorInfo& m, const std::vector<plat::AppBar>& bars);

// Where the panel's frame stands: the top-left corner of the free area, as high as the free area.
struct PanelPlace {
    int monitor = -1; // index into the monitors
    QRect monitorRect;
    QRect free;
    QPoint frameTopLeft() const { return free.topLeft(); }
    int frameHeight() const { return free.height(); }
};
std::optional<PanelPlace> placePanel(const std::vector<plat::MonitorInfo>& ms, const QString& chosen,
                                     const std::vector<plat::AppBar>& bars);

// The area the panel keeps free at the desktop's left edge for a frame of frameWidth pixels at
// place: the rows of its monitor, from the desktop's left edge to the frame's right. None when
// another monitor lies left of the panel's in those rows (a left edge kept free there would be
// taken from that monitor whole).
std::optional<QRect> keptEdge(const std::vector<plat::MonitorInfo>& ms, const PanelPlace& place,
                              int frameWidth);

// The pointer touches the left edge of the panel's monitor (and the panel comes back from
// auto-hide). On a monitor at the desktop's left edge anything left of it counts too.
bool atRevealEdge(const std::vector<plat::MonitorInfo>& ms, const PanelPlace& place, QPoint pointer);

} // namespace core
