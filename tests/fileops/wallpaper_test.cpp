// Wallpaper from the button menu: the questions and what the desktop is asked.
#include "../buttons/panelfixture.h"
#include "support/storeedit.h"
#include <QAction>
#include <QCoreApplication>

using namespace btntest;

namespace {

using testenv::u;

class WallpaperTest : public PanelTest {};

// A yes answer makes exactly one desktop call, with the picture path when setting and a null
// QString when clearing. A no answer makes none.
TEST_F(WallpaperTest, SettingAndClearingAskFirst) {
    struct Case {
        bool set; // 壁紙の変更, else 壁紙の削除
        int answer;
        const char* question;
        std::vector<QString> calls;
    };
    // The path holds non-ASCII characters and a space, and the question must repeat it unchanged.
    const QString path = u("C:\\壁紙 集\\CLOUDS.BMP");
    const Case cases[] = {
        {true, plat::vbYes, "C:\\壁紙 集\\CLOUDS.BMPを壁紙に設定しますか？", {path}},
        {true, plat::vbNo, "C:\\壁紙 集\\CLOUDS.BMPを壁紙に設定しますか？", {}},
        {false, plat::vbYes, "壁紙の設定をクリアします。", {QString()}},
        {false, plat::vbNo, "壁紙の設定をクリアします。", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        // The records are cleared and the button count reset to 0 so that putButton places the
        // picture as button 0 again in every case.
        env->dialogs.messages.clear();
        env->wallpaper.calls.clear();
        testenv::setButtonCount(w->store, 0);
        putButton(path);
        w->btn_MouseDown(0, core::vbRightButton, 0, 0, 0); // the menu enables 壁紙の変更 for .BMP
        env->dialogs.msgAnswers = {c.answer};
        (c.set ? w->Ckabe : w->Dkabe)->trigger();
        // Exactly one message: the question. Neither a successful call nor a refusal adds a second
        // box.
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0].text, u(c.question));
        EXPECT_EQ(messages()[0].title, u("壁紙の変更"));
        EXPECT_EQ(messages()[0].style, plat::vbYesNo | plat::vbQuestion);
        EXPECT_EQ(env->wallpaper.calls, c.calls);
    }
}

// The fake desktop refuses with a reason text, and that reason must follow the action's own
// failure line in the error box.
TEST_F(WallpaperTest, ADesktopThatRefusesIsToldWithItsReason) {
    putButton("C:\\WINDOWS\\CLOUDS.BMP");
    env->wallpaper.failure = u("gsettings がエラーで終了しました。");
    const struct {
        QAction* item;
        const char* told;
    } cases[] = {
        {w->Ckabe, "壁紙を変更できませんでした。\ngsettings がエラーで終了しました。"},
        {w->Dkabe, "壁紙を削除できませんでした。\ngsettings がエラーで終了しました。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told);
        env->dialogs.messages.clear();
        env->dialogs.msgAnswers = {plat::vbYes};
        // The menu is raised again before each item, as in the test above.
        w->btn_MouseDown(0, core::vbRightButton, 0, 0, 0);
        c.item->trigger();
        ASSERT_EQ(messages().size(), 1u) << "the question; the answer comes later";
        // The desktop's refusal is only reported once the event loop runs, which is why the box
        // count goes from one to two here.
        QCoreApplication::processEvents();
        ASSERT_EQ(messages().size(), 2u);
        EXPECT_EQ(messages()[1].text, u(c.told));
        EXPECT_EQ(messages()[1].title, u("壁紙の変更"));
        EXPECT_EQ(messages()[1].style, plat::vbOKOnly | plat::vbCritical);
    }
    // A desktop that took the picture says nothing.
    env->wallpaper.failure.clear();
    env->dialogs.messages.clear();
    env->dialogs.msgAnswers = {plat::vbYes};
    w->Ckabe->trigger();
    QCoreApplication::processEvents();
    // Only the question was shown; success adds no box.
    EXPECT_EQ(messages().size(), 1u);
}

} // namespace
