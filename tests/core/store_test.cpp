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
    // A page file or the settings file that could not be read, and a change to write over it
    // (the change writes itself through; what it could not write is what it returns).
    struct Rewrite {
        QString file;
        std::function<void()> read;
        std::function<std::vector<core::SaveFailure>()> change;
        std::function<void()> expectWritten; // the file holds the change
    };
    Rewrite pageRewrite() {
        return {"znP1.ini", [this] { store.showPage(store.readPage(1)); },
                [this] { return store.renamePage(QStringLiteral("変えた")).failures; },
                [this] {
                    EXPECT_EQ(windowsFileBytes("znP1.ini"),
                              sjis(core::formatPage(QStringLiteral("変えた"), store.page().entries())));
                }};
    }
    Rewrite settingsRewrite() {
        return {"zns14.ini", [this] { store.settingsRead(core::Settings(), true); },
                [this] {
                    core::Settings s = store.settings();
                    s.width = 1400;
                    return store.setSettings(s).failures;
                },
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
        EXPECT_EQ(store.page().count(), c.shown);
        // Shown and saved without a change: the file is as it was, and nothing is kept beside it.
        EXPECT_TRUE(store.commit().empty());
        if (c.damaged) {
            EXPECT_EQ(windowsFileBytes("znP1.ini"), original);
        }
        EXPECT_FALSE(QFileInfo::exists(windowsFile("znP1.ini.damaged")));

        // A change: the original is kept whole beside the file first, then the page is written.
        EXPECT_TRUE(store.renamePage(QStringLiteral("変えた")).saved());
        EXPECT_EQ(windowsFileBytes("znP1.ini"),
                  sjis(core::formatPage(QStringLiteral("変えた"), store.page().entries())));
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
    ASSERT_TRUE(store.renamePage("a").saved());
    const QByteArray second = sjis(QStringList{" 5", "second"} + entries(2));
    writeWindowsFile("znP1.ini", second);
    store.showPage(store.readPage(1));
    ASSERT_TRUE(store.renamePage("b").saved());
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
    core::Settings wider = store.settings();
    wider.width = 1400;
    EXPECT_TRUE(store.setSettings(wider).saved());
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

            // A full disk: the new file cannot be written, and the original stays where it was,
            // nothing beside it.
            plat::setWriteFailureAfter(0);
            EXPECT_FALSE(r.change().empty());
            plat::setWriteFailureAfter(-1);
            EXPECT_EQ(inodeOf(r.file), original);
            EXPECT_EQ(inodeOf(kept), ino_t(0));

            // The next save writes it.
            EXPECT_TRUE(store.commit().empty());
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
            const std::vector<core::SaveFailure> refused = r.change();
            ASSERT_EQ(refused.size(), 1u) << "written over";
            EXPECT_TRUE(refused[0].why.contains(QStringLiteral("既にあります")))
                << refused[0].why.toStdString();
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
            EXPECT_TRUE(r.change().empty());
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
    store.showPage(store.readPage(1), core::Store::Write::Later);
    store.freeze();
    EXPECT_TRUE(store.renamePage("changed after the end").saved());
    core::Settings wider = store.settings();
    wider.width = 1400;
    EXPECT_TRUE(store.setSettings(wider).saved());
    EXPECT_TRUE(store.commit().empty());
    EXPECT_EQ(windowsFileBytes("znP1.ini"), sjis({"999", "P"}));
    EXPECT_FALSE(QFileInfo::exists(windowsFile("zns14.ini")));
}

// Every change of the buttons is one operation of the store: it applies its rule, is on disk
// when it returns, and tells the observers what changed.
TEST_F(StoreTest, EachChangeOfTheButtonsIsWrittenThroughAndTold) {
    const QString a = makeTarget("C:\\DATA\\A.TXT"), b = makeTarget("C:\\DATA\\B.TXT"),
                  c = makeTarget("C:\\DATA\\C.TXT");
    using Kind = core::StoreChange::Kind;
    const core::ButtonEntry ea{a, a, "A", 0}, eb{b, b, "B", 0}, ec{c, c, "C", 0};
    const struct {
        const char* what;
        std::function<core::Outcome()> change;
        Kind told;
        std::vector<core::ButtonEntry> after; // the page file's buttons
    } cases[] = {
        {"add", [&] { return store.addButton(ec); }, Kind::ButtonAdded, {ea, eb, ec}},
        {"remove", [&] { return store.removeButton(0); }, Kind::ButtonRemoved, {eb}},
        {"swap", [&] { return store.swapButtons(0, 1); }, Kind::ButtonsSwapped, {eb, ea}},
        {"retarget", [&] { return store.retarget(1, ec); }, Kind::ButtonChanged, {ea, ec}},
        {"move the target",
         [&] { return store.moveTarget(0, c); },
         Kind::ButtonChanged,
         {{c, a, "A", 0}, eb}},
        {"rename",
         [&] { return store.renameButton(1, "新しい"); },
         Kind::ButtonChanged,
         {ea, {b, b, "新しい", 0}}},
        {"change the icon",
         [&] { return store.changeIcon(0, "C:\\ICONS\\X.ICO", 4); },
         Kind::ButtonChanged,
         {{a, "C:\\ICONS\\X.ICO", "A", 4}, eb}},
    };
    std::vector<core::StoreChange> told;
    store.observe([&](const core::StoreChange& ch) { told.push_back(ch); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeWindowsFile("znP1.ini", sjis(core::formatPage("P", {ea, eb})));
        store.showPage(store.readPage(1));
        told.clear();
        const core::Outcome out = c.change();
        EXPECT_TRUE(out.saved());
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].kind, c.told);
        EXPECT_EQ(store.page().entries(), c.after);
        EXPECT_EQ(windowsFileBytes("znP1.ini"), sjis(core::formatPage("P", c.after))) << "on disk at once";
    }
}

TEST_F(StoreTest, ARefusedButtonChangesNothing) {
    const QString a = makeTarget("C:\\DATA\\A.TXT"), b = makeTarget("C:\\DATA\\B.TXT");
    std::vector<core::ButtonEntry> full;
    for (int i = 0; i < core::MaxButtons; ++i)
        full.push_back({QStringLiteral("C:\\DATA\\F%1.TXT").arg(i), "", "f", 0});
    const struct {
        const char* what;
        std::vector<core::ButtonEntry> page;
        std::function<core::Outcome()> change;
        core::Refusal refused;
    } cases[] = {
        {"the same target again",
         {{a, a, "A", 0}},
         [&] {
             return store.addButton({a, a, "again", 0});
         },
         core::Refusal::Duplicate},
        {"a line break in the target",
         {},
         [&] {
             return store.addButton({"C:\\DATA\\x\ny", "", "x", 0});
         },
         core::Refusal::LineBreak},
        {"a full page", full,
         [&] {
             return store.addButton({b, b, "B", 0});
         },
         core::Refusal::PageFull},
        {"a new target that is the button's own",
         {{a, a, "A", 0}},
         [&] {
             return store.retarget(0, {a, a, "A2", 0});
         },
         core::Refusal::Duplicate},
        {"a new target another button has",
         {{a, a, "A", 0}, {b, b, "B", 0}},
         [&] {
             return store.retarget(0, {b, b, "B2", 0});
         },
         core::Refusal::Duplicate},
        {"a caption with a line break",
         {{a, a, "A", 0}},
         [&] { return store.renameButton(0, "x\r\ny"); },
         core::Refusal::LineBreak},
        {"a new button whose icon file has a line break",
         {},
         [&] {
             return store.addButton({b, "C:\\ICONS\\x\ny.ico", "B", 0});
         },
         core::Refusal::LineBreak},
        {"a new target whose caption has a line break",
         {{a, a, "A", 0}},
         [&] {
             return store.retarget(0, {b, b, "B\r\n2", 0});
         },
         core::Refusal::LineBreak},
    };
    int told = 0;
    store.observe([&](const core::StoreChange&) { ++told; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray before = sjis(core::formatPage("P", c.page));
        writeWindowsFile("znP1.ini", before);
        core::LoadedPage p;
        p.number = 1;
        p.name = "P";
        p.buttons = c.page;
        p.storedEmpty = c.page.empty();
        store.showPage(p);
        told = 0;
        const core::Outcome out = c.change();
        EXPECT_EQ(out.refused, c.refused);
        EXPECT_EQ(told, 0);
        EXPECT_EQ(store.page().entries(), c.page);
        EXPECT_EQ(windowsFileBytes("znP1.ini"), before);
    }
}

TEST_F(StoreTest, ANewPageWhoseFileCannotBeMadeChangesNothing) {
    const QString a = makeTarget("C:\\DATA\\A.TXT");
    writeWindowsFile("znP1.ini", sjis(core::formatPage("P", {{a, a, "A", 0}})));
    store.showPage(store.readPage(1));
    store.pageNameRead(2, "二");
    plat::setWriteFailureAfter(0);
    const core::Outcome failed = store.addPage();
    plat::setWriteFailureAfter(-1);
    ASSERT_EQ(failed.failures.size(), 1u);
    EXPECT_TRUE(failed.failures[0].unchanged);
    EXPECT_EQ(store.pageCount(), 1);
    EXPECT_EQ(store.curPage(), 1);
    EXPECT_EQ(store.page().count(), 1);
    EXPECT_FALSE(QFileInfo::exists(windowsFile("znP2.ini")));

    EXPECT_TRUE(store.addPage().saved());
    EXPECT_EQ(store.pageCount(), 2);
    EXPECT_EQ(store.curPage(), 2);
    EXPECT_EQ(store.page().count(), 0);
    EXPECT_EQ(windowsFileBytes("znP2.ini"), sjis({"999", "二"}));
    EXPECT_EQ(plat::decodeLines(windowsFileBytes("zns14.ini")).value(0), " 2");
}

} // namespace
