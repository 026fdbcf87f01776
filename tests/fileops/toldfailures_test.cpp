// A click that starts nothing says so: what could not be done and why, as an error box.
#include "../buttons/panelfixture.h"
#include "app/controllers.h"
#include "buttons/buttoncontroller.h"
#include "fileops/filecontroller.h"
#include "pages/toolcontroller.h"
#include <QAction>
#include <QCoreApplication>

using namespace btntest;

namespace {

using testenv::u;

class ToldFailureTest : public PanelTest {};

// Each case places a folder as button 0 and a document as button 1, makes one fake service fail,
// performs one click and checks only the last message shown. Every failure must come out as an
// OK-only critical box whose text names the target and then gives the reason on a second line.
TEST_F(ToldFailureTest, EveryCommandThatStartsNothingSaysWhatAndWhy) {
    struct Case {
        const char* name;
        std::function<void(testenv::Env&)> fail;     // how the service fails
        std::function<void(core::FileZelnori&)> act; // the click
        const char* text;                            // the message that tells it
        // The caption the error box must carry. It differs by command: launch errors, quick viewer
        // and printing each have their own.
        const char* title;
    };
    // Both paths appear verbatim at the start of the expected texts, so changing them means
    // changing every matching case string.
    const QString folder = "C:\\DATA\\FOLDER";
    const QString doc = "C:\\DATA\\a.txt";
    const Case cases[] = {
        {"a folder with no file manager", [](testenv::Env& e) { e.launcher.shellExecuteResult = 31; },
         [](core::FileZelnori& m) { buttons::buttonsOf(m).btn_Click(0); },
         "C:"
         "\\DATA\\FOLDERを開けませんでした。\nフォルダを開くファイルマネージャーがインストールされていません"
         "。",
         "起動エラー"},
        {"a folder whose opener finds no file manager",
         [](testenv::Env& e) { e.launcher.watchedExitCode = 3; },
         [](core::FileZelnori& m) { buttons::buttonsOf(m).btn_Click(0); },
         "C:\\DATA\\FOLDERを開けませんでした。\nこのファイルを開くアプリケーションが見つかりません。",
         "起動エラー"},
        {"a document of a type nothing opens", [](testenv::Env& e) { e.launcher.shellExecuteResult = 31; },
         [](core::FileZelnori& m) { buttons::buttonsOf(m).btn_Click(1); },
         "C:\\DATA\\a."
         "txtを開けませんでした。\nこのファイルの種類を開くアプリケーションが登録されていません。",
         "起動エラー"},
        {"the quick viewer finding nothing to open the file with",
         [](testenv::Env& e) { e.launcher.watchedExitCode = 3; },
         [](core::FileZelnori& m) {
             // The quick viewer takes no index, so the selected button decides its file; 1 is the
             // document placed second in the loop.
             m.selBtn = 1;
             fileops::filesOf(m).CViewer_Click();
         },
         "C:\\DATA\\a."
         "txtをクイックビューワで開けませんでした。\nこのファイルを開くアプリケーションが見つかりません。",
         "クイックビューワ"},
        {"the file manager's stand-in failing", [](testenv::Env& e) { e.launcher.watchedExitCode = 3; },
         [](core::FileZelnori& m) { pages::toolsOf(m).winfile_Click(); },
         "「ファイルマネージャー」を起動できませんでした。\nC:\\WINDOWS\\winfile.exe\n"
         "このファイルを開くアプリケーションが見つかりません。",
         "起動エラー"},
        {"the explorer's stand-in crashing", [](testenv::Env& e) { e.launcher.watchedExitCode = -1; },
         [](core::FileZelnori& m) { pages::toolsOf(m).exp_Click(); },
         "「エクスプローラー」を起動できませんでした。\nC:\\WINDOWS\\explorer."
         "exe\nプログラムを実行できませんでした。",
         "起動エラー"},
        {"printing with no printer", [](testenv::Env& e) { e.printer.result = plat::PrintResult::NoPrinter; },
         [](core::FileZelnori& m) {
             // Printing also acts on the selected button, here the document.
             m.selBtn = 1;
             fileops::filesOf(m).CPRINT_Click();
         },
         "C:\\DATA\\a.txtを印刷できませんでした。\nプリンタが設定されていません。", "印刷"},
        {"a print job refused", [](testenv::Env& e) { e.printer.result = plat::PrintResult::Failed; },
         [](core::FileZelnori& m) {
             m.selBtn = 1;
             fileops::filesOf(m).CPRINT_Click();
         },
         "C:\\DATA\\a.txtを印刷できませんでした。\nプリンタへの出力に失敗しました。", "印刷"},
    };
    // Buttons are placed in this order every time, which is what makes btn_Click(0) the folder and
    // btn_Click(1) the document.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        putButton(makeFolder(folder));
        putButton(makeFile(doc, "text"));
        // The failure is set after the buttons exist and before the click, so it affects only the
        // command under test.
        c.fail(*env);
        env->dialogs.msgAnswers = {plat::vbYes}; // to the printing question
        c.act(*w);
        QCoreApplication::processEvents(); // a watched program's end comes through the event loop
        // An ASSERT here returns from the whole test, so the cases after a silent one are not run
        // either.
        ASSERT_FALSE(messages().empty());
        // The last message is taken because the print cases first record the yes/no question, and
        // the failure box comes after it.
        const plat::FakeDialogs::MsgRecord& told = messages().back();
        EXPECT_EQ(told.text, u(c.text));
        EXPECT_EQ(told.title, u(c.title));
        EXPECT_EQ(told.style, plat::vbOKOnly | plat::vbCritical);
        // The fakes are replaced with fresh recorders so that one case's failure setting does not
        // carry into the next. fresh() is called for the same reason.
        env->launcher = plat::RecordingLauncher();
        env->printer = plat::RecordingPrinter();
        fresh();
    }
}

// With no failure set, the same commands must show no error box at all.
TEST_F(ToldFailureTest, ProgramsThatStartWellSayNothing) {
    putButton(makeFolder("C:\\DATA\\FOLDER"));
    putButton(makeFile("C:\\DATA\\a.txt", "text"));
    buttons::buttonsOf(*w).btn_Click(0);
    buttons::buttonsOf(*w).btn_Click(1);
    w->selBtn = 1;
    fileops::filesOf(*w).CViewer_Click();
    pages::toolsOf(*w).winfile_Click();
    env->dialogs.msgAnswers = {plat::vbYes};
    fileops::filesOf(*w).CPRINT_Click();
    QCoreApplication::processEvents();
    // The print question is the only message expected, answered yes by the queued vbYes.
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, u("印刷しますか。"));
    // The four launches divide two and two between the launcher's executed and shelled records,
    // and the one print job reaches the printer.
    EXPECT_EQ(env->launcher.executed.size(), 2u);
    EXPECT_EQ(env->launcher.shelled.size(), 2u);
    EXPECT_EQ(env->printer.printed.size(), 1u);
}

} // namespace
