// The help viewer shows the help file, and reports a missing one in its own window.
#include "platform/desktop/help.h"
#include "platform/filesystem/drives.h"
#include "support/testenv.h"
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QTextBrowser>
#include <QWidget>

namespace {

class HelpTest : public testenv::EnvTest {
  protected:
    // Deleting the viewer and clearing the installed-data override after each test lets the next
    // test start with no viewer window and no override left behind.
    void TearDown() override {
        delete plat::helpViewer();
        plat::setInstalledDataDirOverride(QString());
    }

    // Takes the plain text of the first QTextBrowser inside the viewer, or an empty string when
    // there is no viewer or no browser, so checks on the contents fail instead of crashing.
    QString shownText() {
        QWidget* viewer = plat::helpViewer();
        if (!viewer) return {};
        auto* text = viewer->findChild<QTextBrowser*>();
        return text ? text->toPlainText() : QString();
    }
};

TEST_F(HelpTest, OpensTheHelpFileOfTheCurrentFolder) {
    // The help shipped with the program, under its own name, beside a program folder.
    const QByteArray help =
        testenv::readFile(QStringLiteral(ZELNORI_SOURCE_DIR) + "/resources/help/zelhelp.html");
    // An empty resource would be copied as-is and only show up later as a string of failed topic
    // checks.
    ASSERT_FALSE(help.isEmpty());
    // The help goes on the emulated C: drive under the bare name the call asks for, so it is found
    // through the current folder.
    testenv::writeFile(env->host("C:\\PROG\\ぬもZel.hlp"), help);
    plat::ChDrive("C");
    plat::ChDir("C:\\PROG");

    // A nonzero return means the request was taken.
    EXPECT_NE(plat::WinHelp(nullptr, "ぬもZel.hlp", plat::HELP_CONTENTS, 0), 0);
    QWidget* viewer = plat::helpViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->windowTitle(), "ぬもZelnori ヘルプ");
    const QString text = shownText();
    EXPECT_TRUE(text.contains("ぬもZelnori Ver.1.40 ヘルプ")) << text.left(200).toStdString();
    for (const char* topic : {"ぬもメニュ", "ページの追加", "LZH", "zns14.ini", "タスクバーへ登録"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(topic))) << topic;
    }
    // If the HTML were shown as source, its tags would appear in the plain text.
    EXPECT_FALSE(text.contains("<h1>")); // shown as a page, not as source
    // env->dialogs collects every message box that was shown, and help must raise none.
    EXPECT_TRUE(env->dialogs.messages.empty());

    // Asking again uses the same window.
    plat::WinHelp(nullptr, "C:\\PROG\\ぬもZel.hlp", plat::HELP_CONTENTS, 0);
    EXPECT_EQ(plat::helpViewer(), viewer);
}

TEST_F(HelpTest, MissingFileIsReportedByTheViewerNotByAMessageBox) {
    QDir().mkpath(env->host("C:\\EMPTY"));
    plat::ChDrive("C");
    plat::ChDir("C:\\EMPTY");
    // WinHelp still returns nonzero when the file is missing, because the viewer itself shows the
    // failure.
    EXPECT_NE(plat::WinHelp(nullptr, "ぬもZel.hlp", plat::HELP_CONTENTS, 0), 0);
    ASSERT_NE(plat::helpViewer(), nullptr);
    EXPECT_TRUE(plat::helpViewer()->isVisible());
    const QString text = shownText();
    EXPECT_TRUE(text.contains("見つかりません")) << text.toStdString();
    EXPECT_TRUE(text.contains("ぬもZel.hlp"));
    EXPECT_TRUE(env->dialogs.messages.empty());
}

TEST_F(HelpTest, ABareNameMissingHereIsTakenFromTheInstalledDataFolder) {
    const QString installed = env->host("C:\\INSTALLED");
    testenv::writeFile(installed + "/ぬもZel.hlp", "<h1>インストール済みのヘルプ</h1>");
    plat::setInstalledDataDirOverride(installed);
    QDir().mkpath(env->host("C:\\EMPTY"));
    testenv::writeFile(env->host("C:\\HERE\\ぬもZel.hlp"), "<h1>ここのヘルプ</h1>");
    plat::ChDrive("C");
    // Each case gives a current folder, the name passed to WinHelp, and text the viewer must show
    // afterwards.
    const struct {
        const char* folder;
        const char* file;
        const char* shown;
    } cases[] = {
        {"C:\\EMPTY", "ぬもZel.hlp", "インストール済みのヘルプ"},
        {"C:\\HERE", "ぬもZel.hlp", "ここのヘルプ"},               // the program's own folder comes first
        {"C:\\EMPTY", "C:\\EMPTY\\ぬもZel.hlp", "見つかりません"}, // a full path means that file
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        plat::ChDir(c.folder);
        // The same viewer window serves every case, so each check sees the page of the latest
        // call.
        plat::WinHelp(nullptr, QString::fromUtf8(c.file), plat::HELP_CONTENTS, 0);
        EXPECT_TRUE(shownText().contains(QString::fromUtf8(c.shown))) << shownText().toStdString();
    }
}

TEST_F(HelpTest, QuitClosesTheViewer) {
    testenv::writeFile(env->host("C:\\PROG\\h.hlp"), "<html><body><p>x</p></body></html>");
    plat::WinHelp(nullptr, "C:\\PROG\\h.hlp", plat::HELP_CONTENTS, 0);
    ASSERT_NE(plat::helpViewer(), nullptr);
    plat::WinHelp(nullptr, "C:\\PROG\\h.hlp", plat::HELP_QUIT, 0);
    // The viewer is removed through a deferred delete, and sending the posted DeferredDelete
    // events carries it out at once, so helpViewer() can be checked without an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(plat::helpViewer(), nullptr);
}

} // namespace
