// Export and import of the data files: an import replaces them whole, keeping today's files as
// a backup; a damaged text changes nothing; the running panel shows what it took.
#include "core/panelprefs.h"
#include "core/transfer.h"
#include "corefixture.h"
#include "platform/desktop/instance.h"
#include "platform/filesystem/backups.h"
#include "platform/filesystem/xdg.h"
#include "platform/formats/codepage.h"
#include "support/scoped.h"
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sys/stat.h>

using coretest::CoreTest;
using testenv::readFile;
using testenv::u;

namespace {

class TransferTest : public CoreTest {
  protected:
    // Collects the bytes of every data file that exists, keyed by name. Missing names are skipped,
    // so comparing two maps also checks which files exist.
    std::map<QString, QByteArray> dataFiles() const {
        std::map<QString, QByteArray> files;
        for (const QString& name : core::dataFileNames())
            if (QFileInfo::exists(windowsFile(name))) files[name] = windowsFileBytes(name);
        return files;
    }
    QString textFile() const { return env->home() + "/export.txt"; }
    // A later start's request that waits msLeft more for its answer.
    static QByteArray importRequest(qint64 msLeft = 20000) {
        // The request carries an absolute deadline on the machine's millisecond clock. msLeft at 0
        // or below gives a deadline already reached.
        return "import " + QByteArray::number(plat::machineMilliseconds() + msLeft);
    }
    // What a folder holds besides the data files (new files, staging folders left behind).
    static QStringList litter(const QString& folder) {
        // Lists every entry, hidden and system ones included, then drops the settings file, pages
        // znP0 to znP9 (one digit only) and SYSTEM. Anything left, such as a staging folder,
        // counts as litter.
        QStringList names =
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        names.removeIf([](const QString& n) {
            return n == "zns14.ini" || QRegularExpression("^znP\\d\\.ini$").match(n).hasMatch() ||
                   n == "SYSTEM";
        });
        return names;
    }
};

TEST_F(TransferTest, ExportThenImportElsewhereGivesTheSameFiles) {
    writeSettings(settings(3));
    writePage(1, "仕事", targets(3));
    // Bytes that are not valid Shift-JIS, and a page starting with a UTF-8 byte order mark, must
    // survive export and import unchanged, so the text carries the files' bytes rather than
    // decoded lines.
    writeWindowsFile("znP2.ini",
                     QByteArray("1\r\n\x82\xa0\xff\r\nC:\\X\r\n")); // not Shift-JIS throughout
    writeWindowsFile("znP3.ini", QByteArray("\xEF\xBB\xBF"
                                            "999\r\n✓"));
    const auto before = dataFiles();
    // An empty QString means success for the export, and for replaceDataFiles below.
    ASSERT_EQ(core::exportDataFiles(textFile()), QString());
    const QByteArray text = readFile(textFile());

    // The new home holds five pages. After the import only the text's three remain, so pages 4 and
    // 5 must be removed, not kept.
    freshHome();
    writeSettings(settings(5));
    for (int n = 1; n <= 5; ++n)
        writePage(n, QStringLiteral("旧%1").arg(n), targets(1));
    const auto old = dataFiles();
    testenv::writeFile(textFile(), text);
    const core::ImportRead read = core::readImportFile(textFile());
    ASSERT_EQ(read.error, QString());
    ASSERT_EQ(core::replaceDataFiles(read.files), QString());
    EXPECT_EQ(dataFiles(), before) << "pages the text has none of are gone";
    // Today's files are kept as they were.
    const QStringList days = QDir(plat::backupsHome()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(days.size(), 1);
    for (const auto& [name, bytes] : old)
        EXPECT_EQ(readFile(plat::backupsHome() + "/" + days[0] + "/" + name), bytes) << name.toStdString();
}

TEST_F(TransferTest, ADamagedTextChangesNothingAndNamesTheLine) {
    writeSettings(settings(1));
    writePage(1, "仕事", targets(2));
    ASSERT_EQ(core::exportDataFiles(textFile()), QString());
    QByteArray text = readFile(textFile());
    // Removing the six-byte "[end]" trailer leaves the text incomplete.
    text.chop(QByteArray("[end]\n").size()); // cut short
    testenv::writeFile(textFile(), text);
    const auto before = dataFiles();
    ASSERT_TRUE(start());
    const QString error = w->importFromOutside(readFile(textFile()), textFile());
    // The error names a line and says that nothing was changed.
    EXPECT_TRUE(error.contains(u("行目"))) << error.toStdString();
    EXPECT_TRUE(error.contains(u("何も変更していません"))) << error.toStdString();
    EXPECT_EQ(dataFiles(), before);
    // A refused import creates no backups folder at all.
    EXPECT_FALSE(QFileInfo::exists(plat::backupsHome())) << "no backup for an import that did not happen";
    // The request path reports failure as an answer starting with "error ".
    EXPECT_EQ(w->answerLaterStart(importRequest(), text).left(6), "error ");
    EXPECT_EQ(dataFiles(), before);
}

TEST_F(TransferTest, TheRunningPanelShowsWhatItTook) {
    // The text: two pages, the second on screen after the import is the first.
    writeSettings(settings(2, 1500));
    writePage(1, "取り込んだ", {{makeTarget("C:\\NEW\\A.TXT"), "新しい", {}}});
    writePage(2, "二", targets(1));
    ASSERT_EQ(core::exportDataFiles(textFile()), QString());
    const auto imported = dataFiles();
    const QByteArray text = readFile(textFile());

    freshHome();
    testenv::writeFile(textFile(), text);
    // The imported entry's target is made again in the fresh home before the import.
    makeTarget("C:\\NEW\\A.TXT");
    writeSettings(settings(1));
    writePage(1, "前の", targets(3));
    ASSERT_TRUE(start());
    const QByteArray answer = w->answerLaterStart(importRequest(), text);
    // A successful request is answered with exactly "ok".
    ASSERT_EQ(answer, "ok") << answer.toStdString();
    // The running panel reloads at once: page, captions, page count, width, title and the
    // page-change control for page 2 all show the imported set.
    EXPECT_EQ(w->store.pageName(), u("取り込んだ"));
    EXPECT_EQ(w->store.page().count(), 1);
    EXPECT_EQ(w->store.page().caption(0), u("新しい"));
    EXPECT_EQ(w->store.pageCount(), 2);
    EXPECT_EQ(w->Width(), 1500);
    EXPECT_EQ(w->windowTitle(), u("取り込んだ"));
    EXPECT_TRUE(w->Pchange[2]->text() == u("二"));
    // What it shows is what the files hold; its own end writes none of the old back.
    w->Form_Unload(false);
    EXPECT_EQ(dataFiles(), imported);
}

TEST_F(TransferTest, AnExportThatCannotBeWrittenWholeLeavesWhatWasThere) {
    writeSettings(settings(1));
    writePage(1, "仕事", targets(40));
    const QString earlier = env->home() + "/earlier.txt";
    testenv::writeFile(earlier, "an earlier export\n");
    const QString fresh = env->home() + "/fresh.txt";
    // One case overwrites an existing file and the other creates a new one; a failed export must
    // leave each as it was.
    for (const QString& file : {earlier, fresh}) {
        SCOPED_TRACE(file.toStdString());
        const QByteArray before = QFileInfo::exists(file) ? readFile(file) : QByteArray();
        // Writes fail once 100 bytes are written. The Finally object lifts the limit even if an
        // assertion ends the case early.
        plat::setWriteFailureAfter(100); // the disk fills up within the first block
        const testenv::Finally room([] { plat::setWriteFailureAfter(-1); });
        const QString error = core::exportDataFiles(file);
        EXPECT_TRUE(error.contains(file)) << error.toStdString();
        // The file exists afterwards only if it existed before (the earlier export's text is not
        // empty), and then with its old bytes.
        EXPECT_EQ(QFileInfo::exists(file), !before.isEmpty());
        if (!before.isEmpty()) {
            EXPECT_EQ(readFile(file), before);
        }
        // Any temporary file matching this pattern would be left behind by the failed write.
        EXPECT_EQ(QDir(env->home()).entryList({".*zelnori~*"}, QDir::Files | QDir::Hidden), QStringList())
            << "no new file left behind";
    }
}

TEST_F(TransferTest, WhatIsNoRegularFileIsRefusedAtOnceEitherWay) {
    writeSettings(settings(1));
    writePage(1, "仕事", targets(2));
    const QString pipe = env->home() + "/pipe";
    // Mode 0600; the pipe and the folder are each refused by both export and import.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString folder = env->home() + "/folder";
    QDir().mkpath(folder);
    // Larger than any export, claiming its size: refused before a byte is read.
    const QString huge = env->home() + "/huge.txt";
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // resize sets the size without writing content, so the file reports one byte more than the
        // import limit.
        ASSERT_TRUE(f.resize(core::MaxImportText + 1));
    }
    for (const QString& file : {pipe, folder}) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_FALSE(core::exportDataFiles(file).isEmpty());
        EXPECT_FALSE(core::readImportFile(file).error.isEmpty());
    }
    struct stat st {};
    // lstat, not stat, so a link put in the pipe's place would also fail the FIFO check below.
    ASSERT_EQ(::lstat(QFile::encodeName(pipe).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe is still a pipe";
    // /dev/zero is not a regular file, and huge exceeds the limit; both must be refused by the
    // import's read.
    for (const QString& file : {QStringLiteral("/dev/zero"), huge}) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_FALSE(core::readImportFile(file).error.isEmpty());
    }
}

TEST_F(TransferTest, ARequestItsSenderGaveUpOnChangesNothing) {
    writeSettings(settings(1));
    writePage(1, "取り込む", targets(1));
    ASSERT_EQ(core::exportDataFiles(textFile()), QString());
    const QByteArray text = readFile(textFile());
    // Page 1 changes after the export, so an import that went through would show in the files and
    // the page name.
    writePage(1, "今の", targets(2));
    const auto before = dataFiles();
    ASSERT_TRUE(start());
    // Past its time, or too close to it for the files to be written: the later start has told
    // its user already that the import may not have happened.
    for (const qint64 msLeft : {-5000, 0, 200}) {
        const QByteArray answer = w->answerLaterStart(importRequest(msLeft), text);
        EXPECT_EQ(answer.left(6), "error ") << msLeft;
    }
    // A deadline that is not a number is refused the same way.
    EXPECT_EQ(w->answerLaterStart("import soon", text).left(6), "error ");
    EXPECT_EQ(dataFiles(), before);
    EXPECT_EQ(w->store.pageName(), u("今の"));
}

TEST_F(TransferTest, AnImportThatCannotBeStagedWholeChangesNothing) {
    writeSettings(settings(3));
    for (int n = 1; n <= 3; ++n)
        writePage(n, QStringLiteral("頁%1").arg(n), targets(80));
    ASSERT_EQ(core::exportDataFiles(textFile()), QString());
    const core::ImportRead read = core::readImportFile(textFile());
    ASSERT_EQ(read.error, QString());
    writeSettings(settings(1));
    writePage(1, "今の", targets(1));
    // Removing pages 2 and 3 leaves the current set at settings plus one page, so any staged page
    // left in place would show up as a difference.
    QFile::remove(windowsFile("znP2.ini"));
    QFile::remove(windowsFile("znP3.ini"));
    const auto before = dataFiles();
    // The disk fills up with the staged set half written: the settings go in, a page does not.
    ASSERT_LT(read.files[0].bytes.size(), 1000);
    ASSERT_GT(read.files[1].bytes.size(), 1000);
    plat::setWriteFailureAfter(1000);
    const testenv::Finally room([] { plat::setWriteFailureAfter(-1); });
    // The settings fit under the 1000-byte limit but the first page does not. The replace fails
    // with the files untouched and no staging folder left behind.
    EXPECT_FALSE(core::replaceDataFiles(read.files).isEmpty());
    EXPECT_EQ(dataFiles(), before);
    EXPECT_EQ(litter(env->windowsHost()), QStringList());
}

// What a kill leaves at each moment of an import, and what the next start makes of it: the old
// set before the moment of change, the new set from then on.
TEST_F(TransferTest, AnImportCutShortIsThrownAwayOrCompletedByTheNextStart) {
    // The first line of the settings file is the page count ("2" old, "1" new), which the checks
    // below use to tell which set the start kept.
    const QByteArray oldSettings = plat::encodeLines(settings(2));
    const QByteArray newSettings = plat::encodeLines(settings(1, 1500));
    const QByteArray oldPage1 = plat::encodeLines({"999", "旧"}), newPage1 = plat::encodeLines({"999", "新"});
    struct Case {
        const char* what;
        QString folder;                   // the import's folder as the kill left it
        std::map<QString, QByteArray> in; // what it holds
        bool page1Moved;                  // the new first page had taken its name already
        bool newSet;                      // what the start must find
    };
    // ".zelnori-set.new" is a set still being staged, which the start throws away. ".zelnori-set"
    // is a set marked ready, which the start completes by moving its files in and deleting the
    // names listed in ".remove".
    const Case cases[] = {
        {"staged, not yet ready", ".zelnori-set.new", {{"zns14.ini", newSettings}}, false, false},
        {"staged whole, not yet ready",
         ".zelnori-set.new",
         {{"zns14.ini", newSettings}, {"znP1.ini", newPage1}, {".remove", "znP2.ini\n"}},
         false,
         false},
        {"ready, nothing moved",
         ".zelnori-set",
         {{"zns14.ini", newSettings}, {"znP1.ini", newPage1}, {".remove", "znP2.ini\n"}},
         false,
         true},
        {"ready, half moved",
         ".zelnori-set",
         {{"zns14.ini", newSettings}, {".remove", "znP2.ini\n"}},
         true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshHome();
        const QString w2 = env->windowsHost();
        testenv::writeFile(w2 + "/zns14.ini", oldSettings);
        // In the half-moved case, the new page 1 is already in place and missing from the folder,
        // so the start must not undo it.
        testenv::writeFile(w2 + "/znP1.ini", c.page1Moved ? newPage1 : oldPage1);
        testenv::writeFile(w2 + "/znP2.ini", plat::encodeLines({"999", "二"}));
        QDir().mkpath(w2 + "/" + c.folder);
        for (const auto& [name, bytes] : c.in)
            testenv::writeFile(w2 + "/" + c.folder + "/" + name, bytes);
        ASSERT_TRUE(start());
        // The panel is ended before the checks so the files reflect both what the start made of
        // them and what ending wrote.
        w->Form_Unload(false);
        EXPECT_EQ(litter(w2), QStringList());
        if (c.newSet) {
            EXPECT_EQ(readFile(w2 + "/znP1.ini"), newPage1);
            EXPECT_FALSE(QFileInfo::exists(w2 + "/znP2.ini"));
            EXPECT_EQ(plat::decodeLines(readFile(w2 + "/zns14.ini")).value(0).trimmed(), "1");
        } else {
            EXPECT_EQ(readFile(w2 + "/znP1.ini"), oldPage1);
            EXPECT_TRUE(QFileInfo::exists(w2 + "/znP2.ini"));
            EXPECT_EQ(plat::decodeLines(readFile(w2 + "/zns14.ini")).value(0).trimmed(), "2");
        }
    }
}

TEST_F(TransferTest, ThePanelsOwnChoicesTravelWithTheDataFilesWhereTheUserMadeAny) {
    const QString prefs = plat::configFilePath(core::PrefsFileName);
    // The third field is the lock; the panel shows it by enabling filein only when it is off.
    const core::PanelPrefs chosen{"HDMI-1", false, true};
    // Without a choice made the text is the one an earlier program writes (and reads).
    writeSettings(settings(1));
    writePage(1, u("仕事"), targets(2));
    ASSERT_EQ(core::exportDataFiles(textFile()), QString());
    const QByteArray plain = readFile(textFile());
    // With no choices file, the export has no choices section and equals the plain exportText of
    // the data files.
    EXPECT_FALSE(plain.contains("zelnori.ini"));
    EXPECT_EQ(plain, core::exportText(core::readDataFiles()));
    // With one, the choices follow the pages.
    testenv::writeFile(prefs, core::formatPrefs(chosen));
    ASSERT_EQ(core::exportDataFiles(textFile()), QString());
    const QByteArray text = readFile(textFile());
    // The choices follow the pages as a "[zelnori.ini]" section, each line prefixed with "| ",
    // placed last before "[end]".
    EXPECT_TRUE(text.contains("[zelnori.ini]\n| [panel]\n| monitor=HDMI-1\n")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("| locked=true\n[end]\n")) << text.toStdString();

    const struct {
        const char* what;
        QByteArray text;
        core::PanelPrefs after; // the choices the panel has once the import is taken
    } cases[] = {
        {"a text with the choices", text, chosen},
        {"a text without them (an earlier program's)", plain, {"DP-1", true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshHome(); // a configuration home of its own too
        const QString prefs = plat::configFilePath(core::PrefsFileName);
        const QByteArray own = core::formatPrefs({"DP-1", true, false});
        testenv::writeFile(prefs, own);
        writeSettings(settings(1));
        writePage(1, u("前の"), targets(3));
        ASSERT_TRUE(start());
        const QByteArray answer = w->answerLaterStart(importRequest(), c.text);
        ASSERT_EQ(answer, "ok") << answer.toStdString();
        EXPECT_EQ(w->store.prefs(), c.after);
        EXPECT_EQ(readFile(prefs), core::formatPrefs(c.after));
        EXPECT_EQ(w->store.pageName(), u("仕事"));
        // filein is enabled exactly when the lock is off.
        EXPECT_EQ(w->filein->isEnabled(), !c.after.locked) << "the panel shows the lock it took";
        EXPECT_EQ(litter(env->windowsHost()), QStringList());
        // The taken choices go straight to the configuration folder; no copy is left in the data
        // files' folder.
        EXPECT_FALSE(QFileInfo::exists(windowsFile(core::PrefsFileName))) << "nothing waits beside the pages";
        w->Form_Unload(false);
        // Ending the panel keeps the taken choices on disk.
        EXPECT_EQ(readFile(prefs), core::formatPrefs(c.after));
    }
}

TEST_F(TransferTest, DamagedChoicesInATextChangeNothingAndNameTheLine) {
    const QString prefs = plat::configFilePath(core::PrefsFileName);
    writeSettings(settings(1));
    writePage(1, u("仕事"), targets(2));
    testenv::writeFile(prefs, core::formatPrefs({"DP-1", true, false}));
    ASSERT_EQ(core::exportDataFiles(textFile()), QString());
    QByteArray text = readFile(textFile());
    text.replace("| locked=false", "| locked=perhaps");
    const auto before = dataFiles();
    const QByteArray ownBefore = readFile(prefs);
    ASSERT_TRUE(start());
    const QString error = w->importFromOutside(text, textFile());
    EXPECT_TRUE(error.contains(u("[zelnori.ini] の 4 行目"))) << error.toStdString();
    EXPECT_TRUE(error.contains(u("何も変更していません"))) << error.toStdString();
    EXPECT_EQ(dataFiles(), before);
    EXPECT_EQ(readFile(prefs), ownBefore);
}

TEST_F(TransferTest, ChoicesAnImportLeftBesideThePagesReachTheirFolderAtTheNextStart) {
    // A kill after the set was replaced, before the choices were in their folder.
    const QString prefs = plat::configFilePath(core::PrefsFileName);
    writeSettings(settings(1));
    writePage(1, u("仕事"), targets(1));
    // A choices file left beside the pages is what a kill between replacing the set and moving the
    // choices leaves.
    writeWindowsFile(core::PrefsFileName, core::formatPrefs({"HDMI-1", true, true}));
    ASSERT_TRUE(start());
    // The start takes those choices, writes them to the configuration folder and removes the copy
    // beside the pages.
    EXPECT_EQ(w->store.prefs(), (core::PanelPrefs{"HDMI-1", true, true}));
    EXPECT_EQ(readFile(prefs), core::formatPrefs({"HDMI-1", true, true}));
    EXPECT_FALSE(QFileInfo::exists(windowsFile(core::PrefsFileName)));
}

} // namespace
