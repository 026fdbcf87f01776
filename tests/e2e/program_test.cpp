// The real program on a private X display: first start, the orderly end on SIGTERM, a file
// dropped from another X client and the settings dialog worked with the keyboard.
#include "platform/formats/codepage.h"
#include "support/datafiles.h"
#include "support/scoped.h"
#include "support/testenv.h"
#include "support/tools.h"
#include "support/waits.h"
#include "xsession.h"
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <csignal>
#include <gtest/gtest.h>

namespace {

using testenv::sjis;

class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ZEL_NEED_TOOLS({"Xvfb", "xvfb"}, {"xdotool", "xdotool"}, {"xwininfo", "x11-utils"});
        x = std::make_unique<e2e::XSession>();
        ASSERT_TRUE(x->ok()) << "Xvfb did not start";
    }
    std::unique_ptr<e2e::XSession> x;
};

TEST_F(ProgramTest, FirstStartMakesTheFilesAndPinsTheWindowToTheLeftEdge) {
    e2e::Program prog(*x);
    prog.start();
    ASSERT_TRUE(prog.waitForFile(prog.windowsDir() + "/znP1.ini"));
    EXPECT_EQ(testenv::readFile(prog.windowsDir() + "/zns14.ini"), QByteArray("0\r\n"));
    EXPECT_EQ(testenv::readFile(prog.windowsDir() + "/znP1.ini"), sjis({"999", "ページ１"}));
    EXPECT_TRUE(QFileInfo(prog.dataHome() + "/dosdevices/c:").isSymLink());
    EXPECT_TRUE(QFileInfo(prog.dataHome() + "/dosdevices/z:").isSymLink());

    // After the splash the panel is 1000 twips wide, at the top left, at full screen height.
    const std::optional<QRect> g = prog.mainWindowGeometryAtWidth(67);
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(g->topLeft(), QPoint(0, 0));
    EXPECT_EQ(g->width(), 67);
    EXPECT_EQ(g->height(), 768);
    // The title is the name of the page on screen.
    EXPECT_EQ(x->run("xdotool", {"getwindowname", prog.mainWindowId()}).trimmed(),
              QStringLiteral("ページ１"));

    EXPECT_EQ(prog.terminate(SIGTERM), 0);
    EXPECT_EQ(testenv::readFile(prog.windowsDir() + "/zns14.ini"),
              sjis({" 1", " 0", " 1000", " 0", " 8388608", " 1", " 1", " 0", " 0"}));
    EXPECT_EQ(testenv::readFile(prog.windowsDir() + "/znP1.ini"), sjis({"999", "ページ１"}));
}

TEST_F(ProgramTest, SigtermWritesSettingsAndPageBack) {
    QTemporaryDir targets;
    testenv::writeFile(targets.path() + "/memo.txt", "memo");
    QDir().mkpath(targets.path() + "/書類");
    const QString t1 = "Z:" + QString(targets.path() + "/memo.txt").replace('/', '\\');
    const QString t2 = "Z:" + QString(targets.path() + "/書類").replace('/', '\\');

    e2e::Program prog(*x);
    const QStringList settings = {" 1", " 0", " 1200", " 300", " 32768", " 1", " 2", " 0", " 1"};
    const QStringList page = {" 1",
                              "仕事, \"その1\"",
                              t1,
                              "C:\\WINDOWS\\system\\shell32.dll",
                              "メモ, \"引用\"",
                              " 0",
                              t2,
                              "C:\\WINDOWS\\system\\shell32.dll",
                              t2,
                              " 3"};
    testenv::writeFile(prog.windowsDir() + "/zns14.ini", sjis(settings));
    testenv::writeFile(prog.windowsDir() + "/znP1.ini", sjis(page));
    prog.start();
    ASSERT_FALSE(prog.waitForStart().isEmpty()) << "the start did not end\n" << x->serverLog().toStdString();
    EXPECT_EQ(prog.terminate(SIGTERM), 0);

    // The panel was pinned to the left edge while it ran, so the left edge comes back as 0.
    QStringList expected = settings;
    expected[3] = " 0";
    EXPECT_EQ(testenv::readFile(prog.windowsDir() + "/zns14.ini"), sjis(expected));
    EXPECT_EQ(testenv::readFile(prog.windowsDir() + "/znP1.ini"), sjis(page));
}

// The window manager closes the panel while the splash is still up: the start completes, the
// end follows it, page 1 is written back whole and the program is gone.
TEST_F(ProgramTest, ClosingTheWindowDuringTheStartKeepsPageOneAndEnds) {
    ZEL_NEED_TOOLS({"openbox", "openbox"}, {"wmctrl", "wmctrl"});
    ASSERT_TRUE(x->startWindowManager());
    QTemporaryDir targets;
    QStringList page = {" 2", "ページ一"};
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        testenv::writeFile(targets.path() + "/" + name, "x");
        const QString win = "Z:" + QString(targets.path() + "/" + name).replace('/', '\\');
        page << win << win << QString::fromLatin1(name) << " 0";
    }
    const QStringList settings = {" 1", " 0", " 1200", " 0", " 8388608", " 1", " 1", " 0", " 0"};
    e2e::Program prog(*x);
    testenv::writeFile(prog.windowsDir() + "/zns14.ini", sjis(settings));
    testenv::writeFile(prog.windowsDir() + "/znP1.ini", sjis(page));
    prog.start();
    // The program runs in short steps until the panel is mapped and is held still while it is
    // looked at and asked to close: the close comes while the start runs, however slow the
    // machine.
    const testenv::Finally goOn([&] { prog.resume(); });
    const QString id = prog.stepUntilMapped();
    ASSERT_FALSE(id.isEmpty()) << "the panel was not mapped";
    // The splash is a window of its own while the start runs.
    const QString pid = QString::number(prog.process().processId());
    const QStringList windows =
        x->run("xdotool", {"search", "--onlyvisible", "--pid", pid}).split('\n', Qt::SkipEmptyParts);
    EXPECT_GE(windows.size(), 2) << "the splash had already gone";
    x->run("wmctrl", {"-i", "-c", id});
    prog.resume();
    ASSERT_TRUE(prog.process().waitForFinished(20000)) << "the program did not end";
    EXPECT_EQ(prog.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(prog.process().exitCode(), 0);
    EXPECT_EQ(testenv::readFile(prog.windowsDir() + "/znP1.ini"), sjis(page));
    EXPECT_EQ(testenv::readFile(prog.windowsDir() + "/zns14.ini"), sjis(settings));
    // No copy is left holding the lock: the next start goes ahead.
    e2e::Program next(*x, QFileInfo(prog.dataHome()).path());
    next.start();
    EXPECT_TRUE(next.mainWindowGeometry().has_value());
    EXPECT_EQ(next.terminate(SIGTERM), 0);
}

TEST_F(ProgramTest, AFileDraggedFromAnotherClientBecomesAButton) {
    QTemporaryDir targets;
    const QString file = targets.path() + "/dropped.txt";
    testenv::writeFile(file, "drop me");

    e2e::Program prog(*x);
    prog.start();
    ASSERT_FALSE(prog.waitForStart().isEmpty()) << "the start did not end\n" << x->serverLog().toStdString();

    QProcess source;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", x->display());
    env.insert("QT_QPA_PLATFORM", "xcb");
    source.setProcessEnvironment(env);
    source.start(QStringLiteral(DRAGSOURCE_BINARY), {file});
    ASSERT_TRUE(source.waitForStarted());
    const QString sourcePid = QString::number(source.processId());
    ASSERT_TRUE(testenv::waitUntil(
        [&] {
            return !x->run("xdotool", {"search", "--onlyvisible", "--pid", sourcePid}).trimmed().isEmpty();
        },
        20000, 100))
        << "the drag source's window did not appear";
    // The gesture, paced as a hand would move (runEventsFor paces; it waits for nothing).
    x->run("xdotool", {"mousemove", "700", "370"});
    testenv::runEventsFor(200);
    x->run("xdotool", {"mousedown", "1"});
    testenv::runEventsFor(300);
    for (int step = 0; step <= 10; ++step) {
        x->run("xdotool", {"mousemove", QString::number(700 - step * 67), QString::number(370 - step * 7)});
        testenv::runEventsFor(80);
    }
    x->run("xdotool", {"mousemove", "30", "300"});
    testenv::runEventsFor(300);
    x->run("xdotool", {"mouseup", "1"});
    // The source ends once the drop is done; then the panel has read all that came with it.
    EXPECT_TRUE(source.waitForFinished(20000)) << "the drag did not end";
    ASSERT_TRUE(prog.sync()) << "the panel did not answer";

    EXPECT_EQ(prog.terminate(SIGTERM), 0);
    const QStringList lines = plat::decodeLines(testenv::readFile(prog.windowsDir() + "/znP1.ini"));
    ASSERT_GE(lines.size(), 6) << lines.join('|').toStdString();
    EXPECT_EQ(lines[0], " 0");
    EXPECT_EQ(lines[2], "Z:" + QString(file).replace('/', '\\'));
    EXPECT_EQ(lines[4], "dropped.txt");
}

TEST_F(ProgramTest, WidthTypedInTheSettingsDialogIsSavedAtTheEnd) {
    e2e::Program prog(*x);
    prog.start();
    const QString panel = prog.waitForStart();
    ASSERT_FALSE(panel.isEmpty()) << "the start did not end\n" << x->serverLog().toStdString();
    const std::optional<QRect> g = prog.mainWindowGeometry();
    ASSERT_TRUE(g.has_value());
    // The menu button under the clock strip, then 設定 > ぬもZelnoriの設定 with the keys.
    x->run("xdotool",
           {"mousemove", QString::number(g->x() + 20), QString::number(g->y() + 24), "click", "1"});
    const QString pid = QString::number(prog.process().processId());
    QString menu;
    ASSERT_TRUE(testenv::waitUntil(
        [&] {
            for (const QString& id :
                 x->run("xdotool", {"search", "--onlyvisible", "--pid", pid}).split('\n', Qt::SkipEmptyParts))
                if (id != panel) menu = id;
            return !menu.isEmpty();
        },
        20000, 50))
        << "the menu did not open";
    // The keys go to the menu itself, which hands them on to the submenu it opens: the program
    // reads them in turn, after it has seen the menu mapped.
    x->run("xdotool",
           {"key", "--window", menu, "Down", "Down", "Down", "Down", "Down", "Right", "Down", "Return"});
    QString dialog;
    ASSERT_TRUE(testenv::waitUntil(
        [&] {
            dialog = x->run("xdotool", {"search", "--onlyvisible", "--name", "ぬもZelnoriの設定"}).trimmed();
            return !dialog.isEmpty();
        },
        20000, 100))
        << "the settings dialog did not open";
    dialog = dialog.split('\n').first();
    x->run("xdotool", {"windowfocus", "--sync", dialog});
    // The width box has the focus; Enter is OK.
    x->run("xdotool", {"key", "ctrl+a"});
    x->run("xdotool", {"type", "--delay", "60", "1300"});
    x->run("xdotool", {"key", "Return"});
    ASSERT_TRUE(testenv::waitUntil(
        [&] {
            return x->run("xdotool", {"search", "--onlyvisible", "--name", "ぬもZelnoriの設定"})
                .trimmed()
                .isEmpty();
        },
        20000, 100))
        << "the settings dialog did not close";

    EXPECT_EQ(prog.terminate(SIGTERM), 0);
    EXPECT_EQ(testenv::readFile(prog.windowsDir() + "/zns14.ini"),
              sjis({" 1", " 0", " 1300", " 0", " 8388608", " 1", " 1", " 0", " 0"}));
}

} // namespace

// The libraries of rare actions (printing, file types and copies through GIO, extraction) are
// loaded by the action that needs them, never by a start: a started panel with a page of
// documents, a folder and an archive has none of them mapped.
TEST_F(ProgramTest, AStartMapsNoLibraryOfARareAction) {
    QTemporaryDir targets;
    testenv::writeFile(targets.path() + "/memo.txt", "memo");
    testenv::writeFile(targets.path() + "/old.lzh", "not really an archive");
    QDir().mkpath(targets.path() + "/書類");
    const auto win = [&](const QString& name) {
        return "Z:" + QString(targets.path() + "/" + name).replace('/', '\\');
    };
    const QString shell = "C:\\WINDOWS\\system\\shell32.dll";
    e2e::Program prog(*x);
    testenv::writeFile(prog.windowsDir() + "/zns14.ini",
                       sjis({" 1", " 0", " 1000", " 0", " 8388608", " 1", " 1", " 0", " 0"}));
    testenv::writeFile(prog.windowsDir() + "/znP1.ini",
                       sjis({" 2", "ページ１", win("memo.txt"), shell, "メモ", " 0", win("書類"), shell,
                             "書類", " 3", win("old.lzh"), shell, "古い", " 0"}));
    prog.start();
    ASSERT_FALSE(prog.waitForStart().isEmpty()) << "the start did not end\n" << x->serverLog().toStdString();
    const QByteArray maps =
        testenv::readFile(QStringLiteral("/proc/%1/maps").arg(prog.process().processId()));
    ASSERT_FALSE(maps.isEmpty());
    ASSERT_TRUE(maps.contains("libQt6Widgets")) << "the map is the panel's";
    for (const char* lib : {"libQt6PrintSupport", "libgio-2.0", "libgobject-2.0", "libarchive", "liblhasa",
                            "libxml2", "libzelnori_"})
        EXPECT_FALSE(maps.contains(lib)) << lib << " is mapped after the start";
    EXPECT_EQ(prog.terminate(SIGTERM), 0);
}
