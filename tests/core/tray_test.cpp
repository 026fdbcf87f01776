// Parking the panel as an icon in the notification area and bringing it back.
#include "core/frmmain.h"
#include "corefixture.h"
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using coretest::CoreTest;

namespace {

class TrayTest : public CoreTest {
  protected:
    void SetUp() override {
        writeSettings(settings(1));
        writePage(1, "仕事", targets(2));
        ASSERT_TRUE(start());
        ASSERT_TRUE(w->isVisible());
        ASSERT_TRUE(w->Timer2->isActive());
    }
    plat::FakeTray& tray() { return env->tray; }
    void expectOnScreen() {
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(w->Timer2->isActive());
        EXPECT_TRUE(tray().icons.empty());
        EXPECT_FALSE(w->parked());
    }
    void expectParked() {
        EXPECT_FALSE(w->isVisible());
        EXPECT_FALSE(w->Timer2->isActive());
        EXPECT_EQ(tray().icons.size(), 1u);
        EXPECT_TRUE(w->parked());
    }
};

TEST_F(TrayTest, EitherItemParksAndEitherButtonBringsThePanelBack) {
    struct Case {
        const char* item;
        long release;
    } cases[] = {{"irun", plat::WM_LBUTTONUP},
                 {"irun", plat::WM_RBUTTONUP},
                 {"orun", plat::WM_LBUTTONUP},
                 {"orun", plat::WM_RBUTTONUP}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + std::to_string(c.release));
        tray().calls.clear();
        if (QLatin1String(c.item) == QLatin1String("irun"))
            w->irun_Click();
        else
            w->orun_Click();
        expectParked();
        // The record as the shell receives it.
        ASSERT_EQ(tray().calls.size(), 1u);
        const plat::FakeTray::Call& add = tray().calls[0];
        EXPECT_EQ(add.message, plat::NIM_ADD);
        EXPECT_EQ(add.uID, 1u);
        EXPECT_EQ(add.uFlags, 7u);
        EXPECT_EQ(add.uCallbackMessage, 0x200u);
        EXPECT_EQ(add.szTip, QStringLiteral("ぬもZelnori Ver.1.40"));
        EXPECT_TRUE(add.iconSet);

        ASSERT_TRUE(tray().mouse(c.release));
        expectOnScreen();
        ASSERT_EQ(tray().calls.size(), 2u);
        EXPECT_EQ(tray().calls[1].message, plat::NIM_DELETE);
    }
}

TEST_F(TrayTest, MovesPressesAndDoubleClicksOverTheIconDoNothing) {
    w->irun_Click();
    for (long m : {plat::WM_MOUSEMOVE, plat::WM_LBUTTONDOWN, plat::WM_RBUTTONDOWN, plat::WM_LBUTTONDBLCLK,
                   plat::WM_MBUTTONUP}) {
        SCOPED_TRACE(m);
        ASSERT_TRUE(tray().mouse(m));
        expectParked();
    }
    EXPECT_EQ(tray().calls.size(), 1u); // nothing but the first NIM_ADD
}

TEST_F(TrayTest, ParkingAgainAfterComingBackLeavesOneIcon) {
    w->irun_Click();
    tray().mouse(plat::WM_LBUTTONUP);
    w->orun_Click();
    expectParked();
    std::vector<int> messages;
    for (const auto& c : tray().calls)
        messages.push_back(c.message);
    EXPECT_EQ(messages, (std::vector<int>{plat::NIM_ADD, plat::NIM_DELETE, plat::NIM_ADD}));
    tray().mouse(plat::WM_RBUTTONUP);
    expectOnScreen();
}

TEST_F(TrayTest, ParkingFromAPopupMenuKeepsThePanelTimerOff) {
    // The menus switch the timer off while they are open and on again when they close; an item
    // that parked the panel must find it still off afterwards.
    struct Case {
        const char* item;
        std::function<void()> open;
    } cases[] = {
        {"irun", [this] { w->Form_MouseDown(core::vbRightButton, 0, 5, 5); }},
        {"orun", [this] { w->main_Click(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        w->popupHook = [&](QMenu* m) {
            auto* a = m->findChild<QAction*>(QString::fromLatin1(c.item));
            ASSERT_NE(a, nullptr);
            a->trigger();
        };
        c.open();
        expectParked();
        tray().mouse(plat::WM_LBUTTONUP);
        expectOnScreen();
    }
}

TEST_F(TrayTest, WithoutANotificationAreaThePanelStaysAndSaysSo) {
    tray().available = false;
    w->irun_Click();
    expectOnScreen();
    ASSERT_EQ(env->dialogs.messages.size(), 1u);
    EXPECT_TRUE(env->dialogs.messages[0].text.contains(QStringLiteral("タスクバーへ登録できません")));
    EXPECT_EQ(env->dialogs.messages[0].style, plat::vbOKOnly | plat::vbExclamation);

    // A desktop that gains a notification area later can park as usual.
    tray().available = true;
    w->irun_Click();
    expectParked();
}

// The program that hosts the notification area ends while the panel is parked there: the panel
// comes back on its own instead of staying out of reach. The look at the area is made directly;
// that a timer makes it every second is checked apart.
TEST_F(TrayTest, ThePanelComesBackWhenTheNotificationAreaGoes) {
    w->irun_Click();
    expectParked();
    auto* owner = w->findChild<core::frmmain*>();
    ASSERT_NE(owner, nullptr);
    owner->checkArea(); // the area is still there: the panel stays parked
    expectParked();
    EXPECT_EQ(tray().calls.size(), 1u);
    tray().available = false;
    owner->checkArea();
    expectOnScreen();
    EXPECT_EQ(tray().calls.back().message, plat::NIM_DELETE);
    EXPECT_TRUE(env->dialogs.messages.empty());
    owner->checkArea(); // nothing is left to take away
    EXPECT_EQ(tray().calls.size(), 2u);
}

// While the icon is shown a one-second timer looks at the area; it stops when the panel is back.
TEST_F(TrayTest, TheAreaIsWatchedEverySecondWhileParked) {
    w->irun_Click();
    auto* owner = w->findChild<core::frmmain*>();
    ASSERT_NE(owner, nullptr);
    QTimer* watch = nullptr;
    for (QTimer* t : owner->findChildren<QTimer*>())
        if (t->isActive()) watch = t;
    ASSERT_NE(watch, nullptr) << "no timer watches the notification area";
    EXPECT_EQ(watch->interval(), 1000);
    expectParked();
    tray().available = false;
    // What the timer runs when it fires: the same look as checkArea().
    ASSERT_TRUE(QMetaObject::invokeMethod(watch, "timeout"));
    expectOnScreen();
    EXPECT_FALSE(watch->isActive());
}

TEST_F(TrayTest, TheEndWhileParkedTakesTheIconAway) {
    w->irun_Click();
    expectParked();
    EXPECT_TRUE(w->Form_Unload(false));
    w.reset();
    EXPECT_TRUE(tray().icons.empty());
}

} // namespace
