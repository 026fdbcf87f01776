// The menu items that start Windows' own tools: program, window style, failures and the
// desktop's own counterparts for the four items that are always offered.
#include "app/controllers.h"
#include "buttons/buttoncontroller.h"
#include "fileops/filecontroller.h"
#include "pages/toolcontroller.h"
#include "pagesfixture.h"
#include "platform/desktop/tools.h"
#include "support/scoped.h"
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using pagetest::PagesTest;

namespace {

using Handler = void (pages::ToolController::*)();

using testenv::ScopedEnv;

// SetUp writes zns14.ini into the Windows folder before start(), so the stored run style is read
// at start and can be checked right after it; once the window is up, the test launcher's
// checkPrograms flag is set for every test here.
class WinToolsTest : public PagesTest {
  protected:
    void SetUp() override {
        // Launch style 3: maximized.
        testenv::writeFile(windowsFile("zns14.ini"),
                           testenv::sjis({" 1", " 0", " 1200", " 0", " 8388608", " 1", " 3", " 0", " 0"}));
        writePage(1, "仕事", many("f", 1));
        start();
        // Most cases below expect window style 3, matching this setting, while Program Manager's
        // cases expect style 1, so a failure here points at the ini file rather than at the
        // handlers.
        ASSERT_EQ(w->store.settings().optRunStyle, 3);
        env->launcher.checkPrograms = true;
    }

    // An executable script at a host path.
    static void makeProgram(const QString& host, const QByteArray& body = "#!/bin/sh\nexit 0\n") {
        // The default body is a shell script that exits with status 0.
        testenv::writeFile(host, body);
        // Adds the owner execute bit to the permissions the file already has, so the script can be
        // run.
        QFile::setPermissions(host, QFile::permissions(host) | QFileDevice::ExeOwner);
    }
    // makeStandIn puts the file directly in the Windows folder. When the file is absent, winfile,
    // exp, conpane and progman fall back to other programs, as the later tests show.
    void makeStandIn(const QString& name) { makeProgram(windowsFile(name)); }
};

// Each case calls one handler through a member pointer and expects exactly one shelled launch. The
// first four command lines keep the lower-case name, while the rest upper-case the base name only;
// for example, calc.exe is launched as C:\WINDOWS\CALC.exe.
TEST_F(WinToolsTest, EachItemStartsItsProgramFromTheWindowsFolderInItsStyle) {
    struct Case {
        Handler handler;
        const char* file; // stand-in in C:\WINDOWS
        const char* commandLine;
        int style;
    } cases[] = {
        {&pages::ToolController::conpane_Click, "control.exe", "C:\\WINDOWS\\control.exe", 3},
        {&pages::ToolController::progman_Click, "progman.exe", "C:\\WINDOWS\\progman.exe", 1},
        {&pages::ToolController::winfile_Click, "winfile.exe", "C:\\WINDOWS\\winfile.exe", 3},
        {&pages::ToolController::exp_Click, "explorer.exe", "C:\\WINDOWS\\explorer.exe", 3},
        {&pages::ToolController::MAnotepad_Click, "notepad.exe", "C:\\WINDOWS\\NOTEPAD.exe", 3},
        {&pages::ToolController::MAwrite_Click, "write.exe", "C:\\WINDOWS\\WRITE.exe", 3},
        {&pages::ToolController::MDdefrag_Click, "defrag.exe", "C:\\WINDOWS\\DEFRAG.exe", 3},
        {&pages::ToolController::MDdrvspace_Click, "drvspace.exe", "C:\\WINDOWS\\DRVSPACE.exe", 3},
        {&pages::ToolController::MDscandisk_Click, "scandskw.exe", "C:\\WINDOWS\\SCANDSKW.exe", 3},
        {&pages::ToolController::MAcalc_Click, "calc.exe", "C:\\WINDOWS\\CALC.exe", 3},
        {&pages::ToolController::MAcdplayer_Click, "cdplayer.exe", "C:\\WINDOWS\\CDPLAYER.exe", 3},
        {&pages::ToolController::MAmplayer_Click, "mplayer.exe", "C:\\WINDOWS\\MPLAYER.exe", 3},
        {&pages::ToolController::MApbrush_Click, "pbrush.exe", "C:\\WINDOWS\\PBRUSH.exe", 3},
        {&pages::ToolController::MAtaskman_Click, "taskman.exe", "C:\\WINDOWS\\TASKMAN.exe", 3},
        {&pages::ToolController::MAdialer_Click, "dialer.exe", "C:\\WINDOWS\\DIALER.exe", 3},
    };
    // Files from earlier cases are never removed, so they pile up across the loop. Clearing
    // shelled each time keeps index 0 this handler's launch.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        makeStandIn(QString::fromLatin1(c.file));
        env->launcher.shelled.clear();
        (pages::toolsOf(*w).*c.handler)();
        ASSERT_EQ(env->launcher.shelled.size(), 1u);
        EXPECT_EQ(env->launcher.shelled[0].commandLine, QString::fromLatin1(c.commandLine));
        EXPECT_EQ(env->launcher.shelled[0].windowStyle, c.style);
    }
    // All fifteen launches together leave no message.
    EXPECT_TRUE(messages().empty());
}

// Uses QAction::trigger instead of calling the handlers, so the menu wiring itself is checked.
// MAcalc is enabled first because triggering a disabled QAction does nothing.
TEST_F(WinToolsTest, TheMenuItemsReachTheirHandlers) {
    makeStandIn("calc.exe");
    makeStandIn("progman.exe");
    w->MAcalc->setEnabled(true);
    w->MAcalc->trigger();
    w->progman->trigger();
    ASSERT_EQ(env->launcher.shelled.size(), 2u);
    EXPECT_EQ(env->launcher.shelled[0].commandLine, QStringLiteral("C:\\WINDOWS\\CALC.exe"));
    EXPECT_EQ(env->launcher.shelled[0].windowStyle, 3);
    EXPECT_EQ(env->launcher.shelled[1].commandLine, QStringLiteral("C:\\WINDOWS\\progman.exe"));
    EXPECT_EQ(env->launcher.shelled[1].windowStyle, 1);
}

// Each failure leaves no launch and shows one critical OK-only message that names the item and
// C:\WINDOWS\CALC.exe, followed by a case-specific reason.
TEST_F(WinToolsTest, AToolThatCannotStartSaysWhichAndWhy) {
    QTemporaryDir gone;
    // The directory is never created, so the script in the second case execs a program that does
    // not exist, and the message must quote this path.
    const QString uninstalled = gone.path() + "/gnome-calculator";
    struct Case {
        const char* what;
        std::function<void()> prepare;
        QString why; // part of the message
    } cases[] = {
        {"stand-in deleted", [] {}, QStringLiteral("ファイルが見つかりません")},
        {"counterpart uninstalled",
         [&] {
             // The file itself is executable; only the program it execs is missing.
             makeProgram(windowsFile("calc.exe"), "#!/bin/sh\nexec " + uninstalled.toUtf8() + " \"$@\"\n");
         },
         uninstalled},
        {"not a program", [&] { testenv::writeFile(windowsFile("calc.exe"), "just text"); },
         QStringLiteral("プロシージャの呼び出し、または引数が不正です")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing the file first means every case starts with no calc.exe, and the first case,
        // whose prepare does nothing, runs with the file absent.
        QFile::remove(windowsFile("calc.exe"));
        c.prepare();
        // Only messages are cleared; shelled is never cleared here, so the empty check covers all
        // cases so far.
        env->dialogs.messages.clear();
        pages::toolsOf(*w).MAcalc_Click();
        EXPECT_TRUE(env->launcher.shelled.empty());
        ASSERT_EQ(messages().size(), 1u);
        const QString text = messages()[0].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("「電卓」を起動できませんでした。")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("C:\\WINDOWS\\CALC.exe"))) << text.toStdString();
        EXPECT_TRUE(text.contains(c.why)) << text.toStdString();
        EXPECT_EQ(messages()[0].style, plat::vbOKOnly | plat::vbCritical);
    }
}

// Without winfile.exe or explorer.exe in the Windows folder, both items record an "open" of the
// home folder in executed, converted to a Windows path, instead of a shelled launch.
TEST_F(WinToolsTest, FileManagerItemsWithoutAStandInOpenTheHomeFolder) {
    struct Case {
        Handler handler;
        int style;
    } cases[] = {{&pages::ToolController::winfile_Click, 3}, {&pages::ToolController::exp_Click, 3}};
    for (const Case& c : cases) {
        env->launcher.executed.clear();
        (pages::toolsOf(*w).*c.handler)();
        ASSERT_EQ(env->launcher.executed.size(), 1u);
        EXPECT_EQ(env->launcher.executed[0].operation, QStringLiteral("open"));
        EXPECT_EQ(env->launcher.executed[0].file, plat::windowsPath(QDir::homePath()));
        EXPECT_EQ(env->launcher.executed[0].showCmd, c.style);
    }
    EXPECT_TRUE(env->launcher.shelled.empty());
    EXPECT_TRUE(messages().empty());

    // A folder association that fails is reported like any other failed start.
    env->launcher.shellExecuteResult = 31;
    // Messages were empty until now, so the single message comes from this call.
    pages::toolsOf(*w).exp_Click();
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_TRUE(
        messages()[0].text.startsWith(QStringLiteral("「エクスプローラー」を起動できませんでした。")));
}

// With no control.exe or progman.exe, conpane starts a settings program and progman starts a
// program launcher found on PATH. Under KDE, systemsettings is expected although
// gnome-control-center is installed too. Each command line is the bin folder's Windows path plus
// the program name; rofi also gets "-show drun" and keeps style 1.
TEST_F(WinToolsTest, SettingsAndProgramManagerWithoutAStandInStartTheDesktopsOwn) {
    QTemporaryDir bin;
    makeProgram(bin.path() + "/gnome-control-center");
    makeProgram(bin.path() + "/systemsettings");
    makeProgram(bin.path() + "/rofi");
    const ScopedEnv path("PATH", bin.path().toUtf8());
    const ScopedEnv desktop("XDG_CURRENT_DESKTOP", "KDE");
    const QString dir = plat::windowsPath(bin.path());

    pages::toolsOf(*w).conpane_Click();
    pages::toolsOf(*w).progman_Click();
    ASSERT_EQ(env->launcher.shelled.size(), 2u);
    EXPECT_EQ(env->launcher.shelled[0].commandLine, dir + "\\systemsettings");
    EXPECT_EQ(env->launcher.shelled[0].windowStyle, 3);
    EXPECT_EQ(env->launcher.shelled[1].commandLine, dir + "\\rofi -show drun");
    EXPECT_EQ(env->launcher.shelled[1].windowStyle, 1);
    EXPECT_TRUE(messages().empty());

    // Nothing of the kind installed: the message names the item.
    QFile::remove(bin.path() + "/rofi");
    // Messages were empty after the first two calls, so the one message checked next belongs to
    // this call.
    pages::toolsOf(*w).progman_Click();
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_TRUE(
        messages()[0].text.startsWith(QStringLiteral("「プログラムマネージャー」を起動できませんでした。")));
}

} // namespace
