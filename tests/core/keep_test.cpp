// Nothing the user made is lost: every confirmed change is on disk when its handler returns, an
// end closes an open dialog as its cancel before it saves, and a box shown by a page switch or
// by the start comes only once the state it speaks of is whole.
#include "app/controllers.h"
#include "buttons/buttoncontroller.h"
#include "core/setkof.h"
#include "core/tooltip.h"
#include "corefixture.h"
#include "fileops/filecontroller.h"
#include "pages/pagecontroller.h"
#include "pages/toolcontroller.h"
#include "platform/formats/codepage.h"
#include "platform/formats/icons.h"
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using coretest::sjis;

class KeepTest : public coretest::CoreTest {
  protected:
    QStringList settingsLines() const { return plat::decodeLines(windowsFileBytes("zns14.ini")); }
    QStringList pageFile(int n) const {
        return plat::decodeLines(windowsFileBytes(QStringLiteral("znP%1.ini").arg(n)));
    }
};

// What a kill right after the change would find: each change through its form is in the files
// as soon as the handler has returned.
TEST_F(KeepTest, EveryConfirmedChangeIsOnDiskWhenItsHandlerReturns) {
    const struct {
        const char* what;
        std::function<void()> change;
        std::function<void()> check;
    } cases[] = {
        {"registration",
         [this] {
             env->dialogs.openAnswers = {makeTarget("C:\\DATA\\NEW.TXT")};
             buttons::buttonsOf(*w).filein_Click();
         },
         [this] {
             const QStringList p = pageFile(1);
             EXPECT_EQ(p.value(0), " 2");
             EXPECT_EQ(p.value(10), "C:\\DATA\\NEW.TXT");
         }},
        {"deletion",
         [this] {
             w->selBtn = 0;
             env->dialogs.msgAnswers = {plat::vbYes};
             buttons::buttonsOf(*w).del_Click();
         },
         [this] {
             const QStringList p = pageFile(1);
             EXPECT_EQ(p.value(0), " 0");
             EXPECT_EQ(p.value(4), "F1");
         }},
        {"button rename",
         [this] {
             w->selBtn = 1;
             env->dialogs.inputAnswers = {QStringLiteral("新しい名前")};
             buttons::buttonsOf(*w).tch_Click();
         },
         [this] { EXPECT_EQ(pageFile(1).value(8), QStringLiteral("新しい名前")); }},
        {"page rename",
         [this] {
             env->dialogs.inputAnswers = {QStringLiteral("仕事")};
             pages::pagesOf(*w).pnchange_Click();
         },
         [this] { EXPECT_EQ(pageFile(1).value(1), QStringLiteral("仕事")); }},
        {"settings OK",
         [this] {
             env->dialogs.onModal = [](QDialog* d) {
                 auto* f = qobject_cast<core::setkof*>(d);
                 ASSERT_NE(f, nullptr);
                 f->up1->click();
                 f->Check3->setChecked(true);
                 f->ok->click();
             };
             w->skof->trigger();
         },
         [this] {
             EXPECT_EQ(settingsLines().value(2), " 1250");
             EXPECT_EQ(settingsLines().value(8), " 1");
         }},
        {"page added", [this] { pages::pagesOf(*w).pagein_Click(); },
         [this] {
             EXPECT_EQ(settingsLines().value(0), " 2");
             EXPECT_EQ(pageFile(2), (QStringList{"999", QStringLiteral("ページ2")}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshHome();
        writeSettings(settings(1, 1200));
        writePage(1, "P", targets(2));
        ASSERT_TRUE(start());
        c.change();
        c.check();
        EXPECT_TRUE(env->dialogs.messages.size() <= 1u); // at most the question asked
        EXPECT_EQ(ended, 0);
    }
}

TEST_F(KeepTest, AnEndWhileTheSettingsDialogIsOpenKeepsWhatWasSaved) {
    writeSettings(settings(1, 1200, 0, 0x800000));
    writePage(1, "P", targets(1));
    ASSERT_TRUE(start());
    const QByteArray before = windowsFileBytes("zns14.ini");
    env->dialogs.colorAnswers = {0x00FF00};
    bool endedInside = false;
    env->dialogs.onModal = [&](QDialog* d) {
        auto* f = qobject_cast<core::setkof*>(d);
        ASSERT_NE(f, nullptr);
        f->up1->click();
        f->up1->click();
        f->bkc->click();
        ASSERT_EQ(w->Width(), 1300); // being tried on the panel
        // The desktop ends the session now (SIGTERM while the dialog is up).
        EXPECT_TRUE(w->Form_Unload(false));
        endedInside = true;
        EXPECT_FALSE(f->isVisible()); // closed as its cancel
    };
    w->skof->trigger();
    ASSERT_TRUE(endedInside);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(windowsFileBytes("zns14.ini"), before);
    EXPECT_EQ(w->Width(), 1200);
    EXPECT_EQ(w->BackColor(), 0x800000);
}

TEST_F(KeepTest, ABoxShownByAPageSwitchComesWhenTheSwitchIsWhole) {
    writeSettings(settings(2, 1200));
    const auto one = targets(2);
    writePage(1, "表", one);
    // Page 2's file ends early: the switch tells of i
    const QByteArray two = sjis(coretest::pageLines("裏", targets(3)).mid(0, 9));
    writeWindowsFile("znP2.ini", two);
    ASSERT_TRUE(start());
    bool boxUp = false;
    env->dialogs.onMessage = [&](const plat::FakeDialogs::MsgRecord& m) {
        ASSERT_EQ(m.title, QStringLiteral("ページエラー"));
        boxUp = true;
        // The switch is complete while the box is up.
        EXPECT_EQ(w->store.curPage(), 2);
        EXPECT_EQ(w->Caption(), QStringLiteral("裏"));
        EXPECT_EQ(w->store.page().count(), 1);
        EXPECT_EQ(w->pageItemName(2), QStringLiteral("裏"));
        // The session ends now.
        EXPECT_TRUE(w->Form_Unload(false));
    };
    pages::pagesOf(*w).Pchange_Click(2);
    ASSERT_TRUE(boxUp);
    EXPECT_EQ(ended, 1);
    // Neither page is written over: page 2 unchanged stays as it was, page 1 keeps its buttons.
    EXPECT_EQ(windowsFileBytes("znP2.ini"), two);
    EXPECT_EQ(windowsFileBytes("znP1.ini"), sjis(coretest::pageLines("表", one)));
    EXPECT_FALSE(QFileInfo::exists(windowsFile("znP2.ini.damaged")));
}

TEST_F(KeepTest, AnEndDuringAStartNoticeEndsTheProgramOnceTheBoxCloses) {
    // A damaged settings file and a damaged page: two notices after the splash.
    writeSettings({" 1", " 0", " 99999"});
    const QByteArray page = sjis(QStringList{" 5", "P"} + coretest::pageLines("x", targets(1)).mid(2));
    writeWindowsFile("znP1.ini", page);
    int shown = 0;
    env->dialogs.onMessage = [&](const plat::FakeDialogs::MsgRecord&) {
        ++shown;
        EXPECT_TRUE(w->Form_Unload(false)); // SIGTERM while the first notice is up
    };
    makeWindow();
    EXPECT_TRUE(w->Form_Load());
    EXPECT_TRUE(w->hasEnded()); // main() returns at once, status 0
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(shown, 1); // the later notice is not shown
    EXPECT_EQ(windowsFileBytes("znP1.ini"), page);
}

TEST_F(KeepTest, AButtonWhoseDriveIsAwayIsDimmedAndSaysSoWhenClicked) {
    ASSERT_TRUE(QFile::link(env->home() + "/no-such-medium", env->home() + "/dosdevices/u:"));
    plat::installShellIconLibrary();
    writeSettings(settings(1));
    writePage(1, "P", {{"U:\\MUSIC\\song.mp3", "song", ""}, {makeTarget("C:\\DATA\\A.TXT"), "A", ""}});
    ASSERT_TRUE(start());
    ASSERT_EQ(w->store.page().count(), 2);
    EXPECT_TRUE(w->btn[0]->unavailable());
    EXPECT_FALSE(w->btn[1]->unavailable());
    // Its icon file is away too: the face is the plain document icon, never blank.
    const QImage face = w->btn[0]->picture().toImage();
    bool drawn = false;
    for (int y = 0; y < face.height() && !drawn; ++y)
        for (int x = 0; x < face.width() && !drawn; ++x)
            drawn = qAlpha(face.pixel(x, y)) != 0;
    EXPECT_TRUE(drawn);
    w->btn_MouseMove(0, 0, 0, 1, 1);
    EXPECT_TRUE(tipWindow()->tipText.contains(QStringLiteral("使用できません")));
    buttons::buttonsOf(*w).btn_Click(0);
    ASSERT_EQ(env->dialogs.messages.size(), 1u);
    EXPECT_TRUE(env->dialogs.messages[0].text.contains("U:\\MUSIC\\song.mp3"));
    EXPECT_TRUE(env->dialogs.messages[0].text.contains(QStringLiteral("使用できません")));
    EXPECT_TRUE(env->launcher.executed.empty()); // nothing was started
    // Swapped with its neighbour, the dimmed face goes along.
    ASSERT_TRUE(w->SwapButtons(0, 1));
    EXPECT_FALSE(w->btn[0]->unavailable());
    EXPECT_TRUE(w->btn[1]->unavailable());
}

// A stick plugged in while the panel runs: its button is available at the next pointer over it
// or click, without a restart. Plugged out again, a click says so and dims the button.
TEST_F(KeepTest, AButtonWhoseMediumComesDuringTheSessionIsAvailableAtOnce) {
    QTemporaryDir media;
    const QString stick = media.path() + "/stick";
    ASSERT_TRUE(QFile::link(stick, env->home() + "/dosdevices/u:"));
    plat::installShellIconLibrary();
    writeSettings(settings(1));
    writePage(1, "P", {{"U:\\MUSIC\\song.mp3", "song", ""}});
    ASSERT_TRUE(start());
    ASSERT_EQ(w->store.page().count(), 1);
    ASSERT_TRUE(w->btn[0]->unavailable());

    testenv::writeFile(stick + "/MUSIC/song.mp3", "ID3");
    w->btn_MouseMove(0, 0, 0, 1, 1);
    EXPECT_EQ(tipWindow()->tipText, "song");
    EXPECT_FALSE(w->btn[0]->unavailable());
    buttons::buttonsOf(*w).btn_Click(0);
    EXPECT_TRUE(env->dialogs.messages.empty());
    ASSERT_EQ(env->launcher.executed.size(), 1u);
    EXPECT_EQ(env->launcher.executed[0].file, "U:\\MUSIC\\song.mp3");

    ASSERT_TRUE(QDir(stick).removeRecursively());
    buttons::buttonsOf(*w).btn_Click(0);
    ASSERT_EQ(env->dialogs.messages.size(), 1u);
    EXPECT_TRUE(env->dialogs.messages[0].text.contains(QStringLiteral("使用できません")));
    EXPECT_EQ(env->launcher.executed.size(), 1u);
    EXPECT_TRUE(w->btn[0]->unavailable());
    w->btn_MouseMove(0, 0, 0, 1, 1);
    EXPECT_TRUE(tipWindow()->tipText.contains(QStringLiteral("使用できません")));
}

} // namespace
