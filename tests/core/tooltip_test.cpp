// The tooltip box: its states, where the tick puts it, its text, its callers on the panel and
// that it never takes the focus.
#include "core/tooltip.h"
#include "corefixture.h"
#include "platform/desktop/screen.h"
#include "support/storeedit.h"
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using coretest::CoreTest;

namespace {

// Fixture whose helpers read the tooltip window's state from its timer and its tipShown field, and
// pin the pointer position the placement code sees.
class ToolTipTest : public CoreTest {
  protected:
    frmToolTip& tip() { return *tipWindow(); }
    enum class State { Hidden, Pending, Shown };
    // Returns Hidden only when the timer is stopped, and then also checks that tipShown is 0 and
    // the window is not visible. A running timer with tipShown at -1 is Shown, and any other value
    // is Pending. A shown box therefore keeps its timer running, which is why later ticks on the
    // same text must leave it alone.
    State state() {
        frmToolTip& t = tip();
        if (!t.tmrToolTip->isActive()) {
            EXPECT_EQ(t.tipShown, 0);
            EXPECT_FALSE(t.isVisible());
            return State::Hidden;
        }
        return t.tipShown == -1 ? State::Shown : State::Pending;
    }
    // Overrides the cursor position through the platform layer so each tick places the box
    // relative to a known point.
    void pointerAt(int x, int y) { plat::setCursorPosOverride(QPoint(x, y)); }
};

TEST_F(ToolTipTest, StatesFollowTheTextsAsked) {
    EXPECT_EQ(state(), State::Hidden);
    ShowTip("first");
    EXPECT_EQ(state(), State::Pending);
    EXPECT_FALSE(tip().isVisible());
    // The timer ticks every 50 ms; most tests call the tick slot directly so nothing depends on
    // real waiting.
    EXPECT_EQ(tip().tmrToolTip->interval(), 50);

    // Calling the timeout slot by hand runs exactly one tick: Pending becomes Shown.
    tip().tmrToolTip_Timer();
    EXPECT_EQ(state(), State::Shown);
    EXPECT_TRUE(tip().isVisible());
    const QRect first = tip().geometry();

    // The same text again: the box stays where it is, also after further ticks.
    pointerAt(100, 100);
    // The pointer has moved to (100,100) before the repeat, so an unchanged geometry proves a
    // repeated text is not placed again.
    ShowTip("first");
    EXPECT_EQ(state(), State::Shown);
    tip().tmrToolTip_Timer();
    EXPECT_EQ(tip().geometry(), first);

    // A new text: pending again, shown at the pointer on the next tick.
    ShowTip("second");
    EXPECT_EQ(state(), State::Pending);
    tip().tmrToolTip_Timer();
    EXPECT_EQ(state(), State::Shown);
    // The new text is placed against the moved pointer, so its top left differs from the first
    // box.
    EXPECT_NE(tip().geometry().topLeft(), first.topLeft());
    EXPECT_EQ(tip().shownText(), " second  ");

    // The empty text hides from any state.
    ShowTip("");
    // Both an empty and a null QString hide, whether the box was Shown or still Pending.
    EXPECT_EQ(state(), State::Hidden);
    ShowTip("third");
    ShowTip(QString());
    EXPECT_EQ(state(), State::Hidden);

    // Once hidden, the same text shows the box again.
    ShowTip("fourth");
    tip().tmrToolTip_Timer();
    ShowTip("");
    // Hiding resets tipShown to 0, so the same text counts as new and goes through Pending again.
    ShowTip("fourth");
    EXPECT_EQ(state(), State::Pending);
    tip().tmrToolTip_Timer();
    EXPECT_EQ(state(), State::Shown);
    EXPECT_TRUE(tip().isVisible());
}

TEST_F(ToolTipTest, BoxHiddenWhileItsTickDrawsComesBackForTheSameText) {
    ShowTip("caption");
    // The tick lets pending events run while the box is being shown; one of them hides it.
    QMetaObject::invokeMethod(
        qApp, [] { ShowTip(""); }, Qt::QueuedConnection);
    // The queued call runs inside this tick, while the box is being brought up. Afterwards the box
    // must be invisible and its timer stopped, or the next request would not start over.
    tip().tmrToolTip_Timer();
    EXPECT_FALSE(tip().isVisible());
    EXPECT_FALSE(tip().tmrToolTip->isActive());
    ShowTip("caption");
    EXPECT_EQ(state(), State::Pending);
    tip().tmrToolTip_Timer();
    EXPECT_EQ(state(), State::Shown);
    EXPECT_TRUE(tip().isVisible());
}

TEST_F(ToolTipTest, TimerTickShowsThePendingBox) {
    ShowTip("from the timer");
    // With the real timer running, qWaitFor polls, up to its default timeout, until the tick has
    // marked the box shown.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tip().tipShown == -1; }));
    EXPECT_EQ(state(), State::Shown);
    EXPECT_EQ(tip().shownText(), " from the timer  ");
}

TEST_F(ToolTipTest, BoxSitsOneHeightBelowThePointerATenthOfItsWidthLeftAndStaysOnTheScreen) {
    // A long caption makes the box wider than 100 px, so the tenth-of-width shift is at least 10
    // px and the edge cases really clamp.
    const QString caption = QStringLiteral("とても長いキャプションのボタン、画面の端まで届くほど長い名前");
    ShowTip(caption);
    tip().tmrToolTip_Timer();
    const QSize size = tip().picToolTip->size();
    ASSERT_GT(size.width(), 100);
    const int w = size.width(), h = size.height();
    const struct {
        const char* where;
        QPoint pointer;
        QPoint box; // top left
    } cases[] = {
        {"middle", {500, 400}, {500 - int(0.1 * w), 400 + h}},
        {"left edge", {3, 400}, {0, 400 + h}},
        {"right edge", {1020, 400}, {1024 - w, 400 + h}},
        {"bottom: above the pointer", {500, 760}, {500 - int(0.1 * w), 760 - 2 * h}},
        {"bottom right corner", {1023, 767}, {1024 - w, 767 - 2 * h}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        // Each case hides first so that the same caption is treated as new and placed afresh;
        // otherwise the box would stay where the previous case left it.
        ShowTip("");
        pointerAt(c.pointer.x(), c.pointer.y());
        ShowTip(caption);
        tip().tmrToolTip_Timer();
        const QRect box = tip().geometry();
        EXPECT_EQ(box.size(), size);
        // The picture sits at the window's origin, so the window's size is the picture's size.
        EXPECT_EQ(tip().picToolTip->pos(), QPoint(0, 0));
        // One pixel of slack, since int(0.1 * w) truncates and the placement code may round
        // differently. For example, w = 305 gives 30 here, not 30.5.
        EXPECT_NEAR(box.left(), c.box.x(), 1);
        EXPECT_EQ(box.top(), c.box.y());
        EXPECT_TRUE(QRect(0, 0, 1024, 768).contains(box)) << box.x() << "," << box.y();
        // In every case the box lies below or above the pointer by at least one box height, so it
        // never covers the pointer.
        EXPECT_FALSE(box.contains(c.pointer)); // never under the pointer
    }
}

TEST_F(ToolTipTest, BoxGoesWhenThePointerLeavesThePanelForAnotherWindow) {
    writeSettings(settings(1));
    writePage(1, "P", targets(1));
    ASSERT_TRUE(start());
    // Moving over button 0 asks for its tip; one tick brings it up before the leave event is sent.
    w->btn_MouseMove(0, 0, 0, 5, 5);
    tip().tmrToolTip_Timer();
    ASSERT_EQ(state(), State::Shown);
    // The window system reports the pointer gone from the panel (onto another window, or
    // another window over it); the timer alone would not see it while x stays left.
    QEvent leave(QEvent::Leave);
    // A Leave event on the panel hides the box and stops its timer at once, without waiting for a
    // tick.
    QApplication::sendEvent(w.get(), &leave);
    EXPECT_EQ(state(), State::Hidden);
}

TEST_F(ToolTipTest, TextIsPaddedWithOneBlankBeforeAndTwoAfter) {
    const struct {
        QString asked, shown;
    } cases[] = {
        {"abc", " abc  "},
        {"  abc   ", " abc  "},
        {"a b", " a b  "},
        {"   ", "   "},
        {QStringLiteral("メモ帳"), QStringLiteral(" メモ帳  ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked.toStdString());
        ShowTip("");
        // The asked text is trimmed, then given one blank before and two after. An all-blank text
        // trims to nothing and shows as three blanks.
        ShowTip(c.asked);
        tip().tmrToolTip_Timer();
        EXPECT_EQ(tip().shownText(), c.shown);
        // The static paddedText produces exactly the text the box shows.
        EXPECT_EQ(frmToolTip::paddedText(c.asked), c.shown);
    }
    EXPECT_EQ(frmToolTip::paddedText(""), "   ");
    // A longer text makes a wider box.
    ShowTip("");
    ShowTip("x");
    tip().tmrToolTip_Timer();
    // Box width follows the padded text's width.
    const int narrow = tip().width();
    ShowTip("a much longer caption");
    tip().tmrToolTip_Timer();
    EXPECT_GT(tip().width(), narrow);
}

TEST_F(ToolTipTest, ButtonsAndTheMenuButtonAskForTipsOnlyWhenTipsAreOn) {
    writeSettings(settings(1));
    auto entries = targets(2);
    entries[0].caption = QStringLiteral("ぬもメモ");
    // A caption of two blanks is shown as three blanks after trimming and padding.
    entries[1].caption = "  ";
    writePage(1, "P", entries);
    ASSERT_TRUE(start());
    struct Case {
        const char* what;
        std::function<void()> move;
        QString shown; // padded
    };
    const Case cases[] = {
        {"button 0", [&] { w->btn_MouseMove(0, 0, 0, 5, 5); }, QStringLiteral(" ぬもメモ  ")},
        {"button with a blank caption", [&] { w->btn_MouseMove(1, 0, 0, 5, 5); }, "   "},
        {"menu button", [&] { w->main_MouseMove(0, 0, 5, 5); },
         QStringLiteral(" ボタンの追加、設定、終了など  ")},
    };
    for (int noTips : {0, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << " noTips " << noTips);
            // Hiding first makes each case start from Hidden, so a caption repeated from the
            // previous pass still counts as new.
            ShowTip("");
            // With optNoTips set, the mouse-move handlers ask for no tip, and the box stays Hidden
            // with its timer stopped.
            testenv::setOption(w->store, &core::Settings::optNoTips, noTips);
            c.move();
            if (noTips) {
                EXPECT_EQ(state(), State::Hidden);
                continue;
            }
            EXPECT_EQ(state(), State::Pending);
            tip().tmrToolTip_Timer();
            EXPECT_EQ(state(), State::Shown);
            EXPECT_EQ(tip().shownText(), c.shown);
        }
    }
}

TEST_F(ToolTipTest, EventsWhileTheBoxComesUpCanHideOrRetargetIt) {
    // The panel timer may hide the box, or the pointer reach another control, during the
    // events the tick lets run.
    ShowTip("first");
    // singleShot(0) fires during the events the tick lets run: a null text hides the box, and the
    // tick must not show it afterwards.
    QTimer::singleShot(0, [] { ShowTip(QString()); });
    tip().tmrToolTip_Timer();
    EXPECT_EQ(state(), State::Hidden);

    ShowTip("second");
    // A different text asked during the tick replaces the pending one. The box is left Pending and
    // the next tick shows the new text.
    QTimer::singleShot(0, [] { ShowTip("third"); });
    tip().tmrToolTip_Timer();
    EXPECT_EQ(state(), State::Pending);
    tip().tmrToolTip_Timer();
    EXPECT_EQ(state(), State::Shown);
    EXPECT_TRUE(tip().shownText().contains("third"));
}

TEST_F(ToolTipTest, RealPointerMovesOverAButtonReachTheTooltip) {
    writeSettings(settings(1));
    writePage(1, "P", targets(1));
    ASSERT_TRUE(start());
    pointerAt(5, 200); // over the column, where the panel timer leaves the box alone
    // Real mouse events go through the widgets' event handlers rather than calling the move
    // handlers directly.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), QPointF(5, 5), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w->btn[0], &move);
    EXPECT_EQ(state(), State::Pending);
    // tipText keeps the text as asked, unpadded.
    EXPECT_EQ(tip().tipText, "F0");
    // Moving onto the menu button while still Pending swaps the text without a tick in between.
    QApplication::sendEvent(w->main, &move);
    EXPECT_EQ(state(), State::Pending);
    EXPECT_EQ(tip().tipText, QStringLiteral("ボタンの追加、設定、終了など"));
    tip().tmrToolTip_Timer();
    EXPECT_EQ(state(), State::Shown);
}

TEST_F(ToolTipTest, ShowingTheBoxDoesNotTakeTheFocus) {
    ASSERT_TRUE(start());
    w->activateWindow();
    // Lets activation settle before the active window is recorded.
    QApplication::processEvents();
    QWidget* before = QApplication::activeWindow();
    // These three settings together keep the window system from giving the box the focus when it
    // is shown.
    EXPECT_TRUE(tip().testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(tip().windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(tip().focusPolicy(), Qt::NoFocus);
    ShowTip("caption");
    tip().tmrToolTip_Timer();
    QApplication::processEvents();
    EXPECT_TRUE(tip().isVisible());
    // After the box is shown and events have run, the active window is still the panel.
    EXPECT_NE(QApplication::activeWindow(), &tip());
    EXPECT_EQ(QApplication::activeWindow(), before);
}

TEST_F(ToolTipTest, BoxIsPaleYellowWithABlackFrame) {
    ShowTip("frame");
    tip().tmrToolTip_Timer();
    // The grab is of the picture, whose outer pixels are the frame.
    const QImage img = tip().picToolTip->grab().toImage();
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(QColor(img.pixel(0, 0)), QColor(Qt::black));
    EXPECT_EQ(QColor(img.pixel(img.width() - 1, img.height() - 1)), QColor(Qt::black));
    // A pixel one in from the left edge is already the fill, so the frame there is one pixel wide.
    EXPECT_EQ(QColor(img.pixel(1, img.height() / 2)), QColor(255, 255, 192));
}

} // namespace
