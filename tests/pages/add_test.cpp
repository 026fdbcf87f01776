// Adding a page: the ninth is the last, the page on screen is saved first, the new page's file
// holds only "999" until it is first written, and a file error changes nothing.
#include "core/tooltip.h"
#include "pages/pagecontroller.h"
#include "pagesfixture.h"
#include "platform/filesystem/errors.h"
#include "platform/filesystem/files.h"

namespace {

using pagetest::Entry;
using testenv::sjis;

class AddPage : public pagetest::PagesTest {};

TEST_F(AddPage, NinthPageIsAddedAndTenthRefused) {
    // With eight pages stored, one add brings the count to nine; the second add further down must
    // then be refused.
    writeSettings(8);
    writePage(1, "One", {{"a.txt"}});
    for (int n = 2; n <= 8; ++n)
        writePage(n, QStringLiteral("P%1").arg(n));
    start();

    // Page 1 is on screen after start; the add saves it, then shows the new page as the current
    // one.
    pages::pagesOf(*w).pagein_Click();
    EXPECT_EQ(w->store.pageCount(), 9);
    EXPECT_EQ(w->store.curPage(), 9);
    // The new page has no entries, yet one hidden button stays in btn, as for any empty page.
    EXPECT_EQ(w->store.page().count(), 0);
    EXPECT_FALSE(w->btn[0]->isVisible());
    EXPECT_EQ(w->btn.size(), 1u);
    EXPECT_EQ(w->Caption(), QStringLiteral("ページ9"));
    EXPECT_EQ(pageBytes(9), sjis({"999", QStringLiteral("ページ9")})); // on disk at once, named
    // Page 1's file as the add wrote it back before switching, with its one entry in the saved
    // form.
    EXPECT_EQ(pageBytes(1), sjis({" 0", "One", "C:\\DATA\\a.txt", "C:\\DATA\\a.txt", "a.txt", " 0"}));
    // The old page's button table is gone from memory.
    EXPECT_TRUE(w->store.page().path(0).isEmpty());

    // Snapshots of the folder and of both page files, to show that the refused add writes and
    // creates nothing.
    const QStringList before = windowsListing();
    const QByteArray nine = pageBytes(9);
    const QByteArray one = pageBytes(1);
    pages::pagesOf(*w).pagein_Click();
    EXPECT_EQ(w->store.pageCount(), 9);
    EXPECT_EQ(w->store.curPage(), 9);
    EXPECT_EQ(windowsListing(), before);
    EXPECT_EQ(pageBytes(9), nine); // not even the page on screen is saved
    EXPECT_EQ(pageBytes(1), one);
    // The refusal is silent: no message box is shown.
    EXPECT_TRUE(messages().empty());
}

TEST_F(AddPage, EmptyPageOnScreenIsSavedAsEmptyFormThenNewPageMade) {
    writeSettings(1);
    writePage(1, "Home");
    start();
    w->store.renamePage(QStringLiteral("ホーム")); // a rename in memory reaches the file now

    pages::pagesOf(*w).pagein_Click();
    // Page 1 has no entries, so it is saved in the same form as a new page: "999", then its
    // current name.
    EXPECT_EQ(pageBytes(1), sjis({"999", "ホーム"}));
    EXPECT_EQ(pageBytes(2), sjis({"999", QStringLiteral("ページ2")}));
    EXPECT_EQ(w->store.pageCount(), 2);
    EXPECT_EQ(w->store.curPage(), 2);
    EXPECT_EQ(w->Caption(), QStringLiteral("ページ2"));
    // Only one new file is made.
    EXPECT_FALSE(pageExists(3));
}

TEST_F(AddPage, KeepsWidthAndSettingsOfThePageLeft) {
    writeSettings(1);
    writePage(1, "One", {{"a.txt"}, {"b.txt"}});
    start();
    // The width and run style loaded at start are checked first, so that finding them unchanged
    // after the add means something.
    ASSERT_EQ(w->Width(), 1200);
    ASSERT_EQ(w->store.settings().optRunStyle, 2);
    ASSERT_EQ(w->store.page().count(), 2);

    pages::pagesOf(*w).pagein_Click();
    EXPECT_EQ(w->Width(), 1200);
    EXPECT_EQ(w->store.settings().optRunStyle, 2);
    // The two buttons of the page left give way to the single hidden button of an empty page.
    EXPECT_EQ(w->btn.size(), 1u);
    EXPECT_FALSE(w->btn[0]->isVisible());
    // With no buttons nothing overflows, so the scroll bar hides and the panel shrinks to its
    // minimum height.
    EXPECT_FALSE(w->VScroll1->isVisible());
    EXPECT_EQ(w->back->height(), w->panelMinHeight);
}

TEST_F(AddPage, NewPageFileGetsItsNameAtOnce) {
    writeSettings(2);
    writePage(1, "One", {{"a.txt"}});
    writePage(2, "Two");
    start();

    pages::pagesOf(*w).pagein_Click();
    ASSERT_EQ(w->store.curPage(), 3);
    EXPECT_EQ(pageBytes(3), sjis({"999", QStringLiteral("ページ3")}));

    // Leaving page 3 for page 1 does not rewrite page 3's file, which still holds only "999" and
    // its name.
    pages::pagesOf(*w).Pchange_Click(1);
    EXPECT_EQ(pageBytes(3), sjis({"999", "ページ3"}));
    EXPECT_EQ(w->Caption(), QStringLiteral("One"));
    EXPECT_EQ(w->store.page().count(), 1);

    // Back on the new page: an ordinary empty page with its name.
    pages::pagesOf(*w).Pchange_Click(3);
    EXPECT_EQ(w->Caption(), QStringLiteral("ページ3"));
    EXPECT_EQ(w->store.page().count(), 0);
}

TEST_F(AddPage, ReusedNumberTakesTheNameItsMenuItemLastShowed) {
    writeSettings(3);
    writePage(1, "A");
    writePage(2, "B");
    writePage(3, "C", {{"c.txt"}});
    start();
    // Page 3's menu item shows C before the page is deleted.
    ASSERT_EQ(menuCaption(3), QStringLiteral("C"));

    pages::pagesOf(*w).Pchange_Click(3);
    // The queued Yes answers the deletion question.
    env->dialogs.msgAnswers.push_back(plat::vbYes);
    pages::pagesOf(*w).pagedel_Click();
    ASSERT_EQ(w->store.pageCount(), 2);
    ASSERT_FALSE(pageExists(3));

    // The add reuses number 3 and takes C, the caption its menu item last showed, instead of the
    // default name, on screen and in the file.
    pages::pagesOf(*w).pagein_Click();
    EXPECT_EQ(w->store.curPage(), 3);
    EXPECT_EQ(w->Caption(), QStringLiteral("C"));
    EXPECT_EQ(pageBytes(3), sjis({"999", "C"}));
}

TEST_F(AddPage, NewPageIsOfferedInThePageMenuNextTimeItOpens) {
    writeSettings(2);
    writePage(1, "One");
    writePage(2, "Two");
    start();
    std::vector<bool> enabled;
    // Each time the page menu pops up, records which of the Pchange items 1 to 9 are enabled.
    w->popupHook = [&](QMenu*) {
        enabled.clear();
        for (int n = 1; n <= 9; ++n)
            enabled.push_back(w->Pchange[size_t(n)]->isEnabled());
    };

    pages::pagesOf(*w).pagein_Click();
    // After the add, items 1 to 3 are enabled, one more than the two pages stored at start.
    w->main_Click();
    EXPECT_EQ(enabled, (std::vector<bool>{true, true, true, false, false, false, false, false, false}));

    env->dialogs.msgAnswers.push_back(plat::vbYes);
    pages::pagesOf(*w).pagedel_Click();
    // Deleting page 3, on screen after the add, disables its item again.
    w->main_Click();
    EXPECT_EQ(enabled, (std::vector<bool>{true, true, false, false, false, false, false, false, false}));
}

TEST_F(AddPage, HidesTheTooltip) {
    writeSettings(1);
    writePage(1, "One", {{"a.txt"}});
    start();
    ShowTip(QStringLiteral("a.txt"));
    // Fires the tooltip timer by hand so that the tip shows without waiting.
    tipWindow()->tmrToolTip_Timer();
    ASSERT_TRUE(tipWindow()->isVisible());

    pages::pagesOf(*w).pagein_Click();
    // The add hides the tip and also stops its timer.
    EXPECT_FALSE(tipWindow()->isVisible());
    EXPECT_FALSE(tipWindow()->tmrToolTip->isActive());
}

// A file error leaves the page on screen as it was and no new page file behind.
enum class AddFault { NewFileDiskFull, PageOnScreenReadOnly };

struct AddFaultCase {
    AddFault fault;
    const char* namedFile; // the file the message names
};

class AddPageFault : public pagetest::PagesTest, public ::testing::WithParamInterface<AddFaultCase> {};

TEST_P(AddPageFault, NothingChanges) {
    writeSettings(2);
    writePage(1, "One");
    writePage(2, "Two", {{"a.txt"}, {"b.txt"}});
    start();
    pages::pagesOf(*w).Pchange_Click(2);
    ASSERT_EQ(w->store.page().count(), 2);
    // A rename held only in memory; page 2's bytes are taken after it, so the failed add must not
    // have written it.
    w->store.renamePage(QStringLiteral("Two renamed"));
    const QByteArray two = pageBytes(2);
    const QStringList listing = windowsListing();

    // Either writes fail from the very first byte, or page 2's file is made read-only.
    if (GetParam().fault == AddFault::NewFileDiskFull)
        plat::setWriteFailureAfter(0);
    else
        plat::SetAttr(QStringLiteral("C:\\WINDOWS\\znP2.ini"), plat::vbReadOnly);
    pages::pagesOf(*w).pagein_Click();
    // The write limit is lifted right after the add, so only the add meets the fault.
    plat::setWriteFailureAfter(-1);

    ASSERT_EQ(messages().size(), 1u);
    EXPECT_TRUE(messages()[0].text.contains(QString::fromLatin1(GetParam().namedFile)))
        << messages()[0].text.toStdString();
    EXPECT_TRUE(messages()[0].style & plat::vbCritical);
    EXPECT_EQ(w->store.pageCount(), 2);
    EXPECT_EQ(w->store.curPage(), 2);
    // Page 2 keeps its two entries loaded and shown, under the renamed caption.
    EXPECT_EQ(w->store.page().count(), 2);
    EXPECT_EQ(w->store.page().path(1), QStringLiteral("C:\\DATA\\b.txt"));
    EXPECT_EQ(w->btn.size(), 2u);
    EXPECT_TRUE(w->btn[0]->isVisible());
    EXPECT_EQ(w->Caption(), QStringLiteral("Two renamed"));
    EXPECT_EQ(pageBytes(2), two);
    EXPECT_FALSE(pageExists(3));
    EXPECT_EQ(windowsListing(), listing);
}

// The full disk must be reported under the new file's name, the read-only case under the name of
// the page on screen.
INSTANTIATE_TEST_SUITE_P(Faults, AddPageFault,
                         ::testing::Values(AddFaultCase{AddFault::NewFileDiskFull, "znP3.ini"},
                                           AddFaultCase{AddFault::PageOnScreenReadOnly, "znP2.ini"}));

} // namespace
