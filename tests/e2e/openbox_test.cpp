// The real program under a window manager (openbox on a private Xvfb display): the panel with
// the frame openbox gives it stays within the screen and does not move when the splash goes;
// the splash of a long load shows each step, in colour, in front of the panel.
#include "platform/desktop/screen.h"
#include "support/datafiles.h"
#include "support/scoped.h"
#include "support/testenv.h"
#include "support/tools.h"
#include "support/waits.h"
#include "xsession.h"
#include <QDir>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

namespace {

class OpenboxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ZEL_NEED_TOOLS({"Xvfb", "xvfb"}, {"xdotool", "xdotool"}, {"xprop", "x11-utils"},
                       {"xwininfo", "x11-utils"}, {"import", "imagemagick"}, {"openbox", "openbox"},
                       {"wmctrl", "wmctrl"});
        x = std::make_unique<e2e::XSession>(e2e::XSession::Manager::Openbox);
        ASSERT_TRUE(x->ok()) << "Xvfb did not start";
        ASSERT_TRUE(x->managed()) << "openbox did not take the display";
    }

    // Settings and a page 1 of n buttons on files of their own.
    void writePage(const e2e::Program& prog, int n) {
        QStringList page = {QStringLiteral(" %1").arg(n - 1), QStringLiteral("ページ１")};
        for (int i = 0; i < n; ++i) {
            const QString file = targets_.path() + QStringLiteral("/f%1.txt").arg(i, 3, 10, QChar('0'));
            testenv::writeFile(file, "x");
            page << "Z:" + QString(file).replace('/', '\\') << "C:\\WINDOWS\\system\\shell32.dll"
                 << QStringLiteral("ファイル%1").arg(i, 3, 10, QChar('0')) << " 0";
        }
        testenv::writeSettings(prog.windowsDir(), testenv::settingsLines(1));
        testenv::writeFile(prog.windowsDir() + "/znP1.ini", testenv::sjis(page));
    }

    std::unique_ptr<e2e::XSession> x;
    QTemporaryDir targets_;
};

TEST_F(OpenboxTest, PanelWithItsFrameFillsTheScreenHeightAndStaysWhenTheSplashGoes) {
    e2e::Program prog(*x);
    writePage(prog, 40); // enough for the scroll bar, whose down arrow sits at the bottom
    prog.start();
    // The program runs in short steps and stands still between them while it is looked at, so
    // that the splash cannot go between a look at it and the look at the panel.
    const testenv::Finally goOn([&] { prog.resume(); });
    const QString id = prog.stepUntilMapped();
    ASSERT_FALSE(id.isEmpty()) << "the panel was not mapped";
    // The splash is mapped before the panel: it is there now. Each look at the panel while the
    // splash is still there counts; the last of them is the panel as the splash leaves it.
    ASSERT_TRUE(prog.splashShown()) << "the splash is not on the screen with the panel";
    std::optional<e2e::XWindow> during = e2e::xwindow(*x, id);
    EXPECT_TRUE(testenv::waitUntil(
        [&] {
            prog.step();
            if (!prog.splashShown()) return true;
            if (const auto look = e2e::xwindow(*x, id)) during = look;
            return false;
        },
        30000, 0))
        << "the splash did not go";
    prog.resume();
    ASSERT_TRUE(during.has_value());
    EXPECT_FALSE(prog.waitForStart().isEmpty());
    // What the window manager did on the splash's going is done.
    ASSERT_TRUE(x->syncWindowManager());
    const auto after = e2e::xwindow(*x, id);
    ASSERT_TRUE(after.has_value());
    EXPECT_GT(after->frame.top(), 0) << "openbox gave the panel no title bar";
    const QRect outer = after->outer();
    EXPECT_EQ(outer.topLeft(), QPoint(0, 0));
    EXPECT_GE(outer.top(), 0);
    EXPECT_LE(outer.top() + outer.height(), 768) << "frame " << outer.top() << " + " << outer.height();
    EXPECT_EQ(outer.height(), 768);
    EXPECT_EQ(during->outer(), outer) << "the panel moved when the splash closed";
    EXPECT_EQ(prog.terminate(SIGTERM), 0);
}

// The share of the progress bar filled with the bar's dark blue, read along its middle row;
// -1 when the row is not the bar (the splash is not there).
double barFill(const QImage& shot, const QRect& splash) {
    const QRect bar(splash.x() + plat::twipsToPx(132) + 3, splash.y() + plat::twipsToPx(1680),
                    plat::twipsToPx(4452) - 6, plat::twipsToPx(372));
    const int y = bar.center().y();
    int filled = 0, light = 0;
    for (int x = bar.left(); x <= bar.right(); ++x) {
        const QColor c = shot.pixelColor(x, y);
        if (c.red() < 30 && c.green() < 30 && c.blue() > 100 && c.blue() < 160)
            ++filled;
        else if (c.lightness() > 180)
            ++light;
    }
    if (filled + light < bar.width() * 3 / 4) return -1; // the percentage's digits aside
    return double(filled) / bar.width();
}

// Pixels of a colour class inside a rectangle of the screen.
int countPixels(const QImage& shot, const QRect& r, const std::function<bool(QColor)>& is) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (is(shot.pixelColor(x, y))) ++n;
    return n;
}

TEST_F(OpenboxTest, SplashShowsTheLoadOfANineHundredButtonPage) {
    e2e::Program prog(*x);
    writePage(prog, 900);
    prog.start();
    const QSize splashSize = e2e::splashSize();
    // The load takes a fraction of a second, less than a few screenshots: the program runs in
    // short steps and stands still between them (what it last painted stays on the screen).
    const pid_t pid = pid_t(prog.process().processId());
    // (Pacing an outside program, not waiting for a condition: the steps are the test's own.)
    auto step = [pid] {
        ::kill(pid, SIGCONT);
        testenv::runEventsFor(15);
        ::kill(pid, SIGSTOP);
        testenv::runEventsFor(30); // the X server draws what was sent before the stop
    };
    QString splashId;
    for (int i = 0; i < 400 && splashId.isEmpty(); ++i) {
        step();
        const QStringList ids = prog.windowsOfSize(splashSize);
        if (!ids.isEmpty()) splashId = ids.first();
    }
    if (splashId.isEmpty()) ::kill(pid, SIGCONT);
    ASSERT_FALSE(splashId.isEmpty()) << "no splash window was mapped";

    // Screenshots until one catches the load half way: the bar partly filled.
    const QString shotFile = QStringLiteral(ZELNORI_BINARY_DIR) + "/tests/splash-900.png";
    QFile::remove(shotFile);
    bool caught = false;
    for (int i = 0; i < 200 && !caught; ++i) {
        step();
        const auto splash = e2e::xwindow(*x, splashId);
        if (!splash || !splash->viewable) break;
        const QString file =
            QDir::tempPath() + QStringLiteral("/zelnori-splash-%1.png").arg(prog.process().processId());
        x->run("import", {"-window", "root", file});
        const QImage shot(file);
        QFile::remove(file);
        if (shot.isNull()) continue;
        const double fill = barFill(shot, splash->client);
        if (fill <= 0.02 || fill >= 0.97) continue;
        caught = true;
        shot.save(shotFile);
        const QRect s = splash->client;
        // The status line "Load in Progress - ファイル…" is written: dark text on the grey face.
        const QRect status(s.x() + plat::twipsToPx(120), s.y() + plat::twipsToPx(1320), plat::twipsToPx(4452),
                           plat::twipsToPx(192));
        EXPECT_GT(countPixels(shot, status, [](QColor c) { return c.lightness() < 90; }), 40);
        // "Please wait ..." in red: the splash is drawn in its colours, not greyed.
        const QRect note(s.x() + plat::twipsToPx(1920), s.y() + plat::twipsToPx(960), plat::twipsToPx(2400),
                         plat::twipsToPx(216));
        EXPECT_GT(countPixels(shot, note,
                              [](QColor c) { return c.red() > 180 && c.green() < 80 && c.blue() < 80; }),
                  10);
        // In front of the panel and on the screen.
        EXPECT_TRUE(QRect(0, 0, 1024, 768).contains(s));
    }
    ::kill(pid, SIGCONT);
    EXPECT_TRUE(caught) << "no screenshot showed the load in progress";
    // The load ends, the splash goes and the panel takes over.
    EXPECT_TRUE(testenv::waitUntil([&] { return prog.windowsOfSize(splashSize).isEmpty(); }, 30000, 100));
    EXPECT_EQ(prog.terminate(SIGTERM), 0);
}

} // namespace
