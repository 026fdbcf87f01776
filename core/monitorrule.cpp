/*
 * Picks the monitor for the panel and the rectangles it uses there, from the list of monitors and
 * other programs' app bars alone. placePanel calls panelMonitor, which takes a monitor by name or
 * falls back to defaultMonitor, then calls freeArea for that monitor's free rectangle. keptEdge
 * and atRevealEdge take the resulting PanelPlace together with the same monitor list. The helpers
 * use the desktop's left edge and the doubled vertical middle, so every comparison stays in whole
 * pixels.
 */
#include "core/monitorrule.h"
#include <algorithm>
#include <climits>
#include <cstdlib>

namespace core {

namespace {

int desktopLeft(const std::vector<plat::MonitorInfo>& ms) {
    // Starts at INT_MAX, so an empty list returns INT_MAX; defaultMonitor returns before calling
    // it on an empty list.
    int left = INT_MAX;
    for (const plat::MonitorInfo& m : ms)
        left = std::min(left, m.rect.left());
    return left;
}

// Twice the vertical middle, so that it stays whole.
int middle2(const QRect& r) {
    // With QRect's inclusive bottom, rows 0 to 1079 give 1079; comparing against 2*top and
    // 2*bottom avoids halving.
    return r.top() + r.bottom();
}

// Another monitor lies left of m and shares rows with it.
bool monitorLeftOf(const std::vector<plat::MonitorInfo>& ms, const QRect& m) {
    return std::any_of(ms.begin(), ms.end(), [&](const plat::MonitorInfo& o) {
        // Both row bounds are inclusive, so sharing a single row is enough to count.
        return o.rect.right() < m.left() && o.rect.top() <= m.bottom() && o.rect.bottom() >= m.top();
    });
}

} // namespace

int defaultMonitor(const std::vector<plat::MonitorInfo>& ms) {
    if (ms.empty()) return -1;
    const int left = desktopLeft(ms);
    int primary = -1;
    for (size_t i = 0; i < ms.size(); ++i)
        if (ms[i].primary) primary = int(i);
    if (primary >= 0 && ms[size_t(primary)].rect.left() == left) return primary;
    // Without a primary, the rows of the first monitor stand for its height.
    const QRect ref = ms[size_t(std::max(primary, 0))].rect;
    const int refMiddle2 = middle2(ref);
    int best = -1;
    for (size_t i = 0; i < ms.size(); ++i) {
        const QRect& r = ms[i].rect;
        if (r.left() != left) continue;
        // Example: the reference spans rows 0 to 1079 (1079 doubled), and a left monitor spans
        // rows -1080 to -1, so -2160 <= 1079 holds but 1079 <= -2 fails, and the search goes on.
        if (2 * r.top() <= refMiddle2 && refMiddle2 <= 2 * r.bottom()) return int(i);
        if (best < 0) {
            best = int(i);
            continue;
        }
        const QRect& b = ms[size_t(best)].rect;
        const int d = std::abs(middle2(r) - refMiddle2), db = std::abs(middle2(b) - refMiddle2);
        // On equal distance, the monitor whose top is smaller wins, so the result does not depend
        // on list order.
        if (d < db || (d == db && r.top() < b.top())) best = int(i);
    }
    return best;
}

int panelMonitor(const std::vector<plat::MonitorInfo>& ms, const QString& chosen) {
    if (!chosen.isEmpty())
        for (size_t i = 0; i < ms.size(); ++i)
            if (ms[i].name == chosen) return int(i);
    return defaultMonitor(ms);
}

QRect freeArea(const plat::MonitorInfo& m, const std::vector<plat::AppBar>& bars) {
    int left = m.rect.left(), top = m.rect.top(), right = m.rect.right(), bottom = m.rect.bottom();
    for (const plat::AppBar& bar : bars) {
        // Only the part of a bar on this monitor counts; bars elsewhere give an empty intersection
        // and are skipped.
        const QRect on = bar.area & m.rect;
        if (on.isEmpty()) continue;
        switch (bar.edge) {
        case plat::Edge::Top:
            // A top bar over rows 0 to 39 moves top to 40; of two bars on one edge, the deeper one
            // decides.
            top = std::max(top, on.bottom() + 1);
            break;
        case plat::Edge::Bottom:
            bottom = std::min(bottom, on.top() - 1);
            break;
        case plat::Edge::Left:
            left = std::max(left, on.right() + 1);
            break;
        case plat::Edge::Right:
            right = std::min(right, on.left() - 1);
            break;
        }
    }
    // Bars that leave nothing: the monitor whole rather than no panel.
    if (right < left || bottom < top) return m.rect;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

std::optional<PanelPlace> placePanel(const std::vector<plat::MonitorInfo>& ms, const QString& chosen,
                                     const std::vector<plat::AppBar>& bars) {
    const int i = panelMonitor(ms, chosen);
    if (i < 0) return std::nullopt;
    PanelPlace p;
    p.monitor = i;
    p.monitorRect = ms[size_t(i)].rect;
    p.free = freeArea(ms[size_t(i)], bars);
    return p;
}

std::optional<QRect> keptEdge(const std::vector<plat::MonitorInfo>& ms, const PanelPlace& place,
                              int frameWidth) {
    if (frameWidth <= 0 || monitorLeftOf(ms, place.monitorRect)) return std::nullopt;
    const int left = desktopLeft(ms);
    // Example: a free area whose left is 0 and a frameWidth of 80 end the kept rectangle at column
    // 79.
    const int right = place.free.left() + frameWidth - 1;
    return QRect(QPoint(left, place.monitorRect.top()), QPoint(right, place.monitorRect.bottom()));
}

bool atRevealEdge(const std::vector<plat::MonitorInfo>& ms, const PanelPlace& place, QPoint pointer) {
    const QRect& m = place.monitorRect;
    if (pointer.y() < m.top() || pointer.y() > m.bottom()) return false;
    if (pointer.x() == m.left()) return true;
    // Beyond the left edge counts only when no other monitor lies there in these rows.
    return pointer.x() < m.left() && !monitorLeftOf(ms, m);
}

} // namespace core
