// Wallpaper from the button menu: the questions and what the desktop is asked.
#include "../buttons/panelfixture.h"

using namespace btntest;

namespace {

using testenv::u;

class WallpaperTest : public PanelTest {};

TEST_F(WallpaperTest, SettingAndClearingAskFirst) {
    struct Case {
        bool set; // 壁紙の変更, else 壁紙の削除
        int answer;
        const char* question;
        std::vector<QString> calls;
    };
    const QString path = u("C:\\壁紙 集\\CLOUDS.BMP");
    const Case cases[] = {
        {true, plat::vbYes, "C:\\壁紙 集\\CLOUDS.BMPを壁紙に設定しますか？", {path}},
        {true, plat::vbNo, "C:\\壁紙 集\\CLOUDS.BMPを壁紙に設定しますか？", {}},
        {false, plat::vbYes, "壁紙の設定をクリアします。", {QString()}},
        {false, plat::vbNo, "壁紙の設定をクリアします。", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        env->dialogs.messages.clear();
        env->wallpaper.calls.clear();
        w->store.page.btnCount = 0;
        putButton(path);
        w->btn_MouseDown(0, core::vbRightButton, 0, 0, 0); // the menu enables 壁紙の変更 for .BMP
        env->dialogs.msgAnswers = {c.answer};
        (c.set ? w->Ckabe : w->Dkabe)->trigger();
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0].text, u(c.question));
        EXPECT_EQ(messages()[0].title, u("壁紙の変更"));
        EXPECT_EQ(messages()[0].style, plat::vbYesNo | plat::vbQuestion);
        EXPECT_EQ(env->wallpaper.calls, c.calls);
    }
}

TEST_F(WallpaperTest, ADesktopThatRefusesIsNotReported) {
    putButton("C:\\WINDOWS\\CLOUDS.BMP");
    env->wallpaper.result = false;
    env->dialogs.msgAnswers = {plat::vbYes};
    w->btn_MouseDown(0, core::vbRightButton, 0, 0, 0);
    w->Ckabe->trigger();
    EXPECT_EQ(env->wallpaper.calls, std::vector<QString>{"C:\\WINDOWS\\CLOUDS.BMP"});
    EXPECT_EQ(messages().size(), 1u); // the question only
}

} // namespace
