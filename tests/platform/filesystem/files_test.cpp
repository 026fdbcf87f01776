// Files and attributes in DOS terms, on real temporary folders.
#include "platform/desktop/shell.h"
#include "platform/filesystem/drives.h"
#include "platform/filesystem/errors.h"
#include "platform/filesystem/files.h"
#include "platform/formats/shortcut.h"
#include "support/scoped.h"
#include "support/testenv.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

namespace {

using testenv::EnvTest;

using testenv::errorOf;

using testenv::enc;

// Stores the user.DOSATTRIB attribute with its length taken from the array, so a value with a NUL
// inside is written whole; a failed setxattr records a fatal failure naming the host path.
void setRaw(const QString& host, const QByteArray& value) {
    ASSERT_EQ(::setxattr(enc(host).constData(), "user.DOSATTRIB", value.constData(), size_t(value.size()), 0),
              0)
        << host.toStdString();
}

// The stored value, or "-" when there is none.
QByteArray raw(const QString& host) {
    // A value longer than these 256 bytes makes getxattr fail, so it reads back as "-" like a file
    // with nothing stored.
    char buf[256];
    const ssize_t n = ::getxattr(enc(host).constData(), "user.DOSATTRIB", buf, sizeof buf);
    // A negative count covers both "no such attribute" and any other failure; the length n keeps
    // NULs inside the value in the returned bytes.
    return n < 0 ? QByteArray("-") : QByteArray(buf, n);
}

// Fixture for tests that work inside C:\T, which is drive_c/T under the test's data home; many
// expectations depend on stored attribute values, so it needs user extended attributes.
class FilesTest : public EnvTest {
  protected:
    void SetUp() override {
        // Probes a scratch file with a throwaway attribute and removes the file before deciding,
        // so the probe leaves nothing behind either way.
        const QString probe = env->home() + "/xattr-probe";
        testenv::writeFile(probe, "");
        const bool ok = ::setxattr(enc(probe).constData(), "user.probe", "1", 1, 0) == 0;
        QFile::remove(probe);
        // Skipping in SetUp keeps the test body from running at all on such file systems.
        if (!ok) GTEST_SKIP() << "the temporary folder's file system keeps no user extended attributes";
    }
    // Host path below C:\T.
    QString t(const QString& rel = QString()) const {
        // An empty rel gives the T folder itself; otherwise one slash joins them, so t("sub/x") is
        // ".../drive_c/T/sub/x".
        return env->home() + "/drive_c/T" + (rel.isEmpty() ? QString() : "/" + rel);
    }
    // The default content "x" gives a one-byte file where only the file's presence matters.
    void file(const QString& rel, const QByteArray& bytes = "x") { testenv::writeFile(t(rel), bytes); }
    // mkpath makes every missing parent; folder("") makes C:\T itself for tests that then look for
    // things under it.
    void folder(const QString& rel) { QDir().mkpath(t(rel)); }
    // Drive R: on a file system of its own (the folder dir, made under /dev/shm). False when there
    // is none.
    bool secondFileSystemAsR(const QTemporaryDir& dir) {
        // Both stat records start zeroed.
        struct stat a {
        }, b{};
        // Equal st_dev numbers mean /dev/shm and the home share one file system, so a move to R:
        // would not cross file systems; any stat failure or an invalid folder also gives false,
        // and callers then skip or leave out the cross-disk cases.
        if (!dir.isValid() || ::stat("/dev/shm", &a) != 0 || ::stat(enc(env->home()).constData(), &b) != 0 ||
            a.st_dev == b.st_dev)
            return false;
        // A link named r: in dosdevices is what makes R: a drive, as with the user-added drives in
        // the drive tests.
        return QFile::link(dir.path(), env->home() + "/dosdevices/r:");
    }
    // src.txt hidden, archived and dated 2001-09-09; dst.txt holding "old".
    void hiddenDatedSourceAndOldTarget() {
        // The source content differs from the target's, so a read of the target shows whether it
        // was replaced.
        file("src.txt", "new content");
        // The attribute test reads this value as hidden plus archive, which the copy tests then
        // expect on the target.
        setRaw(t("src.txt"), "0x22");
        // Access and modification times are both set to 1000000000 seconds, the date later
        // compared through QDateTime::fromSecsSinceEpoch(1000000000).
        const struct timeval times[2] = {{1000000000, 0}, {1000000000, 0}};
        ::utimes(enc(t("src.txt")).constData(), times);
        file("dst.txt", "old");
    }
    // What every copy and move refuses, with other.txt, a read-only dst.txt and the folder "to"
    // in C:\T. Each refusal leaves the files as they were (the callers check).
    void expectRefusals(const char* name, const std::function<void(const char*, const char*)>& op) {
        // Each case names a source, a target and the runtime number the operation must raise.
        struct Case {
            const char* from;
            const char* to;
            int number;
        } cases[] = {
            {"C:\\T\\other.txt", "C:\\T\\dst.txt", plat::ErrPathFileAccess}, // read-only target
            {"C:\\T\\none.txt", "C:\\T\\x.txt", plat::ErrFileNotFound},
            {"C:\\T\\other.txt", "C:\\T\\nofolder\\x.txt", plat::ErrPathNotFound},
            {"C:\\T\\other.txt", "C:\\T\\to", plat::ErrPathFileAccess},          // a folder
            {"C:\\T\\to", "C:\\T\\x.txt", plat::ErrPathFileAccess},              // from a folder
            {"C:\\T\\other.txt", "C:\\T\\OTHER.TXT", plat::ErrPermissionDenied}, // onto itself
            {"C:\\T\\other.txt", "Q:\\x.txt", plat::ErrDeviceUnavailable},
        };
        // The "onto itself" case differs from the source only in letter case: names resolve
        // regardless of case, so it is the same file; Q: has no dosdevices link, hence the
        // unavailable device.
        for (const Case& k : cases)
            EXPECT_EQ(errorOf([&] { op(k.from, k.to); }), k.number)
                << name << " " << k.from << " -> " << k.to;
    }
};

// Each case makes one item, optionally stores a raw value and changes its mode, then reads the
// attribute word through its Windows path.
TEST_F(FilesTest, AttributeWordFromModeAndStoredValue) {
    struct Case {
        const char* name;
        bool dir;
        mode_t mode;         // 0: left as made
        const char* stored;  // nullptr: nothing stored
        qsizetype storedLen; // for values with a NUL inside
        int expected;
    } cases[] = {
        {"plain.txt", false, 0, nullptr, 0, plat::vbArchive},
        {"Folder", true, 0, nullptr, 0, plat::vbDirectory},
        {".profile", false, 0, nullptr, 0, plat::vbHidden | plat::vbArchive},
        {".config", true, 0, nullptr, 0, plat::vbHidden | plat::vbDirectory},
        {"ro.txt", false, 0444, nullptr, 0, plat::vbReadOnly | plat::vbArchive},
        {"RoFolder", true, 0555, nullptr, 0, plat::vbReadOnly | plat::vbDirectory},
        {"group-writable-only.txt", false, 0464, nullptr, 0, plat::vbReadOnly | plat::vbArchive},
        {"cleared.txt", false, 0, "0x0", 3, 0},
        {".cleared-dot", false, 0, "0x0", 3, 0},
        {"hs.sys", false, 0, "0x6", 3, plat::vbHidden | plat::vbSystem},
        // Only hidden, system and archive come from the stored value.
        {"all.txt", false, 0, "0x3f", 4, plat::vbHidden | plat::vbSystem | plat::vbArchive},
        {"upper.txt", false, 0, "0X22", 4, plat::vbHidden | plat::vbArchive},
        {"StoredFolder", true, 0, "0x12", 4, plat::vbHidden | plat::vbDirectory},
        {"ArchFolder", true, 0, "0x30", 4, plat::vbArchive | plat::vbDirectory},
        // Samba's form: the text, a NUL, then binary data.
        {"samba.txt", false, 0, "0x2\0\x01\x02\x03", 7, plat::vbHidden},
        {"foreign.txt", false, 0, "hidden", 6, plat::vbArchive},
        {".foreign-dot", false, 0, "0xzz", 4, plat::vbHidden | plat::vbArchive},
    };
    // Names differ between cases, so no case sees an item or value left by an earlier one.
    for (const Case& k : cases) {
        const QString host = t(k.name);
        if (k.dir)
            folder(k.name);
        else
            file(k.name);
        // The value is stored before the mode changes, because a read-only mode could keep the
        // owner from setting a user attribute.
        if (k.stored) setRaw(host, QByteArray(k.stored, k.storedLen));
        // The optional mode lives for one iteration only, so it is in force while GetAttr runs for
        // that case; with 0464 the owner digit 4 lacks the write bit, so the group's write bit
        // does not stop the file reading as read-only.
        std::optional<testenv::ScopedMode> mode;
        if (k.mode) mode.emplace(host, k.mode);
        EXPECT_EQ(plat::GetAttr(QStringLiteral("C:\\T\\") + k.name), k.expected) << k.name;
    }
}

// A missing last part raises "file not found", a missing folder above it "path not found"; an
// unknown drive here also gives "path not found", unlike the copy operations.
TEST_F(FilesTest, GetAttrOfMissingPaths) {
    folder("");
    EXPECT_EQ(errorOf([] { plat::GetAttr("C:\\T\\none.txt"); }), plat::ErrFileNotFound);
    EXPECT_EQ(errorOf([] { plat::GetAttr("C:\\T\\nofolder\\none.txt"); }), plat::ErrPathNotFound);
    EXPECT_EQ(errorOf([] { plat::GetAttr("Q:\\x"); }), plat::ErrPathNotFound);
    EXPECT_EQ(plat::GetAttr("C:\\"), plat::vbDirectory);
    // Lower-case "c:\t" finds the folder stored as T.
    EXPECT_EQ(plat::GetAttr("c:\\t"), plat::vbDirectory);
}

// Each case sets a word, reads it back, then sets the plain word and reads that back, proving a
// bit neither lingers nor fails to undo.
TEST_F(FilesTest, SetAttrReadsBackAndLasts) {
    struct Case {
        bool dir;
        int set;
        int expected;
    } cases[] = {
        {false, 0, 0}, // archive cleared stays cleared
        {false, plat::vbReadOnly, plat::vbReadOnly},
        {false, plat::vbHidden, plat::vbHidden},
        {false, plat::vbSystem | plat::vbArchive, plat::vbSystem | plat::vbArchive},
        {false, 39, 39},
        {false, plat::vbReadOnly | plat::vbArchive, plat::vbReadOnly | plat::vbArchive},
        {false, plat::vbVolume | plat::vbDirectory | plat::vbArchive, plat::vbArchive}, // not settable
        {true, 0, plat::vbDirectory},
        {true, plat::vbHidden, plat::vbHidden | plat::vbDirectory},
        {true, plat::vbArchive | plat::vbDirectory, plat::vbArchive | plat::vbDirectory},
        {true, plat::vbReadOnly, plat::vbReadOnly | plat::vbDirectory},
    };
    // The counter gives every case a fresh item, so nothing set in one case carries into the next.
    int n = 0;
    for (const Case& k : cases) {
        const QString name = QString("item%1").arg(n++);
        if (k.dir)
            folder(name);
        else
            file(name);
        // For example item3 is addressed as C:\T\ITEM3 while stored as item3.
        const QString win = "C:\\T\\" + name.toUpper(); // any case names it
        plat::SetAttr(win, k.set);
        EXPECT_EQ(plat::GetAttr(win), k.expected) << name.toStdString() << " set " << k.set;
        // Back to plain, which must undo read-only and the stored bits.
        const int plain = k.dir ? 0 : plat::vbArchive;
        plat::SetAttr(win, plain);
        EXPECT_EQ(plat::GetAttr(win), plain | (k.dir ? plat::vbDirectory : 0)) << name.toStdString();
    }
}

// Read-only off is expected to give write bits only where read bits are, minus the umask: 0664
// with umask 0022 goes to 0444, then 0666 & ~0022 = 0644; 0604 with umask 0077 gives 0202 & ~0077
// = 0200, hence 0604.
TEST_F(FilesTest, ReadOnlyOffGivesBackTheWriteBitsTheReadBitsAllow) {
    struct Case {
        mode_t mode, umask;
        mode_t readOnly, writable; // the modes after read-only on, then off again
    } cases[] = {
        {0664, 0002, 0444, 0664}, {0664, 0022, 0444, 0644}, {0644, 0002, 0444, 0664},
        {0640, 0002, 0440, 0660}, {0600, 0022, 0400, 0600}, {0604, 0077, 0404, 0604},
        {0755, 0022, 0555, 0755}, // the execute bits stay as they were
    };
    // The umask is process-wide, so it is saved and put back by the Finally even when an assertion
    // leaves the test early.
    const mode_t saved = ::umask(0022);
    const testenv::Finally umaskBack([saved] { ::umask(saved); });
    int n = 0;
    for (const Case& c : cases) {
        const QString name = QString("m%1").arg(n++);
        SCOPED_TRACE(QString::number(c.mode, 8).toStdString() + " umask " +
                     QString::number(c.umask, 8).toStdString());
        file(name);
        const QByteArray host = QFile::encodeName(t(name));
        // chmod ignores the umask, so the start mode is exact; the case's umask is set only after,
        // for SetAttr to honour.
        ASSERT_EQ(::chmod(host.constData(), c.mode), 0);
        ::umask(c.umask);
        const QString win = "C:\\T\\" + name;
        const auto mode = [&] {
            struct stat st {};
            ::stat(host.constData(), &st);
            // Masking with 07777 keeps the permission and special bits and drops the file-type
            // bits.
            return st.st_mode & 07777;
        };
        plat::SetAttr(win, plat::vbReadOnly);
        EXPECT_EQ(mode(), c.readOnly);
        plat::SetAttr(win, 0);
        EXPECT_EQ(mode(), c.writable);
        // A file the owner may already write keeps its mode.
        plat::SetAttr(win, 0);
        EXPECT_EQ(mode(), c.writable);
    }
}

// Unblocks whoever waits in open() for a writer of the named pipe, should anyone still wait
// when the operation is given up on; says whether that was needed.
class PipeRescue {
  public:
    // The thread starts at construction and waits up to ten seconds for finish(); on a timeout it
    // opens the pipe for writing without blocking, which lets a reader blocked in open() go on,
    // while with no reader such an open fails and fd stays negative.
    explicit PipeRescue(const QByteArray& fifo)
        : thread_([this, fifo] {
              std::unique_lock<std::mutex> lock(m_);
              // wait_for with a predicate returns true when done_ was set and false only on the
              // timeout.
              if (cv_.wait_for(lock, std::chrono::seconds(10), [this] { return done_; })) return;
              const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
              if (fd >= 0) {
                  rescued_ = true;
                  ::close(fd);
              }
          }) {}
    // Ends the watch; true when the operation had to be freed.
    bool finish() {
        {
            // done_ is set under the mutex, so the thread cannot check the predicate, miss the
            // notify and then sleep the full ten seconds.
            std::lock_guard<std::mutex> lock(m_);
            done_ = true;
        }
        cv_.notify_all();
        // Joining before reading rescued_ means the thread has finished any open it was going to
        // make.
        thread_.join();
        return rescued_;
    }

  private:
    std::mutex m_;
    std::condition_variable cv_;
    // Read and written only under m_.
    bool done_ = false;
    std::atomic<bool> rescued_{false};
    // Declared last: members are built in declaration order, so the mutex, the condition and the
    // flags exist before the thread that uses them starts.
    std::thread thread_;
};

// Each operation either raises or checks its own result; in either case it must return without
// anyone opening the pipe for writing.
TEST_F(FilesTest, ANamedPipeIsRefusedByEveryOperationWithoutWaitingForAWriter) {
    // The template puts the folder under /dev/shm, the second file system R: is linked to.
    QTemporaryDir other(QStringLiteral("/dev/shm/zelnori-test-XXXXXX"));
    const bool otherDisk = secondFileSystemAsR(other);
    struct Case {
        const char* name;
        bool needsOtherDisk;
        std::function<void()> op; // throws, or returns what it found
    };
    // The pipe's name ends in .lnk so the shortcut cases treat it as a shortcut.
    const QString pipe = "C:\\T\\pipe.lnk";
    const Case cases[] = {
        {"FileCopy", false, [&] { plat::FileCopy(pipe, "C:\\T\\copy.lnk"); }},
        {"FileCopyWhole", false, [&] { plat::FileCopyWhole(pipe, "C:\\T\\copy.lnk"); }},
        {"MoveFile to another disk", true, [&] { plat::MoveFile(pipe, "R:\\moved.lnk"); }},
        {"Name to another disk", true, [&] { plat::Name(pipe, "R:\\moved.lnk"); }},
        {"reading it as a shortcut", false, [&] { EXPECT_FALSE(plat::readShortcut(t("pipe.lnk")).ok); }},
        {"opening it as a shortcut", false,
         [&] { EXPECT_EQ(plat::launchPlan(QString(), pipe, QString(), QString()).error, 11); }},
    };
    // C:\T must exist before mkfifo can make the pipe in it.
    folder("");
    const QByteArray fifo = enc(t("pipe.lnk"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0644), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cross-disk cases run only when R: sits on another file system.
        if (c.needsOtherDisk && !otherDisk) continue;
        // A new watcher per case, made before the operation so it can free it if it blocks.
        PipeRescue rescue(fifo);
        QString refusal;
        // Only RuntimeError is caught; the shortcut cases return and check their results inside.
        try {
            c.op();
        } catch (const plat::RuntimeError& e) {
            refusal = e.text();
        }
        // True here means the operation blocked in open() until the watcher's timeout opened a
        // writer.
        EXPECT_FALSE(rescue.finish()) << "waited for a writer of the pipe";
        // The refusal text is checked only for operations that raised.
        if (!refusal.isEmpty()) {
            EXPECT_TRUE(refusal.contains(QString::fromUtf8("通常のファイルではありません")))
                << refusal.toStdString();
        }
        struct stat st {};
        // lstat checks the path itself, so the pipe must still be there as a pipe, neither moved
        // nor replaced.
        EXPECT_TRUE(::lstat(fifo.constData(), &st) == 0 && S_ISFIFO(st.st_mode)) << "the pipe stays";
        EXPECT_FALSE(QFileInfo::exists(t("copy.lnk")));
    }
}

// "-" from raw() means nothing is stored.
TEST_F(FilesTest, SetAttrStoresWinesFormAndOnlyWhenNeeded) {
    file("a.txt");
    file(".dot");
    // What a file reads without a stored value needs no stored value.
    plat::SetAttr("C:\\T\\a.txt", plat::vbArchive);
    // A plain file with no value reads archive, so setting archive alone stores nothing.
    EXPECT_EQ(raw(t("a.txt")), "-");
    plat::SetAttr("C:\\T\\a.txt", plat::vbReadOnly | plat::vbArchive);
    EXPECT_EQ(raw(t("a.txt")), "-");
    // Read-only is held in the mode, not in the stored value: the owner's write bit is gone.
    EXPECT_FALSE(QFileInfo(t("a.txt")).permissions() & QFile::WriteOwner);
    // Hidden on a read-only file: the value is written although the owner may not write.
    plat::SetAttr("C:\\T\\a.txt", plat::vbReadOnly | plat::vbHidden);
    // Hidden needs a stored value, and the attribute is written although the owner may not write
    // the file.
    EXPECT_EQ(raw(t("a.txt")), "0x2"); // no trailing NUL
    EXPECT_EQ(plat::GetAttr("C:\\T\\a.txt"), plat::vbReadOnly | plat::vbHidden);
    plat::SetAttr("C:\\T\\a.txt", 0);
    // "0x0" must be stored: with nothing stored the file would read as archive again.
    EXPECT_EQ(raw(t("a.txt")), "0x0");
    EXPECT_TRUE(QFileInfo(t("a.txt")).permissions() & QFile::WriteOwner);

    // A dot-file shown as not hidden keeps that.
    plat::SetAttr("C:\\T\\.dot", plat::vbArchive);
    // With nothing stored a dot-file reads hidden, so showing it not hidden needs a value.
    EXPECT_EQ(raw(t(".dot")), "0x20");
    EXPECT_EQ(plat::GetAttr("C:\\T\\.dot"), plat::vbArchive);

    // An item that does not exist raises "file not found".
    EXPECT_EQ(errorOf([] { plat::SetAttr("C:\\T\\none", 0); }), plat::ErrFileNotFound);
}

// Each pattern is checked three ways: as a one-off match, as a prepared pattern on text and on
// local bytes, and inside a list.
TEST_F(FilesTest, WildcardsMatchLikeWindows) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "noext", true},
        {"*.*", "a.b.c", true},
        {"*", ".profile", true},
        {"*.ini", "ZNP1.INI", true},
        {"znP?.ini", "znp1.ini", true},
        {"znP?.ini", "znP10.ini", false},
        {"znP?.ini", "znP.ini", false},
        {"*.txt", "a.txt.bak", false},
        {"*.txt", "a.txt", true},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXcYb", false},
        {"*a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        {"*.", "noext", true},
        {"*.", "a.b", false},
        {"readme.", "README", true},
        {"abc.*", "abc", true},
        {"abc.*", "abc.def", true},
        {"abc.*", "abcd", false},
        {"ab?", "ab", true}, // DOS: a trailing "?" may match nothing
        {"ぬも*", "ぬもZel.hlp", true},
        {"*.HLP", "ぬもZel.hlp", true},
        {"ÉTÉ.TXT", "été.txt", true},
        {"?.txt", "😀.txt", true},       // one character, not one half of a pair
        {"K*.TXT", "\u212A.txt", true}, // the Kelvin sign folds to a plain k
        {"", "x", false},
    };
    for (const Case& k : cases) {
        // The literals are UTF-8 source text, so they are decoded as such for the non-ASCII cases.
        const QString pattern = QString::fromUtf8(k.pattern), name = QString::fromUtf8(k.name);
        EXPECT_EQ(plat::wildcardMatch(pattern, name), k.match) << k.pattern << " vs " << k.name;
        // The file list's pattern, made once for a walk, matches alike, from text and from the
        // bytes of a directory entry.
        const plat::FilePattern ready(pattern);
        // encodeName gives the bytes a directory entry for that name would hold.
        const QByteArray local = QFile::encodeName(name);
        EXPECT_EQ(ready.matches(name), k.match) << k.pattern << " vs " << k.name;
        EXPECT_EQ(ready.matchesLocal(local.constData(), size_t(local.size())), k.match)
            << k.pattern << " vs " << k.name;
        // ... and as one of several.
        const plat::FilePattern listed(QStringLiteral(" zz9 ;") + pattern + QStringLiteral("; "));
        EXPECT_EQ(listed.matchesLocal(local.constData(), size_t(local.size())), k.match)
            << k.pattern << " vs " << k.name;
    }
}

// Mask 0 lists plain files only; hidden, system and folder entries each need their bit, and the
// table shows read-only, archive and volume in the mask adding nothing.
TEST_F(FilesTest, DirListsByMaskAndPattern) {
    file("a.txt");
    file("ro.txt");
    // ro.txt is read-only yet still listed with mask 0: read-only never hides an entry.
    const testenv::ScopedMode readOnly(t("ro.txt"), 0444);
    file("h.txt");
    setRaw(t("h.txt"), "0x22");
    file("s.sys");
    // This value makes s.sys a system file, listed only when the mask asks for system entries.
    setRaw(t("s.sys"), "0x24");
    file(".dot");
    file("noext");
    file("Ｚ全角.TXT");
    folder("sub");
    folder("hsub");
    // A hidden folder needs both the directory and the hidden bit to be listed.
    setRaw(t("hsub"), "0x2");
    file("sub/inner.txt");

    using L = QStringList;
    struct Case {
        const char* pattern;
        int mask;
        L expected;
    } cases[] = {
        {"C:\\T\\*.*", 0, L{"a.txt", "noext", "ro.txt", "Ｚ全角.TXT"}},
        {"C:\\T\\*.*", plat::vbHidden, L{".dot", "a.txt", "h.txt", "noext", "ro.txt", "Ｚ全角.TXT"}},
        {"C:\\T\\*.*", plat::vbSystem, L{"a.txt", "noext", "ro.txt", "s.sys", "Ｚ全角.TXT"}},
        {"C:\\T\\*.*", plat::vbHidden | plat::vbSystem,
         L{".dot", "a.txt", "h.txt", "noext", "ro.txt", "s.sys", "Ｚ全角.TXT"}},
        {"C:\\T\\*.*", plat::vbDirectory, L{"a.txt", "noext", "ro.txt", "sub", "Ｚ全角.TXT"}},
        {"C:\\T\\*.*", 62,
         L{".dot", "a.txt", "h.txt", "hsub", "noext", "ro.txt", "s.sys", "sub", "Ｚ全角.TXT"}},
        {"C:\\T\\*.*", plat::vbReadOnly | plat::vbArchive | plat::vbVolume,
         L{"a.txt", "noext", "ro.txt", "Ｚ全角.TXT"}},
        {"C:\\T\\*.TXT", 0, L{"a.txt", "ro.txt", "Ｚ全角.TXT"}},
        {"C:\\T\\?.txt", 62, L{"a.txt", "h.txt"}},
        {"C:\\T\\*.", 62, L{"hsub", "noext", "sub"}},
        {"c:/t/", 0, L{"a.txt", "noext", "ro.txt", "Ｚ全角.TXT"}},
        // A plain name is looked up without regard to case and comes back as stored.
        {"C:\\T\\A.TXT", 0, L{"a.txt"}},
        {"C:\\t\\SUB\\INNER.txt", 0, L{"inner.txt"}},
        {"C:\\T\\h.txt", 0, L{}},
        {"C:\\T\\h.txt", 62, L{"h.txt"}},
        {"C:\\T\\sub", 0, L{}},
        {"C:\\T\\sub", plat::vbDirectory, L{"sub"}},
        {"C:\\T\\S.SYS", 0, L{}},
        {"C:\\T\\S.SYS", plat::vbSystem, L{"s.sys"}},
        {"C:\\T\\.DOT", 0, L{}},
        {"C:\\T\\.DOT", plat::vbHidden, L{".dot"}},
        {"C:\\T\\HSUB", plat::vbDirectory, L{}},
        {"C:\\T\\HSUB", plat::vbDirectory | plat::vbHidden, L{"hsub"}},
        {"C:\\T\\RO.TXT", 0, L{"ro.txt"}},
        {"C:\\T\\a.txt\\below.txt", 62, L{}},
        {"C:\\T\\none.txt", 62, L{}},
        {"C:\\nofolder\\*.*", 62, L{}},
        {"Q:\\*.*", 62, L{}},
        {"", 62, L{}},
    };
    // The same answers while look-ups are remembered, asked once and again.
    for (const bool remembered : {false, true}) {
        // The scope is made only in the remembered pass and ends with that pass.
        std::optional<plat::LookupScope> scope;
        if (remembered) scope.emplace();
        // The second round under the scope is answered from the look-ups the first round
        // remembered.
        for (int round = 0; round < (remembered ? 2 : 1); ++round)
            for (const Case& k : cases)
                EXPECT_EQ(plat::Dir(QString::fromUtf8(k.pattern), k.mask), k.expected)
                    << k.pattern << " mask " << k.mask << (remembered ? " remembered" : "");
    }

    // From here on, relative patterns resolve from C:\T\sub.
    plat::ChDir("C:\\T\\sub");
    EXPECT_EQ(plat::Dir("*.txt"), L{"inner.txt"});
    // With the default mask, "..\?.txt" lists a.txt but not the hidden h.txt.
    EXPECT_EQ(plat::Dir("..\\?.txt"), L{"a.txt"});
    EXPECT_TRUE(plat::DirExists("INNER.TXT"));
    // h.txt exists but is hidden, so the default mask does not find it.
    EXPECT_FALSE(plat::DirExists("..\\h.txt"));
}

TEST_F(FilesTest, LengthAndDate) {
    file("five.bin", "12345");
    folder("f");
    // The modification time is 1000000000 s plus 500000 µs; FileDateTime must equal the whole
    // second, so the half second is dropped.
    const struct timeval times[2] = {{1000000000, 0}, {1000000000, 500000}};
    ::utimes(enc(t("five.bin")).constData(), times);
    EXPECT_EQ(plat::FileLen("C:\\T\\FIVE.BIN"), 5);
    // A folder's length reads as 0 rather than raising.
    EXPECT_EQ(plat::FileLen("C:\\T\\f"), 0);
    EXPECT_EQ(plat::FileDateTime("C:\\T\\five.bin"), QDateTime::fromSecsSinceEpoch(1000000000));
    EXPECT_EQ(errorOf([] { plat::FileLen("C:\\T\\none"); }), plat::ErrFileNotFound);
    EXPECT_EQ(errorOf([] { plat::FileDateTime("C:\\T\\none"); }), plat::ErrFileNotFound);
}

TEST_F(FilesTest, FileCopyKeepsDateAndAttributesAndReplaces) {
    hiddenDatedSourceAndOldTarget();
    folder("to");

    // Source and target are written in other cases than on disk; both still resolve.
    plat::FileCopy("C:\\T\\SRC.TXT", "C:\\T\\Dst.txt");
    EXPECT_EQ(testenv::readFile(t("dst.txt")), "new content");
    // The existing target is replaced under its own name.
    EXPECT_EQ(QDir(t()).entryList(QDir::Files), QStringList({"dst.txt", "src.txt"}));
    // The hidden and archive bits and the date come over from the source.
    EXPECT_EQ(plat::GetAttr("C:\\T\\dst.txt"), plat::vbHidden | plat::vbArchive);
    EXPECT_EQ(plat::FileDateTime("C:\\T\\dst.txt"), QDateTime::fromSecsSinceEpoch(1000000000));

    // Copying into a subfolder leaves the source as it was.
    plat::FileCopy("C:\\T\\src.txt", "C:\\T\\to\\Copy.txt");
    EXPECT_EQ(testenv::readFile(t("to/Copy.txt")), "new content");
    EXPECT_EQ(testenv::readFile(t("src.txt")), "new content");

    // dst.txt is read-only from here, for the first refusal case.
    const testenv::ScopedMode readOnly(t("dst.txt"), 0444);
    file("other.txt", "other");
    expectRefusals("FileCopy", [](const char* f, const char* to) { plat::FileCopy(f, to); });
    // After every refusal both files still hold what they held before.
    EXPECT_EQ(testenv::readFile(t("dst.txt")), "new content");
    EXPECT_EQ(testenv::readFile(t("other.txt")), "other");
}

TEST_F(FilesTest, WholeCopiesAndMovesReplaceOnlyWhenDoneAndRefuseAsFileCopyDoes) {
    hiddenDatedSourceAndOldTarget();
    // A whole copy writes elsewhere first and replaces the target only when done.
    plat::FileCopyWhole("C:\\T\\SRC.TXT", "C:\\T\\Dst.txt");
    EXPECT_EQ(testenv::readFile(t("dst.txt")), "new content");
    // QDir::Hidden also lists dot-files, so no temporary copy is left beside the target.
    EXPECT_EQ(QDir(t()).entryList(QDir::Files | QDir::Hidden), QStringList({"dst.txt", "src.txt"}));
    EXPECT_EQ(plat::GetAttr("C:\\T\\dst.txt"), plat::vbHidden | plat::vbArchive);
    EXPECT_EQ(plat::FileDateTime("C:\\T\\dst.txt"), QDateTime::fromSecsSinceEpoch(1000000000));

    file("mover.txt", "moving");
    // An empty string is MoveFile's success result.
    EXPECT_EQ(plat::MoveFile("C:\\T\\mover.txt", "C:\\T\\DST.TXT"), QString());
    EXPECT_EQ(testenv::readFile(t("dst.txt")), "moving");
    EXPECT_FALSE(QFileInfo::exists(t("mover.txt")));

    folder("to");
    const testenv::ScopedMode readOnly(t("dst.txt"), 0444);
    file("other.txt", "other");
    expectRefusals("copy", [](const char* f, const char* to) { plat::FileCopyWhole(f, to); });
    expectRefusals("move", [](const char* f, const char* to) { plat::MoveFile(f, to); });
    EXPECT_EQ(testenv::readFile(t("dst.txt")), "moving");
    EXPECT_EQ(testenv::readFile(t("other.txt")), "other");
    // Nothing half made is left behind.
    EXPECT_EQ(QDir(t()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"dst.txt", "other.txt", "src.txt"}));
    // The refused copy into the folder "to" left nothing inside it.
    EXPECT_TRUE(QDir(t("to")).isEmpty());
}

// A copy killed half-way leaves its temporary file in the target folder; the next copy or move
// into that folder removes it, unless a copy still running holds it.
TEST_F(FilesTest, TheNextCopyRemovesWhatAKilledCopyLeft) {
    file("src.txt", "new content");
    folder("to");
    // a1B2c3 stands for a copy that was killed; nothing holds it.
    file("to/.zelnori-copy-a1B2c3", "half");
    file("to/.zelnori-copy-d4E5f6", "running");
    file("to/.zelnori-copy-notes", "mine");
    folder("to/.zelnori-copy-g7H8i9");
    // An exclusive flock on d4E5f6 marks it as held by a copy still running.
    const int running = ::open(enc(t("to/.zelnori-copy-d4E5f6")).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(running, 0);
    ASSERT_EQ(::flock(running, LOCK_EX), 0);
    plat::FileCopyWhole("C:\\T\\src.txt", "C:\\T\\to\\dst.txt");
    EXPECT_EQ(testenv::readFile(t("to/dst.txt")), "new content");
    // Only the unheld leftover is gone; the held file, the folder and "notes" all stay.
    EXPECT_EQ(
        QDir(t("to")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
        QStringList({".zelnori-copy-d4E5f6", ".zelnori-copy-g7H8i9", ".zelnori-copy-notes", "dst.txt"}));
    ::close(running);
    EXPECT_EQ(plat::MoveFile("C:\\T\\src.txt", "C:\\T\\to\\moved.txt"), QString());
    EXPECT_FALSE(QFileInfo::exists(t("to/.zelnori-copy-d4E5f6")));
    EXPECT_EQ(testenv::readFile(t("to/.zelnori-copy-notes")), "mine");
}

TEST_F(FilesTest, KillRemovesOneFileAndRefusesTheRest) {
    file("a.txt");
    file("ro.txt");
    const testenv::ScopedMode readOnly(t("ro.txt"), 0444);
    folder("sub");
    // The name given in upper case removes a.txt.
    plat::Kill("C:\\T\\A.TXT");
    EXPECT_FALSE(QFileInfo::exists(t("a.txt")));
    EXPECT_EQ(errorOf([] { plat::Kill("C:\\T\\a.txt"); }), plat::ErrFileNotFound);
    // A read-only file is refused and stays.
    EXPECT_EQ(errorOf([] { plat::Kill("C:\\T\\ro.txt"); }), plat::ErrPathFileAccess);
    // Kill removes files only, so a folder counts as not found.
    EXPECT_EQ(errorOf([] { plat::Kill("C:\\T\\sub"); }), plat::ErrFileNotFound);
    EXPECT_TRUE(QFileInfo::exists(t("ro.txt")));
    EXPECT_TRUE(QFileInfo(t("sub")).isDir());
}

TEST_F(FilesTest, NameRenamesAndMoves) {
    file("a.txt", "A");
    file("b.txt", "B");
    folder("sub");
    folder("dir");
    file("dir/in.txt", "in");

    plat::Name("C:\\T\\a.txt", "C:\\T\\renamed.txt");
    EXPECT_EQ(testenv::readFile(t("renamed.txt")), "A");
    // Only the letter case changes: the new spelling is taken.
    plat::Name("C:\\T\\renamed.txt", "C:\\T\\ReNamed.TXT");
    EXPECT_TRUE(QDir(t()).entryList(QDir::Files).contains("ReNamed.TXT"));
    EXPECT_FALSE(QDir(t()).entryList(QDir::Files).contains("renamed.txt"));
    // The old spelling still finds ReNamed.TXT, since look-ups ignore case.
    plat::Name("C:\\T\\renamed.txt", "C:\\T\\SUB\\moved.txt");
    EXPECT_EQ(testenv::readFile(t("sub/moved.txt")), "A");
    // A folder moves with its contents.
    plat::Name("C:\\T\\DIR", "C:\\T\\sub\\Dir2");
    EXPECT_EQ(testenv::readFile(t("sub/Dir2/in.txt")), "in");

    struct Case {
        const char* from;
        const char* to;
        int number;
    } cases[] = {
        {"C:\\T\\b.txt", "C:\\T\\SUB\\MOVED.TXT", plat::ErrFileAlreadyExists},
        {"C:\\T\\b.txt", "C:\\T\\sub", plat::ErrFileAlreadyExists},
        {"C:\\T\\none.txt", "C:\\T\\x.txt", plat::ErrFileNotFound},
        {"C:\\T\\b.txt", "C:\\T\\nofolder\\x.txt", plat::ErrPathNotFound},
        {"C:\\T\\b.txt", "Q:\\x.txt", plat::ErrDeviceUnavailable},
    };
    for (const Case& k : cases)
        EXPECT_EQ(errorOf([&] { plat::Name(k.from, k.to); }), k.number) << k.from << " -> " << k.to;
    // The refusals left both files where and as they were.
    EXPECT_EQ(testenv::readFile(t("b.txt")), "B");
    EXPECT_EQ(testenv::readFile(t("sub/moved.txt")), "A");
}

TEST_F(FilesTest, NameMovesFilesToAnotherFileSystemButNotFolders) {
    QTemporaryDir shm(QStringLiteral("/dev/shm/zelnori-test-XXXXXX"));
    if (!secondFileSystemAsR(shm)) GTEST_SKIP() << "no second file system (/dev/shm) to move to";
    file("far.txt", "far");
    // Stored value for hidden plus archive, which must survive the move to R:.
    setRaw(t("far.txt"), "0x22");
    folder("dir");
    plat::Name("C:\\T\\far.txt", "R:\\far.txt");
    EXPECT_FALSE(QFileInfo::exists(t("far.txt")));
    EXPECT_EQ(testenv::readFile(shm.path() + "/far.txt"), "far");
    // The attribute read on R: shows the stored value crossed file systems with the file.
    EXPECT_EQ(plat::GetAttr("R:\\far.txt"), plat::vbHidden | plat::vbArchive);
    // Folders are not moved across file systems.
    EXPECT_EQ(errorOf([] { plat::Name("C:\\T\\dir", "R:\\dir"); }), plat::ErrPathFileAccess);
    EXPECT_TRUE(QFileInfo(t("dir")).isDir());
}

// A move to another file system that cannot finish (the disk there fills) leaves nothing under the
// new name, half made or whole, and the file where it was.
TEST_F(FilesTest, NameToAnotherFileSystemThatFailsHalfWayLeavesNothingThere) {
    QTemporaryDir shm(QStringLiteral("/dev/shm/zelnori-test-XXXXXX"));
    if (!secondFileSystemAsR(shm)) GTEST_SKIP() << "no second file system (/dev/shm) to move to";
    const QByteArray bytes(64 * 1024, 'b');
    file("big.bin", bytes);
    int error = 0;
    // The 64 KiB file is larger than the 8 KiB limit the helper sets around the call, so the move
    // to R: cannot finish.
    testenv::withFileSizeLimit(8 * 1024,
                               [&] { error = errorOf([] { plat::Name("C:\\T\\big.bin", "R:\\big.bin"); }); });
    EXPECT_NE(error, 0);
    // Hidden and system entries are listed too, so no temporary remains on R: either.
    EXPECT_EQ(
        QDir(shm.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList());
    // The source is still whole after the failed move.
    EXPECT_EQ(testenv::readFile(t("big.bin")), bytes);
}

TEST_F(FilesTest, MkDirAndRmDir) {
    folder("");
    plat::MkDir("C:\\T\\New");
    EXPECT_TRUE(QFileInfo(t("New")).isDir());
    // ChDir in lower case finds the New folder; the relative MkDir then creates Inner under it.
    plat::ChDir("C:\\T\\new");
    plat::MkDir("Inner");
    EXPECT_TRUE(QFileInfo(t("New/Inner")).isDir());
    file("New/Inner/x.txt");
    file("plain.txt");

    struct Case {
        const char* what;
        std::function<void()> call;
        int number;
    } cases[] = {
        {"MkDir of an existing folder", [] { plat::MkDir("C:\\T\\NEW"); }, plat::ErrPathFileAccess},
        {"MkDir over a file", [] { plat::MkDir("C:\\T\\plain.txt"); }, plat::ErrPathFileAccess},
        {"MkDir below a missing folder", [] { plat::MkDir("C:\\T\\a\\b"); }, plat::ErrPathNotFound},
        {"MkDir of a drive root", [] { plat::MkDir("C:\\"); }, plat::ErrPathFileAccess},
        {"MkDir on no drive", [] { plat::MkDir("Q:\\x"); }, plat::ErrDeviceUnavailable},
        {"RmDir of a full folder", [] { plat::RmDir("C:\\T\\New\\Inner"); }, plat::ErrPathFileAccess},
        {"RmDir of a missing folder", [] { plat::RmDir("C:\\T\\gone"); }, plat::ErrPathNotFound},
        {"RmDir of a file", [] { plat::RmDir("C:\\T\\plain.txt"); }, plat::ErrPathNotFound},
    };
    for (const Case& k : cases)
        EXPECT_EQ(errorOf(k.call), k.number) << k.what;

    QFile::remove(t("New/Inner/x.txt"));
    // "INNER" resolves relative to the current folder C:\T\New and regardless of case.
    plat::RmDir("INNER");
    EXPECT_FALSE(QFileInfo::exists(t("New/Inner")));
}

} // namespace

namespace {

// No extended-attribute probe here, so these tests also run where FilesTest skips.
class NoXattrFilesTest : public testenv::EnvTest {};

TEST_F(NoXattrFilesTest, BitsThatCannotBeStoredGiveAClearError) {
    // The process file system keeps no user extended attributes.
    const QString comm = "Z:\\proc\\self\\comm";
    struct stat st {};
    // Skipped unless the owner may write the file; otherwise the read-only bit would change the
    // attribute words expected below.
    if (::stat("/proc/self/comm", &st) != 0 || !(st.st_mode & S_IWUSR))
        GTEST_SKIP() << "no writable /proc/self/comm here";
    // With no value stored, an owner-writable file reads as archive alone.
    EXPECT_EQ(plat::GetAttr(comm), plat::vbArchive);
    // Archive alone equals what the file already reads, so there is nothing to store.
    EXPECT_NO_THROW(plat::SetAttr(comm, plat::vbArchive)); // nothing to store
    try {
        // Hidden needs a stored value, which this file system cannot keep.
        plat::SetAttr(comm, plat::vbHidden | plat::vbArchive);
        ADD_FAILURE() << "no error";
    } catch (const plat::RuntimeError& e) {
        EXPECT_EQ(e.number(), plat::ErrPermissionDenied);
        EXPECT_TRUE(e.text().contains("隠しファイル")) << e.text().toStdString();
    }
    // The failed SetAttr left the attribute word unchanged.
    EXPECT_EQ(plat::GetAttr(comm), plat::vbArchive);
}

} // namespace
