// A click on a button: the shell opens the target, an "lzh" archive is offered for extraction.
#include "app/controllers.h"
#include "buttons/buttoncontroller.h"
#include "core/tooltip.h"
#include "fileops/filecontroller.h"
#include "pages/toolcontroller.h"
#include "panelfixture.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/shell.h"
#include "support/storeedit.h"
#include <QApplication>
#include <QMouseEvent>
#include <QTest>

using namespace btntest;

namespace {

// Adds nothing to PanelTest; each test drives the panel window w and checks what env's recording
// launcher and dialogs captured.
class LaunchTest : public PanelTest {};

// For run styles 1, 2 and 3, one click must give exactly one launch with no operation and no
// parameters. The file itself is the target, fixtureEditor().scriptWin() is the working directory
// and the style is passed unchanged as the show command. No message box appears in any round.
TEST_F(LaunchTest, TextFileOpensWithItsProgramAsDirectoryAndTheRunStyle) {
    const QString target = makeFile("C:\\DATA\\NOTES.TXT", "some text\n");
    putButton(target);
    for (int style : {1, 2, 3}) {
        SCOPED_TRACE(style);
        // Cleared each round so the size check counts only this style's click.
        env->launcher.executed.clear();
        // Set before the click, because the launch takes its show command from this option.
        testenv::setOption(w->store, &core::Settings::optRunStyle, style);
        buttons::buttonsOf(*w).btn_Click(0);
        ASSERT_EQ(env->launcher.executed.size(), 1u);
        const auto& e = env->launcher.executed[0];
        EXPECT_EQ(e.operation, QString());
        EXPECT_EQ(e.file, target);
        EXPECT_EQ(e.parameters, QString());
        EXPECT_EQ(e.directory, fixtureEditor().scriptWin());
        EXPECT_EQ(e.showCmd, style);
    }
    EXPECT_TRUE(messages().empty());
}

// A folder, a binary file with an unregistered extension and a path that was never created each
// still reach the launcher once. They get an empty working directory and show command 1, and none
// of them raises a message.
TEST_F(LaunchTest, TargetsWithoutAProgramGetAnEmptyDirectoryAndNoMessage) {
    struct Case {
        const char* what;
        QString path;
    };
    const Case cases[] = {
        {"folder", makeFolder("C:\\DATA\\SUB")},
        {"unassociated type", makeFile("C:\\DATA\\BLOB.ZQ9", QByteArray("\x00\x01\x02\xff\xfe", 5))},
        {"vanished target", QStringLiteral("C:\\DATA\\GONE.TXT")},
    };
    // Buttons are added in case order, so button i launches cases[i].path.
    for (const Case& c : cases)
        putButton(c.path);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].what);
        env->launcher.executed.clear();
        buttons::buttonsOf(*w).btn_Click(i);
        ASSERT_EQ(env->launcher.executed.size(), 1u);
        EXPECT_EQ(env->launcher.executed[0].file, cases[i].path);
        EXPECT_EQ(env->launcher.executed[0].directory, QString());
        EXPECT_EQ(env->launcher.executed[0].showCmd, 1);
    }
    EXPECT_TRUE(messages().empty());
}

// Only an exactly lower-case .lzh extension asks to extract; TOOL.LZH and MIX.Lzh are launched
// like other files. The question names the new folder as the archive path without its extension,
// C:\DL\SRC for C:\DL\SRC.lzh.
TEST_F(LaunchTest, OnlyLowerCaseLzhIsOfferedForExtraction) {
    const QString lower = copyArchive("lzh/archives/lhasa/lha213/lh5.lzh", "C:\\DL\\SRC.lzh");
    const QString upper = copyArchive("lzh/archives/lhasa/lha213/lh5.lzh", "C:\\DL\\TOOL.LZH");
    const QString mixed = copyArchive("lzh/archives/lhasa/lha213/lh5.lzh", "C:\\DL\\MIX.Lzh");
    putButton(lower);
    putButton(upper);
    putButton(mixed);

    buttons::buttonsOf(*w).btn_Click(0); // answered No by default
    // With the No answer nothing is launched and the folder is not created.
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, QStringLiteral("新しいフォルダ C:\\DL\\SRC を作成し、そこに解凍します"));
    EXPECT_EQ(messages()[0].title, QStringLiteral("圧縮ファイルの解凍確認"));
    EXPECT_EQ(messages()[0].style, plat::vbYesNo | plat::vbQuestion); // not system-modal
    EXPECT_TRUE(env->launcher.executed.empty());
    EXPECT_FALSE(exists("C:\\DL\\SRC"));

    // Neither click raises another message; both launch, in click order.
    buttons::buttonsOf(*w).btn_Click(1);
    buttons::buttonsOf(*w).btn_Click(2);
    EXPECT_EQ(messages().size(), 1u);
    ASSERT_EQ(env->launcher.executed.size(), 2u);
    EXPECT_EQ(env->launcher.executed[0].file, upper);
    EXPECT_EQ(env->launcher.executed[1].file, mixed);
}

// The first Yes extracts the archive into C:\DL\SRC, where GPL-2 appears. Clicking again asks
// again, and with the folder now present the extraction ends in an error box of style 0.
TEST_F(LaunchTest, ClickExtractionIntoAnExistingFolderReportsTheError) {
    const QString arc = copyArchive("lzh/archives/lhasa/lha213/lh5.lzh", "C:\\DL\\SRC.lzh");
    putButton(arc);
    env->dialogs.msgAnswers = {plat::vbYes};
    buttons::buttonsOf(*w).btn_Click(0);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_TRUE(exists("C:\\DL\\SRC\\GPL-2"));

    // Yes answers the question and OK the error box, in that order, so the third message is the
    // error.
    env->dialogs.msgAnswers = {plat::vbYes, plat::vbOK};
    buttons::buttonsOf(*w).btn_Click(0);
    ASSERT_EQ(messages().size(), 3u);
    EXPECT_EQ(messages()[2].text, QStringLiteral("エラーが発生しました"));
    EXPECT_EQ(messages()[2].title, QStringLiteral("エラー"));
    EXPECT_EQ(messages()[2].style, 0);
    EXPECT_TRUE(env->launcher.executed.empty());
}

// A right press on button 1 opens Bt, with the caption item showing that button's caption.
// Triggering the item launches button 1's file with run style 3 and the script folder as
// directory.
TEST_F(LaunchTest, FirstItemOfTheButtonMenuLaunchesTheButtonPressed) {
    const QString a = makeFile("C:\\DATA\\A.TXT");
    const QString b = makeFile("C:\\DATA\\B.TXT");
    putButton(a, "first");
    putButton(b, "second");
    testenv::setOption(w->store, &core::Settings::optRunStyle, 3);
    // Runs while the menu is up, so the item is triggered from inside the popup as a chosen item
    // would be.
    onPopup = [this](QMenu* m) {
        ASSERT_EQ(m, w->Bt);
        EXPECT_EQ(w->Gfilecaption->text(), QStringLiteral("second"));
        w->Gfilecaption->trigger();
    };
    w->btn_MouseDown(1, core::vbRightButton, 0, 5, 5);
    ASSERT_EQ(env->launcher.executed.size(), 1u);
    EXPECT_EQ(env->launcher.executed[0].file, b);
    EXPECT_EQ(env->launcher.executed[0].directory, fixtureEditor().scriptWin());
    EXPECT_EQ(env->launcher.executed[0].showCmd, 3);
}

// A move over the button starts the tooltip timer; the click must stop it and hide the tip window.
TEST_F(LaunchTest, ClickHidesTheTooltip) {
    putButton(makeFile("C:\\DATA\\A.TXT"));
    w->btn_MouseMove(0, 0, 0, 1, 1);
    ASSERT_TRUE(::tipWindow()->tmrToolTip->isActive());
    buttons::buttonsOf(*w).btn_Click(0);
    EXPECT_FALSE(::tipWindow()->tmrToolTip->isActive());
    EXPECT_TRUE(::tipWindow()->isHidden());
}

} // namespace

namespace {

class MouseTest : public PanelTest {};

// Sends real Qt mouse events instead of calling handlers. A left click launches and selects the
// button under the pointer, a right click opens only Bt with that button's caption and launches
// nothing, and a left click on main opens kmenu.
TEST_F(MouseTest, RealClicksReachTheButtonUnderThePointer) {
    const QString a = makeFile("C:\\DATA\\A.TXT");
    const QString b = makeFile("C:\\DATA\\B.ZQ9", QByteArray("\x00\x01", 2));
    const QString c = makeFolder("C:\\DATA\\C");
    for (const QString& p : {a, b, c})
        buttons::buttonsOf(*w).RegisterFile(p);
    // Set directly in the store after registration, so the caption item is checked against a
    // caption that registration did not produce.
    testenv::setButtonField(w->store, 2, &core::ButtonEntry::caption, QString(QStringLiteral("the folder")));
    testenv::setOption(w->store, &core::Settings::optRunStyle, 2);
    w->show();
    struct Case {
        int index;
        QString directory;
    };
    // Clicked in the order 2, 0, 1 so that a selBtn left over from the previous click cannot pass;
    // only the text file gets the script folder as directory.
    const Case cases[] = {{2, QString()}, {0, fixtureEditor().scriptWin()}, {1, QString()}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.index);
        env->launcher.executed.clear();
        QTest::mouseClick(w->btn[size_t(k.index)], Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(w->selBtn, k.index);
        ASSERT_EQ(env->launcher.executed.size(), 1u);
        EXPECT_EQ(env->launcher.executed[0].file, w->store.page().path(k.index));
        EXPECT_EQ(env->launcher.executed[0].directory, k.directory);
        EXPECT_EQ(env->launcher.executed[0].showCmd, 2);
    }
    EXPECT_TRUE(popups.empty());

    env->launcher.executed.clear();
    QString caption;
    onPopup = [&](QMenu*) { caption = w->Gfilecaption->text(); };
    // Press and release are sent apart so the whole right click is checked, not just the press.
    QTest::mousePress(w->btn[2], Qt::RightButton, {}, QPoint(5, 5));
    QTest::mouseRelease(w->btn[2], Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(popups, std::vector<QString>({"Bt"}));
    EXPECT_EQ(caption, QStringLiteral("the folder"));
    EXPECT_EQ(w->selBtn, 2);
    EXPECT_TRUE(env->launcher.executed.empty()); // a right press does not launch

    popups.clear();
    // A left click on main opens kmenu and no other popup.
    QTest::mouseClick(w->main, Qt::LeftButton);
    EXPECT_EQ(popups, std::vector<QString>({"kmenu"}));
}

// A plain move with no button down, sent straight to button 1, must start the tooltip timer with
// B.TXT as the tip.
TEST_F(MouseTest, PointerOverAButtonKeepsItsTooltip) {
    buttons::buttonsOf(*w).RegisterFile(makeFile("C:\\DATA\\A.TXT"));
    buttons::buttonsOf(*w).RegisterFile(makeFile("C:\\DATA\\B.TXT"));
    w->show();
    // A move without a pressed button, as the window system delivers it.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), w->btn[1]->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers synchronously, so the checks below see its result.
    QApplication::sendEvent(w->btn[1], &move);
    EXPECT_TRUE(::tipWindow()->tmrToolTip->isActive());
    EXPECT_EQ(::tipWindow()->lastTip, QStringLiteral("B.TXT"));
}

} // namespace
