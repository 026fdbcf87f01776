// Switching pages: the page on screen is saved and cleared, the chosen one loaded; pages whose
// files are gone or broken show empty; the panel grows and shrinks by whole buttons; a save
// that fails keeps the page on screen.
#include "core/tooltip.h"
#include "pages/pagecontroller.h"
#include "pagesfixture.h"
#include "platform/desktop/screen.h"
#include "platform/filesystem/errors.h"
#include "platform/filesystem/files.h"
#include "support/storeedit.h"
#include <QTest>

namespace {

using pagetest::Entry;
using testenv::sjis;

class SwitchPage : public pagetest::PagesTest {
  protected:
    // Buttons of a page of n whose bottom reaches the window's bottom: each adds one button
    // height of scroll range. A switch leaves the clock strip out of the sum, startup counts it.
    int overflowing(int n, bool withClock) const {
        int count = 0;
        for (int k = 0; k < n; ++k)
            if (w->ScaleHeight() <=
                w->H() * (k + 1) + w->main->height() + (withClock ? w->Ltime->height() : 0))
                ++count;
        return count;
    }

    void expectPanelAtRest() const {
        EXPECT_EQ(w->back->height(), w->panelMinHeight);
        EXPECT_EQ(w->table->height(), w->panelMinHeight);
        EXPECT_EQ(w->VScroll1->minimum(), 0);
        EXPECT_EQ(w->VScroll1->maximum(), 0);
        EXPECT_EQ(w->VScroll1->value(), 0);
        EXPECT_FALSE(w->VScroll1->isVisible());
        EXPECT_EQ(w->table->y(), 0);
    }
};

TEST_F(SwitchPage, SavesThePageOnScreenAndLoadsTheChosenOne) {
    writeSettings(2);
    writePage(1, "One", {{"a.txt"}, {"b,\"c\" d.txt"}});
    writePage(2, "Two", {{"c.txt"}});
    start();
    ASSERT_EQ(w->store.page().count(), 2);

    pages::pagesOf(*w).Pchange_Click(2);
    EXPECT_EQ(pageBytes(1),
              sjis({" 1", "One", "C:\\DATA\\a.txt", "C:\\DATA\\a.txt", "a.txt", " 0",
                    "C:\\DATA\\b,\"c\" d.txt", "C:\\DATA\\b,\"c\" d.txt", "b,\"c\" d.txt", " 0"}));
    EXPECT_EQ(w->store.curPage(), 2);
    EXPECT_EQ(w->Caption(), QStringLiteral("Two"));
    EXPECT_EQ(menuCaption(2), QStringLiteral("Two"));
    EXPECT_EQ(w->store.page().count(), 1);
    EXPECT_EQ(w->store.page().path(0), QStringLiteral("C:\\DATA\\c.txt"));
    EXPECT_EQ(w->store.page().caption(0), QStringLiteral("c.txt"));
    EXPECT_TRUE(w->store.page().path(1).isEmpty()); // the second button of page 1 is cleared
    EXPECT_EQ(w->btn.size(), 1u);
    EXPECT_TRUE(w->btn[0]->isVisible());
    EXPECT_FALSE(plat::busyCursor());
    EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(w->updatesEnabled()); // the panel paints again once the column is full

    // Changes made in memory reach the file when the page is left.
    w->store.renamePage(QStringLiteral("二"));
    testenv::setButtonField(w->store, 0, &core::ButtonEntry::caption, QString(QStringLiteral("See")));
    pages::pagesOf(*w).Pchange_Click(1);
    EXPECT_EQ(pageBytes(2), sjis({" 0", "二", "C:\\DATA\\c.txt", "C:\\DATA\\c.txt", "See", " 0"}));
    EXPECT_EQ(w->store.page().count(), 2);
    EXPECT_EQ(w->store.page().path(1), QStringLiteral("C:\\DATA\\b,\"c\" d.txt"));
    ASSERT_EQ(w->btn.size(), 2u);
    EXPECT_TRUE(w->btn[1]->isVisible());
    EXPECT_EQ(w->btn[1]->y(), w->btn[0]->y() + w->H());
}

// A switch takes the buttons of the page left for the slots the next page uses: each comes back
// as a fresh button of its new page, in place, released, with its new face, and a click on it
// opens the new page's target; slots the next page does not use are gone from the panel.
TEST_F(SwitchPage, ButtonsOfTheNextPageAreFreshWhereverTheyStandInForOldOnes) {
    writeSettings(2);
    writePage(1, "One", {{"a.txt"}, {"b.txt"}, {"c.txt"}});
    writePage(2, "Two", {{"d.exe"}, {"gone.txt", false}, {"e.txt"}});
    start();
    w->show();
    ASSERT_EQ(w->store.page().count(), 3);
    const QPixmap textFace = w->btn[1]->picture();
    w->btn[1]->setDown(true); // held when the page goes
    pages::pagesOf(*w).Pchange_Click(2);
    ASSERT_EQ(w->store.page().count(), 2);
    ASSERT_EQ(w->btn.size(), 2u);
    EXPECT_FALSE(w->btn[1]->isDown());
    EXPECT_TRUE(w->btn[1]->isVisible());
    EXPECT_EQ(w->btn[1]->y(), w->btn[0]->y() + w->H());
    EXPECT_EQ(w->btn[1]->picture().toImage(), textFace.toImage());
    const auto visibleButtons = [&] {
        int n = 0;
        for (const core::PanelButton* b : w->table->findChildren<core::PanelButton*>())
            n += b->isVisible();
        return n;
    };
    EXPECT_EQ(visibleButtons(), 2);
    for (int k : {1, 0}) {
        env->launcher.executed.clear();
        QTest::mouseClick(w->btn[size_t(k)], Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_EQ(env->launcher.executed.size(), 1u) << k;
        EXPECT_EQ(env->launcher.executed[0].file, w->store.page().path(k)) << k;
    }
    EXPECT_EQ(env->launcher.executed[0].file, QStringLiteral("C:\\DATA\\d.exe"));

    // And back: the third slot is filled again.
    pages::pagesOf(*w).Pchange_Click(1);
    ASSERT_EQ(w->store.page().count(), 3);
    EXPECT_EQ(visibleButtons(), 3);
    EXPECT_EQ(w->btn[2]->y(), w->btn[0]->y() + 2 * w->H());
    EXPECT_EQ(w->btn[2]->picture().toImage(), textFace.toImage());
    env->launcher.executed.clear();
    QTest::mouseClick(w->btn[2], Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(env->launcher.executed.size(), 1u);
    EXPECT_EQ(env->launcher.executed[0].file, QStringLiteral("C:\\DATA\\c.txt"));
}

TEST_F(SwitchPage, ChoosingThePageOnScreenWritesNothing) {
    writeSettings(2);
    writePage(1, "One", {{"a.txt"}});
    writePage(2, "Two");
    start();
    const QByteArray bytes = pageBytes(1);
    const QDateTime time = pageTime(1);
    testenv::renameInMemory(w->store, QStringLiteral("changed in memory"));

    pages::pagesOf(*w).Pchange_Click(1);
    EXPECT_EQ(pageBytes(1), bytes);
    EXPECT_EQ(pageTime(1), time);
    EXPECT_EQ(w->Caption(), QStringLiteral("changed in memory"));
    EXPECT_EQ(w->store.page().count(), 1);
    EXPECT_TRUE(w->btn[0]->isVisible());
}

TEST_F(SwitchPage, HidesTheTooltipOfTheButtonLeft) {
    writeSettings(2);
    writePage(1, "One", {{"a.txt"}});
    writePage(2, "Two", {{"c.txt"}});
    start();
    ShowTip(QStringLiteral("a.txt"));
    tipWindow()->tmrToolTip_Timer();
    ASSERT_TRUE(tipWindow()->isVisible());

    pages::pagesOf(*w).Pchange_Click(2);
    EXPECT_FALSE(tipWindow()->isVisible());
    EXPECT_FALSE(tipWindow()->tmrToolTip->isActive());
}

TEST_F(SwitchPage, PageStoredAsEmptyPutsWidthAndSettingsBack) {
    writeSettings(2);
    writePage(1, "One", {{"a.txt"}});
    writePage(2, "空のページ");
    start();
    ASSERT_EQ(w->Width(), 1200);

    pages::pagesOf(*w).Pchange_Click(2);
    EXPECT_EQ(w->Caption(), QStringLiteral("空のページ"));
    EXPECT_EQ(w->store.page().count(), 0);
    EXPECT_FALSE(w->btn[0]->isVisible());
    EXPECT_EQ(w->Width(), 1000);
    EXPECT_EQ(w->Ltime->width(), w->ScaleWidth());
    EXPECT_EQ(w->main->width(), w->ScaleWidth());
    EXPECT_EQ(w->store.settings().optRunStyle, 1);
    EXPECT_EQ(w->store.settings().optMouseIcon, 1);
    // An empty page leaves its menu item as it was (the startup caption here).
    EXPECT_EQ(menuCaption(2), QStringLiteral("空のページ"));
    EXPECT_TRUE(w->isEnabled());
}

TEST_F(SwitchPage, PageWhoseTargetsAreAllGoneKeepsWidthAndSettings) {
    writeSettings(2);
    writePage(1, "One", {{"a.txt"}});
    writePage(2, "Gone", {{"x.txt", false}, {"y.txt", false}});
    start();

    pages::pagesOf(*w).Pchange_Click(2);
    EXPECT_EQ(w->Caption(), QStringLiteral("Gone"));
    EXPECT_EQ(w->store.page().count(), 0);
    EXPECT_FALSE(w->btn[0]->isVisible());
    EXPECT_EQ(w->btn.size(), 1u);
    EXPECT_EQ(w->Width(), 1200);
    EXPECT_EQ(w->store.settings().optRunStyle, 2);

    pages::pagesOf(*w).Pchange_Click(1);
    EXPECT_EQ(pageBytes(2), sjis({"999", "Gone"}));
}

TEST_F(SwitchPage, MissingTargetsAreSkippedAndTheNextTakesTheirSlot) {
    writeSettings(2);
    writePage(1, "One");
    writePage(2, "Two",
              {{"gone1.txt", false}, {"gone2.txt", false}, {"here.txt"}, {"gone3.txt", false}, {"last.txt"}});
    start();

    pages::pagesOf(*w).Pchange_Click(2);
    EXPECT_EQ(w->store.page().count(), 2);
    EXPECT_EQ(w->store.page().path(0), QStringLiteral("C:\\DATA\\here.txt"));
    EXPECT_EQ(w->store.page().path(1), QStringLiteral("C:\\DATA\\last.txt"));
    EXPECT_TRUE(w->btn[0]->isVisible());
    ASSERT_EQ(w->btn.size(), 2u);
    EXPECT_TRUE(w->btn[1]->isVisible());
    EXPECT_EQ(w->btn[1]->y(), w->btn[0]->y() + w->H());
    expectPanelAtRest();
}

// A page file that is missing or unreadable shows as an empty page without a name; one that
// ends early shows its name and every complete button. The user hears of the last two.
struct BrokenFileCase {
    const char* what;
    QByteArray bytes; // empty with folder = false: no file at all
    bool folder;
    const char* caption;
    int buttons;
    bool told;
};

class SwitchToBrokenPage : public SwitchPage, public ::testing::WithParamInterface<BrokenFileCase> {};

TEST_P(SwitchToBrokenPage, ShowsWhatItCouldRead) {
    writeSettings(3);
    writePage(1, "One", {{"a.txt"}});
    writePage(3, "Three");
    const BrokenFileCase& c = GetParam();
    if (c.folder)
        QDir().mkpath(pageHost(2));
    else if (!c.bytes.isNull())
        writePageRaw(2, c.bytes);
    start();

    pages::pagesOf(*w).Pchange_Click(2);
    EXPECT_EQ(messages().size(), c.told ? 1u : 0u);
    EXPECT_EQ(w->store.curPage(), 2);
    EXPECT_EQ(w->Caption(), QString::fromLatin1(c.caption));
    EXPECT_EQ(w->store.page().count(), c.buttons);
    EXPECT_EQ(w->btn[0]->isVisible(), c.buttons > 0);
    EXPECT_EQ(w->btn.size(), size_t(std::max(1, c.buttons)));
    expectPanelAtRest();
    EXPECT_TRUE(w->isEnabled());
    EXPECT_FALSE(plat::busyCursor());
}

INSTANTIATE_TEST_SUITE_P(
    Files, SwitchToBrokenPage,
    ::testing::Values(BrokenFileCase{"missing", QByteArray(), false, "", 0, false},
                      BrokenFileCase{"unreadable", QByteArray(), true, "", 0, true},
                      BrokenFileCase{"new page never saved", QByteArray("999\r\n"), false, "", 0, false},
                      BrokenFileCase{"empty file", QByteArray(""), false, "", 0, true},
                      BrokenFileCase{"ends inside the first button",
                                     QByteArray(" 1\r\nx\r\nC:\\DATA\\a.txt\r\n"), false, "x", 0, true},
                      BrokenFileCase{
                          "second button missing",
                          QByteArray(" 1\r\nx\r\nC:\\DATA\\a.txt\r\nC:\\DATA\\a.txt\r\na\r\n 0\r\n"), false,
                          "x", 1, true}),
    [](const ::testing::TestParamInfo<BrokenFileCase>& info) {
        QString name = QString::fromLatin1(info.param.what);
        name.replace(' ', '_');
        return name.toStdString();
    });

TEST_F(SwitchPage, SwitchedPageGetsTheRangeThatReachesItsLastButton) {
    writeSettings(3);
    writePage(1, "Big one", many("a", 30));
    writePage(2, "Big two", many("b", 30));
    writePage(3, "Small", {{"c.txt"}});
    start();
    // At startup the growth rule counts the clock strip and gives the range the column needs;
    // a switch's own rule leaves the strip out and may fall a button short, so the panel grows
    // on until the last button can be scrolled into view: the same range.
    const int atStartup = overflowing(30, true);
    ASSERT_GE(atStartup, overflowing(30, false));
    EXPECT_EQ(w->VScroll1->maximum(), w->H() * atStartup);

    pages::pagesOf(*w).Pchange_Click(2);
    EXPECT_EQ(w->store.page().count(), 30);
    EXPECT_EQ(w->VScroll1->maximum(), w->H() * atStartup);
    EXPECT_TRUE(w->VScroll1->isVisible());
    EXPECT_EQ(w->back->height(), w->panelMinHeight + w->H() * atStartup);
    EXPECT_EQ(w->table->height(), w->back->height());
    EXPECT_EQ(w->VScroll1->x(), w->back->width());
    EXPECT_EQ(w->back->width(), w->btn[0]->width() + 13);
    EXPECT_EQ(w->table->width(), w->back->width() - 9);

    // Scrolled to the bottom, then to a small page: nothing of the big one is left.
    w->VScroll1->setValue(w->VScroll1->maximum());
    ASSERT_EQ(w->table->y(), -w->VScroll1->maximum());
    pages::pagesOf(*w).Pchange_Click(3);
    EXPECT_EQ(w->btn.size(), 1u);
    expectPanelAtRest();

    // And back: the same range again, not twice it.
    pages::pagesOf(*w).Pchange_Click(1);
    EXPECT_EQ(w->VScroll1->maximum(), w->H() * atStartup);
    EXPECT_EQ(w->btn.size(), 30u);
}

TEST_F(SwitchPage, ClearingABigPageForAnotherBigPageDoesNotAddUp) {
    writeSettings(2);
    writePage(1, "Big one", many("a", 40));
    writePage(2, "Big two", many("b", 30));
    start();

    pages::pagesOf(*w).Pchange_Click(2);
    EXPECT_EQ(w->VScroll1->maximum(), w->H() * overflowing(30, true));
    EXPECT_EQ(w->back->height(), w->panelMinHeight + w->VScroll1->maximum());
    EXPECT_EQ(w->btn.size(), 30u);
}

// A save that fails keeps the page on screen, in memory and on disk.
enum class SaveFault { ReadOnly, DiskFull };

class SwitchSaveFault : public SwitchPage, public ::testing::WithParamInterface<SaveFault> {};

TEST_P(SwitchSaveFault, PageOnScreenStays) {
    writeSettings(2);
    writePage(1, "One", {{"a.txt"}, {"b.txt"}});
    writePage(2, "Two", {{"c.txt"}});
    start();
    testenv::setButtonField(w->store, 1, &core::ButtonEntry::caption, QString(QStringLiteral("changed")));
    const QByteArray one = pageBytes(1);
    const QByteArray two = pageBytes(2);
    const QStringList listing = windowsListing();

    if (GetParam() == SaveFault::ReadOnly)
        plat::SetAttr(QStringLiteral("C:\\WINDOWS\\znP1.ini"), plat::vbReadOnly);
    else
        plat::setWriteFailureAfter(0);
    pages::pagesOf(*w).Pchange_Click(2);
    plat::setWriteFailureAfter(-1);

    ASSERT_EQ(messages().size(), 1u);
    EXPECT_TRUE(messages()[0].text.contains(QStringLiteral("znP1.ini"))) << messages()[0].text.toStdString();
    EXPECT_EQ(w->store.curPage(), 1);
    EXPECT_EQ(w->Caption(), QStringLiteral("One"));
    EXPECT_EQ(w->store.page().count(), 2);
    EXPECT_EQ(w->store.page().caption(1), QStringLiteral("changed"));
    ASSERT_EQ(w->btn.size(), 2u);
    EXPECT_TRUE(w->btn[0]->isVisible());
    EXPECT_TRUE(w->btn[1]->isVisible());
    EXPECT_EQ(pageBytes(1), one);
    EXPECT_EQ(pageBytes(2), two);
    EXPECT_EQ(windowsListing(), listing);

    // Once the file can be written again, the switch goes through with the change.
    if (GetParam() == SaveFault::ReadOnly)
        plat::SetAttr(QStringLiteral("C:\\WINDOWS\\znP1.ini"), plat::vbArchive);
    pages::pagesOf(*w).Pchange_Click(2);
    EXPECT_EQ(w->store.curPage(), 2);
    EXPECT_TRUE(pageBytes(1).contains("changed"));
}

INSTANTIATE_TEST_SUITE_P(Faults, SwitchSaveFault,
                         ::testing::Values(SaveFault::ReadOnly, SaveFault::DiskFull));

} // namespace
