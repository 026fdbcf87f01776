// A later start of the real program under openbox with a notification area (trayer): it shows
// the running panel (from the tray, from auto-hide, in front), which then takes the keyboard;
// arrows and letters start the right button; Esc gives the keyboard back. Without a display
// the program says so and ends with status 1.
#include "support/datafiles.h"
#include "support/testenv.h"
#include "support/tools.h"
#include "support/waits.h"
#include "xsession.h"
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

namespace {

using testenv::waitUntil;

// Each test gets an Xvfb display under openbox, a trayer strip and an xmessage window; the panel
// runs as an e2e::Program, and later starts are separate processes with its environment.
class LaterStartE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        ZEL_NEED_TOOLS({"Xvfb", "xvfb"}, {"xdotool", "xdotool"}, {"openbox", "openbox"}, {"trayer", "trayer"},
                       {"xmessage", "x11-utils"}, {"xprop", "x11-utils"});
        x = std::make_unique<e2e::XSession>(e2e::XSession::Manager::Openbox);
        ASSERT_TRUE(x->ok()) << "Xvfb did not start";
        ASSERT_TRUE(x->managed()) << "openbox did not take the display";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", x->display());
        // Both helpers need the test display, and their stderr shows up in the test output.
        for (QProcess* p : {&trayer, &other})
            p->setProcessEnvironment(env), p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // No dock type and no partial strut, so the strip reserves no edge of the screen.
        trayer.start("trayer",
                     {"--edge", "bottom", "--align", "right", "--widthtype", "request", "--height", "24",
                      "--SetDockType", "false", "--SetPartialStrut", "false", "--expand", "false"});
        ASSERT_TRUE(trayer.waitForStarted(5000));
        // The strip counts as shown once a trayer window named "panel" exists.
        ASSERT_TRUE(waitUntil([this] { return !trayWindow().isEmpty(); }, 5000)) << "trayer shows no strip";
        // The window the user works in, which has the keyboard before the panel takes it.
        other.start("xmessage", {"-name", "worktop", "-geometry", "300x100+500+200", "working here"});
        ASSERT_TRUE(other.waitForStarted(5000));
        ASSERT_TRUE(waitUntil([this] { return !otherWindow().isEmpty(); }, 5000));
    }
    // Each helper still running gets TERM and, after three seconds without an end, KILL.
    void TearDown() override {
        for (QProcess* p : {&trayer, &other}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->terminate();
            if (!p->waitForFinished(3000)) p->kill();
            p->waitForFinished(3000);
        }
    }

    // Among windows of class trayer, only the one named "panel" is the strip; empty when none is
    // found yet.
    QString trayWindow() const {
        for (const QString& id :
             x->run("xdotool", {"search", "--class", "trayer"}).split('\n', Qt::SkipEmptyParts))
            if (x->run("xdotool", {"getwindowname", id}).trimmed() == QLatin1String("panel")) return id;
        return {};
    }
    // The first visible worktop window, or an empty string when the list is empty.
    QString otherWindow() const {
        return x->run("xdotool", {"search", "--onlyvisible", "--classname", "worktop"})
            .split('\n', Qt::SkipEmptyParts)
            .value(0);
    }
    QString activeWindow() const { return x->run("xdotool", {"getactivewindow"}).trimmed(); }
    // True when the window id is among the visible windows owned by the program's process.
    bool visible(e2e::Program& prog, const QString& window) const {
        const QString pid = QString::number(prog.process().processId());
        return x->run("xdotool", {"search", "--onlyvisible", "--pid", pid}).split('\n').contains(window);
    }
    void focusOther() {
        x->run("xdotool", {"windowactivate", "--sync", otherWindow()});
        // --sync alone is not relied on; the window counts as focused once getactivewindow reports
        // it.
        ASSERT_TRUE(waitUntil([this] { return activeWindow() == otherWindow(); }, 5000));
    }
    // Settings (auto-hide as given) and a page of buttons on little programs of the test's own
    // that note their name in a log when started, as a launched program would start.
    void writeData(e2e::Program& prog, int autoHide) {
        // Gamma and Gemini share their first letter, so a typed "g" alone cannot pick one of them.
        const QStringList names = {"Alpha", "Beta", "Gamma", "Gemini"};
        // The first line is the button count less one: four names give " 3".
        QStringList page = {QStringLiteral(" %1").arg(names.size() - 1), QStringLiteral("ページ１")};
        for (const QString& name : names) {
            // Each button's program is a shell script named like NAME.EXE under drive_c, the C:
            // path the page gives.
            const QString program = prog.dataHome() + "/drive_c/" + name.toUpper() + ".EXE";
            testenv::writeFile(program,
                               QStringLiteral("#!/bin/sh\necho %1 >> '%2'\n").arg(name, log()).toUtf8());
            // Owner read, write and execute, so the script can run as a started program.
            QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            page << "C:\\" + name.toUpper() + ".EXE"
                 << "C:\\WINDOWS\\system\\shell32.dll" << name << " 0";
        }
        // The eighth line carries autoHide; the rest is the same each time.
        testenv::writeFile(prog.windowsDir() + "/zns14.ini",
                           testenv::sjis({" 1", " 0", " 1000", " 0", " 8388608", " 1", " 1",
                                          QStringLiteral(" %1").arg(autoHide), " 0"}));
        testenv::writeFile(prog.windowsDir() + "/znP1.ini", testenv::sjis(page));
    }
    // The log lives in the fixture's own directory, so it outlasts each program it records.
    QString log() const { return logDir.path() + "/started.log"; }
    QStringList started() const {
        return QString::fromUtf8(testenv::readFile(log())).split('\n', Qt::SkipEmptyParts);
    }
    // A second zelnori with the same data home and desktop: its exit status, with what it printed.
    int secondStart(e2e::Program& prog, QByteArray* printed = nullptr) {
        QProcess second;
        // The running program's environment gives the second start the same display and data home.
        second.setProcessEnvironment(prog.process().processEnvironment());
        second.start(QStringLiteral(ZELNORI_BINARY), {});
        if (!second.waitForFinished(10000)) {
            second.kill();
            second.waitForFinished();
            return -1;
        }
        if (printed) *printed = second.readAllStandardOutput() + second.readAllStandardError();
        // Returns -1 when the start hangs past ten seconds or does not exit normally.
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    }
    void startPanel(e2e::Program& prog, int autoHide) {
        writeData(prog, autoHide);
        // With auto-hide on, the pointer waits at the left edge, where the panel stays out.
        x->run("xdotool", {"mousemove", autoHide ? "0" : "512", "400"});
        prog.start();
        // panel holds the panel window's id; it is empty when the start did not finish.
        panel = prog.waitForStart();
        ASSERT_FALSE(panel.isEmpty()) << "the start did not end\n" << x->serverLog().toStdString();
    }
    // "タスクバーへ登録" in the panel menu, the fourth item; true once the panel has gone.
    bool park(e2e::Program& prog) {
        // Right click at 20,400, inside the panel at the left edge, opens its menu.
        x->run("xdotool", {"mousemove", "20", "400", "click", "3"});
        const QString menu = prog.waitForMenu(panel);
        if (menu.isEmpty()) return false;
        // The keys go to the menu itself, whether or not it has taken the keyboard yet.
        x->run("xdotool", {"key", "--window", menu, "Down", "Down", "Down", "Down", "Return"});
        return waitUntil([&] { return !visible(prog, panel); }, 20000);
    }

    std::unique_ptr<e2e::XSession> x;
    QProcess trayer, other;
    QTemporaryDir logDir;
    QString panel;
};

TEST_F(LaterStartE2E, ASecondStartBringsTheParkedPanelBackInFrontAndEndsQuietly) {
    e2e::Program prog(*x);
    startPanel(prog, 0);
    // A failed ASSERT inside startPanel only leaves that helper, so the test has to stop here
    // itself.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(park(prog)) << "the panel did not park";
    focusOther();

    QByteArray printed;
    EXPECT_EQ(secondStart(prog, &printed), 0);
    EXPECT_EQ(printed, QByteArray()) << "a later start prints nothing";
    EXPECT_TRUE(waitUntil([&] { return visible(prog, panel); }, 5000)) << "the panel stayed in the tray";
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == panel; }, 5000))
        << "the panel did not take the keyboard";
    // In front: the window stack lists it after the window that had the keyboard.
    const QStringList stack =
        x->run("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"}).split(QRegularExpression("[ ,]"));
    // xdotool gives decimal ids, xprop lists hex ones: 4194313 is looked up as 0x400009; -1 when
    // absent.
    auto at = [&](const QString& id) {
        return stack.indexOf(QStringLiteral("0x%1").arg(id.toULong(), 0, 16));
    };
    // The order is compared only when the stack lists both windows.
    if (at(panel) >= 0 && at(otherWindow()) >= 0) {
        EXPECT_GT(at(panel), at(otherWindow())) << stack.join(' ').toStdString();
    }

    // On every workspace, as a launcher panel is.
    EXPECT_TRUE(x->run("xprop", {"-id", panel, "_NET_WM_DESKTOP"}).contains("4294967295"))
        << x->run("xprop", {"-id", panel, "_NET_WM_DESKTOP"}).toStdString();

    // Esc gives the keyboard back to the window that had it.
    x->run("xdotool", {"key", "Escape"});
    // Without auto-hide, giving the keyboard back must not hide the panel.
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == otherWindow(); }, 5000))
        << activeWindow().toStdString();
    EXPECT_TRUE(visible(prog, panel)) << "without auto-hide the panel stays";
    EXPECT_EQ(prog.terminate(SIGTERM), 0);
}

TEST_F(LaterStartE2E, ArrowsAndLettersStartTheRightButton) {
    e2e::Program prog(*x);
    startPanel(prog, 0);
    if (HasFatalFailure()) return;
    focusOther();
    struct Case {
        QStringList keys;
        QString name;
    };
    // Each later start selects the first button: Down Down reaches Gamma, Return alone Alpha, "ge"
    // Gemini rather than Gamma, and End, Up Up, b ends on Beta.
    const Case cases[] = {
        {{"Down", "Down", "Return"}, "Gamma"},
        {{"Return"}, "Alpha"},
        {{"g", "e", "Return"}, "Gemini"},
        {{"End", "Up", "Up", "b", "Return"}, "Beta"},
    };
    QStringList expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // The keyboard goes back to the other window each round, so every later start has to take
        // it again.
        focusOther();
        ASSERT_EQ(secondStart(prog), 0);
        ASSERT_TRUE(waitUntil([&] { return activeWindow() == panel; }, 5000))
            << "no keyboard for the panel " << panel.toStdString() << ", but for "
            << activeWindow().toStdString();
        // 50 ms between keys gives the panel time to handle each one.
        x->run("xdotool", QStringList{"key", "--delay", "50"} + c.keys);
        expected << c.name;
        // expected grows by one each round, so a button started twice or a wrong one makes the log
        // differ.
        EXPECT_TRUE(waitUntil([&] { return started() == expected; }, 5000))
            << started().join(',').toStdString();
    }
    EXPECT_EQ(prog.terminate(SIGTERM), 0);
}

TEST_F(LaterStartE2E, WithAutoHideTheTrayIconBringsThePanelBackUntilThePointerHasComeAndGone) {
    e2e::Program prog(*x);
    startPanel(prog, 1);
    if (HasFatalFailure()) return;
    // Auto-hide: the panel comes out at the left edge.
    x->run("xdotool", {"mousemove", "0", "400"});
    ASSERT_TRUE(waitUntil([&] { return visible(prog, panel); }, 5000))
        << "the panel did not come out at the edge";
    ASSERT_TRUE(park(prog)) << "the panel did not park";
    const QString strip = trayWindow();
    QString g;
    // Reads the strip's geometry again on each call and takes one value, e.g. WIDTH=24 gives 24.
    auto num = [&](const char* key) {
        g = x->run("xdotool", {"getwindowgeometry", "--shell", strip});
        return QRegularExpression(QString::fromLatin1(key) + "=(-?\\d+)").match(g).captured(1).toInt();
    };
    // With its width set by request, the strip counts as holding the icon once it is at least 16
    // wide.
    ASSERT_TRUE(waitUntil([&] { return num("WIDTH") >= 16; }, 5000)) << "no icon";
    // Clicks the middle of the strip, where the icon is.
    x->run("xdotool", {"mousemove", QString::number(num("X") + num("WIDTH") / 2),
                       QString::number(num("Y") + num("HEIGHT") / 2), "click", "1"});
    ASSERT_TRUE(waitUntil([&] { return visible(prog, panel); }, 5000))
        << "the icon did not bring the panel back";
    // The panel timer has run with the pointer at the icon: it stays.
    ASSERT_TRUE(prog.sync());
    EXPECT_TRUE(visible(prog, panel)) << "hidden again at once";
    // 20,400 is over the panel, so it stays; 700,400 is away from it, so it hides.
    x->run("xdotool", {"mousemove", "20", "400"});
    ASSERT_TRUE(prog.sync());
    EXPECT_TRUE(visible(prog, panel));
    x->run("xdotool", {"mousemove", "700", "400"});
    EXPECT_TRUE(waitUntil([&] { return !visible(prog, panel); }, 5000)) << "auto-hide did not go on";
    EXPECT_EQ(prog.terminate(SIGTERM), 0);
}

// Each case starts the program with a display that cannot be opened; it must exit normally with
// status 1 and say so on stderr.
TEST(NoDisplayE2E, WithoutAnyDisplayTheProgramSaysSoAndEndsWithStatusOne) {
    QTemporaryDir dir;
    struct Case {
        const char* what;
        std::function<void(QProcessEnvironment&)> adjust;
    };
    const Case cases[] = {
        {"no DISPLAY at all", [](QProcessEnvironment&) {}},
        {"a DISPLAY nobody serves", [](QProcessEnvironment& e) { e.insert("DISPLAY", ":93"); }},
        {"a Wayland session without its compositor",
         [](QProcessEnvironment& e) {
             e.insert("DISPLAY", ":93");
             e.insert("WAYLAND_DISPLAY", "wayland-93");
         }},
        {"X11 and Wayland chosen by hand",
         [](QProcessEnvironment& e) {
             e.insert("DISPLAY", ":93");
             e.insert("QT_QPA_PLATFORM", "wayland;xcb");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The runner's own display settings are removed first, so only what each case adds is
        // seen.
        for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(var);
        env.insert("XDG_DATA_HOME", dir.path() + "/data");
        // The runtime directory points into the temporary directory as well, like the data home.
        env.insert("XDG_RUNTIME_DIR", dir.path());
        c.adjust(env);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(ZELNORI_BINARY), {});
        // Twenty seconds is the limit; a program that waits on a display never reaches the checks
        // below.
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "no abort";
        EXPECT_EQ(p.exitCode(), 1);
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_TRUE(err.contains(QString::fromUtf8("画面を開けません"))) << err.toStdString();
    }
}

} // namespace
