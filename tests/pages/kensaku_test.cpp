// The file search's windows: the criteria dialog from the three menu items, the search window's
// load, walk, finish and registration of hits, a drive that cannot be read, closing mid-walk.
#include "app/controllers.h"
#include "buttons/buttoncontroller.h"
#include "core/splash.h"
#include "fileops/filecontroller.h"
#include "pages/kensaku.h"
#include "pages/kensp.h"
#include "pages/toolcontroller.h"
#include "pagesfixture.h"
#include "platform/desktop/filelists.h"
#include "platform/desktop/screen.h"
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

namespace {

class SearchWindows : public pagetest::PagesTest {
  protected:
    void SetUp() override {
        writeSettings(1);
        writePage(1, "Home");
        start();
        // The assertion stops the test here if drive T: could not be mapped to a host folder,
        // since every search below walks that drive.
        tree_ = env->folderDrive('t', "tree");
        ASSERT_FALSE(tree_.isEmpty());
    }

    // Names are relative to the drive's root and may hold subfolders such as sub/deep/app.exe;
    // each file gets a one-byte body because only names matter to the search.
    void make(const QStringList& files) const {
        for (const QString& f : files)
            testenv::writeFile(tree_ + "/" + f, "x");
    }

    // Opens the search from ken1; criteria acts in the criteria dialog (by default it picks
    // drive T: and clicks "検索"), window in the search window.
    void search(const std::function<void(pages::kensp*)>& window,
                const std::function<void(pages::kensaku*)>& criteria = {}) {
        // One handler serves both modal dialogs, told apart by their type; capturing criteria and
        // window by reference holds only because ken1_Click runs both dialogs to their end before
        // search returns.
        env->dialogs.onModal = [&](QDialog* d) {
            if (auto* k = qobject_cast<pages::kensaku*>(d)) {
                if (criteria) {
                    criteria(k);
                } else {
                    k->Drive1->setDrive("t");
                    k->ok->click();
                }
            } else if (auto* s = qobject_cast<pages::kensp*>(d)) {
                window(s);
            }
        };
        pages::toolsOf(*w).ken1_Click();
    }

    QString tree_;
};

TEST_F(SearchWindows, EachSearchItemOpensTheCriteriaDialogWithItsDefaults) {
    // modalForms is cleared on each round so that the final check sees only the dialog opened by
    // that menu item.
    for (QAction* item : {w->ken1, w->ken2, w->ken3}) {
        env->dialogs.modalForms.clear();
        bool seen = false;
        env->dialogs.onModal = [&](QDialog* d) {
            auto* k = qobject_cast<pages::kensaku*>(d);
            ASSERT_NE(k, nullptr);
            seen = true;
            EXPECT_EQ(k->windowTitle(), QStringLiteral("ファイルの検索"));
            EXPECT_EQ(k->Text1->text(), QStringLiteral("*.exe"));
            EXPECT_EQ(k->Drive1->drive(), QStringLiteral("c:"));
            EXPECT_EQ(k->Label1->text(), QStringLiteral("検索したいファイル名："));
            EXPECT_EQ(k->Label2->text(), QStringLiteral("検索開始ドライブ："));
            EXPECT_EQ(k->ok->text(), QStringLiteral("検索"));
            EXPECT_EQ(k->no->text(), QStringLiteral("閉じる"));
            // Centring is checked against a 1024 by 768 screen, so the expected position is half
            // the spare width and half the spare height.
            EXPECT_EQ(k->pos(), QPoint((1024 - k->width()) / 2, (768 - k->height()) / 2));
            // Closing must hide the dialog without a search window following it.
            k->no->click();
            EXPECT_FALSE(k->isVisible());
        };
        item->trigger();
        EXPECT_TRUE(seen) << item->objectName().toStdString();
        EXPECT_EQ(env->dialogs.modalForms, std::vector<QString>({"kensaku"}));
    }
}

TEST_F(SearchWindows, EnterInThePatternStartsTheSearchAndTheTimerRunsTheWalk) {
    // Two of the three names end in exe, in different case and at different depths, while
    // notes.txt must be skipped, so a count of two shows both case-blind matching and the descent
    // into subfolders.
    make({"Tool.EXE", "sub/deep/app.exe", "sub/notes.txt"});
    bool walked = false;
    search(
        [&](pages::kensp* s) {
            EXPECT_EQ(s->windowTitle(), QStringLiteral("検索"));
            // The pattern was typed as *.EXE, so the window receives it lowercased.
            EXPECT_EQ(s->searchPattern, QStringLiteral("*.exe"));
            EXPECT_EQ(s->nke->text(), QStringLiteral("*.exe"));
            // root takes the Windows form of the chosen drive, with a trailing backslash.
            EXPECT_EQ(s->root, QStringLiteral("T:\\"));
            EXPECT_EQ(s->Label1->text(), QStringLiteral("検索中です。お待ち下さい"));
            EXPECT_EQ(s->Label2->text(), QStringLiteral("ダブルクリックでボタンに追加します"));
            // A quarter from the top, only the top part showing.
            EXPECT_EQ(s->pos(), QPoint((1024 - s->width()) / 2, (768 - s->height()) / 4));
            EXPECT_LT(s->height(), s->List1->y());
            EXPECT_TRUE(s->Timer1->isActive());
            EXPECT_EQ(s->Timer1->interval(), 500);
            // The timer alone starts the walk.
            QTRY_COMPARE_WITH_TIMEOUT(s->Label1->text(), QStringLiteral("検索終了"), 5000);
            walked = true;
            EXPECT_FALSE(s->Timer1->isActive());
            EXPECT_FALSE(plat::busyCursor());
            ASSERT_EQ(s->List1->count(), 2);
            // Root files come before those in subfolders, with paths in backslash form and each
            // file name's own case kept.
            EXPECT_EQ(s->List1->item(0)->text(), QStringLiteral("T:\\Tool.EXE"));
            EXPECT_EQ(s->List1->item(1)->text(), QStringLiteral("T:\\sub\\deep\\app.exe"));
            // The window has grown to show the list and its buttons.
            EXPECT_GE(s->height(), s->List1->geometry().bottom());
            EXPECT_GE(s->height(), s->ok->geometry().bottom());
            EXPECT_GE(s->height(), s->can->geometry().bottom());
        },
        [](pages::kensaku* k) {
            k->Text1->setText("*.EXE");
            k->Drive1->setDrive("t");
            // Return in the pattern box acts like the search button.
            QTest::keyClick(k->Text1, Qt::Key_Return);
            EXPECT_FALSE(k->isVisible()); // unloaded by the search window's load
        });
    EXPECT_TRUE(walked);
    // Exactly two modal forms, in order: the criteria dialog, then the search window.
    EXPECT_EQ(env->dialogs.modalForms, std::vector<QString>({"kensaku", "kensp"}));
}

TEST_F(SearchWindows, HitsBecomeButtonsWhileTheWindowStaysOpen) {
    make({"a.exe", "b.exe", "c.exe"});
    search([&](pages::kensp* s) {
        // Calling the timer handler directly runs the whole walk synchronously, so the list is
        // complete on return.
        s->Timer1_Timer();
        ASSERT_EQ(s->List1->count(), 3);
        // Nothing chosen: "追加" does nothing.
        s->ok->click();
        EXPECT_EQ(w->store.page().count(), 0);

        const QRect second = s->List1->visualItemRect(s->List1->item(1));
        // The single click selects the second row, and the double click registers it with the file
        // name as its caption.
        QTest::mouseClick(s->List1->viewport(), Qt::LeftButton, {}, second.center());
        QTest::mouseDClick(s->List1->viewport(), Qt::LeftButton, {}, second.center());
        ASSERT_EQ(w->store.page().count(), 1);
        EXPECT_EQ(w->store.page().path(0), QStringLiteral("T:\\b.exe"));
        EXPECT_EQ(w->store.page().caption(0), QStringLiteral("b.exe"));
        EXPECT_TRUE(s->isVisible());

        // setCurrentRow selects c.exe without a click; the add button then makes it the second
        // button, at index 1.
        s->List1->setCurrentRow(2);
        s->ok->click();
        ASSERT_EQ(w->store.page().count(), 2);
        EXPECT_EQ(w->store.page().path(1), QStringLiteral("T:\\c.exe"));
        EXPECT_TRUE(s->isVisible());

        // The same hit again is refused by the registration.
        s->List1_DblClick();
        EXPECT_EQ(w->store.page().count(), 2);
        // The refusal comes as a single message box, and the count stays at two.
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0].text, QStringLiteral("既にボタンは存在します"));
        s->can->click();
        EXPECT_FALSE(s->isVisible());
    });
}

TEST_F(SearchWindows, ASingleRootSubfolderEndsTheSearchWithTheBarWhereItWas) {
    make({"only/one.exe", "only/deeper/two.exe"});
    search([&](pages::kensp* s) {
        // The spy counts every percent set on the progress panel from here on, including the one
        // made as the walk starts.
        QSignalSpy shown(s->SSPanel1, &ProgressPanel::percentSet);
        s->Timer1_Timer();
        EXPECT_EQ(s->Label1->text(), QStringLiteral("検索終了"));
        // Finishing does not push the bar on; it keeps the 0 it started with.
        EXPECT_EQ(s->SSPanel1->percent(), 0);
        EXPECT_EQ(shown.count(), 1); // only the start's 0
        ASSERT_EQ(s->List1->count(), 2);
        EXPECT_EQ(s->List1->item(1)->text(), QStringLiteral("T:\\only\\deeper\\two.exe"));
    });
}

TEST_F(SearchWindows, ClosingTheWindowDuringTheWalkStopsIt) {
    make({"a/1.exe", "b/2.exe", "c/3.exe"});
    search([&](pages::kensp* s) {
        int set = 0;
        // The lambda is connected with s as its context, so it is dropped together with the
        // window.
        QObject::connect(s->SSPanel1, &ProgressPanel::percentSet, s, [&](int) {
            if (++set == 2) s->close(); // after the first of the root's subfolders
        });
        s->Timer1_Timer();
        EXPECT_FALSE(s->isVisible());
        EXPECT_EQ(set, 2); // the walk went no further
        // The list stays empty and no busy cursor is left behind once the walk stops.
        EXPECT_EQ(s->List1->count(), 0);
        EXPECT_FALSE(plat::busyCursor());
    });
    // Stopping by closing the window shows no message.
    EXPECT_TRUE(messages().empty());
}

TEST_F(SearchWindows, ADriveThatCannotBeReadEndsAtOnceWithAMessage) {
    const QString gone = env->home() + "/floppy";
    ASSERT_TRUE(QDir().mkpath(gone));
    // A link named a: in dosdevices points drive A: at the host folder made above.
    ASSERT_TRUE(QFile::link(gone, env->home() + "/dosdevices/a:"));
    search(
        [&](pages::kensp* s) {
            QDir(gone).removeRecursively(); // the disk is taken out before the walk
            // Once the folder is gone the walk ends at once: the end label shows, the list stays
            // empty, and the window stays open, grown to show its buttons.
            s->Timer1_Timer();
            EXPECT_EQ(s->Label1->text(), QStringLiteral("検索終了"));
            EXPECT_EQ(s->List1->count(), 0);
            EXPECT_TRUE(s->isVisible());
            EXPECT_GE(s->height(), s->ok->geometry().bottom());
        },
        [](pages::kensaku* k) {
            // refresh makes the drive list pick up the new A: link before it is chosen.
            k->Drive1->refresh();
            k->Drive1->setDrive("a");
            k->ok->click();
        });
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_TRUE(messages()[0].text.contains("A:")) << messages()[0].text.toStdString();
    EXPECT_EQ(messages()[0].style, plat::vbOKOnly | plat::vbCritical);
}

TEST_F(SearchWindows, AnEmptyPatternIsRefusedBeforeAnyWalk) {
    // An empty, a blank and a lone ; pattern are each refused in the same way.
    for (const char* pattern : {"", "  ", ";"}) {
        env->dialogs.messages.clear();
        env->dialogs.modalForms.clear();
        search([](pages::kensp*) { ADD_FAILURE() << "the search window opened"; },
               [&](pages::kensaku* k) {
                   k->Text1->setText(pattern);
                   k->ok->click();
                   // After the refusal the criteria dialog stays open, and modalForms confirms
                   // that the search window never opened.
                   EXPECT_TRUE(k->isVisible());
               });
        EXPECT_EQ(env->dialogs.modalForms, std::vector<QString>({"kensaku"})) << pattern;
        ASSERT_EQ(messages().size(), 1u) << pattern;
        EXPECT_EQ(messages()[0].text, QStringLiteral("検索したいファイル名を入力して下さい"));
    }
}

} // namespace
