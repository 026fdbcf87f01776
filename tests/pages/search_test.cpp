// The file search's walk: order, depth, filter, hidden and system entries, links, folders that
// cannot be read, the kernel's file systems and the progress over the root's subfolders.
#include "pages/filesearch.h"
#include "pagesfixture.h"
#include "platform/filesystem/drives.h"
#include "platform/filesystem/folderscan.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using core::searchFiles;
using core::SearchHooks;
using core::SearchResult;

class SearchWalk : public testenv::EnvTest {
  protected:
    // A drive T: of its own, so that nothing else of the data home is in the way.
    void SetUp() override {
        tree_ = env->folderDrive('t', "tree");
        ASSERT_FALSE(tree_.isEmpty());
    }

    // Makes the entries given by path below the drive's root: a folder when it ends with "/".
    void make(const QStringList& entries) const {
        for (const QString& e : entries) {
            if (e.endsWith('/'))
                ASSERT_TRUE(QDir().mkpath(tree_ + "/" + e));
            else
                testenv::writeFile(tree_ + "/" + e, "x");
        }
    }
    // Stores DOS attribute bits for an entry, as SetAttr would.
    void attributes(const QString& entry, const char* value) const {
        const QByteArray host = QFile::encodeName(tree_ + "/" + entry);
        ASSERT_EQ(::setxattr(host.constData(), "user.DOSATTRIB", value, strlen(value), 0), 0);
    }
    void link(const QString& target, const QString& entry) const {
        ASSERT_TRUE(QFile::link(target, tree_ + "/" + entry)) << entry.toStdString();
    }
    QString host(const QString& entry) const { return tree_ + "/" + entry; }

    QString tree_;
};

TEST_F(SearchWalk, HitsComeRootFirstThenDepthFirstWithEachFoldersFilesBeforeItsSubfolders) {
    make({"b.exe",
          "A.EXE",
          "_u.exe",
          "c.txt",
          "ぬも.exe", //
          "Zeta/z.EXE",
          "beta/",
          "alpha/x.exe",
          "alpha/a.exe",
          "alpha/readme.txt",
          "alpha/.dot.exe",
          "alpha/hidden.exe",
          "alpha/system.exe",
          "alpha/deep/y.exe",
          "alpha/deep/one/only.exe",
          "alpha/.hid/h.exe",
          "alpha/sys/s.exe",
          "alpha/.plain/p.exe",
          ".cache/c.exe",
          "alpha/x.exe.txt"});
    attributes("alpha/hidden.exe", "0x22");
    attributes("alpha/system.exe", "0x24");
    attributes("alpha/sys", "0x4");
    attributes("alpha/.plain", "0x0"); // stored attributes outweigh the dot

    const QStringList expected = {
        "T:\\_u.exe",
        "T:\\A.EXE",
        "T:\\b.exe",
        "T:\\ぬも.exe",
        "T:\\alpha\\.dot.exe",
        "T:\\alpha\\a.exe",
        "T:\\alpha\\hidden.exe",
        "T:\\alpha\\system.exe",
        "T:\\alpha\\x.exe",
        "T:\\alpha\\.plain\\p.exe",
        "T:\\alpha\\deep\\y.exe",
        "T:\\alpha\\deep\\one\\only.exe", // a level-2 folder with a single subfolder is descended
        "T:\\Zeta\\z.EXE",
    };
    for (const char* pattern : {"*.exe", "*.EXE", "*.Exe"}) {
        const SearchResult r = searchFiles("T:\\", pattern);
        EXPECT_EQ(r.outcome, SearchResult::Finished);
        EXPECT_EQ(r.hits, expected) << pattern;
    }
}

TEST_F(SearchWalk, PatternsFilterAsTheFileListDoes) {
    make({"a.exe", "b.com", "c.txt", "noext", "sub/d.COM", "sub/e.ex", "sub/Exe.bat", "sub/f.exe.bak"});
    const struct {
        const char* pattern;
        QStringList hits;
    } cases[] = {
        {"*.exe;*.COM", {"T:\\a.exe", "T:\\b.com", "T:\\sub\\d.COM"}},
        {"?.ex?", {"T:\\a.exe", "T:\\sub\\e.ex"}},
        {"*.", {"T:\\noext"}},
        {"exe.*", {"T:\\sub\\Exe.bat"}},
        {"*",
         {"T:\\a.exe", "T:\\b.com", "T:\\c.txt", "T:\\noext", "T:\\sub\\d.COM", "T:\\sub\\e.ex",
          "T:\\sub\\Exe.bat", "T:\\sub\\f.exe.bak"}},
        {"zz*", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(searchFiles("T:\\", c.pattern).hits, c.hits) << c.pattern;
}

TEST_F(SearchWalk, ANameWhoseWindowsPathWouldNameAnotherFileIsNotListed) {
    make({"a/b.exe", "good.exe", "x/in.exe"});
    const struct {
        const char* why;
        QByteArray entry; // made below the root, a folder when it ends with "/"
    } cases[] = {
        {"a backslash, naming a\\b.exe", "a\\b.exe"},
        {"a backslash in a folder's name", "x\\y/z.exe"},
        {"bytes that are not UTF-8", "\xff\xfe.exe"},
        {"a folder named in another encoding", "\x83\x5c/w.exe"},
    };
    for (const auto& c : cases) {
        const QByteArray path = QFile::encodeName(tree_) + "/" + c.entry;
        const qsizetype slash = c.entry.lastIndexOf('/');
        if (slash >= 0) {
            ASSERT_EQ(::mkdir((QFile::encodeName(tree_) + "/" + c.entry.left(slash)).constData(), 0755), 0)
                << c.why;
        }
        if (!c.entry.endsWith('/')) {
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            ASSERT_GE(fd, 0) << c.why;
            ::close(fd);
        }
    }
    const QStringList hits = searchFiles("T:\\", "*.exe").hits;
    EXPECT_EQ(hits, QStringList({"T:\\good.exe", "T:\\a\\b.exe", "T:\\x\\in.exe"}));
    // Every path listed leads back to the file found.
    for (const QString& hit : hits)
        EXPECT_TRUE(QFileInfo(plat::hostPath(hit)).isFile()) << hit.toStdString();
}

TEST_F(SearchWalk, ReachesSixFolderLevelsBelowTheRootAndNoDeeper) {
    make({"f0.exe", "1/f1.exe", "1/2/3/4/5/6/f6.exe", "1/2/3/4/5/6/7/f7.exe", "1/2/3/4/5/6/7/8/f8.exe"});
    EXPECT_EQ(searchFiles("T:\\", "*.exe").hits,
              QStringList({"T:\\f0.exe", "T:\\1\\f1.exe", "T:\\1\\2\\3\\4\\5\\6\\f6.exe"}));
    // The depth is the walk's parameter; 0 reads the root alone.
    EXPECT_EQ(searchFiles("T:\\", "*.exe", 0).hits, QStringList({"T:\\f0.exe"}));
    EXPECT_EQ(searchFiles("T:\\", "*.exe", 1).hits, QStringList({"T:\\f0.exe", "T:\\1\\f1.exe"}));
}

TEST_F(SearchWalk, LinksToFoldersAreNotFollowedAndLinksToFilesAreFiles) {
    make({"loop/f.exe", "other/o.exe"});
    link(host("loop"), "loop/back");         // a loop back to its own folder
    link(host("other"), "loop/dir.exe");     // a folder link named like a hit
    link(host("loop/f.exe"), "loop/ln.exe"); // a file link
    link(host("gone"), "loop/broken.exe");   // read as a file, as the file list reads it
    link(host("."), "root");                 // the root itself
    const SearchResult r = searchFiles("T:\\", "*.exe");
    EXPECT_EQ(r.outcome, SearchResult::Finished);
    EXPECT_EQ(r.hits, QStringList({"T:\\loop\\broken.exe", "T:\\loop\\f.exe", "T:\\loop\\ln.exe",
                                   "T:\\other\\o.exe"}));
}

TEST_F(SearchWalk, AFolderThatCannotBeReadIsPassedOver) {
    make({"a/1.exe", "b/2.exe", "c/3.exe"});
    int asked = 0;
    SearchHooks hooks;
    // b goes away between the read of the root and its turn.
    hooks.keepGoing = [&] {
        if (asked++ == 0) QDir(host("b")).removeRecursively();
        return true;
    };
    const SearchResult r = searchFiles("T:\\", "*.exe", core::SearchDepth, hooks);
    EXPECT_EQ(r.outcome, SearchResult::Finished);
    EXPECT_EQ(r.hits, QStringList({"T:\\a\\1.exe", "T:\\c\\3.exe"}));
}

TEST_F(SearchWalk, NothingToSearchAndDrivesThatCannotBeRead) {
    make({"a.exe"});
    EXPECT_EQ(searchFiles("T:\\", "").outcome, SearchResult::EmptyPattern);
    EXPECT_EQ(searchFiles("T:\\", " ; ").outcome, SearchResult::EmptyPattern);
    const SearchResult missing = searchFiles("Q:\\", "*.exe");
    EXPECT_EQ(missing.outcome, SearchResult::RootUnreadable);
    EXPECT_TRUE(missing.hits.isEmpty());
    ASSERT_TRUE(QFile::link(env->home() + "/gone", env->home() + "/dosdevices/r:"));
    EXPECT_EQ(searchFiles("R:\\", "*.exe").outcome, SearchResult::RootUnreadable);
}

TEST_F(SearchWalk, TheKernelsFileSystemsAreNotEntered) {
    if (!QFileInfo::exists("/proc/version")) GTEST_SKIP() << "no /proc here";
    // Z:\ is the whole file system; one level down is enough to meet /proc/version.
    const SearchResult r = searchFiles("Z:\\", "version", 1);
    EXPECT_EQ(r.outcome, SearchResult::Finished);
    for (const QString& hit : r.hits)
        EXPECT_FALSE(hit.startsWith("Z:\\proc\\", Qt::CaseInsensitive)) << hit.toStdString();
    EXPECT_EQ(plat::FolderScan::open("Z:\\proc").state(), plat::FolderScan::State::Excluded);
    if (QFileInfo::exists("/sys/kernel")) {
        EXPECT_EQ(plat::FolderScan::open("Z:\\sys").state(), plat::FolderScan::State::Excluded);
    }
    EXPECT_EQ(plat::FolderScan::open("T:\\").state(), plat::FolderScan::State::Open);
}

// The progress measures the root's visible subfolders: the share done after each, rounded half
// to even; with one subfolder there is nothing to show.
TEST_F(SearchWalk, ProgressFollowsTheRootsSubfolders) {
    const struct {
        int folders;
        std::vector<int> shown;
    } cases[] = {
        {0, {}}, {1, {}}, {2, {0, 100}}, {3, {0, 50, 100}}, {9, {0, 12, 25, 38, 50, 62, 75, 88, 100}},
    };
    for (const auto& c : cases) {
        QDir(tree_).removeRecursively();
        QDir().mkpath(tree_);
        make({"root.exe", ".hidden/h.exe"});
        QStringList expected = {"T:\\root.exe"};
        for (int i = 0; i < c.folders; ++i) {
            make({QStringLiteral("d%1/s/f.exe").arg(i)});
            expected << QStringLiteral("T:\\d%1\\s\\f.exe").arg(i);
        }
        std::vector<int> shown;
        SearchHooks hooks;
        hooks.progress = [&](int p) { shown.push_back(p); };
        const SearchResult r = searchFiles("T:\\", "*.exe", core::SearchDepth, hooks);
        EXPECT_EQ(r.outcome, SearchResult::Finished) << c.folders;
        EXPECT_EQ(r.hits, expected) << c.folders;
        EXPECT_EQ(shown, c.shown) << c.folders;
    }
}

TEST_F(SearchWalk, StoppingKeepsTheHitsFoundSoFar) {
    make({"r.exe", "a/1.exe", "a/sub/2.exe", "b/3.exe", "c/4.exe"});
    int asked = 0;
    std::vector<int> shown;
    SearchHooks hooks;
    hooks.keepGoing = [&] { return ++asked <= 2; }; // a and a\sub, then no
    hooks.progress = [&](int p) { shown.push_back(p); };
    const SearchResult r = searchFiles("T:\\", "*.exe", core::SearchDepth, hooks);
    EXPECT_EQ(r.outcome, SearchResult::Stopped);
    EXPECT_EQ(r.hits, QStringList({"T:\\r.exe", "T:\\a\\1.exe", "T:\\a\\sub\\2.exe"}));
    EXPECT_EQ(shown, std::vector<int>({0}));
    EXPECT_EQ(asked, 3);
}

} // namespace
