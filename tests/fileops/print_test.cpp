// The quick viewer, printing and the printer setup from the button menu.
#include "../buttons/panelfixture.h"
#include "platform/desktop/screen.h"
#include "platform/desktop/tools.h"
#include "platform/filesystem/drives.h"
#include "platform/filesystem/errors.h"
#include "platform/filesystem/files.h"
#include "platform/filesystem/plugins.h"
#include "platform/formats/codepage.h"
#include "support/storeedit.h"
#include "support/tools.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace btntest;

namespace {

using testenv::u;

// The viewer tests need nothing beyond the panel fixture.
class ViewerTest : public PanelTest {};

// The target's path holds a space. It must still reach the viewer as one argument, and the run
// style from the settings has to become the window style.
TEST_F(ViewerTest, TheTargetGoesToTheViewerAsOneWord) {
    const QString path = u("C:\\My Documents\\旅行 計画.txt");
    putButton(path);
    testenv::setOption(w->store, &core::Settings::optRunStyle, 3);
    w->selBtn = 0;
    w->CViewer->trigger();
    ASSERT_EQ(env->launcher.shelled.size(), 1u);
    EXPECT_EQ(env->launcher.shelled[0].windowStyle, 3);
    // The command line is split again here, so the test checks the quoting and not the raw string.
    const plat::CommandLine cl = plat::splitCommandLine(env->launcher.shelled[0].commandLine);
    EXPECT_EQ(cl.program, "C:\\WINDOWS\\SYSTEM\\VIEWERS\\QUIKVIEW.EXE");
    EXPECT_EQ(cl.args, QStringList{path});
    EXPECT_TRUE(messages().empty());
}

TEST_F(ViewerTest, AViewerThatCannotStartIsReported) {
    putButton("C:\\DATA\\a.txt");
    // The launcher is set to fail with file-not-found, which the menu action must report in a
    // critical box.
    env->launcher.shellError = plat::ErrFileNotFound;
    w->selBtn = 0;
    w->CViewer->trigger();
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_TRUE(messages()[0].text.startsWith(u("クイックビューワを起動できませんでした。")));
    EXPECT_EQ(messages()[0].style, plat::vbOKOnly | plat::vbCritical);
}

TEST_F(ViewerTest, TheStandInIsMadeWhereAnOpenerIsInstalledAndEnablesTheMenuItem) {
    putButton("C:\\DATA\\a.txt");
    const QString bin = env->home() + "/bin";
    // A right click on button 0 refreshes the menu's enabled state before CViewer is read.
    auto menuEnabled = [&] {
        w->btn_MouseDown(0, core::vbRightButton, 0, 0, 0);
        return w->CViewer->isEnabled();
    };

    plat::installViewerStandIn(bin); // nothing to open files with
    EXPECT_FALSE(plat::DirExists(plat::quickViewerPath(w->sdir), 46));
    EXPECT_FALSE(menuEnabled());

    QFile::remove(plat::dataHome() + "/.viewer-stand-in");
    testenv::writeFile(bin + "/xdg-open", "#!/bin/sh\n");
    // The opener is made readable and executable by its owner, so it can be found as a runnable
    // program.
    QFile::setPermissions(bin + "/xdg-open", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    plat::installViewerStandIn(bin);
    ASSERT_TRUE(plat::DirExists(plat::quickViewerPath(w->sdir), 46));
    EXPECT_TRUE(menuEnabled());
    const QByteArray script = testenv::readFile(plat::hostPath(plat::quickViewerPath(w->sdir)));
    // The script hands all of its arguments on to the opener.
    EXPECT_TRUE(script.contains(QFile::encodeName(bin + "/xdg-open") + " \"$@\"")) << script.toStdString();

    // A deleted stand-in stays deleted.
    QFile::remove(plat::hostPath(plat::quickViewerPath(w->sdir)));
    plat::installViewerStandIn(bin);
    EXPECT_FALSE(menuEnabled());
}

// Every print goes through the Yes/No question, so each print queues an answer first.
class PrintTest : public PanelTest {
  protected:
    // Prints button 0 answering the question with answer.
    void print(int answer = plat::vbYes) {
        env->dialogs.msgAnswers = {answer};
        w->selBtn = 0;
        w->CPRINT->trigger();
    }
};

TEST_F(PrintTest, NoToTheQuestionPrintsNothing) {
    // makeFile returns the Windows-style path that putButton stores as the target.
    putButton(makeFile("C:\\DATA\\a.txt", "text"));
    print(plat::vbNo);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, u("印刷しますか。"));
    // The question has no title and shows Yes/No buttons with the question icon.
    EXPECT_EQ(messages()[0].style, plat::vbYesNo | plat::vbQuestion);
    EXPECT_EQ(messages()[0].title, "");
    EXPECT_TRUE(env->printer.printed.empty());
}

// Each case prints a file and checks the text the printer got. CRLF becomes LF, and RTF is reduced
// to its text.
TEST_F(PrintTest, TextAndRichTextTargetsArePrintedAsText) {
    struct Case {
        const char* win;
        QByteArray bytes;
        const char* text;
    };
    const Case cases[] = {
        {"C:\\DATA\\memo.txt", plat::toAnsi(u("一行目\r\n二行目\r\n")), "一行目\n二行目\n"},
        {"C:\\DATA\\sys.INI", "[boot]\r\nshell=Explorer.exe\r\n", "[boot]\nshell=Explorer.exe\n"},
        // Named .rtf but printed by a ".txt"-like rule only when it ends in .RTF in any case.
        {"C:\\DATA\\doc.Rtf", "{\\rtf1\\ansi {\\f0 Hello}\\par}", "Hello\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.win);
        env->printer.printed.clear();
        // Resetting the count makes the next putButton fill button 0, which print uses.
        testenv::setButtonCount(w->store, 0);
        putButton(makeFile(u(c.win), c.bytes));
        print();
        ASSERT_EQ(env->printer.printed.size(), 1u);
        EXPECT_EQ(env->printer.printed[0], u(c.text));
    }
}

// The first print succeeds. Each failing target afterwards must be reported without sending the
// earlier document again, so the printed count stays at 1.
TEST_F(PrintTest, ATargetThatCannotBeLoadedIsNotPrintedNorWhatWasPrintedBefore) {
    putButton(makeFile("C:\\DATA\\first.txt", "first"));
    print();
    ASSERT_EQ(env->printer.printed, std::vector<QString>{"first"});

    struct Case {
        const char* win;
        QByteArray bytes; // empty: no file
    };
    const Case cases[] = {{"C:\\DATA\\gone.txt", {}}, {"C:\\DATA\\broken.rtf", "not rich text"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.win);
        env->dialogs.messages.clear();
        testenv::setButtonCount(w->store, 0);
        // An empty byte array means no file is made and only the button points at the path.
        putButton(c.bytes.isEmpty() ? u(c.win) : makeFile(u(c.win), c.bytes));
        print();
        EXPECT_EQ(env->printer.printed.size(), 1u);
        // There are two messages: the question, then the failure to read the target.
        ASSERT_EQ(messages().size(), 2u);
        EXPECT_TRUE(messages()[1].text.startsWith(u(c.win) + u("を読み込めませんでした。")));
        EXPECT_EQ(messages()[1].style, plat::vbOKOnly | plat::vbCritical);
        // The busy pointer is reset even when loading fails.
        EXPECT_FALSE(plat::busyCursor());
    }
}

TEST_F(PrintTest, ThePointerIsNormalAgainAfterPrintingAndAfterAFailedJob) {
    putButton(makeFile("C:\\DATA\\a.txt", "text"));
    // This printer records whether the busy pointer was showing while it printed, then returns the
    // chosen result.
    struct Watch : plat::Printer {
        plat::PrintResult result;
        bool busyWhilePrinting = false;
        plat::PrintResult print(const QTextDocument&) override {
            busyWhilePrinting = plat::busyCursor();
            return result;
        }
        void setup() override {}
    };
    for (plat::PrintResult result : {plat::PrintResult::Printed, plat::PrintResult::Failed}) {
        Watch p;
        p.result = result;
        plat::setPrinter(&p);
        print();
        // The fixture's printer is put back before p is destroyed at the end of the iteration, so
        // no destroyed printer stays set.
        plat::setPrinter(&env->printer);
        EXPECT_TRUE(p.busyWhilePrinting);
        EXPECT_FALSE(plat::busyCursor());
    }
}

// The printer and settings chosen in the setup serve the prints that follow; a setup cancelled
// later keeps them. (Here the choice is a PDF file, in place of a printer of the print system.)
TEST_F(PrintTest, ThePrinterChosenInTheSetupServesTheFollowingPrints) {
    // The session printer remembers what the chooser picked, and the chooser here picks a PDF file
    // as the output.
    putButton(makeFile("C:\\DATA\\a.txt", "text"));
    QTemporaryDir out;
    plat::SessionPrinter session;
    int shown = 0;
    // The chooser counts how often it is shown and accepts a PDF output, so nothing goes to a real
    // print system.
    session.chooser = [&](QPrinter& p) {
        ++shown;
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(out.path() + "/chosen.pdf");
        return true;
    };
    plat::setPrinter(&session);
    w->SETPRINT->trigger();
    print();
    ASSERT_EQ(shown, 1);
    EXPECT_GT(QFileInfo(out.path() + "/chosen.pdf").size(), 0) << "printed where the setup chose";
    // The setup adds no message box; the one message is the print question.
    EXPECT_EQ(messages().size(), 1u) << "the question only";

    // The second chooser sees the earlier choice, changes the output file and then cancels.
    session.chooser = [&](QPrinter& p) {
        ++shown;
        EXPECT_EQ(p.outputFileName(), out.path() + "/chosen.pdf") << "the setup opens on the choice";
        p.setOutputFileName(out.path() + "/other.pdf");
        return false;
    };
    w->SETPRINT->trigger();
    // chosen.pdf is removed, so only the next print can make it appear again.
    QFile::remove(out.path() + "/chosen.pdf");
    print();
    plat::setPrinter(&env->printer);
    EXPECT_EQ(shown, 2);
    EXPECT_GT(QFileInfo(out.path() + "/chosen.pdf").size(), 0) << "a cancelled setup keeps the choice";
    // The cancelled change never takes effect, so other.pdf is not written.
    EXPECT_FALSE(QFileInfo::exists(out.path() + "/other.pdf"));
}

// Without the printing module (a broken install), printing and the printer setup each say why in
// a box, naming the module, and print nothing.
TEST_F(PrintTest, WithoutThePrintingModuleBothActionsSayWhy) {
    // With no printer set and only an empty plugin folder, there is no module to print with.
    putButton(makeFile("C:\\DATA\\a.txt", "text"));
    QTemporaryDir empty;
    plat::setPluginFolders(QStringList{empty.path()});
    plat::setPrinter(nullptr);
    print();
    w->SETPRINT->trigger();
    plat::setPrinter(&env->printer);
    // Both settings are restored before the messages are checked.
    plat::setPluginFolders(std::nullopt);
    ASSERT_EQ(messages().size(), 3u) << "the question, then one box for each action";
    for (size_t i : {size_t(1), size_t(2)}) {
        // Each box names the module file and the folder that was searched.
        EXPECT_TRUE(messages()[i].text.contains("libzelnori_print.so")) << messages()[i].text.toStdString();
        EXPECT_TRUE(messages()[i].text.contains(empty.path())) << messages()[i].text.toStdString();
        EXPECT_EQ(messages()[i].style, plat::vbOKOnly | plat::vbCritical);
    }
    // The print failure names the target before saying why.
    EXPECT_TRUE(messages()[1].text.startsWith(u("C:\\DATA\\a.txtを印刷できませんでした。")))
        << messages()[1].text.toStdString();
    EXPECT_TRUE(env->printer.printed.empty());
    // The fixture's printer was not set during either action, so it records no print and no setup.
    EXPECT_EQ(env->printer.setups, 0);
}

TEST_F(PrintTest, PrinterSetupShowsTheSetupDialog) {
    putButton(makeFile("C:\\DATA\\a.txt", "text"));
    w->selBtn = 0;
    w->SETPRINT->trigger();
    // The setup is counted on the fixture's printer, and nothing is printed.
    EXPECT_EQ(env->printer.setups, 1);
    EXPECT_TRUE(env->printer.printed.empty());
}

// Printed into a PDF file and read back with pdftotext.
class PdfPrintTest : public PrintTest {
  protected:
    // The PDF goes to a fixed path that is removed first, so a file left from an earlier call is
    // never read. pdftotext writes the text to standard output. An empty string means it did not
    // finish within 30 seconds.
    QString printToPdf(const QString& win) {
        const QString pdf = env->home() + "/out.pdf";
        QFile::remove(pdf);
        plat::PdfFilePrinter p(pdf);
        plat::setPrinter(&p);
        testenv::setButtonCount(w->store, 0);
        putButton(win);
        print();
        // The fixture's printer is put back before the local PDF printer goes out of scope.
        plat::setPrinter(&env->printer);
        QProcess t;
        t.start(pdftotext, {pdf, "-"});
        if (!t.waitForFinished(30000)) return QString();
        return QString::fromUtf8(t.readAllStandardOutput());
    }
    void SetUp() override {
        PrintTest::SetUp();
        ZEL_NEED_TOOLS({"pdftotext", "poppler-utils"});
        // pdftotext is looked up only after the tool check has run.
        pdftotext = QStandardPaths::findExecutable("pdftotext");
    }
    QString pdftotext;
};

TEST_F(PdfPrintTest, AShiftJisTextFileIsPrintedWithItsJapaneseText) {
    const QString win =
        makeFile(u("C:\\DATA\\予定.txt"), plat::toAnsi(u("来週の予定\r\n表計算ソフトの勉強\r\n")));
    // The file's bytes are in the ANSI code page, so finding the Japanese lines in the PDF shows
    // they were decoded and printed correctly.
    const QString text = printToPdf(win);
    EXPECT_TRUE(text.contains(u("来週の予定"))) << text.toStdString();
    EXPECT_TRUE(text.contains(u("表計算ソフトの勉強"))) << text.toStdString();
}

TEST_F(PdfPrintTest, AJapaneseRichTextFileIsPrintedWithItsText) {
    const QString win =
        makeFile("C:\\DATA\\memo.rtf", testenv::readFile(testenv::fixture("rtf/ja-libreoffice.rtf")));
    const QString text = printToPdf(win);
    EXPECT_TRUE(text.contains(u("日本語のメモです。"))) << text.toStdString();
    EXPECT_TRUE(text.contains(u("「ソ」「表」"))) << text.toStdString();
    // No RTF control word may reach the page, so the file was printed as text and not as raw RTF.
    EXPECT_FALSE(text.contains("rtf1")) << text.toStdString();
}

} // namespace
