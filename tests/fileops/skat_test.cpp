// The shortcut dialog: the suggested name and destination, the name completed with ".lnk", the
// link written and followed, the overwrite question, failures and a drive that is not ready.
#include "app/controllers.h"
#include "buttons/buttoncontroller.h"
#include "fileops/filecontroller.h"
#include "fileops/roriveda.h"
#include "fileops/skat.h"
#include "opsfixture.h"
#include "pages/toolcontroller.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/filelists.h"
#include "platform/desktop/shell.h"
#include "platform/filesystem/drives.h"
#include "platform/formats/shortcut.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

using fileops::Skat;

// The suggestion is the last path part with the part from its last dot replaced by ".lnk"; a name
// whose only dot is its first character, a name without a dot, or a string without a backslash
// keeps its whole text, as EDIT.EXE gives EDIT.EXE.lnk.
TEST(ShortcutSuggestion, NameWithItsExtensionReplaced) {
    const struct {
        const char* target;
        const char* name;
    } cases[] = {
        {"C:\\TOOLS\\EDIT.EXE", "EDIT.lnk"},
        {"C:\\DATA\\メモ帳.txt", "メモ帳.lnk"},
        {"C:\\DATA\\readme.md", "readme.lnk"},
        {"C:\\DATA\\a.tar.gz", "a.tar.lnk"},
        // A folder or a name without an extension keeps its whole name.
        {"C:\\WINDOWS\\SYSTEM", "SYSTEM.lnk"},
        {"C:\\DATA\\.profile", ".profile.lnk"},
        // Short names and paths without "\".
        {"C:\\ab", "ab.lnk"},
        {"C:\\x", "x.lnk"},
        {"EDIT.EXE", "EDIT.EXE.lnk"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fileops::shortcutSuggestion(QString::fromUtf8(c.target)), QString::fromUtf8(c.name))
            << c.target;
}

// Field n counts from 1 along the separator; a missing field is empty, separators may be several
// characters long, and the match is case-sensitive, so "b" does not split "a,B,c".
TEST(ParseFields, CountedFromOneLastRunsToTheEnd) {
    const struct {
        const char* s;
        int n;
        const char* sep;
        const char* field;
    } cases[] = {
        {"a,b,c", 1, ",", "a"},    {"a,b,c", 3, ",", "c"},    {"a,b", 3, ",", ""},   {"a,,c", 2, ",", ""},
        {"C:\\x.lnk", 3, ",", ""}, {"a::b::c", 2, "::", "b"}, {"a,B,c", 2, "b", ""}, {"", 1, ",", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fileops::Parse(c.s, c.n, c.sep), c.field) << c.s << " " << c.n;
}

// Each test starts with the target written as a small script, C:\LINKS made and the target
// selected.
class SkatTest : public opstest::OpsTest {
  protected:
    QString target = "C:\\TOOLS\\EDIT.EXE";
    void SetUp() override {
        OpsTest::SetUp();
        testenv::writeFile(env->host(target), "#!/bin/sh\n");
        QDir().mkpath(env->host("C:\\LINKS"));
        choose(target);
    }
    // Opens the dialog from the button menu and acts in it.
    void open(const std::function<void(Skat*)>& act) {
        // Registered before the trigger, because the modal form opens inside it.
        whileOpen<Skat>(act);
        w->Cshortkat->trigger();
    }
};

TEST_F(SkatTest, OpensWithTheSuggestedNameAtTheProgramsFolder) {
    bool seen = false;
    open([&](Skat* f) {
        seen = true;
        EXPECT_EQ(f->windowTitle(), "EDIT.EXEのショートカット作成");
        EXPECT_EQ(f->Text2->text(), "EDIT.lnk");
        // Compared upper-cased, since only the folder matters and not the case of its letters; the
        // drive is the path's first two characters in lower case.
        EXPECT_EQ(f->Text1->text().toUpper(), plat::AppPath().toUpper());
        EXPECT_EQ(f->Dir1->path().toUpper(), plat::AppPath().toUpper());
        EXPECT_EQ(f->Drive1->drive(), plat::AppPath().left(2).toLower());
        // Picking another folder shows it as the destination.
        f->Dir1->setPath("C:\\LINKS");
        EXPECT_EQ(f->Text1->text(), "C:\\LINKS");
    });
    EXPECT_TRUE(seen);
    EXPECT_EQ(env->dialogs.modalForms, std::vector<QString>{"Skat"});
}

// A name not ending in ".lnk", in any case, gets ".lnk" added: UPPER.LNK stays, EDITlnk becomes
// EDITlnk.lnk; the folder may end with a backslash or be lower-case.
TEST_F(SkatTest, NameIsCompletedAndTheLinkLeadsToTheTarget) {
    const struct {
        const char* name;
        const char* folder;
        const char* file; // what lands in C:\LINKS
    } cases[] = {
        {"EDIT.lnk", "C:\\LINKS", "EDIT.lnk"},   {"エディタ", "C:\\LINKS\\", "エディタ.lnk"},
        {"UPPER.LNK", "C:\\LINKS", "UPPER.LNK"}, {"Mixed.Lnk", "C:\\LINKS", "Mixed.Lnk"},
        {"EDITlnk", "C:\\LINKS", "EDITlnk.lnk"}, {"x.lnk.txt", "c:\\links", "x.lnk.txt.lnk"},
    };
    for (const auto& c : cases) {
        QString shown;
        open([&](Skat* f) {
            f->Text2->setText(QString::fromUtf8(c.name));
            f->Text1->setText(QString::fromUtf8(c.folder));
            f->ok->click();
            // Read after OK, so it shows the completed name.
            shown = f->Text2->text();
            EXPECT_FALSE(f->isVisible()) << c.name;
        });
        EXPECT_EQ(shown, QString::fromUtf8(c.file)) << c.name;
        const QString link = env->host("C:\\LINKS") + "/" + QString::fromUtf8(c.file);
        const plat::ShortcutTarget t = plat::readShortcut(link);
        EXPECT_TRUE(t.ok) << c.name;
        EXPECT_EQ(t.path, target) << c.name;
    }
    EXPECT_TRUE(env->dialogs.messages.empty());
}

TEST_F(SkatTest, AShortcutButtonOpensItsTarget) {
    open([&](Skat* f) {
        f->Text1->setText("C:\\LINKS");
        f->ok->click();
    });
    const QString link = "C:\\LINKS\\EDIT.lnk";
    // Marked executable so the launcher can start the target.
    QFile::setPermissions(env->host(target), QFile::permissions(env->host(target)) | QFileDevice::ExeOwner);
    choose(link);
    // The button starts the link itself; launchPlan then shows the real launcher resolving it to
    // the target with no error.
    buttons::buttonsOf(*w).btn_Click(0);
    ASSERT_EQ(env->launcher.executed.size(), 1u);
    EXPECT_EQ(env->launcher.executed[0].file, link);
    // What the real launcher starts for that file: the target itself.
    const plat::LaunchPlan plan = plat::launchPlan("", env->launcher.executed[0].file, "", "");
    EXPECT_EQ(plan.error, 0);
    EXPECT_EQ(plan.program, env->host(target));
}

TEST_F(SkatTest, AnExistingFileIsReplacedOnlyAfterYes) {
    const QString existing = env->host("C:\\LINKS\\EDIT.lnk");
    testenv::writeFile(existing, "keep me");
    // No comes first, then Yes, on the same existing file.
    for (int answer : {plat::vbNo, plat::vbYes}) {
        env->dialogs.msgAnswers = {answer};
        bool stillOpen = false;
        open([&](Skat* f) {
            f->Text1->setText("C:\\LINKS");
            f->ok->click();
            stillOpen = f->isVisible();
        });
        ASSERT_FALSE(env->dialogs.messages.empty());
        EXPECT_EQ(env->dialogs.messages.back().text,
                  "C:\\LINKS\\EDIT.lnk は既に存在します。\n上書きしますか？");
        EXPECT_EQ(env->dialogs.messages.back().style, plat::vbYesNo | plat::vbQuestion);
        if (answer == plat::vbNo) {
            EXPECT_TRUE(stillOpen); // the user may type another name
            EXPECT_EQ(testenv::readFile(existing), "keep me");
        } else {
            EXPECT_FALSE(stillOpen);
            // After Yes the old file is replaced by a link to the target.
            EXPECT_EQ(plat::readShortcut(existing).path, target);
        }
    }
}

// Both failures close the form with the same system-modal error message and leave no file behind.
TEST_F(SkatTest, FailureIsReportedAndNothingIsLeft) {
    const struct {
        const char* what;
        std::function<void()> prepare;
        const char* folder;
    } cases[] = {
        {"target gone", [&] { QFile::remove(env->host(target)); }, "C:\\LINKS"},
        {"folder missing", [] {}, "C:\\NOWHERE"},
    };
    for (const auto& c : cases) {
        // SetUp runs again for each case so the target removed by an earlier case is written back.
        SetUp();
        env->dialogs.messages.clear();
        c.prepare();
        bool closed = false;
        open([&](Skat* f) {
            f->Text1->setText(c.folder);
            f->ok->click();
            closed = !f->isVisible();
        });
        EXPECT_TRUE(closed) << c.what;
        ASSERT_EQ(env->dialogs.messages.size(), 1u) << c.what;
        EXPECT_EQ(env->dialogs.messages[0].text, "ショートカットの作成に失敗しました");
        EXPECT_EQ(env->dialogs.messages[0].title, "エラー");
        EXPECT_EQ(env->dialogs.messages[0].style, plat::vbOKOnly | plat::vbSystemModal);
        // Hidden files are listed too, so no partial file is left in C:\LINKS.
        EXPECT_TRUE(QDir(env->host("C:\\LINKS")).entryList(QDir::Files | QDir::Hidden).isEmpty()) << c.what;
        EXPECT_FALSE(QFileInfo::exists(env->host("C:\\NOWHERE"))) << c.what;
    }
}

TEST_F(SkatTest, CancelWritesNothing) {
    open([&](Skat* f) {
        f->Text1->setText("C:\\LINKS");
        f->no->click();
        EXPECT_FALSE(f->isVisible());
    });
    EXPECT_TRUE(QDir(env->host("C:\\LINKS")).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(SkatTest, ADriveThatIsNotReadyIsReportedAndTheListsStay) {
    // A temporary folder linked as drive d: stands for a medium; it is held by a raw pointer so it
    // can be deleted while the form is open.
    auto* media = new QTemporaryDir;
    ASSERT_TRUE(QFile::link(media->path(), env->home() + "/dosdevices/d:"));
    open([&](Skat* f) {
        f->Dir1->setPath("C:\\LINKS");
        ASSERT_GE(f->Drive1->findData("d"), 0);
        delete media; // the medium is taken out while the dialog is open
        // Choosing the now empty d: gives one message, and the drive list returns to c: while the
        // folder list and destination keep C:\LINKS.
        f->Drive1->setCurrentIndex(f->Drive1->findData("d"));
        ASSERT_EQ(env->dialogs.messages.size(), 1u);
        EXPECT_EQ(env->dialogs.messages[0].text, "デバイスが準備されていません");
        EXPECT_EQ(f->Drive1->drive(), "c:");
        EXPECT_EQ(f->Dir1->path(), "C:\\LINKS");
        EXPECT_EQ(f->Text1->text(), "C:\\LINKS");
    });
}

} // namespace
