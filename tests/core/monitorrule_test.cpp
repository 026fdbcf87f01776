// Which monitor the panel stands on and where: the rule over tables of desktop layouts.
#include "core/monitorrule.h"
#include <QDebug>
#include <gtest/gtest.h>

namespace {

using plat::AppBar;
using plat::Edge;
using plat::MonitorInfo;

// One row of the table: a desktop of monitors and of other programs' bars, the monitor name asked
// for in chosen (empty in most rows), and what placePanel and keptEdge must give for it. A kept of
// std::nullopt means keptEdge must return no rectangle at all.
struct Layout {
    const char* what;
    std::vector<MonitorInfo> monitors;
    std::vector<AppBar> bars;
    QString chosen;
    QString expected;          // the monitor the panel stands on
    QRect free;                // where its frame goes: top-left corner and height
    std::optional<QRect> kept; // the left edge it keeps free for a frame 80 wide
};

// Formats a rectangle as "x,y wxh" so that a failing comparison prints readable numbers. The
// comparisons below go through these strings rather than comparing QRect values directly.
std::string str(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// Each row runs placePanel and then keptEdge with a frame 80 wide. Examples from the rows: a
// 30-high top bar on L moves free to y 30 with height 600-30=570. A top bar of 27 and a dock
// starting at y 560 leave 560-27=533. A 48-wide left bar gives free x 48, width 1024-48=976, and a
// kept edge of 48+80=128. Choosing R gives no kept edge. A chosen R that is missing falls back to
// L.
TEST(MonitorRule, ThePanelsMonitorAndItsPlaceForEachLayout) {
    // Two monitors shared by several rows. The third field is true on the one the row descriptions
    // call the primary.
    const MonitorInfo leftShort{"L", {0, 0, 1024, 600}, true}, right{"R", {1024, 0, 1280, 800}, false};
    const Layout layouts[] = {
        {"two side by side, the left one shorter",
         {leftShort, right},
         {},
         "",
         "L",
         {0, 0, 1024, 600},
         QRect(0, 0, 80, 600)},
        {"the primary on the right, the left one's rows hold its middle",
         {{"L", {0, 0, 1024, 600}, false}, {"R", {1024, 0, 1280, 800}, true}},
         {},
         "",
         "L",
         {0, 0, 1024, 600},
         QRect(0, 0, 80, 600)},
        {"the left one higher than the primary on the right",
         {{"L", {0, 0, 1024, 600}, false}, {"R", {1024, 300, 1280, 800}, true}},
         {},
         "",
         "L",
         {0, 0, 1024, 600},
         QRect(0, 0, 80, 600)},
        {"the left one lower than the primary on the right",
         {{"L", {0, 400, 1024, 600}, false}, {"R", {1024, 0, 1280, 800}, true}},
         {},
         "",
         "L",
         {0, 400, 1024, 600},
         QRect(0, 400, 80, 600)},
        {"the left one narrower",
         {{"L", {0, 0, 800, 600}, true}, {"R", {800, 0, 1280, 1024}, false}},
         {},
         "",
         "L",
         {0, 0, 800, 600},
         QRect(0, 0, 80, 600)},
        {"the primary on the left of a wider one",
         {{"R", {1920, 0, 1280, 1024}, false}, {"P", {0, 0, 1920, 1080}, true}},
         {},
         "",
         "P",
         {0, 0, 1920, 1080},
         QRect(0, 0, 80, 1080)},
        {"a single monitor",
         {{"eDP-1", {0, 0, 1920, 1080}, true}},
         {},
         "",
         "eDP-1",
         {0, 0, 1920, 1080},
         QRect(0, 0, 80, 1080)},
        {"two at the left edge, the upper one beside the primary's middle",
         {{"T", {0, 0, 1024, 768}, false},
          {"B", {0, 768, 1024, 768}, false},
          {"P", {1024, 0, 1920, 1080}, true}},
         {},
         "",
         "T",
         {0, 0, 1024, 768},
         QRect(0, 0, 80, 768)},
        {"two at the left edge, the lower one beside the primary's middle",
         {{"T", {0, 0, 1024, 768}, false},
          {"B", {0, 768, 1024, 768}, false},
          {"P", {1024, 700, 1920, 1080}, true}},
         {},
         "",
         "B",
         {0, 768, 1024, 768},
         QRect(0, 768, 80, 768)},
        {"two at the left edge, neither beside the primary's middle: the nearer",
         {{"T", {0, 0, 1024, 300}, false},
          {"B", {0, 1400, 1024, 400}, false},
          {"P", {1024, 0, 1920, 1200}, true}},
         {},
         "",
         "T",
         {0, 0, 1024, 300},
         QRect(0, 0, 80, 300)},
        {"a top bar on the panel's monitor",
         {leftShort, right},
         {{Edge::Top, {0, 0, 1024, 30}}},
         "",
         "L",
         {0, 30, 1024, 570},
         QRect(0, 0, 80, 600)},
        {"a top bar across the desktop and a dock at the bottom of the left one",
         {leftShort, right},
         {{Edge::Top, {0, 0, 2304, 27}}, {Edge::Bottom, {0, 560, 1024, 40}}},
         "",
         "L",
         {0, 27, 1024, 533},
         QRect(0, 0, 80, 600)},
        {"a top bar on the other monitor only",
         {leftShort, right},
         {{Edge::Top, {1024, 0, 1280, 32}}},
         "",
         "L",
         {0, 0, 1024, 600},
         QRect(0, 0, 80, 600)},
        {"another program's bar at the left edge",
         {leftShort, right},
         {{Edge::Left, {0, 0, 48, 600}}},
         "",
         "L",
         {48, 0, 976, 600},
         QRect(0, 0, 128, 600)},
        {"the right one chosen: no edge kept (it would take the left monitor's rows)",
         {leftShort, right},
         {},
         "R",
         "R",
         {1024, 0, 1280, 800},
         std::nullopt},
        {"the right one chosen, with a top bar there",
         {leftShort, right},
         {{Edge::Top, {1024, 0, 1280, 32}}},
         "R",
         "R",
         {1024, 32, 1280, 768},
         std::nullopt},
        {"the chosen one gone: the default",
         {leftShort},
         {},
         "R",
         "L",
         {0, 0, 1024, 600},
         QRect(0, 0, 80, 600)},
        {"the chosen one back",
         {leftShort, {"R", {1024, 0, 1280, 800}, false}},
         {},
         "R",
         "R",
         {1024, 0, 1280, 800},
         std::nullopt},
        {"the chosen one below the left one: the left edge is its own",
         {{"T", {0, 0, 1024, 768}, true}, {"U", {0, 768, 1280, 800}, false}},
         {},
         "U",
         "U",
         {0, 768, 1280, 800},
         QRect(0, 768, 80, 800)},
    };
    // SCOPED_TRACE puts the row's description on any failure inside the loop, so a failure names
    // its layout.
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.what);
        // An empty chosen name leaves the choice to the rule. A name that no monitor has falls
        // back in the same way, as the "chosen one gone" row shows.
        const std::optional<core::PanelPlace> place = core::placePanel(l.monitors, l.chosen, l.bars);
        ASSERT_TRUE(place.has_value());
        // place->monitor is an index into the same vector that was passed in, so it maps back to a
        // name here.
        EXPECT_EQ(l.monitors[size_t(place->monitor)].name, l.expected);
        EXPECT_EQ(str(place->free), str(l.free));
        // The frame's top-left corner and its height must agree with the free rectangle. The free
        // rectangle's width is not used for the frame.
        EXPECT_EQ(place->frameTopLeft(), l.free.topLeft());
        EXPECT_EQ(place->frameHeight(), l.free.height());
        // Only the presence of the kept edge is compared when either side lacks one. Its rectangle
        // is compared only when both sides have one.
        const std::optional<QRect> kept = core::keptEdge(l.monitors, *place, 80);
        EXPECT_EQ(kept.has_value(), l.kept.has_value());
        if (kept && l.kept) {
            EXPECT_EQ(str(*kept), str(*l.kept));
        }
    }
}

// With no monitors there is no default index (-1) and no place. This holds even when a name is
// chosen.
TEST(MonitorRule, NoMonitorNoPlace) {
    EXPECT_EQ(core::defaultMonitor({}), -1);
    // The name "HDMI-1" is looked up in an empty list, so the fallback has nothing to fall back
    // to.
    EXPECT_FALSE(core::placePanel({}, "HDMI-1", {}).has_value());
}

// The panel is on L, the primary, unless R is chosen. Only the column x == left edge of the
// panel's monitor reveals it, and only within that monitor's rows. With L, x 0 reveals at y 300
// but not at y 700, which is below L's 600 rows. With R, x 1024 reveals even at y 700, because R
// is 800 high.
TEST(MonitorRule, ThePointerRevealsThePanelAtTheLeftEdgeOfItsMonitorOnly) {
    const std::vector<MonitorInfo> ms{{"L", {0, 0, 1024, 600}, true}, {"R", {1024, 0, 1280, 800}, false}};
    const struct {
        const char* what;
        QString chosen;
        QPoint pointer;
        bool reveals;
    } cases[] = {
        {"left edge of the left monitor", "", {0, 300}, true},
        {"one pixel in", "", {1, 300}, false},
        {"at the left edge below the left monitor's rows", "", {0, 700}, false},
        {"left edge of the right monitor, panel on the left one", "", {1024, 300}, false},
        {"left edge of the right monitor, panel there", "R", {1024, 300}, true},
        {"last column of the left monitor, panel on the right one", "R", {1023, 300}, false},
        {"one pixel into the right monitor", "R", {1025, 300}, false},
        {"left edge of the right monitor below the left one's rows", "R", {1024, 700}, true},
    };
    // A fresh place is computed for each case, so the chosen name in the case alone decides which
    // monitor's edge counts.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto place = core::placePanel(ms, c.chosen, {});
        ASSERT_TRUE(place.has_value());
        // x 1023 is L's last column and x 1025 is one pixel inside R. Neither is a left edge, so
        // neither reveals the panel.
        EXPECT_EQ(core::atRevealEdge(ms, *place, c.pointer), c.reveals);
    }
}

} // namespace
