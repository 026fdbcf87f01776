// The program among the desktop's: its command line and Wayland sessions.
#include "support/datafiles.h"
#include "support/testenv.h"
#include "support/tools.h"
#include "support/waits.h"
#include "xsession.h"
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QLibrary>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>

namespace {

struct Outcome {
    int status;
    QString out, err;
};

// Runs the program with no display at all: the options must not need one.
Outcome runWithoutDisplay(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    env.insert("LC_ALL", "C.UTF-8");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ZELNORI_BINARY), args);
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        return {-1, {}, {}};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

TEST(CommandLineE2E, OptionsPrintOneLineAndEndOthersAreRefused) {
    struct Case {
        QStringList args;
        int status;
        bool onStdout;
    };
    const Case cases[] = {
        {{"--version"}, 0, true},
        {{"--help"}, 0, true},
        {{"--verbose"}, 2, false},
        {{"/tmp/some file"}, 2, false},
    };
    for (const Case& c : cases) {
        const Outcome o = runWithoutDisplay(c.args);
        const QString name = c.args.join(' ');
        EXPECT_EQ(o.status, c.status) << name.toStdString() << "\n" << o.err.toStdString();
        const QString& line = c.onStdout ? o.out : o.err;
        EXPECT_EQ(line.count('\n'), 1) << name.toStdString() << ": " << line.toStdString();
        EXPECT_TRUE((c.onStdout ? o.err : o.out).isEmpty()) << name.toStdString();
    }
    EXPECT_TRUE(runWithoutDisplay({"--version"}).out.startsWith(QStringLiteral("ぬもZelnori 1.40")));
}

// ./dev install and uninstall in a temporary home: what comes, what the desktop reads, and
// nothing left behind.
class InstallE2E : public ::testing::Test {
  protected:
    QTemporaryDir tmp;
    QString home() const { return tmp.path() + "/home"; }

    Outcome dev(const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DEV_SKIP_BUILD", "1");
        env.insert("DEV_BUILD_DIR", QStringLiteral(ZELNORI_BINARY_DIR));
        env.insert("HOME", home());
        env.insert("XDG_STATE_HOME", home() + "/.local/state");
        env.insert("XDG_CONFIG_HOME", home() + "/.config");
        env.insert("XDG_DATA_HOME", home() + "/.local/share");
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(ZELNORI_SOURCE_DIR) + "/dev", args);
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            return {-1, {}, {}};
        }
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }

    static QStringList filesUnder(const QString& dir) {
        QStringList out;
        QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next().mid(dir.size());
        out.sort();
        return out;
    }
};

TEST_F(InstallE2E, InstallPutsEverythingInPlaceAndUninstallTakesItAllAway) {
    // The menu entry is checked by the desktop's own validator.
    ZEL_NEED_TOOLS({"desktop-file-validate", "desktop-file-utils"});
    ASSERT_TRUE(tmp.isValid());
    // A prefix with a space: the menu entry must still start the program.
    const QString prefix = home() + "/my apps";
    const QString entry = prefix + "/share/applications/zelnori.desktop";
    const QString autostart = home() + "/.config/autostart/zelnori.desktop";
    // The user's data and other programs' entries are not the install's business.
    const QString kept = home() + "/.local/share/zelnori/drive_c/WINDOWS/zns14.ini";
    const QString other = home() + "/.config/autostart/other.desktop";
    testenv::writeFile(kept, "1\r\n");
    testenv::writeFile(other, "[Desktop Entry]\n");

    const Outcome in = dev({"install", "--autostart", prefix});
    ASSERT_EQ(in.status, 0) << in.err.toStdString() << in.out.toStdString();

    EXPECT_TRUE(QFileInfo(prefix + "/bin/zelnori").isExecutable());
    EXPECT_TRUE(testenv::readFile(prefix + "/share/zelnori/ぬもZel.hlp").contains("ぬもZelnori"));
    // The modules of the rare services, in the library folder beside bin/ where the program
    // looks for them.
    for (const char* module : {"libzelnori_print.so", "libzelnori_archive.so"}) {
        const QStringList found = filesUnder(prefix).filter(QString("/zelnori/") + module);
        ASSERT_EQ(found.size(), 1) << module << "\n" << filesUnder(prefix).join(' ').toStdString();
        EXPECT_TRUE(found[0].startsWith("/lib")) << found[0].toStdString();
        QLibrary lib(prefix + found[0]);
        EXPECT_TRUE(lib.load()) << lib.errorString().toStdString();
    }
    for (int side : {16, 32, 48, 256}) {
        const QImage icon(
            QStringLiteral("%1/share/icons/hicolor/%2x%2/apps/zelnori.png").arg(prefix).arg(side));
        EXPECT_EQ(icon.size(), QSize(side, side)) << side;
        if (!icon.isNull()) {
            EXPECT_EQ(qAlpha(icon.pixel(side / 2, side / 2)), 255) << side; // drawn, not blank
        }
    }
    const QString text = QString::fromUtf8(testenv::readFile(entry));
    for (const char* line :
         {"Name=ぬもZelnori\n", "Icon=zelnori\n", "Categories=Utility;\n", "Type=Application\n"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains("Exec=\"" + prefix + "/bin/zelnori\"\n")) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("\nComment=[^\n]*[\\x{3040}-\\x{30ff}]")))
        << "a Japanese comment";
    EXPECT_EQ(testenv::readFile(autostart), testenv::readFile(entry));

    {
        QProcess v;
        v.start("desktop-file-validate", {entry});
        ASSERT_TRUE(v.waitForFinished(20000));
        EXPECT_EQ(v.exitCode(), 0);
        EXPECT_EQ(v.readAllStandardOutput() + v.readAllStandardError(), QByteArray());
    }

    // A second install over the first is refused until the first is removed.
    EXPECT_NE(dev({"install", prefix}).status, 0);

    const Outcome out = dev({"uninstall"});
    ASSERT_EQ(out.status, 0) << out.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(prefix)) << filesUnder(prefix).join(' ').toStdString();
    EXPECT_FALSE(QFileInfo::exists(autostart));
    EXPECT_TRUE(QFileInfo::exists(other));
    EXPECT_EQ(testenv::readFile(kept), QByteArray("1\r\n"));
    // Nothing else of the install stays in the home.
    EXPECT_EQ(filesUnder(home()),
              QStringList({"/.config", "/.config/autostart", "/.config/autostart/other.desktop", "/.local",
                           "/.local/share", "/.local/share/zelnori", "/.local/share/zelnori/drive_c",
                           "/.local/share/zelnori/drive_c/WINDOWS",
                           "/.local/share/zelnori/drive_c/WINDOWS/zns14.ini", "/.local/state"}));
    EXPECT_NE(dev({"uninstall"}).status, 0); // nothing left to remove
}

// With auto-hide, a maximized window covering the panel: the pointer at the left edge brings the
// panel back in front of it, and a click on the panel leaves the keyboard with that window.
TEST(PanelOnDesktopE2E, RevealComesToTheFrontAndClicksLeaveTheFocus) {
    ZEL_NEED_TOOLS({"Xvfb", "xvfb"}, {"xdotool", "xdotool"}, {"openbox", "openbox"}, {"wmctrl", "wmctrl"},
                   {"xmessage", "x11-utils"}, {"xprop", "x11-utils"}, {"xwininfo", "x11-utils"});
    e2e::XSession x;
    ASSERT_TRUE(x.ok());
    ASSERT_TRUE(x.startWindowManager());
    e2e::Program prog(x);
    testenv::writeSettings(prog.windowsDir(), testenv::settingsLines(1, 1000, 0, 0x800000, 1, 1, 1));
    testenv::writePage(prog.windowsDir(), 1, "ページ１", {});
    x.run("xdotool", {"mousemove", "0", "300"}); // at the edge, so the hiding panel shows at the start
    prog.start({}, true);
    const QString panel = prog.waitForStart();
    ASSERT_FALSE(panel.isEmpty()) << "the start did not end\n"
                                  << prog.process().readAllStandardError().toStdString();

    QProcess other;
    const QString work = x.openOtherWindow(other, "work");
    ASSERT_FALSE(work.isEmpty()) << "the other window did not appear";
    x.run("wmctrl", {"-i", "-r", work, "-b", "add,maximized_vert,maximized_horz"});
    x.run("wmctrl", {"-i", "-a", work});

    // Stacking order from the bottom up, as window ids.
    auto stacking = [&] {
        QList<qulonglong> ids;
        const QString line = x.run("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
        for (const QString& hex : line.section('#', 1).split(',', Qt::SkipEmptyParts))
            ids << hex.trimmed().toULongLong(nullptr, 16);
        return ids;
    };
    const qulonglong panelId = panel.toULongLong(), workId = work.toULongLong();
    // Whether window a is stacked above window b (both listed).
    auto above = [&](qulonglong a, qulonglong b) {
        const QList<qulonglong> order = stacking();
        return order.contains(b) && order.indexOf(a) > order.indexOf(b);
    };
    auto active = [&] { return x.run("xdotool", {"getactivewindow"}).trimmed(); };
    auto panelShown = [&] {
        const auto w = e2e::xwindow(x, panel);
        return w && w->viewable;
    };
    ASSERT_TRUE(testenv::waitUntil([&] { return above(workId, panelId) && active() == work; }))
        << "the maximized window is not on top";

    // Shown but covered: the pointer over the panel (and the panel has seen it there, which
    // sync() makes sure of), the maximized window brought over it, then the pointer at the edge.
    // The window manager has no reason to restack; the panel must.
    x.run("xdotool", {"mousemove", "20", "300"});
    ASSERT_TRUE(prog.sync()) << "the panel did not answer";
    ASSERT_TRUE(panelShown());
    x.run("wmctrl", {"-i", "-a", work});
    ASSERT_TRUE(testenv::waitUntil([&] { return above(workId, panelId); }));
    x.run("xdotool", {"mousemove", "0", "300"});
    EXPECT_TRUE(testenv::waitUntil([&] { return above(panelId, workId); }))
        << "the covered panel stayed under the window";
    // Whatever the panel asked of the window manager along with the raise has been handled.
    ASSERT_TRUE(x.syncWindowManager());
    EXPECT_EQ(active(), work);

    // Hidden, then brought back from the edge.
    x.run("wmctrl", {"-i", "-a", work});
    x.run("xdotool", {"mousemove", "900", "300"}); // far away: the panel hides
    ASSERT_TRUE(testenv::waitUntil([&] { return !panelShown(); })) << "the panel did not hide";
    x.run("xdotool", {"mousemove", "0", "300"}); // the left edge: it comes back
    EXPECT_TRUE(testenv::waitUntil([&] { return panelShown() && above(panelId, workId); }))
        << "the panel stayed under the maximized window";
    ASSERT_TRUE(x.syncWindowManager());
    EXPECT_EQ(active(), work);

    // A click on the panel's own surface: the window the user works in keeps the keyboard, once
    // the panel and then the window manager have handled the click and all it led to.
    x.run("xdotool", {"mousemove", "20", "400"});
    x.run("xdotool", {"click", "1"});
    ASSERT_TRUE(prog.sync()) << "the panel did not answer";
    ASSERT_TRUE(x.syncWindowManager());
    EXPECT_EQ(active(), work);

    other.kill();
    other.waitForFinished(5000);
    EXPECT_EQ(prog.terminate(SIGTERM), 0);
}

// With auto-hide, a panel the window manager was asked to move elsewhere (which the panel puts
// back) and that then hides and comes back from the edge stands with its frame in the corner
// again, title bar on the screen; the window's declared gravity changes with the hiding.
TEST(PanelOnDesktopE2E, APanelMovedAwayThenHiddenComesBackWithItsFrameInTheCorner) {
    ZEL_NEED_TOOLS({"Xvfb", "xvfb"}, {"xdotool", "xdotool"}, {"openbox", "openbox"}, {"xprop", "x11-utils"},
                   {"xwininfo", "x11-utils"});
    e2e::XSession x;
    ASSERT_TRUE(x.ok());
    ASSERT_TRUE(x.startWindowManager());
    e2e::Program prog(x);
    testenv::writeSettings(prog.windowsDir(), testenv::settingsLines(1, 1000, 0, 0x800000, 1, 1, 1));
    testenv::writePage(prog.windowsDir(), 1, "ページ１", {});
    x.run("xdotool", {"mousemove", "0", "300"});
    prog.start({}, true);
    const QString panel = prog.waitForStart();
    ASSERT_FALSE(panel.isEmpty()) << "the start did not end";
    auto frameAt = [&] {
        const auto w = e2e::xwindow(x, panel);
        return w && w->viewable ? std::optional<QPoint>(w->outer().topLeft()) : std::nullopt;
    };
    auto shown = [&] {
        const auto w = e2e::xwindow(x, panel);
        return w && w->viewable;
    };
    // Another window the user works in, which has the keyboard while the panel hides.
    QProcess other;
    const QString work = x.openOtherWindow(other, "work");
    ASSERT_FALSE(work.isEmpty()) << "the other window did not appear";
    x.run("xdotool", {"mousemove", "20", "300"});
    ASSERT_TRUE(prog.sync()) << "the panel did not come back from the move";
    for (int round = 0; round < 2; ++round) {
        x.run("wmctrl", {"-i", "-a", work});
        x.run("xdotool", {"mousemove", "900", "300"});
        ASSERT_TRUE(testenv::waitUntil([&] { return !shown(); })) << "the panel did not hide";
        x.run("xdotool", {"mousemove", "0", "300"});
        ASSERT_TRUE(testenv::waitUntil(shown)) << "the panel did not come back";
        const bool corner = testenv::waitUntil([&] { return frameAt() == QPoint(0, 0); }, 3000);
        const std::optional<QPoint> at = frameAt();
        EXPECT_TRUE(corner) << "round " << round << ": the frame stays at " << (at ? at->x() : -999) << ","
                            << (at ? at->y() : -999);
        x.run("xdotool", {"mousemove", "20", "300"});
        ASSERT_TRUE(prog.sync()) << "round " << round << ": the panel did not come back from the move";
    }
    other.kill();
    other.waitForFinished(5000);
    EXPECT_EQ(prog.terminate(SIGTERM), 0);
}

TEST(WaylandE2E, AWaylandSessionRunsOnXWaylandPinnedToTheCorner) {
    ZEL_NEED_TOOLS({"Xvfb", "xvfb"}, {"xdotool", "xdotool"});
    e2e::XSession x;
    ASSERT_TRUE(x.ok());
    e2e::Program prog(x);
    // A Wayland session as the desktop sets it up: no platform chosen. No Wayland server answers
    // here, so a program that took Wayland would not start at all.
    prog.start(
        [](QProcessEnvironment& env) {
            env.remove("QT_QPA_PLATFORM");
            env.insert("WAYLAND_DISPLAY", "wayland-zelnori-test");
            env.insert("XDG_SESSION_TYPE", "wayland");
        },
        true);
    const std::optional<QRect> g = prog.mainWindowGeometryAtWidth(67);
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(g->topLeft(), QPoint(0, 0));
    prog.terminate(SIGTERM);
    const QString err = QString::fromUtf8(prog.process().readAllStandardError());
    EXPECT_EQ(err.count(QStringLiteral("XWayland")), 1) << err.toStdString();
}

} // namespace
