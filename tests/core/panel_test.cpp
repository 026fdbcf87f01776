// The panel after the start: shrinking, scrolling, the panel timer, auto-hide, the mouse on the
// panel's surfaces, the clock strip's page cycling and the end of the program.
#include "app/controllers.h"
#include "buttons/buttoncontroller.h"
#include "core/tooltip.h"
#include "corefixture.h"
#include "fileops/filecontroller.h"
#include "pages/pagecontroller.h"
#include "pages/toolcontroller.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/screen.h"
#include "platform/desktop/session.h"
#include "platform/formats/codepage.h"
#include "support/scoped.h"
#include "support/storeedit.h"
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

using coretest::CoreTest;
using coretest::sjis;

namespace {

// The fixture adds helpers for a one-page start, for making both saved files out of date, and for
// showing and checking the tooltip.
class PanelTest : public CoreTest {
  protected:
    // A started panel with n buttons on page 1.
    void startWith(int n) {
        // A single page is set up, so the clock strip has no other page to cycle to in tests that
        // start this way.
        writeSettings(settings(1));
        writePage(1, "P", targets(n));
        ASSERT_TRUE(start());
        // The page count is checked, so a test never runs against a page that loaded fewer buttons
        // than asked for.
        ASSERT_EQ(w->store.page().count(), n);
    }
    // Changes that the settings and the page file both have to take (a file that already
    // holds what a save would write is left alone).
    void changeBothFiles() {
        // Width grows by 15 so that the settings file no longer matches what is on disk. The page
        // is renamed so that its file no longer matches either. With both changed, an end attempts
        // two writes, which is why the failure tests expect two reports.
        testenv::setOption(w->store, &core::Settings::width, w->store.settings().width + 15);
        testenv::renameInMemory(w->store, QStringLiteral("変えたページ"));
    }
    // A tooltip that is on screen.
    static void showTip(const QString& text) {
        // ShowTip alone does not put the tip up. One tick of the tip's own timer does, and the
        // assertion makes sure the tip is really visible before a test acts on it.
        ShowTip(text);
        tipWindow()->tmrToolTip_Timer();
        ASSERT_TRUE(tipWindow()->isVisible());
    }
    // A tip counts as on screen only when it is visible and tipShown is -1. Both parts are checked
    // after the panel events below.
    static bool tipOnScreen() { return tipWindow()->isVisible() && tipWindow()->tipShown == -1; }
};

// An empty page gives ShrinkPanel nothing to remove for any entry index e. The panel stays at its
// start height, the bar is hidden with its range reset to 0..0, and the table sits at (2, 0).
TEST_F(PanelTest, ShrinkingNeverGoesBelowTheStartHeightAndHidesTheBarAtZero) {
    ASSERT_TRUE(start()); // empty page: nothing overflows
    const int minHeight = w->panelMinHeight;
    for (int e : {0, 5, 30}) {
        SCOPED_TRACE(e);
        w->ShrinkPanel(e);
        EXPECT_EQ(w->back->height(), minHeight);
        EXPECT_EQ(w->table->height(), minHeight);
        EXPECT_FALSE(w->VScroll1->isVisible());
        EXPECT_EQ(w->VScroll1->maximum(), 0);
        EXPECT_EQ(w->VScroll1->minimum(), 0);
        EXPECT_EQ(w->VScroll1->value(), 0);
        EXPECT_EQ(w->table->pos(), QPoint(2, 0));
    }
    // Growing afterwards starts again from a clean bar.
    w->GrowPanel();
    EXPECT_EQ(w->VScroll1->minimum(), 0);
    EXPECT_EQ(w->VScroll1->maximum(), w->H());
    EXPECT_EQ(w->VScroll1->value(), 0);
    EXPECT_EQ(w->table->y(), 0);
}

TEST_F(PanelTest, ShrinkingKeepsTheScrollValueWithinTheNewMaximum) {
    // The viewport's height below the clock strip and the menu button, as an empty panel has it.
    ASSERT_TRUE(start());
    // H is measured on an empty panel. freshHome then clears the files so the second start begins
    // from scratch.
    const int H = w->H();
    const int minHeight = w->panelMinHeight;
    freshHome();
    // Enough buttons for three of them to overflow.
    const int n = (minHeight + H - 1) / H + 2;
    startWith(n);
    ASSERT_EQ(w->panelMinHeight, minHeight);
    ASSERT_EQ(w->VScroll1->maximum(), 3 * H);

    // Scrolling to the very end makes each removal clamp the value. Removing the last button takes
    // the maximum from 3H to 2H and pulls the value 3H down to 2H. Later removals go to 1H, then 0
    // with the bar hidden, and then stay at 0.
    w->VScroll1->setValue(3 * H);
    EXPECT_EQ(w->table->y(), -3 * H);
    struct Step {
        int e;        // entry removed
        int max;      // in H
        int value;    // in H
        bool visible; // the bar
    };
    // Each step removes the current last entry: n-1 first, then n-2, and so on.
    const Step steps[] = {
        {n - 1, 2, 2, true}, {n - 2, 1, 1, true}, {n - 3, 0, 0, false}, {n - 4, 0, 0, false}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.e);
        // The last button goes, as a deletion takes it: count first, then control and panel.
        testenv::setButtonCount(w->store, s.e);
        w->UnloadButton(s.e);
        w->ShrinkPanel(s.e);
        EXPECT_EQ(w->VScroll1->maximum(), s.max * H);
        EXPECT_EQ(w->VScroll1->minimum(), 0);
        EXPECT_EQ(w->VScroll1->value(), s.value * H);
        EXPECT_EQ(w->table->y(), -s.value * H);
        // The viewport and the table are always minHeight plus the current maximum. The maximum
        // therefore measures how far the column overflows.
        EXPECT_EQ(w->back->height(), minHeight + s.max * H);
        EXPECT_EQ(w->table->height(), w->back->height());
        EXPECT_EQ(w->VScroll1->isVisible(), s.visible);
    }
}

// Scrolled to the end, the last button lies whole inside the window, below the menu button.
::testing::AssertionResult lastButtonInView(core::FileZelnori& w) {
    // An empty page has no button to check and passes.
    if (w.store.page().count() == 0) return ::testing::AssertionSuccess();
    // The check scrolls to the maximum first and then maps the last button into window
    // coordinates. It must lie between the viewport's top, below the menu button, and the inner
    // height.
    w.VScroll1->setValue(w.VScroll1->maximum());
    const QWidget* last = w.btn[size_t(w.store.page().count() - 1)];
    const QRect r(last->mapTo(&w, QPoint(0, 0)), last->size());
    if (r.top() >= w.back->y() && r.bottom() < w.ScaleHeight()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "button " << w.store.page().count() << " at " << r.top() << ".." << r.bottom()
           << " in a window of " << w.ScaleHeight() << " (range " << w.VScroll1->maximum() << ")";
}

// Each work area gets a fresh start, because the start sizes the window from the work area in
// force.
TEST_F(PanelTest, WindowWithItsFrameFillsTheWorkAreaBelowItsTop) {
    const struct {
        const char* what;
        QRect area;
    } cases[] = {{"whole screen", {0, 0, 1024, 768}}, {"dock at the bottom", {0, 0, 1024, 740}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshHome();
        plat::setWorkAreaOverride(c.area);
        ASSERT_TRUE(start());
        EXPECT_EQ(w->frameGeometry().top(), 0);
        // QRect::bottom is top + height - 1, so the frame ends on the work area's last row.
        EXPECT_EQ(w->frameGeometry().bottom(), c.area.bottom());
        EXPECT_GT(w->frameGeometry().height(), w->height()); // the frame counts
        // The viewport and the scroll bar reach the window's bottom.
        EXPECT_EQ(w->back->y() + w->panelMinHeight, w->ScaleHeight());
        EXPECT_EQ(w->VScroll1->y() + w->VScroll1->height(), w->ScaleHeight());
    }
}

// With 40 buttons the column overflows. Each timer tick reads the work area again, and the panel's
// minimum height follows it by the same number of pixels. For example, bottom 700 gives minHeight
// - 68, and returning to 768 restores the start value.
TEST_F(PanelTest, PanelFollowsAWorkAreaThatChanges) {
    startWith(40);
    const int minHeight = w->panelMinHeight;
    ASSERT_TRUE(lastButtonInView(*w));
    const struct { int bottom; } steps[] = {{700}, {768}, {650}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.bottom);
        plat::setWorkAreaOverride(QRect(0, 0, 1024, s.bottom));
        w->Timer2_Timer();
        // The override's height is s.bottom, so the last row is s.bottom - 1.
        EXPECT_EQ(w->frameGeometry().bottom(), s.bottom - 1);
        EXPECT_EQ(w->panelMinHeight, minHeight - (768 - s.bottom));
        EXPECT_EQ(w->back->y() + w->panelMinHeight, w->ScaleHeight());
        EXPECT_EQ(w->VScroll1->y() + w->VScroll1->height(), w->ScaleHeight());
        EXPECT_TRUE(lastButtonInView(*w));
        EXPECT_LE(w->VScroll1->value(), w->VScroll1->maximum());
    }
}

// The loop bottoms are 768, 764, ... 736, nine work areas in all. Each starts fresh with a
// 27-button page 1 and a 30-button page 2.
TEST_F(PanelTest, LastButtonComesIntoViewAfterEveryChangeOfTheColumn) {
    // Work areas one third of a button apart: somewhere among them each growth rule's own
    // sum falls short of the column.
    for (int bottom = 768; bottom > 768 - 34; bottom -= 4) {
        SCOPED_TRACE(bottom);
        freshHome();
        plat::setWorkAreaOverride(QRect(0, 0, 1024, bottom));
        writeSettings(settings(2));
        auto two = targets(60);
        // Targets 0..26 go to page 1 and 27..56 to page 2. Target 57 stays free for the
        // registration below.
        writePage(1, "One", std::vector<coretest::Entry>(two.begin(), two.begin() + 27));
        writePage(2, "Two", std::vector<coretest::Entry>(two.begin() + 27, two.begin() + 57));
        ASSERT_TRUE(start());
        EXPECT_TRUE(lastButtonInView(*w)) << "start";
        // Each way the column changes must leave the last button reachable: switching pages,
        // registering a file, and switching back.
        pages::pagesOf(*w).Pchange_Click(2);
        ASSERT_EQ(w->store.page().count(), 30);
        EXPECT_TRUE(lastButtonInView(*w)) << "switch";
        buttons::buttonsOf(*w).RegisterFile(two[57].path);
        ASSERT_EQ(w->store.page().count(), 31);
        EXPECT_TRUE(lastButtonInView(*w)) << "registration";
        pages::pagesOf(*w).Pchange_Click(1);
        ASSERT_EQ(w->store.page().count(), 27);
        EXPECT_TRUE(lastButtonInView(*w)) << "switch back";
    }
}

// Three GrowPanel calls give a range of 3H. Both the arrow step and the track step are 40 pixels,
// and the table's x stays at 2 throughout.
TEST_F(PanelTest, ScrollBarMovesTheTableByItsValue) {
    ASSERT_TRUE(start());
    for (int i = 0; i < 3; ++i)
        w->GrowPanel();
    const int max = 3 * w->H();
    EXPECT_EQ(w->VScroll1->singleStep(), 40);
    EXPECT_EQ(w->VScroll1->pageStep(), 40);

    // A click on the arrow and on the track: 40 pixels each.
    w->VScroll1->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(w->table->pos(), QPoint(2, -40));
    w->VScroll1->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(w->table->pos(), QPoint(2, -80));
    w->VScroll1->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(w->table->pos(), QPoint(2, -max));
    w->VScroll1->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(w->table->pos(), QPoint(2, -(max - 40)));

    // Dragging the thumb acts the same as the change.
    for (int v : {0, 17, max}) {
        SCOPED_TRACE(v);
        w->VScroll1->blockSignals(true);
        w->VScroll1->setValue(v);
        w->VScroll1->blockSignals(false);
        w->table->move(5, 5);
        w->VScroll1_Scroll();
        EXPECT_EQ(w->table->pos(), QPoint(2, -v));
        w->table->move(5, 5);
        w->VScroll1_Change();
        EXPECT_EQ(w->table->pos(), QPoint(2, -v));
    }
}

TEST_F(PanelTest, WheelOverTheColumnScrollsOneButtonPerNotch) {
    ASSERT_TRUE(start());
    for (int i = 0; i < 3; ++i)
        w->GrowPanel();
    const int H = w->H();
    ASSERT_GT(H, 0);
    ASSERT_EQ(w->VScroll1->maximum(), 3 * H);
    // A negative angle delta is a turn towards the user. 120 is one full notch.
    auto wheel = [](QWidget* target, int delta) {
        QWheelEvent e(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &e);
    };
    // Turned towards oneself (negative) the column moves up; parts of a notch add up; the ends
    // of the bar hold; the clock strip is not part of the column.
    const struct {
        QWidget* target;
        int delta;
        int value;
    } steps[] = {
        {w->btn[0], -120, H},    {w->table, -120, 2 * H}, {w->back, 120, H},      {w->btn[0], -60, H},
        {w->btn[0], -60, 2 * H}, {w->table, -360, 3 * H}, {w->Ltime, 120, 3 * H}, {w->btn[0], 480, 0},
    };
    int n = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << "step " << n++);
        wheel(s.target, s.delta);
        EXPECT_EQ(w->VScroll1->value(), s.value);
        // The bar's change handler moved the table.
        EXPECT_EQ(w->table->pos(), QPoint(2, -s.value));
    }
}

// The wheel event goes straight to the sixth button. -240 is two notches, capped by the range in
// case the column overflows by less than that.
TEST_F(PanelTest, WheelOverALoadedButtonScrollsToo) {
    startWith(40);
    ASSERT_GT(w->VScroll1->maximum(), 0);
    w->VScroll1->setValue(0);
    QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w->btn[5], &e);
    EXPECT_EQ(w->VScroll1->value(), std::min(2 * w->H(), w->VScroll1->maximum()));
}

// The third settings value appears as Left() until the first tick. The tick then pins the window
// at (0,0), even after setTop(1500).
TEST_F(PanelTest, PanelTimerPinsTheWindowAndShowsTheTime) {
    writeSettings(settings(1, 1200, 9000));
    writePage(1, "P", targets(1));
    ASSERT_TRUE(start());
    EXPECT_EQ(w->Left(), 9000); // as saved, until the first tick
    w->setTop(1500);
    // The clock is set to 13:45:07.4. The strip shows whole seconds, so the .4 is dropped.
    env->clock.set(13 * 3600 + 45 * 60 + 7.4);
    w->Timer2_Timer();
    EXPECT_EQ(w->Left(), 0);
    EXPECT_EQ(w->Top(), 0);
    EXPECT_EQ(w->pos(), QPoint(0, 0));
    EXPECT_EQ(w->Ltime->text(), "13:45:07");
    env->clock.advance(60);
    w->Timer2_Timer();
    EXPECT_EQ(w->Ltime->text(), "13:46:07");
    // QTimer intervals are in milliseconds, so the panel timer ticks every 100 ms.
    EXPECT_EQ(w->Timer2->interval(), 100);
}

// The cases trace auto-hide. With it on, a shown panel stays at x == far and hides at far + 1. A
// hidden panel comes back only at x 0, not at x 1. With auto-hide off, visibility never changes,
// whether the pointer is at far + 500 or at 0.
TEST_F(PanelTest, AutoHideAtTwiceThePanelWidthAndBackAtTheLeftEdge) {
    ASSERT_TRUE(start());
    // The right edge used by auto-hide: inner width + viewport + scroll bar.
    const int far = w->ScaleWidth() + w->back->width() + w->VScroll1->width();
    const struct {
        int autoHide;
        bool shownBefore;
        int x;
        bool shownAfter;
    } cases[] = {
        {1, true, far, true}, {1, true, far + 1, false}, {1, false, far + 1, false}, {1, false, 1, false},
        {1, false, 0, true},  {1, true, 0, true},        {0, true, far + 500, true}, {0, false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "autoHide " << c.autoHide << " x " << c.x << " shown " << c.shownBefore);
        testenv::setOption(w->store, &core::Settings::optAutoHide, c.autoHide);
        w->setVisible(c.shownBefore);
        plat::setCursorPosOverride(QPoint(c.x, 300));
        w->Timer2_Timer();
        EXPECT_EQ(w->isVisible(), c.shownAfter);
    }
}

TEST_F(PanelTest, TooltipGoesWhenThePointerLeavesThePanelUnlessTipsAreOff) {
    ASSERT_TRUE(start());
    // The tooltip's boundary is the viewport plus the scroll bar. Unlike auto-hide, it does not
    // include the inner width.
    const int edge = w->back->width() + w->VScroll1->width();
    const struct {
        int noTips;
        int x;
        bool stays;
    } cases[] = {{0, edge, true}, {0, edge + 1, false}, {0, 900, false}, {1, edge + 1, true}, {1, 900, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "noTips " << c.noTips << " x " << c.x);
        testenv::setOption(w->store, &core::Settings::optNoTips, c.noTips);
        plat::setCursorPosOverride(QPoint(c.x, 300));
        showTip("caption");
        w->Timer2_Timer();
        EXPECT_EQ(tipOnScreen(), c.stays);
    }
}

// A move over the window, the viewport or the table hides the tip whatever noTips is. The clock
// strip hides it only while tips are on.
TEST_F(PanelTest, PointerOverThePanelSurfacesHidesTheTooltip) {
    ASSERT_TRUE(start());
    using Handler = void (core::FileZelnori::*)(int, int, int, int);
    const struct {
        const char* what;
        Handler handler;
        int noTips;
        bool stays;
    } cases[] = {
        {"window", &core::FileZelnori::Form_MouseMove, 0, false},
        {"window", &core::FileZelnori::Form_MouseMove, 1, false},
        {"back", &core::FileZelnori::back_MouseMove, 0, false},
        {"back", &core::FileZelnori::back_MouseMove, 1, false},
        {"table", &core::FileZelnori::table_MouseMove, 0, false},
        {"table", &core::FileZelnori::table_MouseMove, 1, false},
        {"clock strip", &core::FileZelnori::Ltime_MouseMove, 0, false},
        {"clock strip", &core::FileZelnori::Ltime_MouseMove, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " noTips " << c.noTips);
        testenv::setOption(w->store, &core::Settings::optNoTips, c.noTips);
        showTip("caption");
        (w.get()->*c.handler)(0, 0, 3, 3);
        EXPECT_EQ(tipOnScreen(), c.stays);
    }
}

TEST_F(PanelTest, RightClicksOnThePanelSurfacesPopUpTheirMenus) {
    ASSERT_TRUE(start());
    using Handler = void (core::FileZelnori::*)(int, int, int, int);
    bool timerDuringMenu = true;
    // The hook records each popped-up menu's object name. It also notes whether the panel timer
    // was running at that moment, for the check after the loop.
    w->popupHook = [&](QMenu* m) {
        popups.push_back(m->objectName());
        timerDuringMenu = w->Timer2->isActive();
    };
    const struct {
        const char* what;
        Handler handler;
        // 2 is the right button and 1 the left. Only the right button pops a menu: Rightbot for
        // the window and the table, kmenu for the viewport.
        int button;
        const char* menu; // nullptr: none
    } cases[] = {
        {"window", &core::FileZelnori::Form_MouseDown, 2, "Rightbot"},
        {"window", &core::FileZelnori::Form_MouseDown, 1, nullptr},
        {"back", &core::FileZelnori::back_MouseDown, 2, "kmenu"},
        {"back", &core::FileZelnori::back_MouseDown, 1, nullptr},
        {"table", &core::FileZelnori::table_MouseDown, 2, "Rightbot"},
        {"table", &core::FileZelnori::table_MouseDown, 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " button " << c.button);
        popups.clear();
        (w.get()->*c.handler)(c.button, 0, 3, 3);
        if (c.menu)
            EXPECT_EQ(popups, std::vector<QString>{QString::fromLatin1(c.menu)});
        else
            EXPECT_TRUE(popups.empty());
        // The timer must be running again after every popup, so a menu never leaves the panel
        // without its timer.
        EXPECT_TRUE(w->Timer2->isActive());
    }
    // The window's own menu runs with the panel timer off, and the tooltip goes first.
    showTip("caption");
    // This right-click is the last popup, so timerDuringMenu now holds the state seen during the
    // window's own menu.
    w->Form_MouseDown(2, 0, 3, 3);
    EXPECT_FALSE(timerDuringMenu);
    EXPECT_FALSE(tipOnScreen());
}

// Real press and release events go to each control in turn. Only the menu of the control that
// received them may appear: Bt for a button, none for the menu button or the clock strip.
TEST_F(PanelTest, MousePressesStayWithTheControlUnderThePointer) {
    startWith(1);
    struct Case {
        const char* what;
        QWidget* widget;
        Qt::MouseButton button;
        std::vector<QString> menus;
    };
    const Case cases[] = {
        {"right on a button", w->btn[0], Qt::RightButton, {"Bt"}},
        {"right on the menu button", w->main, Qt::RightButton, {}},
        {"right on the clock strip", w->Ltime, Qt::RightButton, {}},
        {"right on the table", w->table, Qt::RightButton, {"Rightbot"}},
        {"right on the viewport", w->back, Qt::RightButton, {"kmenu"}},
        {"right on the window", w.get(), Qt::RightButton, {"Rightbot"}},
        {"left on the table", w->table, Qt::LeftButton, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        popups.clear();
        // Positions are mapped to global coordinates per widget, so each event lands at (3,3)
        // inside its own target.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), c.widget->mapToGlobal(QPointF(3, 3)),
                          c.button, c.button, Qt::NoModifier);
        QApplication::sendEvent(c.widget, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(3, 3), c.widget->mapToGlobal(QPointF(3, 3)),
                            c.button, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(c.widget, &release);
        EXPECT_EQ(popups, c.menus);
    }
    // After all these presses the page on screen is still 1, and nothing has been launched.
    EXPECT_EQ(w->store.curPage(), 1);
    EXPECT_TRUE(env->launcher.executed.empty());
}

// The left button (1) steps forward, 1→2→3→1. The right button (2) steps back, 1→3→2→1. The window
// caption follows each page's name.
TEST_F(PanelTest, ClockStripCyclesThroughThePages) {
    writeSettings(settings(3));
    writePage(1, "P1", targets(1));
    writePage(2, "P2", {});
    writePage(3, "P3", {});
    ASSERT_TRUE(start());
    const struct {
        int button;
        std::vector<int> pages;
    } cases[] = {{1, {2, 3, 1}}, {2, {3, 2, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        for (int want : c.pages) {
            w->Ltime_MouseDown(c.button, 0, 3, 3);
            EXPECT_EQ(w->store.curPage(), want);
            EXPECT_EQ(w->Caption(), QStringLiteral("P%1").arg(want));
        }
    }
    // Both cycles end on page 1, which reloads its single button.
    EXPECT_EQ(w->store.page().count(), 1); // page 1 came back with its button
    EXPECT_TRUE(env->dialogs.messages.empty());
}

TEST_F(PanelTest, ClockStripWithOnePageChangesNothing) {
    startWith(2);
    // With one page the strip has nowhere to go. The page file's bytes are kept to prove that
    // neither press rewrites it.
    const QByteArray page = windowsFileBytes("znP1.ini");
    for (int button : {1, 2}) {
        w->Ltime_MouseDown(button, 0, 3, 3);
        EXPECT_EQ(w->store.curPage(), 1);
        EXPECT_EQ(w->store.page().count(), 2);
    }
    EXPECT_EQ(windowsFileBytes("znP1.ini"), page);
}

// Each of the four ends must write both files once and stop the panel timer. No message box may
// appear.
TEST_F(PanelTest, EveryWayToEndWritesTheSettingsAndThePageOnScreen) {
    const struct {
        const char* what;
        void (*end)(core::FileZelnori&);
    } cases[] = {
        {"right-click menu", [](core::FileZelnori& f) { f.end_Click(); }},
        {"main menu", [](core::FileZelnori& f) { f.end3_Click(); }},
        {"closing the window", [](core::FileZelnori& f) { f.close(); }},
        {"menu item", [](core::FileZelnori& f) { f.end3->trigger(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshHome();
        // Nine settings values are written. The saved file must show the changed colour 0x00FF00,
        // which is 65280 as the fifth line.
        writeSettings(settings(2, 1200, 300, 0x123456, 2, 3, 1, 1, 1));
        auto entries = targets(2);
        writePage(1, "One", entries);
        writePage(2, "Two", {});
        ASSERT_TRUE(start());
        // Button 1's caption is changed in memory, so the page file must be rewritten with it.
        testenv::setButtonField(w->store, 1, &core::ButtonEntry::caption,
                                QString(QStringLiteral("新しい名前")));
        testenv::setOption(w->store, &core::Settings::backColor, 0x00FF00L);
        c.end(*w);
        EXPECT_EQ(ended, 1);
        EXPECT_TRUE(env->dialogs.messages.empty());
        EXPECT_EQ(windowsFileBytes("zns14.ini"),
                  sjis({" 2", " 1", " 1200", " 300", " 65280", " 2", " 3", " 1", " 1"}));
        entries[1].caption = QStringLiteral("新しい名前");
        EXPECT_EQ(windowsFileBytes("znP1.ini"), sjis(coretest::pageLines("One", entries)));
        EXPECT_FALSE(w->Timer2->isActive());
    }
}

// Page 2 is reached through the clock strip and renamed. The end must write page 2's file and
// leave page 1's bytes untouched.
TEST_F(PanelTest, EndOnAnotherPageWritesThatPage) {
    writeSettings(settings(2, 1200));
    writePage(1, "One", targets(1));
    writePage(2, "Two", {});
    ASSERT_TRUE(start());
    w->Ltime_MouseDown(1, 0, 3, 3);
    ASSERT_EQ(w->store.curPage(), 2);
    w->store.renamePage(QStringLiteral("二"));
    const QByteArray page1 = windowsFileBytes("znP1.ini");
    w->end3_Click();
    EXPECT_EQ(ended, 1);
    // The empty page's file holds just two lines, "999" and its new name.
    EXPECT_EQ(windowsFileBytes("znP2.ini"), sjis({"999", QStringLiteral("二")}));
    EXPECT_EQ(windowsFileBytes("znP1.ini"), page1);
    // An empty page on screen sets the width and the pointer and launch style back.
    EXPECT_EQ(windowsFileBytes("zns14.ini"),
              sjis({" 2", " 0", " 1000", " 0", " 8388608", " 1", " 1", " 0", " 0"}));
}

// Both files are out of date, and writes fail from the first one onward. The first two OKs
// acknowledge the two failure reports, and the third answer decides the end.
TEST_F(PanelTest, FailedSaveAsksWhetherToEnd) {
    const struct {
        const char* what;
        int answer;
        bool ends;
    } cases[] = {{"Yes ends", plat::vbYes, true}, {"No keeps the program", plat::vbNo, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshHome();
        startWith(1);
        changeBothFiles();
        plat::setWriteFailureAfter(0);
        env->dialogs.msgAnswers = {plat::vbOK, plat::vbOK, c.answer};
        w->close();
        // -1 lets writes succeed again before the checks, so the later end_Click in the No case
        // can save.
        plat::setWriteFailureAfter(-1);
        ASSERT_EQ(env->dialogs.messages.size(), 3u); // each file's failure, then the question
        // style & 0xF0 keeps the icon bits and style & 0xFF the icon and button bits of each
        // message box.
        EXPECT_EQ(env->dialogs.messages[0].style & 0xF0, plat::vbCritical);
        EXPECT_TRUE(env->dialogs.messages[0].text.contains("zns14.ini"));
        EXPECT_TRUE(env->dialogs.messages[1].text.contains("znP1.ini"));
        EXPECT_EQ(env->dialogs.messages[2].text,
                  QStringLiteral("変更は保存されていません。このまま終了しますか"));
        EXPECT_EQ(env->dialogs.messages[2].style & 0xFF, plat::vbYesNo | plat::vbQuestion);
        EXPECT_EQ(ended, c.ends ? 1 : 0);
        EXPECT_EQ(w->isVisible(), !c.ends);
        if (c.ends) {
            // Yes ends with the changes lost, so exit code 1 and a hidden window.
            EXPECT_EQ(w->exitCode(), 1) << "the changes are lost: the status says so";
        }
        if (!c.ends) {
            // The end is over: a later one is new, never taken for a save that hangs.
            EXPECT_EQ(plat::endSaveSeconds(), -1);
            // Still running: a later end that can save does so.
            EXPECT_TRUE(w->Timer2->isActive());
            w->end_Click();
            EXPECT_EQ(ended, 1);
            // The settings file now begins with " 1" and a CR, showing that the saved file uses
            // CRLF line ends.
            EXPECT_EQ(windowsFileBytes("zns14.ini").left(3), QByteArray(" 1\r"));
        }
    }
}

// Form_Unload(false) is an end from outside. The two failures go to notifications with full paths
// and to stderr, never to a box, and the program still ends with exit code 1.
TEST_F(PanelTest, FailedSaveFromOutsideIsReportedWithoutWaitingAndEnds) {
    startWith(1);
    changeBothFiles();
    plat::setWriteFailureAfter(0);
    testing::internal::CaptureStderr();
    // Form_Unload returns true here, even though nothing could be saved.
    EXPECT_TRUE(w->Form_Unload(false));
    const QString err = QString::fromLocal8Bit(testing::internal::GetCapturedStderr().c_str());
    plat::setWriteFailureAfter(-1);
    EXPECT_TRUE(env->dialogs.messages.empty()); // no box that someone would have to answer
    ASSERT_EQ(env->notifier.notes.size(), 2u);
    EXPECT_EQ(env->notifier.notes[0].title, QStringLiteral("保存エラー"));
    EXPECT_TRUE(env->notifier.notes[0].text.contains("C:\\WINDOWS\\zns14.ini"));
    EXPECT_TRUE(env->notifier.notes[1].text.contains("C:\\WINDOWS\\znP1.ini"));
    EXPECT_TRUE(err.contains("zns14.ini") && err.contains("znP1.ini")) << err.toStdString();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(w->exitCode(), 1);
}

TEST_F(PanelTest, AnEndFromOutsideWhileTheEndAsksEndsAsALogoutDoes) {
    // The user ends from the menu, the save fails, and while the question is up the session
    // ends (TERM). Whatever is answered, the program saves what it can and ends, telling the
    // loss without waiting; a disk that has room again by then takes the save.
    const struct {
        const char* what;
        bool roomAgain;
    } cases[] = {{"still full", false}, {"room made meanwhile", true}};
    // Each case starts fresh. The Finally objects restore writing and remove the handler even if
    // an assertion inside ends the case early.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshHome();
        startWith(1);
        changeBothFiles();
        plat::setWriteFailureAfter(0);
        const testenv::Finally room([] { plat::setWriteFailureAfter(-1); });
        // SIGTERM is routed to an outside end, the same Form_Unload(false) call a logout makes.
        plat::onExternalEnd([this] { w->Form_Unload(false); });
        const testenv::Finally noHandler([] { plat::onExternalEnd(nullptr); });
        env->dialogs.msgAnswers = {plat::vbOK, plat::vbOK, plat::vbNo};
        env->dialogs.onMessage = [&](const plat::FakeDialogs::MsgRecord& m) {
            // Only the closing question raises the signal. The two failure reports pass through
            // untouched.
            if (!m.text.contains(QStringLiteral("このまま終了しますか"))) return;
            // However long the user takes to answer, the save is not taken for a hung one: an
            // end signal now is heard, never carried out the default way without a save.
            EXPECT_EQ(plat::endSaveSeconds(), -1);
            if (c.roomAgain) plat::setWriteFailureAfter(-1);
            std::raise(SIGTERM);
            // The wait makes sure the outside end has closed the open question before the callback
            // returns.
            EXPECT_TRUE(QTest::qWaitFor([] { return plat::dialogsClosed(); }));
        };
        testing::internal::CaptureStderr();
        w->close();
        // The captured stderr holds the failure reports and is discarded here.
        testing::internal::GetCapturedStderr();
        env->dialogs.onMessage = nullptr;
        EXPECT_EQ(ended, 1);
        // With room again, the outside end saves everything: no notes, exit 0, and a written
        // settings file. Otherwise both failures are noted and the exit code is 1.
        if (c.roomAgain) {
            EXPECT_TRUE(env->notifier.notes.empty());
            EXPECT_EQ(w->exitCode(), 0);
            EXPECT_EQ(windowsFileBytes("zns14.ini").left(3), QByteArray(" 1\r"));
        } else {
            EXPECT_EQ(env->notifier.notes.size(), 2u);
            EXPECT_EQ(w->exitCode(), 1);
        }
    }
}

// After the user declines to end, writing works again. A later SIGTERM must save both files and
// end with exit code 0.
TEST_F(PanelTest, AfterDecliningToEndATerminationSignalSaves) {
    startWith(1);
    changeBothFiles();
    plat::setWriteFailureAfter(0);
    env->dialogs.msgAnswers = {plat::vbOK, plat::vbOK, plat::vbNo};
    w->close();
    plat::setWriteFailureAfter(-1);
    ASSERT_EQ(ended, 0);
    plat::onExternalEnd([this] { w->Form_Unload(false); });
    const testenv::Finally noHandler([] { plat::onExternalEnd(nullptr); });
    std::raise(SIGTERM);
    // The signal is handled asynchronously, so the test waits until the program has ended.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended != 0; }));
    EXPECT_EQ(w->exitCode(), 0);
    EXPECT_EQ(windowsFileBytes("zns14.ini").left(3), QByteArray(" 1\r"));
}

// The end finds the folder unwritable. It reports the failure with the full path, and the user's
// No keeps the program running with the settings file unchanged.
TEST_F(PanelTest, ReadOnlyWindowsFolderStopsTheEndUntilConfirmed) {
    startWith(1);
    testenv::setOption(w->store, &core::Settings::width,
                       w->store.settings().width + 15); // so that the end has the settings to write
    const QByteArray settingsBefore = windowsFileBytes("zns14.ini");
    {
        // As root too: the folder is made immutable there.
        const testenv::ReadOnlyFolder locked(env->windowsHost());
        if (!locked.effective())
            GTEST_SKIP() << "cannot make C:\\WINDOWS unwritable here: not by its mode for this user, nor "
                            "(as root) by the immutable flag, which needs CAP_LINUX_IMMUTABLE and a file "
                            "system that keeps it";
        // The first OK acknowledges the failure report. No answers the question whether to end
        // anyway.
        env->dialogs.msgAnswers = {plat::vbOK, plat::vbNo};
        w->end_Click();
    }
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(windowsFileBytes("zns14.ini"), settingsBefore);
    ASSERT_EQ(env->dialogs.messages.size(), 2u);
    EXPECT_TRUE(env->dialogs.messages[0].text.contains("C:\\WINDOWS\\zns14.ini"));
}

// A SIGTERM with no failure saves both files silently. optNoTips 1 appears as the last settings
// line, and the renamed caption appears in the page file.
TEST_F(PanelTest, TerminationSignalSavesBothFiles) {
    writeSettings(settings(1, 1300));
    auto entries = targets(1);
    writePage(1, "One", entries);
    ASSERT_TRUE(start());
    testenv::setButtonField(w->store, 0, &core::ButtonEntry::caption, QString("renamed"));
    testenv::setOption(w->store, &core::Settings::optNoTips, 1);
    plat::onExternalEnd([this] { w->Form_Unload(false); });
    std::raise(SIGTERM);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended != 0; }));
    // The handler is cleared after the wait, so no later test inherits it.
    plat::onExternalEnd(nullptr);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(windowsFileBytes("zns14.ini"),
              sjis({" 1", " 0", " 1300", " 0", " 8388608", " 1", " 1", " 0", " 1"}));
    entries[0].caption = "renamed";
    EXPECT_EQ(windowsFileBytes("znP1.ini"), sjis(coretest::pageLines("One", entries)));
    EXPECT_TRUE(env->dialogs.messages.empty());
}

} // namespace
