// The store without a window: a page read whole, a damaged page never written over unchanged and
// kept once before its first rewrite, buttons on drives and folders that are not there now.
#include "core/pageshift.h"
#include "core/store.h"
#include "corefixture.h"
#include "platform/filesystem/drives.h"
#include "platform/filesystem/errors.h"
#include "platform/filesystem/files.h"
#include "platform/formats/codepage.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using coretest::sjis;

class StoreTest : public coretest::CoreTest {
  protected:
    core::Store store;
    QStringList entry(const QString& path, const QString& caption) { return {path, "", caption, " 0"}; }
    // n complete entries, every one of an existing file.
    QStringList entries(int n) {
        const QString a = makeTarget("C:\\DATA\\A.TXT"), b = makeTarget("C:\\DATA\\B.TXT");
        QStringList out;
        for (int i = 0; i < n; ++i)
            out += entry(i % 2 ? b : a, QStringLiteral("e%1").arg(i));
        return out;
    }

    // What cannot be read under a data file's name.
    enum class Unreadable { Folder, Pipe, LoopingLink };
    static const char* nameOf(Unreadable kind) {
        return kind == Unreadable::Folder ? "a folder"
               : kind == Unreadable::Pipe ? "a pipe"
                                          : "a link that loops";
    }
    // Makes one under name in C:\WINDOWS (a folder holds a file) and returns its inode.
    ino_t makeUnreadable(const QString& name, Unreadable kind) {
        const QByteArray path = QFile::encodeName(windowsFile(name));
        if (kind == Unreadable::Folder)
            testenv::writeFile(windowsFile(name) + "/inside.txt", "inside");
        else if (kind == Unreadable::Pipe)
            EXPECT_EQ(::mkfifo(path.constData(), 0644), 0);
        else
            EXPECT_EQ(::symlink(path.constData(), path.constData()), 0);
        return inodeOf(name);
    }
    // The entry itself, 0 when there is none.
    ino_t inodeOf(const QString& name) const {
        struct stat st {};
        return ::lstat(QFile::encodeName(windowsFile(name)).constData(), &st) == 0 ? st.st_ino : 0;
    }
    // A page file or the settings file that could not be read, and a change to write over it.
    struct Rewrite {
        QString file;
        std::function<void()> read, change, save;
        std::function<void()> expectWritten; // the file holds the change
    };
    Rewrite pageRewrite() {
        return {"znP1.ini", [this] { store.showPage(store.readPage(1)); },
                [this] { store.pageName = QStringLiteral("変えた"); }, [this] { store.savePage(); },
                [this] {
                    EXPECT_EQ(windowsFileBytes("znP1.ini"),
                              sjis(core::formatPage(QStringLiteral("変えた"), store.page.entries())));
                }};
    }
    Rewrite settingsRewrite() {
        return {"zns14.ini", [this] { store.settingsRead(core::Settings(), true); },
                [this] { store.settings.width = 1400; }, [this] { store.saveSettings(); },
                [this] { EXPECT_EQ(plat::decodeLines(windowsFileBytes("zns14.ini")).value(2), " 1400"); }};
    }
};

TEST_F(StoreTest, ADamagedPageIsLoadedAsFarAsItGoesAndKeptUntilTheUserChangesIt) {
    const struct {
        const char* what;
        QString count;
        int complete;   // entries that follow the name
        int extraLines; // lines of an entry cut short after them
        int shown;      // buttons the page shows
        bool damaged;
    } cases[] = {
        {"count abc before 5 entries", "abc", 5, 0, 5, true},
        {"count 0 before 5 entries", " 0", 5, 0, 5, true},
        {"count 1 before 5 entries", " 1", 5, 0, 5, true},
        {"the empty marker before entries", " 999", 5, 0, 5, true},
        {"fewer entries than announced", " 6", 5, 0, 5, true},
        {"an entry cut short", " 4", 4, 2, 4, true},
        {"1,500 entries", " 1499", 1500, 0, core::MaxButtons, true},
        {"50,000 entries", " 49999", 50000, 0, core::MaxButtons, true},
        {"a whole page", " 4", 5, 0, 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshHome();
        QStringList lines{c.count, "P"};
        lines += entries(c.complete);
        for (int i = 0; i < c.extraLines; ++i)
            lines << QStringLiteral("cut");
        const QByteArray original = sjis(lines);
        writeWindowsFile("znP1.ini", original);

        const core::LoadedPage page = store.readPage(1);
        EXPECT_EQ(page.damaged, c.damaged);
        EXPECT_EQ(int(page.buttons.size()), c.shown);
        EXPECT_EQ(page.held, c.complete);
        store.showPage(page);
        EXPECT_EQ(store.page.btnCount, c.shown);
        // Shown and saved without a change: the file is as it was, and nothing is kept beside it.
        EXPECT_TRUE(store.commit().empty());
        if (c.damaged) {
            EXPECT_EQ(windowsFileBytes("znP1.ini"), original);
        }
        EXPECT_FALSE(QFileInfo::exists(windowsFile("znP1.ini.damaged")));

        // A change: the original is kept whole beside the file first, then the page is written.
        store.pageName = QStringLiteral("変えた");
        EXPECT_TRUE(store.commit().empty());
        EXPECT_EQ(windowsFileBytes("znP1.ini"),
                  sjis(core::formatPage(QStringLiteral("変えた"), store.page.entries())));
        EXPECT_EQ(QFileInfo::exists(windowsFile("znP1.ini.damaged")), c.damaged);
        if (c.damaged) {
            EXPECT_EQ(windowsFileBytes("znP1.ini.damaged"), original);
        }
    }
}

TEST_F(StoreTest, TheFirstKeptCopyIsNeverReplacedByALaterOne) {
    const QByteArray first = sjis(QStringList{" 3", "first"} + entries(1));
    writeWindowsFile("znP1.ini", first);
    store.showPage(store.readPage(1));
    store.pageName = "a";
    ASSERT_TRUE(store.commit().empty());
    const QByteArray second = sjis(QStringList{" 5", "second"} + entries(2));
    writeWindowsFile("znP1.ini", second);
    store.showPage(store.readPage(1));
    store.pageName = "b";
    ASSERT_TRUE(store.commit().empty());
    EXPECT_EQ(windowsFileBytes("znP1.ini.damaged"), first);
}

TEST_F(StoreTest, AButtonStaysWhileItsDriveOrFolderCannotBeReached) {
    const QString there = makeTarget("C:\\DATA\\THERE.TXT");
    // A drive letter whose link leads nowhere, as a stick that is not plugged in.
    ASSERT_TRUE(QFile::link(env->home() + "/no-such-medium", env->home() + "/dosdevices/u:"));
    const struct {
        const char* what;
        QString path;
        bool kept;
        bool unavailable;
    } cases[] = {
        {"a file that is there", there, true, false},
        {"a drive whose link leads nowhere", "U:\\MUSIC\\song.mp3", true, true},
        {"a drive letter without an entry", "Q:\\share\\doc.txt", true, true},
        {"a folder that is not there", "C:\\STICK\\SUB\\a.txt", true, true},
        {"a file gone from a folder that is there", "C:\\DATA\\GONE.TXT", false, false},
        {"a file gone from a drive's root", "C:\\GONE.TXT", false, false},
    };
    QStringList lines{QStringLiteral(" %1").arg(std::size(cases) - 1), "P"};
    for (const auto& c : cases)
        lines += entry(c.path, QString::fromLatin1(c.what));
    writeWindowsFile("znP1.ini", sjis(lines));
    const core::LoadedPage page = store.readPage(1);
    EXPECT_FALSE(page.damaged);
    size_t k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(core::targetUnreachable(c.path), c.unavailable);
        if (!c.kept) continue;
        ASSERT_LT(k, page.buttons.size());
        EXPECT_EQ(page.buttons[k].path, c.path);
        EXPECT_EQ(bool(page.unavailable[k]), c.unavailable);
        ++k;
    }
    EXPECT_EQ(k, page.buttons.size());
    EXPECT_EQ(page.dropped, 2);
    // Saved, the buttons that wait for their drive stay in the file; only the gone ones go.
    store.showPage(page);
    ASSERT_TRUE(store.commit().empty());
    const QStringList saved = plat::decodeLines(windowsFileBytes("znP1.ini"));
    EXPECT_TRUE(saved.contains("U:\\MUSIC\\song.mp3"));
    EXPECT_TRUE(saved.contains("C:\\STICK\\SUB\\a.txt"));
    EXPECT_FALSE(saved.contains("C:\\DATA\\GONE.TXT"));
}

// A load resolves each target once, sharing drives and folders between its buttons. What it
// keeps, marks as waiting for its drive or folder and drops is what each target's path gives
// alone; nothing it found outlives it, so that a medium plugged in and a folder made between two
// loads are seen by the second.
TEST_F(StoreTest, ALoadKeepsMarksAndDropsAsEachPathAloneAndRemembersNothingAfterwards) {
    makeTarget("C:\\DATA\\There.txt");
    makeTarget("C:\\DATA\\Sub\\deep.txt");
    makeTarget("C:\\ROOT.TXT");
    // U: leads to where a stick is mounted while it is plugged in.
    const QString stick = env->home() + "/stick";
    ASSERT_TRUE(QFile::link(stick, env->home() + "/dosdevices/u:"));
    enum Result { Shown, Waiting, Dropped };
    const struct {
        const char* path;
        Result first, second; // before and after the stick and the folder come
    } cases[] = {
        {"C:\\DATA\\THERE.TXT", Shown, Shown},
        {"c:\\data\\there.txt", Shown, Shown},
        {"C:\\DATA\\GONE.TXT", Dropped, Dropped}, // gone from a folder that is there
        {"C:\\data\\Gone2.txt", Dropped, Dropped},
        {"C:\\DATA\\SUB", Shown, Shown},
        {"C:\\data\\sub\\DEEP.TXT", Shown, Shown},
        {"C:\\DATA\\SUB\\gone.txt", Dropped, Dropped},
        {"C:\\MISSING\\a.txt", Waiting, Shown}, // a folder that is not there (yet)
        {"C:\\missing\\B.TXT", Waiting, Dropped},
        {"C:\\DATA\\THERE.TXT\\x.txt", Waiting, Waiting}, // its "folder" is a file
        {"C:\\GONE.TXT", Dropped, Dropped},
        {"C:\\ROOT.TXT", Shown, Shown},
        {"U:\\MUSIC\\song.mp3", Waiting, Shown}, // a drive without its medium (yet)
        {"U:\\other.mp3", Waiting, Dropped},
        {"Q:\\doc.txt", Waiting, Waiting}, // a letter without an entry
    };
    QStringList lines{QStringLiteral(" %1").arg(std::size(cases) - 1), "P"};
    for (const auto& c : cases)
        lines += entry(c.path, QString::fromLatin1(c.path));
    writeWindowsFile("znP1.ini", sjis(lines));
    for (const bool second : {false, true}) {
        SCOPED_TRACE(second ? "second load" : "first load");
        if (second) {
            testenv::writeFile(stick + "/MUSIC/song.mp3", "x");
            makeTarget("C:\\MISSING\\a.txt");
        }
        const core::LoadedPage page = store.readPage(1);
        size_t k = 0;
        int dropped = 0;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.path);
            const Result want = second ? c.second : c.first;
            // As the path alone gives it.
            const bool there = plat::DirExists(c.path, 62);
            EXPECT_EQ(want, there ? Shown : core::targetUnreachable(c.path) ? Waiting : Dropped);
            if (want == Dropped) {
                ++dropped;
                continue;
            }
            ASSERT_LT(k, page.buttons.size());
            EXPECT_EQ(page.buttons[k].path, c.path);
            EXPECT_EQ(bool(page.unavailable[k]), want == Waiting);
            ++k;
        }
        EXPECT_EQ(k, page.buttons.size());
        EXPECT_EQ(page.dropped, dropped);
    }
}

TEST_F(StoreTest, AnUnreadableSettingsFileIsMovedAsideNotWrittenOver) {
    // A link that loops: nothing can be read through it.
    ASSERT_TRUE(QFile::link("zns14.ini", windowsFile("zns14.ini")));
    store.settingsRead(core::Settings(), true);
    EXPECT_TRUE(store.commit().empty());
    EXPECT_TRUE(QFileInfo(windowsFile("zns14.ini")).isSymLink()); // unchanged: left as it was
    store.settings.width = 1400;
    EXPECT_TRUE(store.commit().empty());
    EXPECT_TRUE(QFileInfo(windowsFile("zns14.ini.damaged")).isSymLink());
    EXPECT_EQ(plat::decodeLines(windowsFileBytes("zns14.ini")).value(2), " 1400");
}

// A page or settings file that could not be read, at its first rewrite: the original (the very
// entry) is kept under ".damaged", the new file takes the name, and at no moment is either gone.
TEST_F(StoreTest, AnUnreadableFileIsKeptWholeAsTheNewOneTakesItsName) {
    for (const bool settingsFile : {false, true})
        for (const Unreadable kind : {Unreadable::Folder, Unreadable::Pipe, Unreadable::LoopingLink}) {
            SCOPED_TRACE(std::string(settingsFile ? "the settings file, " : "a page file, ") + nameOf(kind));
            freshHome();
            store = core::Store();
            const Rewrite r = settingsFile ? settingsRewrite() : pageRewrite();
            const QString kept = r.file + ".damaged";
            const ino_t original = makeUnreadable(r.file, kind);
            r.read();
            r.change();

            // A full disk: the new file cannot be written, and the original stays where it was,
            // nothing beside it.
            plat::setWriteFailureAfter(0);
            EXPECT_THROW(r.save(), plat::RuntimeError);
            plat::setWriteFailureAfter(-1);
            EXPECT_EQ(inodeOf(r.file), original);
            EXPECT_EQ(inodeOf(kept), ino_t(0));

            // The next save writes it.
            r.save();
            r.expectWritten();
            EXPECT_EQ(inodeOf(kept), original) << "the entry itself is kept";
            if (kind == Unreadable::Folder) {
                EXPECT_EQ(testenv::readFile(windowsFile(kept) + "/inside.txt"), "inside");
            } else {
                struct stat st {};
                ASSERT_EQ(::lstat(QFile::encodeName(windowsFile(kept)).constData(), &st), 0);
                EXPECT_TRUE(kind == Unreadable::Pipe ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode));
            }
            const QStringList beside =
                QDir(env->windowsHost()).entryList({"." + r.file + "*"}, QDir::AllEntries | QDir::Hidden);
            EXPECT_TRUE(beside.isEmpty()) << beside.join(' ').toStdString();

            // A later file that cannot be read never replaces the one kept: it is not written over.
            QFile::remove(windowsFile(r.file));
            const ino_t later = makeUnreadable(r.file, Unreadable::Pipe);
            r.read();
            r.change();
            try {
                r.save();
                ADD_FAILURE() << "written over";
            } catch (const plat::RuntimeError& e) {
                EXPECT_TRUE(e.text().contains(QStringLiteral("既にあります"))) << e.text().toStdString();
            }
            EXPECT_EQ(inodeOf(r.file), later);
            EXPECT_EQ(inodeOf(kept), original);
        }
}

// A first rewrite of an unreadable page killed half-way: a pipe or a link has its second name
// under ".damaged" already; a folder has swapped names with the new file and stands under that
// file's hidden name. The next start and the next save go on from there, the original kept.
TEST_F(StoreTest, AFirstRewriteCutShortByAKillIsFinishedByTheNextStartAndSave) {
    for (const Unreadable kind : {Unreadable::Folder, Unreadable::Pipe, Unreadable::LoopingLink}) {
        SCOPED_TRACE(nameOf(kind));
        freshHome();
        store = core::Store();
        const Rewrite r = pageRewrite();
        const QString kept = r.file + ".damaged";
        const ino_t original = makeUnreadable(r.file, kind);
        const QByteArray written = sjis({"0", "新しい"});
        if (kind == Unreadable::Folder) {
            ASSERT_TRUE(QDir().rename(windowsFile(r.file), windowsFile("." + r.file + ".zelnori~Ab12Cd")));
            writeWindowsFile(r.file, written);
        } else {
            ASSERT_EQ(::link(QFile::encodeName(windowsFile(r.file)).constData(),
                             QFile::encodeName(windowsFile(kept)).constData()),
                      0);
        }
        plat::ChDrive("C");
        plat::ChDir(plat::GetWindowsDirectory());
        core::recoverInterruptedChanges();
        if (kind == Unreadable::Folder) {
            EXPECT_EQ(inodeOf(kept), original) << "the folder has its kept name";
            EXPECT_EQ(windowsFileBytes(r.file), written);
        } else {
            EXPECT_EQ(inodeOf(r.file), original);
            r.read();
            r.change();
            EXPECT_NO_THROW(r.save());
            r.expectWritten();
            EXPECT_EQ(inodeOf(kept), original) << "the entry itself is kept";
        }
        const QStringList beside =
            QDir(env->windowsHost()).entryList({"." + r.file + "*"}, QDir::AllEntries | QDir::Hidden);
        EXPECT_TRUE(beside.isEmpty()) << beside.join(' ').toStdString();
    }
}

TEST_F(StoreTest, NothingIsWrittenOnceFrozen) {
    writeWindowsFile("znP1.ini", sjis({"999", "P"}));
    store.showPage(store.readPage(1));
    store.freeze();
    store.pageName = "changed after the end";
    store.settings.width = 1400;
    EXPECT_TRUE(store.commit().empty());
    EXPECT_EQ(windowsFileBytes("znP1.ini"), sjis({"999", "P"}));
    EXPECT_FALSE(QFileInfo::exists(windowsFile("zns14.ini")));
}

} // namespace
