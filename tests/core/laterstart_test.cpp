// A panel asked for by a later start: it comes back from the notification area and from
// auto-hide, stays until the pointer has come and gone, and takes the keyboard: the mark moves
// over the buttons, Return starts the marked one, Esc gives the keyboard back.
#include "core/frmmain.h"
#include "corefixture.h"
#include "platform/desktop/screen.h"
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

using coretest::CoreTest;
using coretest::Entry;
using testenv::u;

namespace {

class LaterStartTest : public CoreTest {
  protected:
    void startWith(int autoHide) {
        writeSettings(settings(2, 1000, 0, 0x800000, 1, 1, autoHide));
        std::vector<Entry> entries;
        for (const char* caption : {"Alpha", "Beta", "Gamma", "Gemini", "delta", "ベータ"})
            entries.push_back({makeTarget(QStringLiteral("C:\\DATA\\%1.TXT").arg(caption)), u(caption), {}});
        writePage(1, "仕事", entries);
        writePage(2, "遊び", targets(2));
        ASSERT_TRUE(start());
    }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, k, mods, text);
        QCoreApplication::sendEvent(w.get(), &press);
    }
    void type(const QString& letters) {
        for (const QChar c : letters)
            key(0, Qt::NoModifier, QString(c));
    }
    QString caption(int k) const { return w->store.page().caption(k); }
    void tick() { w->Timer2_Timer(); }
};

TEST_F(LaterStartTest, TheMarkMovesOverTheButtonsAndReturnStartsTheMarkedOne) {
    startWith(0);
    ASSERT_FALSE(w->keyboardMode()) << "a start takes no keyboard";
    w->showFromOutside();
    ASSERT_TRUE(w->keyboardMode());
    EXPECT_TRUE(env->windowing.calls.contains("take"));
    EXPECT_EQ(w->markedButton(), 0);
    EXPECT_TRUE(w->btn[0]->marked());

    struct Step {
        int key;
        const char* letters;
        int marked;
    };
    // Six buttons, from 0: Alpha Beta Gamma Gemini delta ベータ.
    const Step steps[] = {
        {Qt::Key_Down, "", 1},
        {Qt::Key_Down, "", 2},
        {Qt::Key_Up, "", 1},
        {Qt::Key_End, "", 5},
        {Qt::Key_Down, "", 5},
        {Qt::Key_Home, "", 0},
        {Qt::Key_Up, "", 0},
        {0, "g", 2},
        {0, "g", 3},
        {Qt::Key_Home, "", 0},
        {0, "G", 2},
        {Qt::Key_PageDown, "", 5},
        {Qt::Key_PageUp, "", 0},
        {0, "d", 4},
        {0, "x", 4},
        {0, "ベ", 5},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(QString("key %1 letters %2").arg(s.key).arg(u(s.letters)).toStdString());
        if (s.key)
            key(s.key);
        else
            type(u(s.letters));
        EXPECT_EQ(w->markedButton(), s.marked);
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(w->btn[size_t(k)]->marked(), k == s.marked) << "one mark, on the marked button";
        // Letters typed after a pause start a new prefix.
        env->clock.advance(2);
    }

    // "g" then "e" within the pause: "ge" stays on Gemini rather than going on.
    key(Qt::Key_Home);
    type("ge");
    EXPECT_EQ(caption(w->markedButton()), "Gemini");

    key(Qt::Key_Return);
    ASSERT_EQ(env->launcher.executed.size(), 1u);
    EXPECT_TRUE(env->launcher.executed[0].file.endsWith("Gemini.TXT", Qt::CaseInsensitive))
        << env->launcher.executed[0].file.toStdString();
}

TEST_F(LaterStartTest, ArrowsSidewaysSwitchPagesAndTheMenuKeyOpensTheButtonMenu) {
    startWith(0);
    w->showFromOutside();
    key(Qt::Key_Down);
    key(Qt::Key_Right);
    EXPECT_EQ(w->store.curPage(), 2);
    EXPECT_EQ(w->markedButton(), 0) << "the first button of the page switched to";
    key(Qt::Key_Left);
    EXPECT_EQ(w->store.curPage(), 1);
    key(Qt::Key_Down);
    for (const auto& [k, mods] :
         {std::pair{Qt::Key_Menu, Qt::NoModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
        popups.clear();
        key(k, mods);
        ASSERT_EQ(popups, std::vector<QString>{"Bt"});
        EXPECT_EQ(w->selBtn, 1) << "the menu is the marked button's";
    }
}

TEST_F(LaterStartTest, EscGivesTheKeyboardBackAndHidesAgainWithAutoHide) {
    for (const int autoHide : {0, 1}) {
        SCOPED_TRACE(autoHide);
        freshHome();
        startWith(autoHide);
        env->windowing.foreground = 4242; // the window the user worked in
        w->showFromOutside();
        key(Qt::Key_Escape);
        EXPECT_FALSE(w->keyboardMode());
        EXPECT_EQ(w->markedButton(), -1);
        EXPECT_FALSE(w->btn[0]->marked());
        EXPECT_EQ(env->windowing.calls, (QStringList{"sticky", "take", "release", "foreground 4242"}));
        EXPECT_EQ(w->isVisible(), autoHide == 0);
        // Keys no longer move anything once it is given back.
        key(Qt::Key_Down);
        EXPECT_EQ(w->markedButton(), -1);
    }
}

TEST_F(LaterStartTest, BroughtBackItStaysUntilThePointerHasComeAndGone) {
    startWith(1);
    const QPoint away(900, 400), over(10, 400);
    struct Case {
        const char* how;
        std::function<void()> bringBack;
    };
    const Case cases[] = {
        {"tray icon click", [&] { env->tray.mouse(plat::WM_LBUTTONUP); }},
        {"later start", [&] { w->showFromOutside(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        w->irun_Click();
        ASSERT_TRUE(w->parked());
        // The pointer is at the icon, far from the panel: auto-hide would hide it at once.
        plat::setCursorPosOverride(away);
        c.bringBack();
        ASSERT_TRUE(w->isVisible());
        EXPECT_FALSE(w->parked());
        for (int i = 0; i < 5; ++i)
            tick();
        EXPECT_TRUE(w->isVisible()) << "hidden before the pointer came";
        plat::setCursorPosOverride(over);
        tick();
        EXPECT_TRUE(w->isVisible());
        plat::setCursorPosOverride(away);
        tick();
        EXPECT_FALSE(w->isVisible()) << "auto-hide goes on once the pointer has left";
        EXPECT_FALSE(w->keyboardMode());
        // Back at the edge, as before.
        plat::setCursorPosOverride(QPoint(0, 400));
        tick();
        EXPECT_TRUE(w->isVisible());
    }
}

TEST_F(LaterStartTest, ALaterStartDuringTheStartShowsThePanelAfterIt) {
    writeSettings(settings(1));
    writePage(1, "仕事", targets(2));
    bool asked = false;
    env->clock.onIdle = [&] {
        if (asked || !w) return;
        asked = true;
        EXPECT_EQ(w->answerLaterStart("show"), "ok");
        EXPECT_FALSE(w->keyboardMode()) << "the start takes no keys";
    };
    ASSERT_TRUE(start());
    ASSERT_TRUE(asked);
    EXPECT_TRUE(w->keyboardMode());
    EXPECT_TRUE(w->heldShown());
    EXPECT_EQ(w->answerLaterStart("launch C:\\x.exe").left(6), "error ") << "only what it knows";
}

TEST_F(LaterStartTest, ThePageMenuMarksThePageOnScreen) {
    startWith(0);
    auto checked = [&] {
        std::vector<int> pages;
        for (int n = 1; n <= 9; ++n)
            if (w->Pchange[size_t(n)]->isChecked()) pages.push_back(n);
        return pages;
    };
    EXPECT_EQ(checked(), std::vector<int>{1});
    w->main_Click(); // the menu opens with the pages there are
    w->Pchange[2]->trigger();
    EXPECT_EQ(w->store.curPage(), 2);
    EXPECT_EQ(checked(), std::vector<int>{2});
    // Choosing the page on screen leaves it marked (a checkable item would flip itself).
    w->Pchange[2]->trigger();
    EXPECT_EQ(checked(), std::vector<int>{2});
    w->Ltime_MouseDown(core::vbLeftButton, 0, 0, 0);
    EXPECT_EQ(checked(), std::vector<int>{1});
}

} // namespace
