// The Windows exit: both files written before the dialog, CANCEL going back, OK asking the
// power service for 17 or 67 and ending the launcher whatever the answer.
#include "app/controllers.h"
#include "buttons/buttoncontroller.h"
#include "fileops/filecontroller.h"
#include "pages/exwindows.h"
#include "pages/toolcontroller.h"
#include "pagesfixture.h"
#include "platform/formats/codepage.h"
#include "support/storeedit.h"
#include <QDialog>
#include <gtest/gtest.h>

using pagetest::PagesTest;

namespace {

class ExitTest : public PagesTest {
  protected:
    void SetUp() override {
        writeSettings(1);
        writePage(1, "仕事", many("f", 2));
        start();
        w->onEnd = [this] { ++ended; };
        // Changes in memory only, so that a fresh write shows in both files.
        testenv::setOption(w->store, &core::Settings::optRunStyle, 3);
        testenv::renameInMemory(w->store, QStringLiteral("新しい名前"));
    }
    QByteArray settingsBytes() const { return testenv::readFile(windowsFile("zns14.ini")); }
    static QStringList lines(const QByteArray& bytes) { return plat::decodeLines(bytes); }
    // Runs the menu item with the dialog answered by act.
    void exitWith(void (pages::ToolController::*item)(), const std::function<void(pages::EXWindows*)>& act) {
        env->dialogs.onModal = [&](QDialog* d) {
            auto* dlg = qobject_cast<pages::EXWindows*>(d);
            ASSERT_NE(dlg, nullptr);
            // The state is on disk while the dialog is open.
            savedSettings = settingsBytes();
            savedPage = pageBytes(1);
            act(dlg);
        };
        plat::reopenDialogs(); // each case ends the program anew
        (pages::toolsOf(*w).*item)();
    }
    int ended = 0;
    QByteArray savedSettings, savedPage;
};

TEST_F(ExitTest, CancelLeavesBothFilesFreshlyWrittenAndTheLauncherRunning) {
    for (auto item : {&pages::ToolController::exwin_Click, &pages::ToolController::exwin2_Click}) {
        writeSettings(1);
        writePage(1, "仕事", many("f", 2));
        exitWith(item, [](pages::EXWindows* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Ｗｉｎｄｏｗｓの終了"));
            EXPECT_TRUE(d->op1->isChecked());
            EXPECT_FALSE(d->op2->isChecked());
            d->SSCommand2->click();
        });
        EXPECT_EQ(lines(savedSettings).value(6), QStringLiteral(" 3"));
        EXPECT_EQ(lines(savedPage).value(1), QStringLiteral("新しい名前"));
        EXPECT_EQ(ended, 0);
        EXPECT_TRUE(env->power.calls.empty());
        EXPECT_TRUE(w->isVisible());
    }
    EXPECT_EQ(env->dialogs.modalForms, (std::vector<QString>{"EXWindows", "EXWindows"}));
}

TEST_F(ExitTest, AnEmptyPageIsWrittenAsEmptyBeforeTheDialog) {
    w->clearPanel();
    testenv::showButtons(w->store, {});
    exitWith(&pages::ToolController::exwin_Click, [](pages::EXWindows* d) { d->SSCommand2->click(); });
    EXPECT_EQ(lines(savedPage), (QStringList{"999", "新しい名前"}));
    EXPECT_EQ(env->dialogs.modalForms.size(), 1u);
}

TEST_F(ExitTest, OkPassesTheChoiceAndEndsWhateverTheAnswer) {
    struct Case {
        bool restart;
        bool accepted;
        unsigned flags;
        const char* refusal; // start of the message when refused
    } cases[] = {
        {false, true, 17, nullptr},
        {true, true, 67, nullptr},
        {false, false, 17, "コンピューターの電源を切ることができませんでした。"},
        {true, false, 67, "コンピューターを再起動できませんでした。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        SCOPED_TRACE(c.accepted);
        env->power.calls.clear();
        env->power.accept = c.accepted;
        env->dialogs.messages.clear();
        ended = 0;
        exitWith(&pages::ToolController::exwin_Click, [&](pages::EXWindows* d) {
            if (c.restart) d->op2->setChecked(true);
            // A change made now is not saved: nothing is written after OK.
            testenv::setOption(w->store, &core::Settings::optRunStyle, 2);
            d->SSCommand1->click();
        });
        ASSERT_EQ(env->power.calls.size(), 1u);
        EXPECT_EQ(env->power.calls[0].flags, c.flags);
        EXPECT_EQ(env->power.calls[0].reserved, 0u);
        EXPECT_EQ(ended, 1);
        EXPECT_EQ(settingsBytes(), savedSettings);
        if (c.refusal) {
            ASSERT_EQ(messages().size(), 1u);
            EXPECT_TRUE(messages()[0].text.startsWith(QString::fromUtf8(c.refusal)))
                << messages()[0].text.toStdString();
            EXPECT_TRUE(messages()[0].text.contains(env->power.refusal));
        } else {
            EXPECT_TRUE(messages().empty());
        }
        testenv::setOption(w->store, &core::Settings::optRunStyle, 3);
    }
}

TEST_F(ExitTest, AFailedSaveAsksBeforeTheDialog) {
    for (int answer : {plat::vbNo, plat::vbYes}) {
        SCOPED_TRACE(answer);
        env->dialogs.messages.clear();
        env->dialogs.modalForms.clear();
        // Both files fail: two reports, then the question.
        env->dialogs.msgAnswers = {plat::vbOK, plat::vbOK, answer};
        plat::setWriteFailureAfter(0);
        pages::toolsOf(*w).exwin_Click();
        plat::setWriteFailureAfter(-1);
        ASSERT_EQ(messages().size(), 3u);
        EXPECT_EQ(messages()[0].title, QStringLiteral("保存エラー"));
        EXPECT_EQ(messages()[1].title, QStringLiteral("保存エラー"));
        EXPECT_EQ(messages()[2].style, plat::vbYesNo | plat::vbQuestion);
        EXPECT_EQ(env->dialogs.modalForms.size(), answer == plat::vbYes ? 1u : 0u);
        EXPECT_TRUE(env->power.calls.empty());
    }
}

TEST_F(ExitTest, WhileTheSystemIsAskedThePanelRunsAndAnEndStillEnds) {
    env->power.hold = true; // the system asks for a password and takes its time
    bool waited = false;
    exitWith(&pages::ToolController::exwin_Click, [&](pages::EXWindows* d) {
        d->SSCommand1->click();
        // The click returned at once: the dialog says it waits, the clock goes on.
        EXPECT_TRUE(d->waiting->isVisible());
        EXPECT_FALSE(d->SSCommand1->isEnabled());
        EXPECT_EQ(ended, 0);
        EXPECT_TRUE(w->Timer2->isActive());
        // The desktop ends the session meanwhile.
        EXPECT_TRUE(w->Form_Unload(false));
        EXPECT_FALSE(d->isVisible());
        waited = true;
    });
    ASSERT_TRUE(waited);
    EXPECT_EQ(ended, 1);
    ASSERT_EQ(env->power.calls.size(), 1u);
    env->power.answerHeld(); // the late answer changes nothing
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(messages().empty());
}

} // namespace
