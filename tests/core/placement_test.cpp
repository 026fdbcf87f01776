// The panel on its monitor: placed at the top-left of what the other bars leave free, as high as
// that, following the monitors as they change; the left edge it keeps free; the pointer at its
// monitor's edge bringing it back from auto-hide; the monitor menu; the choices read at the start.
#include "corefixture.h"
#include "pages/screencontroller.h"
#include "platform/desktop/monitors.h"
#include "platform/desktop/screen.h"
#include "platform/filesystem/xdg.h"
#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

using plat::AppBar;
using plat::Edge;
using plat::MonitorInfo;

// startOn installs the monitor and app-bar overrides, writes the settings with the auto-hide flag
// passed last and a three-button page, and then starts the window. freshHome must come before a
// second startOn so that no prefs file is left from the previous case.
class PlacementTest : public coretest::CoreTest {
  protected:
    bool startOn(const std::vector<MonitorInfo>& ms, const std::vector<AppBar>& bars = {}, int autoHide = 0) {
        plat::setMonitorsOverride(ms);
        plat::setAppBarsOverride(bars);
        writeSettings(settings(1, 1000, 0, 0x800000, 1, 1, autoHide));
        writePage(1, "P", targets(3));
        return start();
    }
    pages::ScreenController& screens() { return pages::screensOf(*w); }
    // The frame's top-left corner and its height, as "x,y h".
    std::string frame() const {
        const QRect f = w->frameGeometry();
        return QStringLiteral("%1,%2 %3").arg(f.x()).arg(f.y()).arg(f.height()).toStdString();
    }
    // The free area is formatted like frame(), so equal strings mean the panel sits at the area's
    // top-left and is exactly as tall.
    static std::string place(const QRect& free) {
        return QStringLiteral("%1,%2 %3").arg(free.x()).arg(free.y()).arg(free.height()).toStdString();
    }
};

// The third field marks the primary monitor, which the menu shows as "メイン".
const MonitorInfo Left{"DP-1", {0, 0, 1024, 600}, true};
const MonitorInfo Right{"HDMI-1", {1024, 0, 1280, 800}, false};

// Each step installs new monitors and bars and uses the menu handler only when the chosen monitor
// differs. The Timer2_Timer tick then re-places the panel. For example, a 28-pixel top bar leaves
// DP-1 the area 0,28 with height 600−28=572. A chosen monitor that is gone falls back to the
// automatic one. Automatic means the leftmost monitor, not the primary one.
TEST_F(PlacementTest, ThePanelFollowsEachChangeOfTheMonitorsToItsPlace) {
    ASSERT_TRUE(startOn({Left, Right}));
    w->Timer2_Timer();
    EXPECT_EQ(frame(), place(Left.rect));
    const struct {
        const char* what;
        std::vector<MonitorInfo> monitors;
        std::vector<AppBar> bars;
        QString chosen;
        QRect expected;
    } steps[] = {
        {"the left one taller", {{"DP-1", {0, 0, 1024, 700}, true}, Right}, {}, "", {0, 0, 1024, 700}},
        {"the left one lower", {{"DP-1", {0, 200, 1024, 600}, true}, Right}, {}, "", {0, 200, 1024, 600}},
        {"a top bar on it", {Left, Right}, {{Edge::Top, {0, 0, 2304, 28}}}, "", {0, 28, 1024, 572}},
        {"the right one chosen", {Left, Right}, {}, "HDMI-1", {1024, 0, 1280, 800}},
        {"the right one gone", {Left}, {}, "HDMI-1", {0, 0, 1024, 600}},
        {"the right one back, moved",
         {Left, {"HDMI-1", {1024, 100, 1280, 800}, false}},
         {},
         "HDMI-1",
         {1024, 100, 1280, 800}},
        {"automatic again, the primary now on the right",
         {{"DP-1", {0, 0, 1024, 600}, false}, {"HDMI-1", {1024, 0, 1280, 800}, true}},
         {},
         "",
         {0, 0, 1024, 600}},
        {"one monitor only", {{"eDP-1", {0, 0, 1920, 1080}, true}}, {}, "", {0, 0, 1920, 1080}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        plat::setMonitorsOverride(s.monitors);
        plat::setAppBarsOverride(s.bars);
        if (w->store.prefs().monitor != s.chosen) screens().chooseMonitor_Click(s.chosen);
        w->Timer2_Timer();
        EXPECT_EQ(frame(), place(s.expected));
        // The window's Left() is in twips, so the pixel x of the place is converted before
        // comparing.
        EXPECT_EQ(w->Left(), plat::pxToTwips(s.expected.x()));
        // The viewport and the scroll bar reach the window's bottom.
        EXPECT_EQ(w->back->y() + w->panelMinHeight, w->ScaleHeight());
        EXPECT_EQ(w->VScroll1->y() + w->VScroll1->height(), w->ScaleHeight());
    }
}

// The edge is reserved only when auto-hide is off, the choice is on and the panel is on DP-1.
// HDMI-1's left edge borders DP-1, so it is never reserved there. The reserved rect spans the
// panel's frame width and DP-1's full height of 600.
TEST_F(PlacementTest, TheLeftEdgeIsKeptFreeOnlyWithAutoHideOffAndTheChoiceOn) {
    const struct {
        const char* what;
        int autoHide;
        bool keep;
        QString chosen;
        bool kept;
    } cases[] = {
        {"auto-hide off, the choice on", 0, true, "", true},
        {"auto-hide on", 1, true, "", false},
        {"the choice off", 0, false, "", false},
        {"on the right monitor, beside the left one", 0, true, "HDMI-1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshHome();
        ASSERT_TRUE(startOn({Left, Right}, {}, c.autoHide));
        // trigger() toggles the action, so it runs only when the stored choice differs from the
        // case.
        if (w->store.prefs().keepEdgeFree != c.keep) screens().keepEdgeFree->trigger();
        if (!c.chosen.isEmpty()) screens().chooseMonitor_Click(c.chosen);
        w->Timer2_Timer();
        const std::optional<QRect> kept = plat::ownAppBar(w.get());
        ASSERT_EQ(kept.has_value(), c.kept);
        if (kept) {
            EXPECT_EQ(*kept, QRect(0, 0, w->frameGeometry().width(), 600));
        }
        // The item is greyed while auto-hide makes it moot.
        EXPECT_EQ(screens().keepEdgeFree->isEnabled(), c.autoHide == 0);
        EXPECT_EQ(screens().keepEdgeFree->isChecked(), c.keep);
    }
}

// The pointer at (2000,300) is on HDMI-1, away from any left edge, which hides the panel. The left
// edge of a monitor that does not hold the panel must not bring it back; only its own monitor's
// edge (x=0 for DP-1, x=1024 for HDMI-1) does.
TEST_F(PlacementTest, WithAutoHideThePointerAtItsMonitorsLeftEdgeBringsThePanelBack) {
    const struct {
        const char* what;
        QString chosen;
        QPoint edge;
        QPoint elsewhere; // at another monitor's left edge
    } cases[] = {
        {"on the left monitor", "", {0, 300}, {1024, 300}},
        {"on the right monitor", "HDMI-1", {1024, 700}, {0, 300}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshHome();
        ASSERT_TRUE(startOn({Left, Right}, {}, 1));
        if (!c.chosen.isEmpty()) screens().chooseMonitor_Click(c.chosen);
        w->Timer2_Timer();
        plat::setCursorPosOverride(QPoint(2000, 300)); // far away: hidden
        w->Timer2_Timer();
        ASSERT_FALSE(w->isVisible());
        plat::setCursorPosOverride(c.elsewhere);
        w->Timer2_Timer();
        EXPECT_FALSE(w->isVisible()) << "another monitor's edge";
        plat::setCursorPosOverride(c.edge);
        w->Timer2_Timer();
        EXPECT_TRUE(w->isVisible());
    }
}

// The menu is refilled before each read, and a checked entry is shown with "* ". A chosen monitor
// that has been unplugged stays listed and checked, marked "接続されていません", so the choice is not lost.
TEST_F(PlacementTest, TheMonitorMenuOffersEachMonitorAndKeepsAChoiceThatIsAway) {
    ASSERT_TRUE(startOn({Left, Right}));
    const auto entries = [&] {
        screens().fillMonitorMenu();
        QStringList out;
        for (QAction* a : screens().monitorMenu->actions())
            if (!a->isSeparator()) out << (a->isChecked() ? "* " : "  ") + a->text();
        return out;
    };
    EXPECT_EQ(entries(), QStringList({QStringLiteral("* 自動（左端のモニタ）"),
                                      QStringLiteral("  DP-1（1024×600、メイン）"),
                                      QStringLiteral("  HDMI-1（1280×800）")}));
    // The action is found by its object name "monitor(HDMI-1)"; triggering it saves the choice
    // with the other choices at their defaults.
    screens().monitorMenu->findChild<QAction*>(QStringLiteral("monitor(HDMI-1)"))->trigger();
    EXPECT_EQ(w->store.prefs().monitor, QStringLiteral("HDMI-1"));
    EXPECT_EQ(testenv::readFile(plat::configFilePath("zelnori.ini")),
              core::formatPrefs({"HDMI-1", true, false}));
    plat::setMonitorsOverride(std::vector<MonitorInfo>{Left});
    EXPECT_EQ(entries(), QStringList({QStringLiteral("  自動（左端のモニタ）"),
                                      QStringLiteral("  DP-1（1024×600、メイン）"),
                                      QStringLiteral("* HDMI-1（接続されていません）")}));
}

// Even when the start has just created the data files, the first choice must be saved without
// raising any message.
TEST_F(PlacementTest, AChoiceMadeInTheFirstSessionIsKept) {
    // No data files yet: the start makes them and shows an empty first page.
    plat::setMonitorsOverride(std::vector<MonitorInfo>{Left, Right});
    ASSERT_TRUE(start());
    screens().chooseMonitor_Click(QStringLiteral("HDMI-1"));
    EXPECT_TRUE(env->dialogs.messages.empty());
    EXPECT_EQ(testenv::readFile(plat::configFilePath("zelnori.ini")),
              core::formatPrefs({"HDMI-1", true, false}));
}

// In the first half, the prefs read at the start decide the monitor and set the lock. The lock
// checks the lock item, disables file input and greys out the Cbt3 and Cbt menus.
TEST_F(PlacementTest, TheChoicesAreReadAtTheStartAndADamagedFileIsToldNotWrittenOver) {
    QString file = plat::configFilePath("zelnori.ini");
    testenv::writeFile(file, core::formatPrefs({"HDMI-1", false, true}));
    ASSERT_TRUE(startOn({Left, Right}));
    EXPECT_EQ(w->store.prefs(), (core::PanelPrefs{"HDMI-1", false, true}));
    w->Timer2_Timer();
    EXPECT_EQ(frame(), place(Right.rect)) << "on the monitor chosen";
    EXPECT_TRUE(screens().lockMain->isChecked());
    EXPECT_FALSE(w->filein->isEnabled());
    // Greyed whole, also once the start has enabled the window again.
    EXPECT_FALSE(w->kmenu->findChild<QMenu*>("Cbt3")->menuAction()->isEnabled());
    EXPECT_FALSE(w->Rightbot->findChild<QMenu*>("Cbt")->menuAction()->isEnabled());

    freshHome();
    file = plat::configFilePath("zelnori.ini"); // a configuration home of its own
    // In the second half, the damaged file gives the defaults and exactly one "設定エラー" message that
    // names the path. Since no choice changes, neither a tick nor writeThrough writes over it.
    const QByteArray damaged = "[panel]\nlocked=maybe\n";
    testenv::writeFile(file, damaged);
    ASSERT_TRUE(startOn({Left, Right}));
    EXPECT_EQ(w->store.prefs(), core::PanelPrefs{});
    ASSERT_EQ(env->dialogs.messages.size(), 1u);
    EXPECT_TRUE(env->dialogs.messages[0].text.contains(file));
    EXPECT_EQ(env->dialogs.messages[0].title, QStringLiteral("設定エラー"));
    w->Timer2_Timer();
    w->writeThrough();
    EXPECT_EQ(testenv::readFile(file), damaged);
}

} // namespace
