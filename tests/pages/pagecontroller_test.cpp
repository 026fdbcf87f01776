// The page controller without a window: it takes the store and a narrow view, and asks the view
// only for what the panel shows.
#include "core/panelview.h"
#include "core/store.h"
#include "pages/pagecontroller.h"
#include "platform/filesystem/drives.h"
#include "platform/filesystem/files.h"
#include "platform/formats/codepage.h"
#include "support/datafiles.h"
#include "support/storeedit.h"
#include "support/testenv.h"
#include <gtest/gtest.h>

namespace {

// Records what the controller asked of the panel.
class RecordingView : public core::PanelView {
  public:
    // The view holds the store by reference, so the fixture declares store before view.
    explicit RecordingView(core::Store& store) : store_(store) {}
    QStringList asked;
    std::vector<core::SaveFailure> told;
    void hideTip() override { asked << "hideTip"; }
    void clearPanel() override { asked << "clearPanel"; }
    // ReadPage records the call and also loads and shows that page in the store, so curPage moves
    // just as the controller expects.
    void ReadPage(int n) override {
        asked << QStringLiteral("ReadPage %1").arg(n);
        store_.showPage(store_.readPage(n));
    }
    void showNewPage() override { asked << "showNewPage"; }
    QString Caption() const override { return store_.pageName(); }
    void MakeWindowsDirCurrent() override { asked << "MakeWindowsDirCurrent"; }
    // Failures go through tellSaveFailures, and the outcome counts as good only when there were
    // none.
    bool report(const core::Outcome& o) override {
        tellSaveFailures(o.failures);
        return o.failures.empty();
    }
    void tellSaveFailures(const std::vector<core::SaveFailure>& f) override {
        told.insert(told.end(), f.begin(), f.end());
    }

  private:
    core::Store& store_;
};

class PageControllerTest : public testenv::EnvTest {
  protected:
    void SetUp() override {
        testenv::EnvTest::SetUp();
        testenv::writeSettings(env->windowsHost(), testenv::settingsLines(2));
        testenv::writePage(env->windowsHost(), 1, "One", {});
        testenv::writePage(env->windowsHost(), 2, "Two", {});
        core::Settings s;
        s.pageCount = 2;
        store.settingsRead(s, false);
        // Page 1 is the page shown, so a switch to page 2 has page 1 to write.
        store.showPage(store.readPage(1), core::Store::Write::Later);
        plat::ChDrive("C");
        plat::ChDir(plat::GetWindowsDirectory());
    }
    // Declaration order matters: store is built before view and pages, which both keep it.
    core::Store store;
    RecordingView view{store};
    pages::PageController pages{store, view};
};

TEST_F(PageControllerTest, ASwitchWritesThePageLeftThenHasTheViewShowTheNext) {
    pages.Pchange_Click(2);
    // The view is asked only to hide the tip and read page 2; writing the page left takes no call
    // on the view.
    EXPECT_EQ(view.asked, (QStringList{"hideTip", "ReadPage 2"}));
    EXPECT_EQ(store.curPage(), 2);
    EXPECT_TRUE(view.told.empty());
}

TEST_F(PageControllerTest, APageLeftThatCannotBeWrittenStaysOnScreen) {
    testenv::renameInMemory(store, "changed");
    // 0 makes the first write fail; -1 turns failures off again before the checks, so the rest of
    // the test writes normally.
    plat::setWriteFailureAfter(0);
    pages.Pchange_Click(2);
    plat::setWriteFailureAfter(-1);
    EXPECT_EQ(store.curPage(), 1);
    EXPECT_FALSE(view.asked.contains("ReadPage 2"));
    ASSERT_FALSE(view.told.empty());
    bool pageTold = false;
    // Among the reported failures, the entry for page 1's file must carry unchanged.
    for (const core::SaveFailure& f : view.told)
        if (f.file.endsWith("znP1.ini")) pageTold = f.unchanged;
    EXPECT_TRUE(pageTold) << "the page is told as unchanged";
}

TEST_F(PageControllerTest, ANewPageIsMadeByTheStoreAndShownByTheView) {
    // The name of page 3 is set before the page exists, so pagein_Click writes it into the new
    // file after 999, encoded with testenv::sjis.
    store.pageNameRead(3, "ページ3");
    pages.pagein_Click();
    EXPECT_EQ(view.asked, (QStringList{"hideTip", "showNewPage"}));
    EXPECT_EQ(store.pageCount(), 3);
    EXPECT_EQ(store.curPage(), 3);
    EXPECT_EQ(testenv::readFile(env->windowsHost() + "/znP3.ini"), testenv::sjis({"999", "ページ3"}));
}

} // namespace
