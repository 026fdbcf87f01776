// Copying and moving a button's target: the dialog, its questions, the button following a move,
// and nothing lost when a step fails.
#include "../buttons/panelfixture.h"
#include "app/controllers.h"
#include "buttons/buttoncontroller.h"
#include "fileops/cifile.h"
#include "fileops/filecontroller.h"
#include "pages/toolcontroller.h"
#include "platform/desktop/filelists.h"
#include "platform/filesystem/drives.h"
#include "platform/filesystem/files.h"
#include "support/storeedit.h"
#include "support/waits.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <sys/stat.h>

using namespace btntest;

namespace {

// The target of button 0; the tests check against it both that a refused or failed step left the
// source in place and that the button still points at it.
const QString kSource = QStringLiteral("C:\\DATA\\A.TXT");
// The destination is compared with these bytes whole, so a copy that changed a single byte, the
// line end included, would fail the checks.
const QByteArray kBytes("source bytes\r\n");

// Each test starts with two buttons on one page: button 0 on C:\DATA\A.TXT and button 1 on
// C:\DATA\B.TXT, both files in the same source folder.
class CopyTest : public PanelTest {
  protected:
    void SetUp() override {
        PanelTest::SetUp();
        // The order of the putButton calls gives the indices: the first becomes button 0, which is
        // the one open() and run() act on by default.
        putButton(makeFile(kSource, kBytes), QStringLiteral("エー"));
        putButton(makeFile("C:\\DATA\\B.TXT", "b"), QStringLiteral("ビー"));
        // Button 0 gets an icon file and index of its own, so a move that copied the old entry and
        // changed only its path is told apart from one that also reset the icon fields.
        testenv::setButtonField(w->store, 0, &core::ButtonEntry::iconFile,
                                QString("C:\\WINDOWS\\NOTEPAD.EXE"));
        testenv::setButtonField(w->store, 0, &core::ButtonEntry::iconIndex, int(2));
    }
    // Opens the dialog from button k's menu, in move or copy mode.
    fileops::CIFile* open(int k, bool move) {
        // The menu commands read the panel's selected button, so selBtn has to be set before the
        // click; after that the dialog keeps its own copyBtn, as a later test shows.
        w->selBtn = k;
        // Cidofile_Click opens the move, Ccopyfile_Click the copy; either way copyDialog() then
        // returns the dialog, and it returns the one already open when there is one.
        move ? fileops::filesOf(*w).Cidofile_Click() : fileops::filesOf(*w).Ccopyfile_Click();
        return fileops::filesOf(*w).copyDialog();
    }
    // Opens the dialog for button 0, types the destination and presses OK with the answers.
    void run(bool move, const QString& destination, std::deque<int> answers = {}) {
        // The fake dialogs hand out msgAnswers in order, one per question, so they are queued
        // before ok_Click; messages is cleared so messages()[0] is the first message of this
        // press.
        fileops::CIFile* f = open(0, move);
        ASSERT_NE(f, nullptr);
        f->SCopyName->setText(destination);
        env->dialogs.msgAnswers = std::move(answers);
        env->dialogs.messages.clear();
        f->ok_Click();
    }
    // run() on a disk that holds no more than 8 KiB of any one file.
    void runOnAFullDisk(bool move, const QString& destination, std::deque<int> answers) {
        // A 64 KiB source cannot be written whole under this 8 KiB limit, so the copy breaks off
        // partway, like a full disk.
        testenv::withFileSizeLimit(8 * 1024, [&] { run(move, destination, std::move(answers)); });
    }
    bool dialogOpen() const {
        // After deleteClosedWidgets a closed dialog is gone and copyDialog() returns null, so both
        // conditions are checked.
        return fileops::filesOf(*w).copyDialog() && fileops::filesOf(*w).copyDialog()->isVisible();
    }
    // Names in a host folder that are not listed in keep (leftovers of a copy).
    static QStringList strays(const QString& hostDir, const QStringList& keep) {
        QStringList out;
        // Hidden files are listed too, so that a temporary file left by a copy that did not finish
        // counts as a stray.
        for (const QString& n : QDir(hostDir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
            if (!keep.contains(n)) out << n;
        return out;
    }
};

TEST_F(CopyTest, OpeningSetsTheModeTitleAndLabels) {
    // The destination box starts as the current folder with a trailing backslash, which is why the
    // test checks it against C:\WINDOWS\.
    plat::ChDir("C:\\WINDOWS");
    struct Case {
        bool move;
        const char *title, *source, *dest, *cap;
    };
    const Case cases[] = {
        {false, "ファイルのコピー", "コピーするファイル名", "コピー先フォルダ",
         "コピー先のパスを入力して下さい"},
        {true, "ファイルの移動", "移動するファイル名", "移動先フォルダ", "移動先のパスを入力して下さい"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        fileops::CIFile* f = open(0, c.move);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(fileops::filesOf(*w).moveMode, c.move);
        EXPECT_EQ(f->windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(f->MCopyCap->text(), QString::fromUtf8(c.source));
        EXPECT_EQ(f->MCopyName->text(), kSource);
        EXPECT_EQ(f->SCopyCap->text(), QString::fromUtf8(c.dest));
        EXPECT_EQ(f->cap->text(), QString::fromUtf8(c.cap));
        EXPECT_EQ(f->SCopyName->text(), QStringLiteral("C:\\WINDOWS\\"));
        EXPECT_FALSE(f->expanded());
        f->no_Click();
        // The dialog closed by no_Click is deleted here, so copyDialog() returns null and the next
        // round of the loop opens a new dialog in the other mode.
        testenv::deleteClosedWidgets();
        EXPECT_EQ(fileops::filesOf(*w).copyDialog(), nullptr);
    }
    // Both openings are recorded as modeless forms named CIFile, one per mode.
    EXPECT_EQ(env->dialogs.modelessForms, (std::vector<QString>{"CIFile", "CIFile"}));
}

TEST_F(CopyTest, CopyWithOrWithoutTheBackslashLeavesTheButtonAlone) {
    makeFolder("C:\\DEST");
    const core::ButtonEntry before = w->store.page().entry(0);
    // Both spellings must give the same file and the same message; the loop deletes the first
    // round's copy so that the second round does not meet the overwrite question, for which no
    // answer is queued.
    for (const QString& typed : {QStringLiteral("C:\\DEST"), QStringLiteral("C:\\DEST\\")}) {
        SCOPED_TRACE(typed.toStdString());
        QFile::remove(env->host("C:\\DEST\\A.TXT"));
        run(false, typed);
        EXPECT_EQ(bytes("C:\\DEST\\A.TXT"), kBytes);
        EXPECT_EQ(bytes(kSource), kBytes);
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0].text, QStringLiteral("ファイルのコピーが終了しました。　C:\\DEST\\A.TXT"));
        EXPECT_EQ(messages()[0].title, QStringLiteral("終了確認"));
        EXPECT_EQ(messages()[0].style, plat::vbOKOnly | plat::vbSystemModal);
        // A copy compares equal to the entry taken before: the button is not changed in any field.
        EXPECT_EQ(w->store.page().entry(0), before);
        EXPECT_FALSE(fileops::filesOf(*w).moveMode);
        testenv::deleteClosedWidgets();
        EXPECT_EQ(fileops::filesOf(*w).copyDialog(), nullptr);
    }
    EXPECT_EQ(savedTargets(), (QStringList{kSource, "C:\\DATA\\B.TXT"}));
}

TEST_F(CopyTest, CopyKeepsTheModificationTime) {
    makeFolder("C:\\DEST");
    const QDateTime old = QDateTime::fromSecsSinceEpoch(946684800); // 2000-01-01
    QFile f(env->host(kSource));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    f.close();
    run(false, "C:\\DEST");
    EXPECT_EQ(QFileInfo(env->host("C:\\DEST\\A.TXT")).lastModified(), old);
}

TEST_F(CopyTest, MoveRetargetsOnlyThePathAndTheButtonLaunchesTheNewPlace) {
    makeFolder("C:\\DEST");
    const core::ButtonEntry before = w->store.page().entry(0);
    const QImage face = w->btn[0]->picture().toImage();
    // Typed in lower case: the button keeps that spelling for the folder and the file's own name,
    // c:\dest\A.TXT, as the message and after.path show.
    run(true, "c:\\dest");
    EXPECT_FALSE(exists(kSource));
    EXPECT_EQ(bytes("C:\\DEST\\A.TXT"), kBytes);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text,
              QStringLiteral("ファイルの移動が終了しました。\r\nC:\\DATA\\A.TXT >> c:\\dest\\A.TXT"));
    EXPECT_EQ(messages()[0].title, QStringLiteral("終了確認"));
    EXPECT_EQ(messages()[0].style, plat::vbOKOnly | plat::vbSystemModal);
    core::ButtonEntry after = before;
    after.path = QStringLiteral("c:\\dest\\A.TXT");
    EXPECT_EQ(w->store.page().entry(0), after);
    // The picture is compared pixel by pixel: the move re-targets the button without changing its
    // face.
    EXPECT_EQ(w->btn[0]->picture().toImage(), face);
    EXPECT_FALSE(fileops::filesOf(*w).moveMode);

    // Clearing the launcher's record first leaves only this click's launch to count.
    env->launcher.executed.clear();
    buttons::buttonsOf(*w).btn_Click(0);
    ASSERT_EQ(env->launcher.executed.size(), 1u);
    EXPECT_EQ(env->launcher.executed[0].file, after.path);
    EXPECT_EQ(savedTargets(), (QStringList{after.path, "C:\\DATA\\B.TXT"}));
}

TEST_F(CopyTest, AMoveIntoAFolderWhoseNameHoldsALineBreakIsRefused) {
    makeFolder("C:\\TWO\nLINES");
    const core::ButtonEntry before = w->store.page().entry(0);
    // The move is refused with a message that names the line break, and the file and the entry
    // stay unchanged.
    run(true, "C:\\TWO\nLINES");
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_TRUE(messages()[0].text.contains(QStringLiteral("改行"))) << messages()[0].text.toStdString();
    EXPECT_EQ(bytes(kSource), kBytes);
    EXPECT_FALSE(exists("C:\\TWO\nLINES\\A.TXT"));
    EXPECT_EQ(w->store.page().entry(0), before);
    // A copy there names no button: it is made.
    run(false, "C:\\TWO\nLINES");
    EXPECT_EQ(bytes("C:\\TWO\nLINES\\A.TXT"), kBytes);
    EXPECT_EQ(w->store.page().entry(0), before);
}

TEST_F(CopyTest, MissingFolderIsMadeAfterYesAndNoKeepsTheDialogOpen) {
    // No: nothing made, the dialog stays and asks again.
    run(false, "C:\\NEW", {plat::vbNo});
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text,
              QStringLiteral("指定されたフォルダは存在しません。フォルダを作成しますか？"));
    EXPECT_EQ(messages()[0].title, QStringLiteral("フォルダの新規作成確認"));
    EXPECT_EQ(messages()[0].style, plat::vbYesNo | plat::vbQuestion | plat::vbSystemModal);
    EXPECT_FALSE(exists("C:\\NEW"));
    testenv::deleteClosedWidgets();
    ASSERT_TRUE(dialogOpen());
    EXPECT_EQ(fileops::filesOf(*w).copyDialog()->SCopyName->text(), QStringLiteral("C:\\NEW"));

    // The second press answers yes: the folder is made and the copy runs, so two messages come in
    // order, the question and then the completion.
    env->dialogs.msgAnswers = {plat::vbYes};
    env->dialogs.messages.clear();
    fileops::filesOf(*w).copyDialog()->ok_Click();
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_EQ(messages()[0].title, QStringLiteral("フォルダの新規作成確認"));
    EXPECT_EQ(messages()[1].title, QStringLiteral("終了確認"));
    EXPECT_EQ(bytes("C:\\NEW\\A.TXT"), kBytes);
}

TEST_F(CopyTest, FolderWithAMissingParentEndsInTheFailureMessage) {
    for (bool move : {false, true}) {
        SCOPED_TRACE(move);
        // Both levels are missing; even after yes, the copy or move fails and C:\NOPE is not left
        // behind, and the dialog closes after the failure.
        run(move, "C:\\NOPE\\DEEPER\\", {plat::vbYes});
        ASSERT_EQ(messages().size(), 2u);
        EXPECT_EQ(messages()[1].title, QStringLiteral("失敗確認"));
        EXPECT_TRUE(
            messages()[1].text.startsWith(move ? QStringLiteral("ファイルの移動でエラーが発生しました。")
                                               : QStringLiteral("ファイルのコピーでエラーが発生しました。")))
            << messages()[1].text.toStdString();
        EXPECT_EQ(messages()[1].style, plat::vbOKOnly | plat::vbSystemModal);
        EXPECT_FALSE(exists("C:\\NOPE"));
        EXPECT_EQ(bytes(kSource), kBytes);
        EXPECT_EQ(w->store.page().path(0), kSource);
        testenv::deleteClosedWidgets();
        EXPECT_EQ(fileops::filesOf(*w).copyDialog(), nullptr);
    }
}

TEST_F(CopyTest, AnExistingFileIsReplacedOnlyAfterYes) {
    makeFile("C:\\DEST\\A.TXT", "old destination");
    for (bool move : {false, true}) {
        SCOPED_TRACE(move);
        // No to the overwrite question keeps both files and the dialog; no_Click then closes it so
        // the next mode opens a new one.
        run(move, "C:\\DEST", {plat::vbNo});
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0].text, QStringLiteral("同名のファイルが存在します。上書きしますか？"));
        EXPECT_EQ(messages()[0].title, QStringLiteral("ファイルの上書き確認"));
        EXPECT_EQ(messages()[0].style, plat::vbYesNo | plat::vbQuestion | plat::vbSystemModal);
        EXPECT_EQ(bytes("C:\\DEST\\A.TXT"), QByteArray("old destination"));
        EXPECT_EQ(bytes(kSource), kBytes);
        testenv::deleteClosedWidgets();
        EXPECT_TRUE(dialogOpen());
        fileops::filesOf(*w).copyDialog()->no_Click();
        testenv::deleteClosedWidgets();
    }
    run(false, "C:\\DEST", {plat::vbYes});
    EXPECT_EQ(bytes("C:\\DEST\\A.TXT"), kBytes);
    // After the replacement only A.TXT is in the folder: no temporary file of the copy remains.
    EXPECT_EQ(strays(env->host("C:\\DEST"), {"A.TXT"}), QStringList());
}

TEST_F(CopyTest, CopyOrMoveOntoItselfIsRefusedAndTheSourceStays) {
    for (bool move : {false, true}) {
        for (const QString& typed : {QStringLiteral("C:\\DATA"), QStringLiteral("c:\\data\\")}) {
            SCOPED_TRACE(typed.toStdString() + (move ? " move" : " copy"));
            // Two yes answers are queued, yet only one message comes: the refusal is shown before
            // any question is asked. The dialog stays open, so open() in the next run returns the
            // same dialog.
            run(move, typed, {plat::vbYes, plat::vbYes});
            ASSERT_EQ(messages().size(), 1u);
            EXPECT_EQ(
                messages()[0].text,
                (move ? QStringLiteral("移動") : QStringLiteral("コピー")) +
                    QStringLiteral("先が元のファイルと同じフォルダです。別のフォルダを指定して下さい。"));
            EXPECT_EQ(bytes(kSource), kBytes);
            EXPECT_EQ(w->store.page().path(0), kSource);
            testenv::deleteClosedWidgets();
            EXPECT_TRUE(dialogOpen());
        }
        fileops::filesOf(*w).copyDialog()->no_Click();
        testenv::deleteClosedWidgets();
    }
    // The same folder reached through another drive.
    const QString viaZ = plat::windowsPath(env->host("C:\\DATA"));
    run(false, viaZ, {plat::vbYes, plat::vbYes});
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(bytes(kSource), kBytes);
}

TEST_F(CopyTest, AFolderTargetIsRefusedWhole) {
    makeFile("C:\\DIR\\INSIDE.TXT", "inside");
    testenv::setButtonField(w->store, 0, &core::ButtonEntry::path, QString("C:\\DIR"));
    makeFolder("C:\\DEST");
    for (bool move : {false, true}) {
        SCOPED_TRACE(move);
        // A button whose target is a folder gets a failure message for copy and move alike, and
        // nothing is copied or moved.
        run(move, "C:\\DEST", {plat::vbYes, plat::vbYes});
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0].title, QStringLiteral("失敗確認"));
        EXPECT_TRUE(messages()[0].text.contains(QStringLiteral("フォルダは")))
            << messages()[0].text.toStdString();
        EXPECT_EQ(bytes("C:\\DIR\\INSIDE.TXT"), QByteArray("inside"));
        EXPECT_FALSE(exists("C:\\DEST\\DIR"));
        EXPECT_EQ(w->store.page().path(0), QStringLiteral("C:\\DIR"));
    }
}

TEST_F(CopyTest, ACopyThatFillsTheDiskLeavesTheOldDestinationByteForByte) {
    const QByteArray old(3000, 'o');
    makeFile("C:\\DEST\\A.TXT", old);
    makeFile(kSource, QByteArray(64 * 1024, 's'));
    // The 64 KiB source overwrites a 3000-byte file under an 8 KiB limit; after yes the copy
    // fails, yet the old destination is intact and no partial file is left, so the old file is
    // replaced only once the new one is whole.
    runOnAFullDisk(false, "C:\\DEST", {plat::vbYes});
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_EQ(messages()[1].title, QStringLiteral("失敗確認"));
    EXPECT_TRUE(messages()[1].text.startsWith(QStringLiteral("ファイルのコピーでエラーが発生しました。")));
    EXPECT_EQ(bytes("C:\\DEST\\A.TXT"), old);
    EXPECT_EQ(strays(env->host("C:\\DEST"), {"A.TXT"}), QStringList());
    EXPECT_EQ(bytes(kSource).size(), 64 * 1024);
}

// A second drive on another file system (the shared-memory tmpfs), for moves across disks.
class CrossDiskTest : public CopyTest {
  protected:
    void SetUp() override {
        CopyTest::SetUp();
        // The test is skipped unless /dev/shm is on another device (st_dev differs), since a move
        // within one file system need not copy the data at all.
        if (!other_.isValid()) GTEST_SKIP() << "no folder under /dev/shm for a second file system";
        struct stat a {
        }, b{};
        if (::stat(QFile::encodeName(env->host("C:\\DATA")).constData(), &a) != 0 ||
            ::stat(QFile::encodeName(other_.path()).constData(), &b) != 0 || a.st_dev == b.st_dev)
            GTEST_SKIP() << "/dev/shm is on the same file system as the test folder";
        // The dosdevices link d: makes the temporary folder drive D: for the program.
        ASSERT_TRUE(QFile::link(other_.path(), env->home() + "/dosdevices/d:"));
    }
    // The folder is made under /dev/shm with a unique suffix and is removed when the fixture ends.
    QTemporaryDir other_{QStringLiteral("/dev/shm/zelnori-test-XXXXXX")};
};

TEST_F(CrossDiskTest, MoveToAnotherDiskCopiesThenDeletesTheSource) {
    run(true, "D:\\", {});
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].title, QStringLiteral("終了確認"));
    EXPECT_EQ(testenv::readFile(other_.path() + "/A.TXT"), kBytes);
    EXPECT_FALSE(exists(kSource));
    EXPECT_EQ(w->store.page().path(0), QStringLiteral("D:\\A.TXT"));
    EXPECT_EQ(strays(other_.path(), {"A.TXT"}), QStringList());
    EXPECT_EQ(savedTargets(), (QStringList{"D:\\A.TXT", "C:\\DATA\\B.TXT"}));
}

TEST_F(CrossDiskTest, AMoveThatFillsTheOtherDiskLeavesTheSourceAndTheButton) {
    makeFile(kSource, QByteArray(64 * 1024, 's'));
    // The move breaks off on the other disk: one failure message, source and button unchanged, and
    // with an empty keep list the other disk must hold no file at all.
    runOnAFullDisk(true, "D:\\", {});
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].title, QStringLiteral("失敗確認"));
    EXPECT_EQ(bytes(kSource).size(), 64 * 1024);
    EXPECT_EQ(w->store.page().path(0), kSource);
    EXPECT_EQ(strays(other_.path(), {}), QStringList());
}

TEST_F(CopyTest, TheModeFollowsTheLastCommandAndReopeningRetargets) {
    makeFolder("C:\\DEST");
    // Move, cancelled; then copy on the other button.
    open(0, true)->no_Click();
    testenv::deleteClosedWidgets();
    fileops::CIFile* f = open(1, false);
    f->SCopyName->setText("C:\\DEST");
    f->ok_Click();
    EXPECT_TRUE(exists("C:\\DATA\\B.TXT"));
    EXPECT_TRUE(exists("C:\\DEST\\B.TXT"));
    EXPECT_EQ(w->store.page().path(1), QStringLiteral("C:\\DATA\\B.TXT"));
    testenv::deleteClosedWidgets();

    // While open, the other command on another button re-targets the same dialog; what was
    // typed and the lists stay.
    f = open(0, false);
    f->SCopyName->setText("C:\\DEST\\");
    // san_Click expands the lists; the check below shows that re-targeting keeps them expanded.
    f->san_Click();
    QPointer<fileops::CIFile> same = f;
    // The move on button 1 returns the same dialog, now with button 1's file, the move title and
    // the text already typed.
    EXPECT_EQ(open(1, true), f);
    EXPECT_EQ(f->copyBtn, 1);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("ファイルの移動"));
    EXPECT_EQ(f->MCopyName->text(), QStringLiteral("C:\\DATA\\B.TXT"));
    EXPECT_EQ(f->SCopyName->text(), QStringLiteral("C:\\DEST\\"));
    EXPECT_TRUE(f->expanded());
    // The panel's selection moves on; the dialog keeps its button.
    w->selBtn = 0;
    // This yes answers the overwrite question: the copy earlier in this test already put B.TXT in
    // C:\DEST. The move acts on button 1 although selBtn is 0.
    env->dialogs.msgAnswers = {plat::vbYes};
    f->ok_Click();
    EXPECT_FALSE(exists("C:\\DATA\\B.TXT"));
    EXPECT_EQ(w->store.page().path(0), kSource);
    EXPECT_EQ(w->store.page().path(1), QStringLiteral("C:\\DEST\\B.TXT"));
}

TEST_F(CopyTest, ReferenceUncoversTheListsOnTheTypedFolder) {
    makeFile("C:\\DEST\\X.TXT");
    makeFolder("C:\\DEST\\SUB");
    fileops::CIFile* f = open(0, false);
    const int compact = f->height();
    f->SCopyName->setText("c:\\dest");
    // The lists open on the typed folder, whatever its case; File1 lists only files, so X.TXT but
    // not SUB, and a trailing backslash is added to the text.
    f->san_Click();
    EXPECT_TRUE(f->expanded());
    // The dialog is taller than the top of the folder list, so the lists are inside the visible
    // area.
    EXPECT_GT(f->height(), f->Dir1->y());
    EXPECT_GT(f->height(), compact);
    EXPECT_EQ(f->Dir1->path().toUpper(), QStringLiteral("C:\\DEST"));
    EXPECT_EQ(f->File1->listCount(), 1);
    EXPECT_EQ(f->File1->list(0), QStringLiteral("X.TXT"));
    EXPECT_EQ(f->SCopyName->text().toUpper(), QStringLiteral("C:\\DEST\\"));

    // A folder that is not there: silent, the lists stay, the dialog is expanded all the same.
    fileops::CIFile* g = f;
    g->no_Click();
    testenv::deleteClosedWidgets();
    f = open(0, false);
    f->SCopyName->setText("C:\\NOWHERE");
    env->dialogs.messages.clear();
    f->san_Click();
    EXPECT_TRUE(f->expanded());
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(f->SCopyName->text(), QStringLiteral("C:\\NOWHERE"));

    // Choosing a folder in the list fills the destination.
    f->Dir1->setPath("C:\\DEST\\SUB");
    EXPECT_EQ(f->SCopyName->text().toUpper(), QStringLiteral("C:\\DEST\\SUB\\"));
}

TEST_F(CopyTest, ADriveThatIsNotReadyIsReportedAndTheListsKeepTheirDrive) {
    QTemporaryDir gone;
    // Drive e: is linked to a folder that is there while the drive list is refreshed and is
    // removed before e: is chosen.
    ASSERT_TRUE(QFile::link(gone.path() + "/root", env->home() + "/dosdevices/e:"));
    QDir().mkpath(gone.path() + "/root");
    fileops::CIFile* f = open(0, false);
    f->Drive1->refresh();
    ASSERT_GE(f->Drive1->findData("e"), 0);
    QDir(gone.path() + "/root").removeRecursively();
    f->Drive1->setCurrentIndex(f->Drive1->findData("e"));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, QStringLiteral("デバイスが準備されていません"));
    // After the not-ready message the drive list goes back to c: and the folder list stays on
    // drive C.
    EXPECT_EQ(f->Drive1->drive(), QStringLiteral("c:"));
    EXPECT_TRUE(f->Dir1->path().startsWith("C:"));
}

TEST_F(CopyTest, ThePageSwitchingUnderTheDialogClosesIt) {
    open(0, true);
    // Emitting buttonsShifted stands in for the page switching: the dialog closes without moving
    // anything, so the source stays.
    emit w->buttonsShifted();
    testenv::deleteClosedWidgets();
    EXPECT_EQ(fileops::filesOf(*w).copyDialog(), nullptr);
    EXPECT_EQ(bytes(kSource), kBytes);
}

} // namespace
