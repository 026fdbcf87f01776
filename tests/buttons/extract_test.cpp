// Offering an archive for extraction: the new folder named after the archive, or a folder the
// user types; the four callers differ in the box style, the error report and the drop handle.
#include "app/controllers.h"
#include "buttons/buttoncontroller.h"
#include "fileops/filecontroller.h"
#include "pages/toolcontroller.h"
#include "panelfixture.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/dragdrop.h"
#include "platform/filesystem/drives.h"
#include "platform/filesystem/errors.h"
#include "support/storeedit.h"
#include <QDir>

using namespace btntest;
using buttons::ExtractVariant;

namespace {

// Archive whose only top-level member is the file GPL-2, so a successful extraction leaves a
// destination listing of exactly that one name.
const char* const kFlat = "lzh/archives/lhasa/lha213/lh5.lzh";           // GPL-2
const char* const kTree = "lzh/archives/lhasa/explzh_723/h0_subdir.lzh"; // subdir/subdir2/hello.txt

// Adds one listing helper to PanelTest; each test drives buttonsOf(*w) and checks the scripted
// dialogs recorded in env->dialogs.
class ExtractTest : public PanelTest {
  protected:
    // Names in a Windows folder, sorted (empty when it does not exist).
    QStringList entriesOf(const QString& win) const {
        // Lists files and folders without . and .., sorted by name so comparisons with QStringList
        // do not depend on disk order. A missing folder or a plain file gives an empty list, and
        // the tests use that to mean nothing was unpacked or the entry is a file.
        return QDir(env->host(win)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    }
};

// The proposal cuts the whole path at its first dot, not just the file name: "C:\V1.2\A.LZH" gives
// "C:\V1", "C:\DL\PACK.TAR.lzh" gives "C:\DL\PACK", and a path with no dot is proposed unchanged.
TEST_F(ExtractTest, ProposedFolderIsThePathBeforeItsFirstDot) {
    struct Case {
        QString archive;
        QString folder;
    };
    const Case cases[] = {
        {"C:\\DL\\TOOL.LZH", "C:\\DL\\TOOL"},
        {"C:\\V1.2\\A.LZH", "C:\\V1"},
        {"C:\\DL\\PACK.TAR.lzh", "C:\\DL\\PACK"},
        {"C:\\DL\\NODOTlzh", "C:\\DL\\NODOTlzh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive.toStdString());
        // Clearing the recorded messages each round keeps messages()[0] the question for this
        // archive rather than one from an earlier case.
        env->dialogs.messages.clear();
        buttons::buttonsOf(*w).ExtractArchive(c.archive, ExtractVariant::Register); // answered No
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0].text, QStringLiteral("新しいフォルダ ") + c.folder +
                                          QStringLiteral(" を作成し、そこに解凍します"));
        EXPECT_EQ(messages()[0].title, QStringLiteral("圧縮ファイルの解凍確認"));
        // Answering No must not create the proposed folder.
        EXPECT_FALSE(exists(c.folder));
    }
    // With the extract-dir option left untouched, no case opens an input box for a typed
    // destination.
    EXPECT_TRUE(env->dialogs.inputs.empty());
}

// kTree has nested member folders, so Yes must rebuild subdir\subdir2 under the proposed folder
// and not flatten the paths.
TEST_F(ExtractTest, YesMakesTheFolderAndUnpacksWithMemberFolders) {
    const QString arc = copyArchive(kTree, "C:\\DL\\TOOL.LZH");
    // msgAnswers is a queue of replies that the message boxes take in order.
    env->dialogs.msgAnswers = {plat::vbYes};
    buttons::buttonsOf(*w).ExtractArchive(arc, ExtractVariant::Register);
    EXPECT_EQ(testenv::readFile(env->host("C:\\DL\\TOOL\\subdir\\subdir2\\hello.txt")),
              QByteArray("hello world\n"));
    EXPECT_EQ(entriesOf("C:\\DL"), QStringList({"TOOL", "TOOL.LZH"})); // the archive stays
    EXPECT_EQ(messages().size(), 1u);                                  // no completion message
    // Under Register the archive is unpacked instead of being added, so the page stays without
    // buttons.
    EXPECT_EQ(w->store.page().count(), 0);
}

// From "C:\V1.2\A.LZH" the proposal is "C:\V1", a sibling of the archive's own folder, and the
// Change variant follows the same rule.
TEST_F(ExtractTest, DotInAFolderNameCutsTheProposedFolderThere) {
    const QString arc = copyArchive(kFlat, "C:\\V1.2\\A.LZH");
    env->dialogs.msgAnswers = {plat::vbYes};
    buttons::buttonsOf(*w).ExtractArchive(arc, ExtractVariant::Change);
    EXPECT_EQ(entriesOf("C:\\V1"), QStringList({"GPL-2"}));
    EXPECT_EQ(entriesOf("C:\\V1.2"), QStringList({"A.LZH"}));
}

// With no scripted reply the question counts as No, so neither the folder nor any member appears.
TEST_F(ExtractTest, NoLeavesTheDiskUntouched) {
    const QString arc = copyArchive(kFlat, "C:\\DL\\TOOL.LZH");
    buttons::buttonsOf(*w).ExtractArchive(arc, ExtractVariant::Register);
    EXPECT_EQ(entriesOf("C:\\DL"), QStringList({"TOOL.LZH"}));
}

// Click and Change show an ordinary Yes/No question, while Register and Drop add system modality.
// When the proposed folder already exists, only Click throws a RuntimeError and the others return
// quietly.
TEST_F(ExtractTest, VariantsDifferInModalityAndInTheErrorOfAnExistingFolder) {
    struct Case {
        ExtractVariant variant;
        int style;
        bool reports;
    };
    const Case cases[] = {
        {ExtractVariant::Click, plat::vbYesNo | plat::vbQuestion, true},
        {ExtractVariant::Register, plat::vbYesNo | plat::vbQuestion | plat::vbSystemModal, false},
        {ExtractVariant::Drop, plat::vbYesNo | plat::vbQuestion | plat::vbSystemModal, false},
        {ExtractVariant::Change, plat::vbYesNo | plat::vbQuestion, false},
    };
    // Each case uses its own folder, C:\DL1 to C:\DL4, so an earlier case's output cannot make a
    // later first extraction find its folder already there.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.variant));
        const QString arc = copyArchive(kFlat, QStringLiteral("C:\\DL%1\\SRC.LZH").arg(++n));
        const QString folder = QStringLiteral("C:\\DL%1\\SRC").arg(n);
        env->dialogs.messages.clear();
        // Two Yes replies are needed because the repeated call still asks before it finds the
        // folder; the two-message check below relies on this.
        env->dialogs.msgAnswers = {plat::vbYes, plat::vbYes};
        buttons::buttonsOf(*w).ExtractArchive(arc, c.variant,
                                              c.variant == ExtractVariant::Drop ? plat::makeDrop({arc}) : 0);
        EXPECT_EQ(entriesOf(folder), QStringList({"GPL-2"}));
        // A second time the folder exists: nothing is unpacked; only the click reports it.
        testenv::writeFile(env->host(folder + "\\GPL-2"), "changed");
        const plat::HDROP again = c.variant == ExtractVariant::Drop ? plat::makeDrop({arc}) : 0;
        if (c.reports)
            EXPECT_THROW(buttons::buttonsOf(*w).ExtractArchive(arc, c.variant, again), plat::RuntimeError);
        else
            EXPECT_NO_THROW(buttons::buttonsOf(*w).ExtractArchive(arc, c.variant, again));
        EXPECT_EQ(testenv::readFile(env->host(folder + "\\GPL-2")), QByteArray("changed"));
        ASSERT_EQ(messages().size(), 2u);
        for (const auto& m : messages())
            EXPECT_EQ(m.style, c.style);
    }
    // Every handle made for Drop, for both the first and the repeated call, has been released.
    EXPECT_EQ(plat::liveDropCount(), 0);
}

// With optExtractDir at 1 the destination is typed in an input box instead of answering Yes/No.
// The box's default text is the process's current folder, set here with ChDir.
TEST_F(ExtractTest, AskedDestinationTakesTheCurrentFolderAsDefault) {
    testenv::setOption(w->store, &core::Settings::optExtractDir, 1);
    const QString arc = copyArchive(kFlat, "C:\\DL\\SRC.LZH");
    plat::ChDir("C:\\WINDOWS");
    buttons::buttonsOf(*w).ExtractArchive(arc, ExtractVariant::Register); // cancelled
    ASSERT_EQ(env->dialogs.inputs.size(), 1u);
    EXPECT_EQ(env->dialogs.inputs[0].prompt, QStringLiteral("解凍先のパスを入力して下さい"));
    EXPECT_EQ(env->dialogs.inputs[0].title, QStringLiteral("ファイルの解凍"));
    EXPECT_EQ(env->dialogs.inputs[0].defaultText, QStringLiteral("C:\\WINDOWS"));
    // This mode shows no Yes/No question, and cancelling leaves the archive's folder as it was.
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(entriesOf("C:\\DL"), QStringList({"SRC.LZH"}));
}

// An existing folder is used with or without a trailing backslash, and a missing one is made only
// if its parent exists. A deeper missing path, an empty answer or Cancel unpacks nothing, and
// under Register none of these shows a message.
TEST_F(ExtractTest, AskedDestinationIsCompletedMadeOneLevelOrRefused) {
    testenv::setOption(w->store, &core::Settings::optExtractDir, 1);
    const QString arc = copyArchive(kFlat, "C:\\DL\\SRC.LZH");
    makeFolder("C:\\TEMP");
    makeFolder("C:\\HAVE");
    struct Case {
        std::optional<QString> answer;
        QString unpackedIn; // empty: nothing unpacked anywhere
    };
    const Case cases[] = {
        {QStringLiteral("C:\\TEMP"), "C:\\TEMP"},       // existing, "\" appended
        {QStringLiteral("C:\\HAVE\\"), "C:\\HAVE"},     // existing, already complete
        {QStringLiteral("C:\\NEWDEST"), "C:\\NEWDEST"}, // made
        {QStringLiteral("C:\\NOPE\\DEEP"), QString()},  // parent missing: not made
        {QStringLiteral(""), QString()},                // empty answer
        {std::nullopt, QString()},                      // cancel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.value_or("<cancel>").toStdString());
        env->dialogs.inputAnswers = {c.answer};
        const QStringList rootBefore = entriesOf("C:\\");
        buttons::buttonsOf(*w).ExtractArchive(arc, ExtractVariant::Register);
        if (!c.unpackedIn.isEmpty()) {
            EXPECT_EQ(entriesOf(c.unpackedIn), QStringList({"GPL-2"}));
            // Listing a path that is a file gives an empty list, so this tells that GPL-2 was
            // written as a file.
            EXPECT_TRUE(entriesOf(c.unpackedIn + "\\GPL-2").isEmpty()); // a file, not a folder
        } else {
            EXPECT_EQ(entriesOf("C:\\"), rootBefore);
        }
    }
    EXPECT_FALSE(exists("C:\\NOPE"));
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(entriesOf("C:\\DL"), QStringList({"SRC.LZH"}));
}

// The same unmakable destination reached through Click shows a generic error box, unlike Register,
// which stays silent.
TEST_F(ExtractTest, ClickReportsADestinationThatCannotBeMade) {
    testenv::setOption(w->store, &core::Settings::optExtractDir, 1);
    const QString arc = copyArchive(kFlat, "C:\\DL\\SRC.lzh");
    // The archive becomes button 0, so btn_Click(0) reaches the extraction through the Click
    // variant.
    putButton(arc);
    env->dialogs.inputAnswers = {QStringLiteral("C:\\NOPE\\DEEP")};
    buttons::buttonsOf(*w).btn_Click(0);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, QStringLiteral("エラーが発生しました"));
    EXPECT_FALSE(exists("C:\\NOPE"));
}

// A drop goes through WinMsg1_Message, and whichever way the extraction ends, the count of live
// drop handles returns to its value before the call.
TEST_F(ExtractTest, DropReleasesTheHandleOnEveryWayOut) {
    struct Case {
        const char* what;
        int extractDir;
        std::deque<int> answers;
        std::deque<std::optional<QString>> inputs;
        bool precreate;
        bool unpacks;
    };
    const Case cases[] = {
        {"answered No", 0, {plat::vbNo}, {}, false, false},
        {"folder exists", 0, {plat::vbYes}, {}, true, false},
        {"unpacked", 0, {plat::vbYes}, {}, false, true},
        {"empty destination", 1, {}, {QStringLiteral("")}, false, false},
        {"cancelled destination", 1, {}, {std::nullopt}, false, false},
        {"destination cannot be made", 1, {}, {QStringLiteral("C:\\NOPE\\DEEP")}, false, false},
        {"typed destination", 1, {}, {QStringLiteral("C:\\DL\\SRC")}, false, true},
    };
    // Comparing with the count before the loop rather than with zero keeps handles held elsewhere
    // out of the check.
    const int before = plat::liveDropCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing C:\DL each round resets both the archive and any folder left by the previous
        // case.
        QDir(env->host("C:\\DL")).removeRecursively();
        const QString arc = copyArchive(kFlat, "C:\\DL\\SRC.LZH");
        if (c.precreate) makeFolder("C:\\DL\\SRC");
        testenv::setOption(w->store, &core::Settings::optExtractDir, c.extractDir);
        env->dialogs.messages.clear();
        env->dialogs.msgAnswers = c.answers;
        env->dialogs.inputAnswers = c.inputs;
        // Delivers the archive as a dropped file with a fresh handle that the handler must release
        // itself.
        buttons::buttonsOf(*w).WinMsg1_Message(0x233, plat::makeDrop({arc}));
        EXPECT_EQ(plat::liveDropCount(), before);
        EXPECT_EQ(entriesOf("C:\\DL\\SRC").contains("GPL-2"), c.unpacks);
        // Only mode 0 asks the system-modal Yes/No question. Mode 1 shows nothing even when the
        // destination cannot be made, unlike Click.
        if (c.extractDir == 0) {
            ASSERT_EQ(messages().size(), 1u);
            EXPECT_EQ(messages()[0].style, plat::vbYesNo | plat::vbQuestion | plat::vbSystemModal);
        } else {
            EXPECT_TRUE(messages().empty());
        }
        // A dropped archive is unpacked, never added as a button.
        EXPECT_EQ(w->store.page().count(), 0);
    }
}

// RegisterFile treats ".LZH" and ".lzh" as archives, but the mixed-case ".Lzh" is registered as an
// ordinary button at the end of the page.
TEST_F(ExtractTest, RegisteringAnArchiveUnpacksInsteadOfMakingAButton) {
    struct Case {
        QString name;
        bool archive;
    };
    const Case cases[] = {
        {"C:\\DL\\A.LZH", true},
        {"C:\\DL\\B.lzh", true},
        {"C:\\DL\\C.Lzh", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString arc = copyArchive(kFlat, c.name);
        const int count = w->store.page().count();
        env->dialogs.messages.clear();
        env->dialogs.msgAnswers = {plat::vbYes};
        buttons::buttonsOf(*w).RegisterFile(arc);
        if (c.archive) {
            EXPECT_EQ(w->store.page().count(), count);
            ASSERT_EQ(messages().size(), 1u);
            EXPECT_EQ(messages()[0].style, plat::vbYesNo | plat::vbQuestion | plat::vbSystemModal);
            // Cutting at the first dot repeats the proposal rule: "C:\DL\B.lzh" gives "C:\DL\B".
            EXPECT_TRUE(exists(c.name.left(c.name.indexOf('.')) + "\\GPL-2"));
        } else {
            EXPECT_EQ(w->store.page().count(), count + 1);
            // The new button takes index count, the first free slot.
            EXPECT_EQ(w->store.page().path(count), arc);
            EXPECT_TRUE(messages().empty());
        }
    }
}

} // namespace

namespace {

// The same fixture as ExtractTest, under its own name.
class DamagedArchiveTest : public ExtractTest {};

TEST_F(DamagedArchiveTest, DropOfADamagedArchiveLeavesAnEmptyFolderAndReleasesTheHandle) {
    QByteArray bytes = testenv::readFile(testenv::fixture(kFlat));
    // Makes sure the fixture is large enough that half of it is still a partial archive and not
    // next to nothing.
    ASSERT_GT(bytes.size(), 200);
    bytes.truncate(bytes.size() / 2);
    const QString arc = makeFile("C:\\DL\\SRC.LZH", bytes);
    env->dialogs.msgAnswers = {plat::vbYes};
    const int live = plat::liveDropCount();
    buttons::buttonsOf(*w).WinMsg1_Message(0x233, plat::makeDrop({arc}));
    EXPECT_EQ(plat::liveDropCount(), live);
    // The destination folder is made before unpacking starts, so it remains, empty, after the
    // failure.
    EXPECT_TRUE(exists("C:\\DL\\SRC"));
    EXPECT_EQ(entriesOf("C:\\DL\\SRC"), QStringList());
    // The library shows nothing itself: the failure is told, with its reason.
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_EQ(messages()[0].title, QStringLiteral("圧縮ファイルの解凍確認"));
    EXPECT_TRUE(messages()[1].text.startsWith(QStringLiteral("解凍できませんでした。\n")));
    // The report must run past its fixed first line, so some reason text has been appended.
    EXPECT_GT(messages()[1].text.size(), QStringLiteral("解凍できませんでした。\n").size());
    EXPECT_EQ(messages()[1].title, QStringLiteral("UNLHA32.DLL"));
    EXPECT_EQ(messages()[1].style, plat::vbOKOnly | plat::vbExclamation);
    EXPECT_EQ(w->store.page().count(), 0);
}

// A path with a blank and Japanese characters must reach the library as one argument. A single
// message, the question, and the nested file at its full path show that it did.
TEST_F(DamagedArchiveTest, PathsWithBlanksAndJapaneseReachTheLibraryWhole) {
    const QString arc = copyArchive(kTree, QStringLiteral("C:\\My Files\\圧縮 ファイル.LZH"));
    env->dialogs.msgAnswers = {plat::vbYes};
    buttons::buttonsOf(*w).ExtractArchive(arc, ExtractVariant::Register);
    EXPECT_EQ(messages().size(), 1u); // the question only: the library took the command
    EXPECT_EQ(testenv::readFile(
                  env->host(QStringLiteral("C:\\My Files\\圧縮 ファイル\\subdir\\subdir2\\hello.txt"))),
              QByteArray("hello world\n"));
}

} // namespace
