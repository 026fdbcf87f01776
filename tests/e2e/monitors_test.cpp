// The real program on desktops of several monitors (RandR monitors on one large Xvfb screen,
// defined and redefined with xrandr --setmonitor, under openbox): the panel's frame stands on its
// monitor at the top of its free area and as high as that area, after every change of the layout
// within a second; a monitor chosen by name is left while it is away and taken again when it is
// back; maximized windows stop beside the panel while it keeps the edge free.
#include "core/panelprefs.h"
#include "support/datafiles.h"
#include "support/testenv.h"
#include "support/tools.h"
#include "support/waits.h"
#include "xsession.h"
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// The panel follows a change within a second; a sanitizer build runs several times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kSecond = 5000;
#else
constexpr int kSecond = 1000;
#endif

struct Monitor {
    QString name;
    QRect rect;
    bool primary = false;
};

std::string str(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

class MonitorsE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        ZEL_NEED_TOOLS({"Xvfb", "xvfb"}, {"xrandr", "x11-xserver-utils"}, {"xdotool", "xdotool"},
                       {"xprop", "x11-utils"}, {"xwininfo", "x11-utils"}, {"openbox", "openbox"},
                       {"wmctrl", "wmctrl"}, {"xmessage", "x11-utils"});
    }
    void startDesktop(QSize screen) {
        x = std::make_unique<e2e::XSession>(e2e::XSession::Manager::Openbox, screen);
        ASSERT_TRUE(x->ok()) << "Xvfb did not start";
        ASSERT_TRUE(x->managed()) << "openbox did not take the display";
    }

    // Replaces the monitors by these (the first takes the screen's output, so that the output's
    // own monitor over the whole screen goes).
    void setMonitors(const std::vector<Monitor>& ms) {
        const QStringList lines = x->run("xrandr", {"--listmonitors"}).split('\n');
        static const QRegularExpression entry(R"(^\s*\d+:\s+([+*]*)(\S+)\s)");
        for (const QString& l : lines) {
            const auto m = entry.match(l);
            if (m.hasMatch() && !m.captured(1).contains('+'))
                x->run("xrandr", {"--delmonitor", m.captured(2)});
        }
        for (size_t i = 0; i < ms.size(); ++i) {
            const QRect& r = ms[i].rect;
            const QString geometry = QStringLiteral("%1/%2x%3/%4+%5+%6")
                                         .arg(r.width())
                                         .arg(r.width() / 4)
                                         .arg(r.height())
                                         .arg(r.height() / 4)
                                         .arg(r.x())
                                         .arg(r.y());
            x->run("xrandr", {"--setmonitor", (ms[i].primary ? "*" : "") + ms[i].name, geometry,
                              i == 0 ? "screen" : "none"});
        }
    }

    // Waits up to timeoutMs for the panel's frame to stand at the top-left corner of free and as
    // high as it; a failure says where it stood.
    ::testing::AssertionResult standsOn(const QString& id, const QRect& free, int timeoutMs = kSecond) {
        QRect seen;
        const bool there = testenv::waitUntil(
            [&] {
                const auto w = e2e::xwindow(*x, id);
                if (!w) return false;
                seen = w->outer();
                return seen.topLeft() == free.topLeft() && seen.height() == free.height();
            },
            timeoutMs, 10);
        if (there && free.contains(seen)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the frame stands at " << str(seen) << ", not on " << str(free);
    }

    void writeData(e2e::Program& prog, int autoHide = 0) {
        testenv::writeSettings(prog.windowsDir(),
                               testenv::settingsLines(1, 1000, 0, 0x800000, 1, 1, autoHide));
        testenv::writePage(prog.windowsDir(), 1, "ページ１", {});
    }
    void writeChoices(e2e::Program& prog, const core::PanelPrefs& p) {
        testenv::writeFile(prog.configHome() + "/zelnori/zelnori.ini", core::formatPrefs(p));
    }

    std::unique_ptr<e2e::XSession> x;
};

const Monitor LeftShort{"L", {0, 0, 1024, 600}, true};
const Monitor Right{"R", {1024, 0, 1280, 800}, false};

TEST_F(MonitorsE2E, ThePanelStandsOnItsMonitorThroughEveryChangeOfTheLayout) {
    ASSERT_NO_FATAL_FAILURE(startDesktop({2304, 1000}));
    // The first case seen: the left monitor shorter than the one beside it.
    setMonitors({LeftShort, Right});
    e2e::Program prog(*x);
    writeData(prog);
    prog.start();
    const QString id = prog.waitForStart();
    ASSERT_FALSE(id.isEmpty());
    EXPECT_TRUE(standsOn(id, LeftShort.rect, 10000));
    // The second: the window manager moved the panel off its place.
    x->run("wmctrl", {"-i", "-r", id, "-e", "0,963,0,-1,-1"});
    EXPECT_TRUE(standsOn(id, LeftShort.rect)) << "moved away by the window manager";

    const struct {
        const char* what;
        std::vector<Monitor> monitors;
        QRect expected;
    } layouts[] = {
        {"the left one taller", {{"L", {0, 0, 1024, 768}, true}, Right}, {0, 0, 1024, 768}},
        {"the left one higher than the primary",
         {{"L", {0, 0, 1024, 600}}, {"R", {1024, 300, 1280, 700}, true}},
         {0, 0, 1024, 600}},
        {"the left one lower than the primary",
         {{"L", {0, 400, 1024, 600}}, {"R", {1024, 0, 1280, 800}, true}},
         {0, 400, 1024, 600}},
        {"the left one narrower",
         {{"L", {0, 0, 800, 600}, true}, {"R", {800, 0, 1280, 1000}}},
         {0, 0, 800, 600}},
        {"the primary on the right",
         {{"L", {0, 0, 1024, 768}}, {"R", {1024, 0, 1280, 1000}, true}},
         {0, 0, 1024, 768}},
        {"two at the left edge, the lower beside the primary's middle",
         {{"T", {0, 0, 1024, 500}}, {"B", {0, 500, 1024, 500}}, {"P", {1024, 200, 1280, 800}, true}},
         {0, 500, 1024, 500}},
        {"a single monitor", {{"S", {0, 0, 2304, 1000}, true}}, {0, 0, 2304, 1000}},
        {"back to the first case", {LeftShort, Right}, LeftShort.rect},
    };
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.what);
        setMonitors(l.monitors);
        EXPECT_TRUE(standsOn(id, l.expected));
    }
    EXPECT_EQ(prog.terminate(SIGTERM), 0);
}

TEST_F(MonitorsE2E, AChosenMonitorIsLeftWhileAwayAndTakenAgainWhenBack) {
    ASSERT_NO_FATAL_FAILURE(startDesktop({2304, 1000}));
    setMonitors({LeftShort, Right});
    e2e::Program prog(*x);
    writeData(prog);
    writeChoices(prog, {"R", true, false});
    prog.start();
    const QString id = prog.waitForStart();
    ASSERT_FALSE(id.isEmpty());
    EXPECT_TRUE(standsOn(id, Right.rect, 10000));
    setMonitors({LeftShort});
    EXPECT_TRUE(standsOn(id, LeftShort.rect)) << "the chosen one gone";
    setMonitors({LeftShort, {"R", {1024, 100, 1280, 800}}});
    EXPECT_TRUE(standsOn(id, QRect(1024, 100, 1280, 800))) << "the chosen one back, elsewhere";
    EXPECT_EQ(prog.terminate(SIGTERM), 0);
}

// A window of another program that keeps the top of the screen for itself, as a desktop's top bar
// does.
QString topBar(e2e::XSession& x, QProcess& bar, int height, int from, int to) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", x.display());
    bar.setProcessEnvironment(env);
    bar.start("xmessage", {"-name", "topbar", "-geometry", "200x20+400+0", "bar"});
    if (!bar.waitForStarted(5000)) return {};
    QString id;
    testenv::waitUntil(
        [&] {
            id = x.run("xdotool", {"search", "--onlyvisible", "--classname", "topbar"})
                     .section('\n', 0, 0)
                     .trimmed();
            return !id.isEmpty();
        },
        20000, 100);
    if (id.isEmpty()) return {};
    x.run("xprop", {"-id", id, "-f", "_NET_WM_STRUT_PARTIAL", "32c", "-set", "_NET_WM_STRUT_PARTIAL",
                    QStringLiteral("0,0,%1,0,0,0,0,0,%2,%3,0,0").arg(height).arg(from).arg(to)});
    return id;
}

TEST_F(MonitorsE2E, ThePanelStandsBelowAnotherProgramsTopBarOnItsMonitor) {
    ASSERT_NO_FATAL_FAILURE(startDesktop({2304, 1000}));
    setMonitors({LeftShort, Right});
    e2e::Program prog(*x);
    writeData(prog);
    prog.start();
    const QString id = prog.waitForStart();
    ASSERT_FALSE(id.isEmpty());
    EXPECT_TRUE(standsOn(id, LeftShort.rect, 10000));
    QProcess bar;
    ASSERT_FALSE(topBar(*x, bar, 30, 0, 1023).isEmpty()) << "the bar did not appear";
    EXPECT_TRUE(standsOn(id, QRect(0, 30, 1024, 570)));
    bar.kill();
    bar.waitForFinished();
    EXPECT_TRUE(standsOn(id, LeftShort.rect)) << "the bar gone";
    EXPECT_EQ(prog.terminate(SIGTERM), 0);
}

TEST_F(MonitorsE2E, AMaximizedWindowStopsBesideThePanelWhileItKeepsTheEdgeFree) {
    const struct {
        const char* what;
        int autoHide;
        bool keep;
        bool besidePanel;
    } cases[] = {
        {"auto-hide off", 0, true, true},
        {"auto-hide on", 1, true, false},
        {"the edge not kept free", 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(startDesktop({1024, 768}));
        e2e::Program prog(*x);
        writeData(prog, c.autoHide);
        writeChoices(prog, {"", c.keep, false});
        x->run("xdotool", {"mousemove", "0", "300"}); // a hiding panel shows
        prog.start();
        const QString id = prog.waitForStart();
        ASSERT_FALSE(id.isEmpty());
        ASSERT_TRUE(standsOn(id, QRect(0, 0, 1024, 768), 10000));
        QProcess other;
        const QString work = x->openOtherWindow(other, "work");
        ASSERT_FALSE(work.isEmpty()) << "the other window did not appear";
        ASSERT_TRUE(x->syncWindowManager());
        x->run("wmctrl", {"-i", "-r", work, "-b", "add,maximized_vert,maximized_horz"});
        const auto panel = e2e::xwindow(*x, id);
        ASSERT_TRUE(panel.has_value());
        const int left = c.besidePanel ? panel->outer().right() + 1 : 0;
        QRect seen;
        EXPECT_TRUE(testenv::waitUntil(
            [&] {
                const auto w = e2e::xwindow(*x, work);
                if (w) seen = w->outer();
                return w && seen.left() == left && seen.right() == 1023;
            },
            5000, 20))
            << "the maximized window stands at " << str(seen) << "; the panel's frame is "
            << str(panel->outer());
        other.kill();
        other.waitForFinished();
        EXPECT_EQ(prog.terminate(SIGTERM), 0);
    }
}

} // namespace
