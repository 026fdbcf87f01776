// The settings dialog: its opening values, the width rules, the colour, OK and CANCEL, and the
// settings file after the program's end.
#include "app/controllers.h"
#include "buttons/btnchange.h"
#include "buttons/buttoncontroller.h"
#include "core/cursors.h"
#include "core/setkof.h"
#include "corefixture.h"
#include "fileops/filecontroller.h"
#include "pages/toolcontroller.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/session.h"
#include <QCoreApplication>
#include <QTest>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

using coretest::CoreTest;
using coretest::sjis;

namespace {

// Each test writes a settings file and one page, starts the program through CoreTest, and drives
// the settings dialog from its menu item; the checks inside dialog() see the dialog while it is
// open, and those after it see the state once it has closed.
class SetkofTest : public CoreTest {
  protected:
    // Starts on a page of n buttons with the given settings lines.
    void startWith(const QStringList& settingsLines, int n) {
        // The page is always page 1, named "P", and its entries are kept in the field so a test
        // can compare the saved page file with them later.
        writeSettings(settingsLines);
        entries = targets(n);
        writePage(1, "P", entries);
        ASSERT_TRUE(start());
        // The count check stops the test at once if any of the n entries was dropped while the
        // page loaded, since every later index into btn depends on it.
        ASSERT_EQ(w->store.page().count(), n);
    }
    // Opens the dialog from its menu item; act works in it while it is open.
    void dialog(const std::function<void(core::setkof*)>& act) {
        // The hook has to be set before the trigger because the dialog runs modally: act runs
        // inside that modal call. If the cast fails, the ASSERT only returns from this lambda, so
        // act is skipped and the failure is recorded.
        env->dialogs.onModal = [act](QDialog* d) {
            auto* f = qobject_cast<core::setkof*>(d);
            ASSERT_NE(f, nullptr);
            act(f);
        };
        // The trigger returns only after the dialog has closed, because the onModal hook runs act
        // while the dialog is shown.
        w->skof->trigger();
        // Clearing the hook keeps a modal dialog opened later in the same test from running this
        // act a second time.
        env->dialogs.onModal = nullptr;
    }
    // Types into the width box as a user would: everything selected, then the keys.
    static void type(core::setkof* f, const QString& keys) {
        // Selecting all first makes the keys replace the text rather than add to it; without it,
        // typing "300" into "1000" would give "1000300".
        f->wds1->selectAll();
        QTest::keyClicks(f->wds1, keys);
    }
    // Filled by startWith(); ChangesReachBothFilesAtTheEnd builds the expected page file from
    // these entries.
    std::vector<coretest::Entry> entries;
};

TEST_F(SetkofTest, OpensOnTheCurrentSettings) {
    //                         pages width left colour  pointer style hide tips extract
    startWith(settings(1, 1200, 0, 0x00408000, 3, 2, 1, 1, 1), 2);
    // The settings above give one page, width 1200, left 0, colour 0x00408000, pointer 3, run
    // style 2, and the three switches on. The dialog must show each of them.
    dialog([&](core::setkof* f) {
        EXPECT_EQ(f->windowTitle(), QStringLiteral("ぬもZelnoriの設定"));
        EXPECT_EQ(f->wds1->text(), QStringLiteral("1200"));
        EXPECT_EQ(f->origWidth, 1200);
        EXPECT_EQ(f->newWidth, 1200);
        EXPECT_EQ(f->origColor, 0x00408000L);
        // The colour is kept as a long with red in the lowest byte, so 0x00408000 is painted as
        // red 0x00, green 0x80, blue 0x40.
        EXPECT_EQ(f->bk->palette().color(QPalette::Window), QColor(0x00, 0x80, 0x40));
        EXPECT_TRUE(f->op3->isChecked());
        EXPECT_TRUE(f->wb[2]->isChecked());
        EXPECT_TRUE(f->Check1->isChecked());
        EXPECT_TRUE(f->Check2->isChecked());
        EXPECT_TRUE(f->Check3->isChecked());
        // The dialog's frame must be a BevelFrame, with bevel style 5 and an inset inner bevel.
        auto* frame = dynamic_cast<core::BevelFrame*>(f->frame());
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->bevel.Style3D(), 5);
        EXPECT_EQ(frame->bevel.BevelInner(), core::CBorder3D::BevelInset);
        EXPECT_EQ(w->Width(), 1200); // opening changes nothing
    });
    // modalForms lists the forms that were shown modally, so exactly one dialog, named "setkof",
    // was opened.
    EXPECT_EQ(env->dialogs.modalForms, std::vector<QString>{"setkof"});
}

TEST_F(SetkofTest, WidthRulesForTheButtonsAndForTyping) {
    // start is the width written to the settings, act is what is done in the dialog, and width is
    // the value expected both in newWidth and on the panel.
    struct Case {
        const char* what;
        int start;
        std::function<void(core::setkof*)> act;
        int width;
    };
    // The cases fix the rules. Each button click moves the width by 50 (1000 to 1050 to 1100), up
    // stops at 1500, and down from 720 leaves 720 while down from 750 gives 700. A typed value
    // above 1500 is cut to 1500, and one below the range, or an emptied box, keeps the current
    // width. Only digit keys land, so "1a2-b0 0x" leaves "1200".
    const Case cases[] = {
        {"Down at 720 stays", 720, [](core::setkof* f) { f->down1->click(); }, 720},
        {"Down at 750 gives 700", 750, [](core::setkof* f) { f->down1->click(); }, 700},
        {"Up at 1480 stops at 1500", 1480, [](core::setkof* f) { f->up1->click(); }, 1500},
        {"Up twice", 1000,
         [](core::setkof* f) {
             // The first click gives 1050 and the second gives 1100.
             f->up1->click();
             f->up1->click();
         },
         1100},
        {"typing 5000 gives 1500", 1000, [](core::setkof* f) { type(f, "5000"); }, 1500},
        {"typing 300 keeps the width", 1000, [](core::setkof* f) { type(f, "300"); }, 1000},
        {"typing 1250", 1000, [](core::setkof* f) { type(f, "1250"); }, 1250},
        {"letters are ignored", 1000, [](core::setkof* f) { type(f, "1a2-b0 0x"); }, 1200},
        {"emptied keeps the width", 900, [](core::setkof* f) { f->wds1->clear(); }, 900},
    };
    // Each case runs in a fresh home and on a freshly started program, so no width carries over
    // from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshHome();
        startWith(settings(1, c.start), 1);
        dialog([&](core::setkof* f) {
            c.act(f);
            // newWidth follows every click or keystroke at once, not only on OK.
            EXPECT_EQ(f->newWidth, c.width);
            // The panel shows it at once, the clock strip and menu button across it.
            EXPECT_EQ(w->Width(), c.width);
            EXPECT_EQ(w->main->width(), w->ScaleWidth());
            EXPECT_EQ(w->Ltime->width(), w->ScaleWidth());
            // OK closes the dialog, and the check after it shows that the width shown while the
            // dialog was open is the one kept.
            f->ok->click();
        });
        EXPECT_EQ(w->Width(), c.width);
    }
}

// The box shows the width after the limits are applied: up from 1480 shows 1500, not 1530, and two
// downs from 1500 show 1400.
TEST_F(SetkofTest, ButtonsShowTheResultingWidthInTheBox) {
    startWith(settings(1, 1480), 1);
    dialog([&](core::setkof* f) {
        f->up1->click();
        EXPECT_EQ(f->wds1->text(), QStringLiteral("1500"));
        f->down1->click();
        f->down1->click();
        EXPECT_EQ(f->wds1->text(), QStringLiteral("1400"));
        f->ok->click();
    });
}

// Return in the width box accepts the whole dialog, the same as OK.
TEST_F(SetkofTest, EnterAfterTypingIsOk) {
    startWith(settings(1, 1000), 1);
    dialog([&](core::setkof* f) {
        // The pointer is changed before typing so the check on optMouseIcon shows that Return
        // applies every control, not only the width.
        f->op3->setChecked(true);
        type(f, "1200");
        QTest::keyClick(f->wds1, Qt::Key_Return);
        // The dialog must be hidden and its result Accepted before act returns.
        EXPECT_FALSE(f->isVisible());
        EXPECT_EQ(f->result(), QDialog::Accepted);
    });
    EXPECT_EQ(w->Width(), 1200);
    EXPECT_EQ(w->store.settings().optMouseIcon, 3);
}

// Every way of closing without OK puts the width and colour back to their values at opening, and
// none of the other controls are applied.
TEST_F(SetkofTest, CancelRestoresWidthAndColourAndKeepsTheRest) {
    struct Case {
        const char* what;
        std::function<void(core::setkof*)> close;
    };
    // Three closings: the CANCEL button, a close of the window, and the Esc key.
    const Case cases[] = {
        {"CANCEL", [](core::setkof* f) { f->can->click(); }},
        {"the window closed", [](core::setkof* f) { f->close(); }},
        {"Esc", [](core::setkof* f) { QTest::keyClick(f, Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshHome();
        startWith(settings(1, 1000, 0, 0x800000, 1, 1, 0, 0, 0), 2);
        // The queued answer is what the next colour dialog returns, so clicking bkc picks
        // 0x0000FF.
        env->dialogs.colorAnswers = {0x0000FFL};
        dialog([&](core::setkof* f) {
            f->up1->click();
            f->bkc->click();
            // The colour dialog is opened with the colour in effect, 0x800000.
            EXPECT_EQ(env->dialogs.colorRequests, std::vector<long>{0x800000L});
            // The picked colour is applied to the panel and to the sample at once: 0x0000FF, red
            // in the low byte, is painted as pure red.
            EXPECT_EQ(w->BackColor(), 0x0000FFL);
            EXPECT_EQ(w->palette().color(QPalette::Window), QColor(255, 0, 0));
            EXPECT_EQ(f->bk->palette().color(QPalette::Window), QColor(255, 0, 0));
            // One click on up has already moved the panel from 1000 to 1050.
            EXPECT_EQ(w->Width(), 1050);
            // These controls all differ from the stored settings (pointer 1, style 1, switches 0),
            // so any of them leaking into the settings would show below.
            f->op2->setChecked(true);
            f->wb[3]->setChecked(true);
            f->Check1->setChecked(true);
            f->Check2->setChecked(true);
            f->Check3->setChecked(true);
            c.close(f);
            EXPECT_FALSE(f->isVisible());
        });
        // Width and colour are back as they were: 0x800000 is painted as QColor(0, 0, 128).
        EXPECT_EQ(w->Width(), 1000);
        EXPECT_EQ(w->main->width(), w->ScaleWidth());
        EXPECT_EQ(w->BackColor(), 0x800000L);
        EXPECT_EQ(w->palette().color(QPalette::Window), QColor(0, 0, 128));
        // The pointer, run style and the three switches keep the values read at the start.
        EXPECT_EQ(w->store.settings().optMouseIcon, 1);
        EXPECT_EQ(w->store.settings().optRunStyle, 1);
        EXPECT_EQ(w->store.settings().optExtractDir, 0);
        EXPECT_EQ(w->store.settings().optAutoHide, 0);
        EXPECT_EQ(w->store.settings().optNoTips, 0);
    }
}

// No colour answer is queued here. The test expects exactly one colour request and the colour to
// stay 0x123456, painted as (0x56, 0x34, 0x12).
TEST_F(SetkofTest, ColourDialogCancelledChangesNothing) {
    startWith(settings(1, 1000, 0, 0x123456), 1);
    dialog([&](core::setkof* f) {
        f->bkc->click();
        EXPECT_EQ(w->BackColor(), 0x123456L);
        EXPECT_EQ(f->bk->palette().color(QPalette::Window), QColor(0x56, 0x34, 0x12));
        f->ok->click();
    });
    EXPECT_EQ(env->dialogs.colorRequests.size(), 1u);
    EXPECT_EQ(w->BackColor(), 0x123456L);
}

// OK stores the pointer, the run style and the three switches, and gives every button on the page
// the chosen pointer, including a button added later.
TEST_F(SetkofTest, OkAppliesSwitchesStyleAndThePointerOfEveryButton) {
    struct Case {
        int buttons;
        int pointer; // 1 standard, 2 fish, 3 cat
        Qt::CursorShape shape;
    };
    // Pointers 2 and 3 must give bitmap cursors whose image is the program's own cursor of that
    // number. Pointer 1 gives the plain arrow.
    const Case cases[] = {{3, 2, Qt::BitmapCursor}, {3, 3, Qt::BitmapCursor}, {2, 1, Qt::ArrowCursor}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointer);
        freshHome();
        // The stored pointer is always one the dialog then changes: 2 when pointer 1 is picked, 1
        // otherwise.
        startWith(settings(1, 1000, 0, 0x800000, c.pointer == 1 ? 2 : 1), c.buttons);
        dialog([&](core::setkof* f) {
            (c.pointer == 1 ? f->op1 : c.pointer == 2 ? f->op2 : f->op3)->setChecked(true);
            f->wb[2]->setChecked(true);
            f->Check1->setChecked(true);
            f->Check2->setChecked(true);
            f->Check3->setChecked(true);
            f->ok->click();
        });
        EXPECT_EQ(w->store.settings().optMouseIcon, c.pointer);
        EXPECT_EQ(w->store.settings().optRunStyle, 2);
        EXPECT_EQ(w->store.settings().optExtractDir, 1);
        EXPECT_EQ(w->store.settings().optAutoHide, 1);
        EXPECT_EQ(w->store.settings().optNoTips, 1);
        // Checks each button that was on the page when OK was pressed.
        for (int k = 0; k < c.buttons; ++k) {
            EXPECT_EQ(w->btn[size_t(k)]->cursor().shape(), c.shape) << k;
            if (c.pointer > 1) {
                // A matching shape alone would not tell the two bitmap cursors apart, so the
                // images are compared as well.
                EXPECT_EQ(w->btn[size_t(k)]->cursor().pixmap().toImage(),
                          core::programCursor(c.pointer).pixmap().toImage())
                    << k;
            }
        }
        // A button made afterwards takes the same pointer.
        buttons::buttonsOf(*w).RegisterFile(makeTarget("C:\\DATA\\NEW.TXT"));
        // The new button is appended, so it sits at index c.buttons.
        ASSERT_EQ(w->store.page().count(), c.buttons + 1);
        EXPECT_EQ(w->btn[size_t(c.buttons)]->cursor().shape(), c.shape);
    }
}

// On a page with no buttons, OK stores the pointer but does not put it on btn[0]. The pointer
// reaches the buttons only after the program is ended and started again.
TEST_F(SetkofTest, PointerChosenOnAnEmptyPageWaitsForTheNextStart) {
    writeSettings(settings(1));
    writePage(1, "Empty", {});
    ASSERT_TRUE(start());
    ASSERT_EQ(w->store.page().count(), 0);
    // btn[0] exists even on an empty page. Whether it had its own cursor before the dialog is
    // kept, to compare after OK.
    const bool hadCursor = w->btn[0]->testAttribute(Qt::WA_SetCursor);
    dialog([&](core::setkof* f) {
        f->op2->setChecked(true);
        f->ok->click();
    });
    EXPECT_EQ(w->store.settings().optMouseIcon, 2);
    // OK left btn[0]'s cursor as it was.
    EXPECT_EQ(w->btn[0]->testAttribute(Qt::WA_SetCursor), hadCursor);
    // A button registered now copies btn(0) as it was.
    buttons::buttonsOf(*w).RegisterFile(makeTarget("C:\\DATA\\NEW.TXT"));
    // The new button took btn[0]'s cursor, which is not the bitmap pointer chosen.
    EXPECT_NE(w->btn[0]->cursor().shape(), Qt::BitmapCursor);
    // The choice is saved and reaches the buttons at the next start.
    w->end_Click();
    ASSERT_EQ(ended, 1);
    // Destroying the window lets start() build a new one that reads the saved settings.
    w.reset();
    ASSERT_TRUE(start());
    EXPECT_EQ(w->store.settings().optMouseIcon, 2);
    EXPECT_EQ(w->btn[0]->cursor().shape(), Qt::BitmapCursor);
}

// What the dialogs changed is in both files after the end, from the menu or from a signal.
TEST_F(SetkofTest, ChangesReachBothFilesAtTheEnd) {
    // Each case ends the program in its own way after the same edits, and both files must come out
    // the same.
    struct Case {
        const char* what;
        std::function<void()> end;
    };
    const Case cases[] = {
        {"menu", [&] { w->end3->trigger(); }},
        {"SIGTERM",
         [&] {
             // The handler is run when the signal arrives and asks the window to unload as an
             // outside end.
             plat::onExternalEnd([this] { w->Form_Unload(false); });
             std::raise(SIGTERM);
             // The end arrives through the event loop, so the test runs events until ended
             // changes.
             EXPECT_TRUE(QTest::qWaitFor([&] { return ended != 0; }));
             // The handler is cleared so that no later case or test calls into this window.
             plat::onExternalEnd(nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshHome();
        startWith(settings(1, 1000), 4);
        // 0x00C0FF is what the colour dialog returns; in decimal it is 49407, as in the expected
        // settings line below.
        env->dialogs.colorAnswers = {0x00C0FFL};
        dialog([&](core::setkof* f) {
            type(f, "1300");
            f->bkc->click();
            f->op3->setChecked(true);
            f->wb[3]->setChecked(true);
            f->Check2->setChecked(true);
            f->ok->click();
        });
        // Button edits: rename 0, delete 1, swap 0 and 2 (the old 3).
        w->selBtn = 0;
        // The queued input answer is the new caption given to the rename prompt.
        env->dialogs.inputAnswers = {QStringLiteral("新しい名前")};
        w->tch->trigger();
        w->selBtn = 1;
        // vbYes answers the delete confirmation.
        env->dialogs.msgAnswers = {plat::vbYes};
        w->del->trigger();
        w->selBtn = 0;
        w->Btchange->trigger();
        // The swap dialog stays open after the menu item returns, so its list and OK are driven
        // directly.
        ASSERT_NE(buttons::buttonsOf(*w).swapDialog(), nullptr);
        buttons::buttonsOf(*w).swapDialog()->List1->setCurrentRow(2);
        buttons::buttonsOf(*w).swapDialog()->ok->click();
        c.end();
        ASSERT_EQ(ended, 1);
        // The settings file holds the typed width 1300, the picked colour as 49407, and the
        // pointer and style values 3 chosen in the dialog.
        EXPECT_EQ(windowsFileBytes("zns14.ini"),
                  sjis({" 1", " 0", " 1300", " 0", " 49407", " 3", " 3", " 1", " 0"}));
        coretest::Entry renamed = entries[0];
        renamed.caption = QStringLiteral("新しい名前");
        EXPECT_EQ(windowsFileBytes("znP1.ini"),
                  sjis(coretest::pageLines("P", {entries[3], entries[2], renamed})));
    }
}

} // namespace
