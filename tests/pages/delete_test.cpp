// Deleting the page on screen: page 1 stays, the question must be answered Yes, the later
// pages move down one number (all of them or none), and the new last page is shown.
#include "core/tooltip.h"
#include "pages/pagecontroller.h"
#include "pagesfixture.h"
#include "platform/filesystem/errors.h"
#include "platform/filesystem/files.h"
#include "support/storeedit.h"

namespace {

using pagetest::Entry;
using testenv::sjis;

// Fixture for deletions that starts from four stored pages and compares page files as a whole.
class DeletePage : public pagetest::PagesTest {
  protected:
    // Pages A, B, C, D; B has buttons, D is stored empty.
    void writeABCD() {
        writeSettings(4);
        writePage(1, "A", {{"a.txt"}});
        writePage(2, "B", {{"b1.txt"}, {"b2.txt"}});
        writePage(3, "C", {{"c.txt"}});
        writePage(4, "D");
    }
    // Reads page files 1 to upTo in order, so that a whole set can be compared before and after in
    // one check.
    std::vector<QByteArray> allPages(int upTo) const {
        std::vector<QByteArray> out;
        for (int n = 1; n <= upTo; ++n)
            out.push_back(pageBytes(n));
        return out;
    }
};

TEST_F(DeletePage, PageOneIsRefused) {
    writeABCD();
    start();
    const std::vector<QByteArray> before = allPages(4);

    // Page 1 is on screen right after start; no answer is queued because the refusal asks no
    // question.
    pages::pagesOf(*w).pagedel_Click();
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, QStringLiteral("このページは削除できません"));
    EXPECT_EQ(messages()[0].style, 4112);
    EXPECT_EQ(messages()[0].title, QStringLiteral("削除エラー"));
    // The count, the current page, page 1's one entry and all four files are left as they were.
    EXPECT_EQ(w->store.pageCount(), 4);
    EXPECT_EQ(w->store.curPage(), 1);
    EXPECT_EQ(w->store.page().count(), 1);
    EXPECT_EQ(allPages(4), before);
}

// Runs the deletion once for each answer other than Yes.
class DeletePageAnswer : public DeletePage, public ::testing::WithParamInterface<int> {};

TEST_P(DeletePageAnswer, OtherThanYesChangesNothing) {
    writeABCD();
    start();
    pages::pagesOf(*w).Pchange_Click(2);
    const std::vector<QByteArray> before = allPages(4);

    // The queued answer replies to the question, which names the page on screen as [B].
    env->dialogs.msgAnswers.push_back(GetParam());
    pages::pagesOf(*w).pagedel_Click();
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, QStringLiteral("ページ　[B] を削除します。よろしいですか"));
    EXPECT_EQ(messages()[0].style, 4132);
    EXPECT_EQ(messages()[0].title, QStringLiteral("ページの削除"));
    // Whatever that answer, the count, current page, buttons, caption and every file stay as
    // before.
    EXPECT_EQ(w->store.pageCount(), 4);
    EXPECT_EQ(w->store.curPage(), 2);
    EXPECT_EQ(w->store.page().count(), 2);
    EXPECT_EQ(w->Caption(), QStringLiteral("B"));
    EXPECT_EQ(allPages(4), before);
}

// No, Cancel and OK are each taken as a refusal.
INSTANTIATE_TEST_SUITE_P(Answers, DeletePageAnswer,
                         ::testing::Values(plat::vbNo, plat::vbCancel, plat::vbOK));

TEST_F(DeletePage, LaterPagesMoveDownAndTheNewLastIsShown) {
    writeABCD();
    start();
    pages::pagesOf(*w).Pchange_Click(2);
    const QByteArray a = pageBytes(1); // as the switch saved it
    const QByteArray c = pageBytes(3);
    const QByteArray d = pageBytes(4);
    // Changes page 2's first caption in memory only; no file may hold it afterwards, so the page
    // being deleted is not saved on its way out.
    testenv::setButtonField(w->store, 0, &core::ButtonEntry::caption, QString(QStringLiteral("never saved")));

    env->dialogs.msgAnswers.push_back(plat::vbYes);
    pages::pagesOf(*w).pagedel_Click();
    // Page 1 is untouched, the files of C and D move down to 2 and 3 unchanged, and file 4 is
    // gone.
    EXPECT_EQ(pageBytes(1), a);
    EXPECT_EQ(pageBytes(2), c);
    EXPECT_EQ(pageBytes(3), d);
    EXPECT_FALSE(pageExists(4));
    for (int n = 1; n <= 3; ++n)
        EXPECT_FALSE(pageBytes(n).contains("never saved"));
    EXPECT_EQ(w->store.pageCount(), 3);
    // Three pages remain, and the new last page, number 3, is on screen.
    EXPECT_EQ(w->store.curPage(), 3);
    // The count is saved with the deletion, so that a kill cannot leave it behind the files.
    EXPECT_TRUE(testenv::readFile(windowsFile(QStringLiteral("zns14.ini"))).startsWith(" 3\r\n"));
    // D is stored empty: its own name is the caption, its menu item is not touched.
    EXPECT_EQ(w->Caption(), QStringLiteral("D"));
    EXPECT_EQ(w->store.page().count(), 0);
    // D has no entries: one hidden button, and the old page's table cleared from memory.
    EXPECT_FALSE(w->btn[0]->isVisible());
    EXPECT_EQ(w->btn.size(), 1u);
    EXPECT_TRUE(w->store.page().path(1).isEmpty());
    EXPECT_EQ(menuCaption(2), QStringLiteral("B"));
    EXPECT_EQ(menuCaption(3), QStringLiteral("C"));

    // Deleting D shows page 2, which holds C's buttons: its menu item follows now.
    env->dialogs.msgAnswers.push_back(plat::vbYes);
    // Page 3, D, is now the last; deleting it removes file 3 and leaves page 2, holding C, on
    // screen.
    pages::pagesOf(*w).pagedel_Click();
    EXPECT_EQ(messages().back().text, QStringLiteral("ページ　[D] を削除します。よろしいですか"));
    EXPECT_FALSE(pageExists(3));
    EXPECT_EQ(pageBytes(2), c);
    EXPECT_EQ(w->store.pageCount(), 2);
    EXPECT_EQ(w->store.curPage(), 2);
    EXPECT_EQ(w->Caption(), QStringLiteral("C"));
    EXPECT_EQ(menuCaption(2), QStringLiteral("C"));
    // C's entry is loaded and its button shown.
    EXPECT_EQ(w->store.page().path(0), QStringLiteral("C:\\DATA\\c.txt"));
    EXPECT_TRUE(w->btn[0]->isVisible());
}

TEST_F(DeletePage, QuestionNamesThePageAsRenamedAndTheTooltipGoes) {
    writeABCD();
    start();
    pages::pagesOf(*w).Pchange_Click(2);
    // The input box answer renames page 2 to 仕事 before the deletion.
    env->dialogs.inputAnswers.push_back(QStringLiteral("仕事"));
    pages::pagesOf(*w).pnchange_Click();
    ShowTip(QStringLiteral("b1.txt"));
    tipWindow()->tmrToolTip_Timer();
    ASSERT_TRUE(tipWindow()->isVisible());

    env->dialogs.msgAnswers.push_back(plat::vbYes);
    pages::pagesOf(*w).pagedel_Click();
    ASSERT_EQ(messages().size(), 1u);
    // The question uses the new name, and the deletion hides the tip.
    EXPECT_EQ(messages()[0].text, QStringLiteral("ページ　[仕事] を削除します。よろしいですか"));
    EXPECT_FALSE(tipWindow()->isVisible());
    EXPECT_EQ(w->store.pageCount(), 3);
}

TEST_F(DeletePage, LeftoverFromAnInterruptedDeletionIsNoObstacle) {
    writeABCD();
    start();
    // A file named after page 2 with a .del ending, as an interrupted deletion could leave.
    testenv::writeFile(windowsFile(QStringLiteral(".znP2.ini.del")), "old");
    pages::pagesOf(*w).Pchange_Click(2);
    const QByteArray c = pageBytes(3);
    // The listing expected afterwards: the files present before, without the leftover and without
    // znP4.ini, the number freed by the move.
    QStringList expected = windowsListing();
    ASSERT_TRUE(expected.removeOne(QStringLiteral(".znP2.ini.del")));
    ASSERT_TRUE(expected.removeOne(QStringLiteral("znP4.ini")));

    env->dialogs.msgAnswers.push_back(plat::vbYes);
    pages::pagesOf(*w).pagedel_Click();
    // Only the question is shown; the leftover raises no error and is gone afterwards, while C
    // still moves to 2.
    EXPECT_EQ(messages().size(), 1u);
    EXPECT_EQ(pageBytes(2), c);
    EXPECT_EQ(w->store.pageCount(), 3);
    EXPECT_EQ(windowsListing(), expected);
}

TEST_F(DeletePage, LastPageShowsThePageBefore) {
    writeSettings(3);
    writePage(1, "A");
    writePage(2, "B", {{"b.txt"}});
    writePage(3, "C", {{"c1.txt"}, {"c2.txt"}, {"c3.txt"}});
    start();
    // Page 3, with three entries, is on screen and is the last page.
    pages::pagesOf(*w).Pchange_Click(3);
    const QByteArray b = pageBytes(2);

    env->dialogs.msgAnswers.push_back(plat::vbYes);
    pages::pagesOf(*w).pagedel_Click();
    EXPECT_FALSE(pageExists(3));
    // Page 2's file is not rewritten, and page 2 is shown with its one entry.
    EXPECT_EQ(pageBytes(2), b);
    EXPECT_EQ(w->store.pageCount(), 2);
    EXPECT_EQ(w->store.curPage(), 2);
    EXPECT_EQ(w->Caption(), QStringLiteral("B"));
    EXPECT_EQ(menuCaption(2), QStringLiteral("B"));
    EXPECT_EQ(w->store.page().count(), 1);
    EXPECT_EQ(w->store.page().path(0), QStringLiteral("C:\\DATA\\b.txt"));
    // Entry 2, left over from C's three, is cleared from memory.
    EXPECT_TRUE(w->store.page().path(2).isEmpty());
    EXPECT_EQ(w->btn.size(), 1u);
}

// The deleted page's panel is reset before the next page is loaded, whatever its size.
struct OverflowCase {
    // Used as the suffix of the test name by the instantiation's name generator.
    const char* what;
    // Number of entries on page 2, the page shown once page 3 is deleted.
    int nextButtons;
};

class DeleteOverflowingPage : public DeletePage, public ::testing::WithParamInterface<OverflowCase> {};

TEST_P(DeleteOverflowingPage, LeavesNoPanelHeightBehind) {
    const int next = GetParam().nextButtons;
    writeSettings(3);
    writePage(1, "A");
    writePage(2, "B", many("b", next));
    // Thirty entries on page 3 overflow the window, so its scroll bar gets a range; it is scrolled
    // to the bottom before the deletion.
    writePage(3, "C", many("c", 30));
    start();
    pages::pagesOf(*w).Pchange_Click(3);
    ASSERT_GT(w->VScroll1->maximum(), 0);
    w->VScroll1->setValue(w->VScroll1->maximum());

    env->dialogs.msgAnswers.push_back(plat::vbYes);
    pages::pagesOf(*w).pagedel_Click();
    ASSERT_EQ(w->store.curPage(), 2);
    EXPECT_EQ(w->store.page().count(), next);
    EXPECT_EQ(int(w->btn.size()), next);
    // Counts page 2's buttons whose bottom edge, H times its position plus the height of main,
    // reaches ScaleHeight; each one adds H to the scroll range and to the panel. If H plus main's
    // height stays below ScaleHeight, one button gives a count of 0: no scroll bar, minimum panel.
    int overflow = 0;
    for (int k = 0; k < next; ++k)
        if (w->ScaleHeight() <= w->H() * (k + 1) + w->main->height()) ++overflow;
    EXPECT_EQ(w->VScroll1->maximum(), w->H() * overflow);
    EXPECT_EQ(w->VScroll1->isVisible(), overflow > 0);
    EXPECT_EQ(w->back->height(), w->panelMinHeight + w->H() * overflow);
    EXPECT_EQ(w->table->height(), w->back->height());
    // The scroll value is kept within the new range, and the table sits that far above the top.
    EXPECT_LE(w->VScroll1->value(), w->VScroll1->maximum());
    EXPECT_EQ(w->table->y(), -w->VScroll1->value());
}

INSTANTIATE_TEST_SUITE_P(Next, DeleteOverflowingPage,
                         ::testing::Values(OverflowCase{"small", 1}, OverflowCase{"big", 28}),
                         [](const ::testing::TestParamInfo<OverflowCase>& info) { return info.param.what; });

TEST_F(DeletePage, EmptyPageOnScreenCanBeDeleted) {
    writeSettings(1);
    writePage(1, "A", {{"a.txt"}});
    start();
    // Adds page 2, empty and on screen; its file holds only "999" and its default name.
    pages::pagesOf(*w).pagein_Click();
    ASSERT_EQ(pageBytes(2), sjis({"999", QStringLiteral("ページ2")}));

    env->dialogs.msgAnswers.push_back(plat::vbYes);
    pages::pagesOf(*w).pagedel_Click();
    // The question uses the default name, and the deletion leaves page 1 shown with its entry.
    EXPECT_EQ(messages().back().text, QStringLiteral("ページ　[ページ2] を削除します。よろしいですか"));
    EXPECT_FALSE(pageExists(2));
    EXPECT_EQ(w->store.pageCount(), 1);
    EXPECT_EQ(w->store.curPage(), 1);
    EXPECT_EQ(w->Caption(), QStringLiteral("A"));
    EXPECT_EQ(w->store.page().count(), 1);
    EXPECT_TRUE(w->btn[0]->isVisible());
}

// A deletion that cannot be carried out moves nothing; the page on screen stays.
enum class MoveFault {
    // Page 2's own file, the page on screen, is read-only.
    PageOnScreenReadOnly,
    // Page 3, the first file to move down, is read-only.
    LaterFileReadOnly,
    // Page 4, the last file, is read-only.
    LastFileReadOnly,
    // Page 4's file is removed before the deletion.
    LaterFileMissing,
    // Page 3's file is replaced by a folder of the same name.
    LaterFileIsFolder
};

struct MoveFaultCase {
    MoveFault fault;
    // The file the error message must name.
    const char* namedFile;
};

class DeletePageFault : public DeletePage, public ::testing::WithParamInterface<MoveFaultCase> {};

TEST_P(DeletePageFault, AllFilesStayAsTheyWere) {
    writeABCD();
    start();
    pages::pagesOf(*w).Pchange_Click(2);
    switch (GetParam().fault) {
    case MoveFault::PageOnScreenReadOnly:
        plat::SetAttr(QStringLiteral("C:\\WINDOWS\\znP2.ini"), plat::vbReadOnly);
        break;
    case MoveFault::LaterFileReadOnly:
        plat::SetAttr(QStringLiteral("C:\\WINDOWS\\znP3.ini"), plat::vbReadOnly);
        break;
    case MoveFault::LastFileReadOnly:
        plat::SetAttr(QStringLiteral("C:\\WINDOWS\\znP4.ini"), plat::vbReadOnly);
        break;
    case MoveFault::LaterFileMissing:
        QFile::remove(pageHost(4));
        break;
    case MoveFault::LaterFileIsFolder:
        QFile::remove(pageHost(3));
        QDir().mkpath(pageHost(3));
        break;
    }
    // Snapshots taken after the fault is set up, so a missing file or a folder is part of what
    // must stay.
    const std::vector<QByteArray> before = allPages(4);
    const QStringList listing = windowsListing();
    // Whether page 3's name is a folder, so that it can be checked to be unchanged afterwards.
    const bool folder = QFileInfo(pageHost(3)).isDir();

    env->dialogs.msgAnswers.push_back(plat::vbYes);
    pages::pagesOf(*w).pagedel_Click();

    // The question, then one critical message naming the file that failed.
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_TRUE(messages()[1].text.contains(QString::fromLatin1(GetParam().namedFile)))
        << messages()[1].text.toStdString();
    EXPECT_TRUE(messages()[1].style & plat::vbCritical);
    // No file changed, moved or removed, and page 2, B, is still on screen with its two buttons.
    EXPECT_EQ(allPages(4), before);
    EXPECT_EQ(windowsListing(), listing);
    EXPECT_EQ(QFileInfo(pageHost(3)).isDir(), folder);
    EXPECT_EQ(w->store.pageCount(), 4);
    EXPECT_EQ(w->store.curPage(), 2);
    EXPECT_EQ(w->Caption(), QStringLiteral("B"));
    EXPECT_EQ(w->store.page().count(), 2);
    EXPECT_EQ(w->btn.size(), 2u);
    EXPECT_TRUE(w->btn[0]->isVisible());
}

// A missing page 4 is reported under its own name, the folder under page 3's.
INSTANTIATE_TEST_SUITE_P(Faults, DeletePageFault,
                         ::testing::Values(MoveFaultCase{MoveFault::PageOnScreenReadOnly, "znP2.ini"},
                                           MoveFaultCase{MoveFault::LaterFileReadOnly, "znP3.ini"},
                                           MoveFaultCase{MoveFault::LastFileReadOnly, "znP4.ini"},
                                           MoveFaultCase{MoveFault::LaterFileMissing, "znP4.ini"},
                                           MoveFaultCase{MoveFault::LaterFileIsFolder, "znP3.ini"}));

// The pages move as they are, byte for byte, and need no free space: a full disk does not
// leave a page doubled or lost half-way.
TEST_F(DeletePage, MovesFilesAsTheyAreEvenOnAFullDisk) {
    writeSettings(4);
    writePage(1, "A");
    // Pages B and D have twelve entries each, larger files than C's.
    writePage(2, "B", many("b", 12));
    // Edited by hand: LF line ends and no end after the last line.
    writePageRaw(3, QByteArray(" 0\nC\n") + plat::toAnsi(target("c.txt")) + "\nC:\\DATA\\c.txt\nc\n 0");
    writePage(4, "D", many("d", 12));
    start();
    pages::pagesOf(*w).Pchange_Click(2);
    const QByteArray c = pageBytes(3);
    const QByteArray d = pageBytes(4);
    const QStringList listing = windowsListing();
    // Room for the small page, not for the big ones.
    plat::setWriteFailureAfter(c.size());

    env->dialogs.msgAnswers.push_back(plat::vbYes);
    pages::pagesOf(*w).pagedel_Click();
    // The limit is lifted before the checks.
    plat::setWriteFailureAfter(-1);

    // The question, then the new page count that the full disk could not take, told at once.
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_EQ(messages()[1].title, QStringLiteral("保存エラー"));
    EXPECT_TRUE(messages()[1].text.contains("zns14.ini"));
    // C and D arrive at 2 and 3 byte for byte, LF ends included, though D's file is larger than
    // the write limit.
    EXPECT_EQ(pageBytes(2), c);
    EXPECT_EQ(pageBytes(3), d);
    EXPECT_FALSE(pageExists(4));
    QStringList expected = listing;
    expected.removeOne(QStringLiteral("znP4.ini"));
    EXPECT_EQ(windowsListing(), expected);
    // Only the count file failed: three pages in memory, with D shown as the last page and its
    // twelve entries loaded.
    EXPECT_EQ(w->store.pageCount(), 3);
    EXPECT_EQ(w->store.curPage(), 3);
    EXPECT_EQ(w->Caption(), QStringLiteral("D"));
    EXPECT_EQ(w->store.page().count(), 12);
}

TEST_F(DeletePage, PageOnScreenWithoutFileIsDeleted) {
    writeSettings(3);
    writePage(1, "A");
    // Page 2 has no file, though the count says three.
    writePage(3, "C", {{"c.txt"}});
    start();
    // Switching to page 2 does not create its file.
    pages::pagesOf(*w).Pchange_Click(2);
    ASSERT_FALSE(pageExists(2));
    const QByteArray c = pageBytes(3);

    env->dialogs.msgAnswers.push_back(plat::vbYes);
    pages::pagesOf(*w).pagedel_Click();
    // Only the question is shown; C's file moves to 2 and nothing is left at 3.
    EXPECT_EQ(messages().size(), 1u);
    EXPECT_EQ(pageBytes(2), c);
    EXPECT_FALSE(pageExists(3));
    EXPECT_EQ(w->store.pageCount(), 2);
    EXPECT_EQ(w->Caption(), QStringLiteral("C"));
}

} // namespace
