// Kills the program's file changes at random moments and checks what a kill leaves behind.
//
//   zelnori_soak [--kills N] [--seed S] [kind ...]
//
// Kinds: save (the settings and a page of 999 buttons), pagedel (a page deletion's renames),
// import (an exported set of 3 pages over 9 pages), copy and move (a 16 MB file; the move goes
// to another file system where /dev/shm is one), extract (an LZH archive over older copies of
// its members), shortcut (a .lnk over an older one), newdoc (a new document over an older file),
// forms (the panel itself: a registration, a button rename, a page rename, the settings' OK and
// a deletion, each written through as its form confirms it; both files are compared byte for
// byte with the states those actions pass through), faces (the write of the face cache file
// over an older one, the faces built before), backup (the day's backup of the data files, the
// oldest day beyond the kept ones removed), rewrite (the first rewrite of a looping link as the
// settings file, of a damaged page, of a pipe and of a folder under page names, each original
// kept beside its file), filetype (an extension reassigned: our MIME package and the rebuild of
// the user's type database).
//
// Each kind first runs its operation a few times to measure it; then a fresh child process runs
// it and is killed with SIGKILL (with whatever it started) after a random delay within that
// time, until N kills (default 1000) have landed before the operation finished. Kills that land
// after it (the child had said it was done) are checked too but counted apart. After each kill:
//   - every file holds its complete old or its complete new content;
//   - nothing is lost (a move leaves the file whole at one of its two places at least);
//   - nothing half-made stands under a user's name; a temporary file or staging folder may
//     stay only where the next start or the next operation removes it, which is checked by
//     running that start or operation.
// The child is this program again (--child KIND WORK), running the same code the program runs
// for that change. Exits 1 on any fault found.
#include "app/controllers.h"
#include "buttons/buttoncontroller.h"
#include "core/datafiles.h"
#include "core/facefile.h"
#include "core/filezelnori.h"
#include "core/pageshift.h"
#include "core/setkof.h"
#include "core/transfer.h"
#include "fileops/filecontroller.h"
#include "pages/bevel/bevelleddialog.h"
#include "pages/pagecontroller.h"
#include "pages/toolcontroller.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/power.h"
#include "platform/desktop/registry.h"
#include "platform/desktop/shell.h"
#include "platform/desktop/tray.h"
#include "platform/filesystem/backups.h"
#include "platform/filesystem/cachefile.h"
#include "platform/filesystem/drives.h"
#include "platform/filesystem/errors.h"
#include "platform/filesystem/files.h"
#include "platform/formats/archive.h"
#include "platform/formats/codepage.h"
#include "platform/formats/richtext.h"
#include "platform/formats/shortcut.h"
#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string_view>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// ---- files ----

QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

bool exists(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

void put(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "soak: cannot write %s\n", qPrintable(path));
        std::exit(2);
    }
}

// Content of a large file: version and offset in every 8 bytes, so that any mix of two
// versions or any shortened copy differs.
QByteArray pattern(quint64 version, qint64 size) {
    QByteArray b(size, '\0');
    for (qint64 i = 0; i + 8 <= size; i += 8) {
        const quint64 v = (version << 48) ^ quint64(i) ^ 0x5a5a000000000000ull;
        std::memcpy(b.data() + i, &v, 8);
    }
    return b;
}

// Entries of a folder, dot files included, sorted.
QStringList listing(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                               QDir::Name);
}

// ---- an LZH archive of stored (-lh0-) members, level 0 headers ----

quint16 crc16(const QByteArray& data) {
    quint16 crc = 0;
    for (char ch : data) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

void le(QByteArray& b, quint32 v, int n) {
    for (int i = 0; i < n; ++i)
        b.append(char((v >> (8 * i)) & 0xff));
}

QByteArray lzhArchive(const std::vector<std::pair<QByteArray, QByteArray>>& members) {
    QByteArray out;
    for (const auto& [name, data] : members) {
        QByteArray h;
        h += "-lh0-";
        le(h, quint32(data.size()), 4);
        le(h, quint32(data.size()), 4);
        le(h, (quint32(45) << 25) | (1u << 21) | (1u << 16), 4); // 2025-01-01, DOS time
        h.append(char(0x20));
        h.append(char(0)); // level 0
        h.append(char(name.size()));
        h += name;
        le(h, crc16(data), 2);
        quint8 sum = 0;
        for (char c : h)
            sum = quint8(sum + quint8(c));
        out.append(char(h.size()));
        out.append(char(sum));
        out += h;
        out += data;
    }
    out.append('\0');
    return out;
}

// ---- kinds ----

// What one kill left, after the check.
struct Verdict {
    QString outcome;       // "old", "new", "moved", ...
    QStringList faults;    // empty when all is well
    bool leftover = false; // a temporary file or staging folder was there after the kill
};

struct Kind {
    QString name;
    QString what;
    // Parent: makes the state before the operation (called before every run).
    std::function<void()> prepare;
    // Child: what comes before the operation and is not part of it (a start of the panel).
    std::function<void()> setUp;
    // Child: the operation.
    std::function<void()> run;
    // Parent: the state the kill left. Then the next start or operation, and the state after.
    std::function<Verdict()> check;
    std::function<void()> recover;
    std::function<QStringList()> checkRecovered;
    // Parent, where the next start finishes what the kill cut short: the state it leaves.
    std::function<QString()> settled;
};

struct Paths {
    QString work;  // host folder of everything on the main file system
    QString home;  // data home
    QString win;   // host path of C:\WINDOWS
    QString other; // host folder on another file system (or under work)
    bool otherFs = false;
    bool child = false; // in the child only the paths are wanted
};

Paths g;

// ---- running a child ----

QString g_self;

struct ChildRun {
    pid_t pid = -1;
    int fd = -1; // reads "R" once the child is ready, "D" when it is done
};

ChildRun startChild(const QString& kind) {
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) std::exit(2);
    const QByteArray self = QFile::encodeName(g_self), k = kind.toUtf8(), w = QFile::encodeName(g.work),
                     o = QFile::encodeName(g.other);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A group of its own: the kill takes the programs it started too, as a power cut does.
        ::setpgid(0, 0);
        ::dup2(p[1], 3);
        const char* argv[] = {self.constData(), "--child",     k.constData(),
                              w.constData(),    o.constData(), nullptr};
        ::execv(self.constData(), const_cast<char* const*>(argv));
        ::_exit(127);
    }
    ::setpgid(pid, pid);
    ::close(p[1]);
    return {pid, p[0]};
}

bool readByte(int fd, char want) {
    char c = 0;
    while (true) {
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        return n == 1 && c == want;
    }
}

// Waits for the ends of the child's group after a kill: the programs it started are this
// process's children now (it reaps orphans), and all of them are gone before anything is checked.
void reapGroup(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    while (::waitpid(-1, &status, 0) > 0 || errno == EINTR) {
    }
}

// Lets a child run its operation to its end: whether it did, ready and done, and ended well.
bool finishChild(ChildRun& c) {
    const bool ready = readByte(c.fd, 'R');
    const bool done = ready && readByte(c.fd, 'D');
    int status = 0;
    ::waitpid(c.pid, &status, 0);
    ::close(c.fd);
    return done && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

QString winPath(const QString& host) {
    return plat::windowsPath(host);
}

void enterWindowsFolder() {
    plat::setDataHome(g.home);
    plat::ChDrive(QStringLiteral("C"));
    plat::ChDir(plat::GetWindowsDirectory());
}

// Sorts the entries of dir that known() does not take: one whose name starts with one of temps
// is a temporary file the kill left, anything else a fault.
void noteStrangers(const QString& dir, const std::function<bool(const QString&)>& known,
                   const QStringList& temps, Verdict& v) {
    for (const QString& e : listing(dir)) {
        if (known(e)) continue;
        if (std::any_of(temps.begin(), temps.end(), [&](const QString& t) { return e.startsWith(t); }))
            v.leftover = true;
        else
            v.faults << QStringLiteral("unexpected entry %1 in %2").arg(e, dir);
    }
}

// The next start, as far as the data files go.
void startAgain() {
    enterWindowsFolder();
    core::recoverInterruptedChanges();
}

// After the next start the Windows folder holds what it held before the change, and no more.
QStringList windowsFolderIsBack(const QStringList& expected) {
    QStringList faults;
    if (listing(g.win) != expected)
        faults
            << QStringLiteral("after the start the Windows folder holds %1").arg(listing(g.win).join(u' '));
    return faults;
}

// -- save: the settings, then a page of 999 buttons, as the program's end saves them --

core::Settings settingsVersion(int v) {
    core::Settings s;
    s.pageCount = 1;
    s.width = v ? 1200 : 900;
    s.left = v ? 30 : 0;
    s.backColor = v ? 0x336699 : 0x800000;
    s.optAutoHide = v;
    s.optNoTips = v;
    return s;
}

QStringList pageVersion(int v) {
    std::vector<core::ButtonEntry> buttons;
    for (int i = 0; i < core::MaxButtons; ++i)
        buttons.push_back(
            {QStringLiteral("C:\\SOAK\\資料%1\\file%2.txt").arg(v).arg(i),
             QStringLiteral("C:\\WINDOWS\\SYSTEM\\shell32.dll"),
             QStringLiteral("ボタン%1-%2").arg(i).arg(v ? QStringLiteral("新") : QStringLiteral("旧")),
             i % 7});
    return core::formatPage(v ? QStringLiteral("新しいページ") : QStringLiteral("古いページ"), buttons);
}

Kind saveKind() {
    auto oldSettings =
        std::make_shared<QByteArray>(plat::encodeLines(core::formatSettings(settingsVersion(0))));
    auto newSettings =
        std::make_shared<QByteArray>(plat::encodeLines(core::formatSettings(settingsVersion(1))));
    auto oldPage = std::make_shared<QByteArray>(plat::encodeLines(pageVersion(0)));
    auto newPage = std::make_shared<QByteArray>(plat::encodeLines(pageVersion(1)));
    auto expected = std::make_shared<QStringList>();
    Kind k;
    k.name = QStringLiteral("save");
    k.what = QStringLiteral("settings and a page of 999 buttons");
    k.prepare = [=] {
        put(g.win + QStringLiteral("/zns14.ini"), *oldSettings);
        put(g.win + QStringLiteral("/znP1.ini"), *oldPage);
        if (expected->isEmpty()) *expected = listing(g.win);
    };
    k.run = [] {
        enterWindowsFolder();
        plat::writeTextFile(core::SettingsFile, core::formatSettings(settingsVersion(1)));
        plat::writeTextFile(core::pageFileName(1), pageVersion(1));
    };
    k.check = [=] {
        Verdict v;
        const QByteArray s = readAll(g.win + QStringLiteral("/zns14.ini"));
        const QByteArray p = readAll(g.win + QStringLiteral("/znP1.ini"));
        const bool sNew = s == *newSettings, pNew = p == *newPage;
        if (!sNew && s != *oldSettings) v.faults << QStringLiteral("zns14.ini is neither old nor new");
        if (!pNew && p != *oldPage) v.faults << QStringLiteral("znP1.ini is neither old nor new");
        if (pNew && !sNew) v.faults << QStringLiteral("the page was saved before the settings");
        v.outcome = sNew && pNew ? QStringLiteral("new")
                    : sNew       ? QStringLiteral("settings new, page old")
                                 : QStringLiteral("old");
        noteStrangers(
            g.win, [=](const QString& e) { return expected->contains(e); },
            {QStringLiteral(".zns14.ini."), QStringLiteral(".znP1.ini.")}, v);
        return v;
    };
    k.recover = startAgain;
    k.checkRecovered = [=] { return windowsFolderIsBack(*expected); };
    return k;
}

// -- pagedel: page 3 of 9 is deleted; pages 4 to 9 move down, the count is saved --

constexpr int kPages = 9;
constexpr int kDeleted = 3;

QByteArray pageBytes(int n) {
    return plat::encodeLines(core::formatPage(
        QStringLiteral("ページ%1").arg(n),
        {{QStringLiteral("C:\\SOAK\\p%1.txt").arg(n), QString(), QStringLiteral("p%1").arg(n), 0}}));
}

QByteArray settingsWithPages(int n) {
    core::Settings s = settingsVersion(0);
    s.pageCount = n;
    return plat::encodeLines(core::formatSettings(s));
}

Kind pagedelKind() {
    auto expected = std::make_shared<QStringList>();
    Kind k;
    k.name = QStringLiteral("pagedel");
    k.what = QStringLiteral("deletion of page 3 of 9");
    k.prepare = [=] {
        for (const QString& e : listing(g.win))
            if (e.startsWith(QStringLiteral("znP")) || e.startsWith(QStringLiteral(".znP")))
                QFile::remove(g.win + u'/' + e);
        put(g.win + QStringLiteral("/zns14.ini"), settingsWithPages(kPages));
        for (int n = 1; n <= kPages; ++n)
            put(g.win + u'/' + core::pageFileName(n), pageBytes(n));
        if (expected->isEmpty()) *expected = listing(g.win);
    };
    k.run = [] {
        enterWindowsFolder();
        // As the handler does: the count drops and the settings are saved once the files moved.
        core::deletePageFiles(
            kDeleted, kPages,
            [] { plat::writeTextFile(core::SettingsFile, plat::decodeLines(settingsWithPages(kPages - 1))); },
            nullptr);
    };
    // The state after the start: all old, or the deletion done.
    auto state = [=]() -> QString {
        const QByteArray s = readAll(g.win + QStringLiteral("/zns14.ini"));
        bool old = s == settingsWithPages(kPages), done = s == settingsWithPages(kPages - 1);
        for (int n = 1; n <= kPages; ++n) {
            const QString f = g.win + u'/' + core::pageFileName(n);
            old = old && readAll(f) == pageBytes(n);
            if (n < kPages)
                done = done && readAll(f) == pageBytes(n < kDeleted ? n : n + 1);
            else
                done = done && !exists(f);
        }
        QStringList rest = listing(g.win);
        rest.removeAll(core::pageFileName(kPages));
        QStringList base = *expected;
        base.removeAll(core::pageFileName(kPages));
        if (rest != base) return {};
        return old ? QStringLiteral("old") : done ? QStringLiteral("new") : QString();
    };
    k.check = [=] {
        Verdict v;
        // Every page's content is in one place exactly: a page file or, for the deleted page,
        // its parked file; only the deleted page may be gone, and only once all others moved.
        std::map<int, int> seen;
        for (int n = 1; n <= kPages; ++n) {
            const QString f = g.win + u'/' + core::pageFileName(n);
            if (!exists(f)) continue;
            const QByteArray b = readAll(f);
            int which = 0;
            for (int m = 1; m <= kPages; ++m)
                if (b == pageBytes(m)) which = m;
            if (which == 0)
                v.faults << QStringLiteral("%1 holds no page whole").arg(core::pageFileName(n));
            else
                ++seen[which];
        }
        const QString parked = g.win + u'/' + core::parkedPageFileName(kDeleted);
        if (exists(parked)) {
            v.leftover = true;
            if (readAll(parked) == pageBytes(kDeleted))
                ++seen[kDeleted];
            else
                v.faults << QStringLiteral("the parked page is not page 3 whole");
        }
        for (int m = 1; m <= kPages; ++m) {
            if (seen[m] > 1) v.faults << QStringLiteral("page %1 is there twice").arg(m);
            if (seen[m] == 0 && m != kDeleted) v.faults << QStringLiteral("page %1 is lost").arg(m);
        }
        const QString now = state();
        v.outcome = now.isEmpty() ? QStringLiteral("cut short") : now;
        noteStrangers(
            g.win,
            [=](const QString& e) {
                return expected->contains(e) || e == core::parkedPageFileName(kDeleted);
            },
            {QStringLiteral(".zns14.ini.")}, v);
        return v;
    };
    k.recover = startAgain;
    k.settled = state;
    k.checkRecovered = [=] {
        QStringList faults;
        if (state().isEmpty())
            faults << QStringLiteral("after the start the pages are neither as before nor deleted: %1")
                          .arg(listing(g.win).join(u' '));
        return faults;
    };
    return k;
}

// -- import: nine pages replaced by an exported set of three, as one change --

QByteArray importedPageBytes(int n) {
    return plat::encodeLines(core::formatPage(
        QStringLiteral("取り込み%1").arg(n),
        {{QStringLiteral("C:\\SOAK\\i%1.txt").arg(n), QString(), QStringLiteral("i%1").arg(n), 0}}));
}

constexpr int kImportedPages = 3;

Kind importKind() {
    auto expected = std::make_shared<QStringList>();
    Kind k;
    k.name = QStringLiteral("import");
    k.what = QStringLiteral("import of 3 pages over 9");
    k.prepare = [=] {
        for (const QString& e : listing(g.win))
            if (e.startsWith(QStringLiteral("znP")) || e.startsWith(QStringLiteral(".z"))) {
                if (!QFile::remove(g.win + u'/' + e)) QDir(g.win + u'/' + e).removeRecursively();
            }
        put(g.win + QStringLiteral("/zns14.ini"), settingsWithPages(kPages));
        for (int n = 1; n <= kPages; ++n)
            put(g.win + u'/' + core::pageFileName(n), pageBytes(n));
        QDir(g.work + QStringLiteral("/backups")).removeRecursively();
        if (expected->isEmpty()) *expected = listing(g.win);
    };
    k.run = [] {
        enterWindowsFolder();
        plat::setBackupsHome(g.work + QStringLiteral("/backups"));
        std::vector<core::DataFileBytes> set{{core::SettingsFile, settingsWithPages(kImportedPages)}};
        for (int n = 1; n <= kImportedPages; ++n)
            set.push_back({core::pageFileName(n), importedPageBytes(n)});
        const QString error = core::replaceDataFiles(set);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "soak: import failed: %s\n", qPrintable(error));
            std::exit(3);
        }
    };
    // All old, all new, or nothing to call either.
    auto state = [=]() -> QString {
        const QByteArray s = readAll(g.win + QStringLiteral("/zns14.ini"));
        bool old = s == settingsWithPages(kPages), done = s == settingsWithPages(kImportedPages);
        for (int n = 1; n <= kPages; ++n) {
            const QString f = g.win + u'/' + core::pageFileName(n);
            old = old && readAll(f) == pageBytes(n);
            done = done && (n <= kImportedPages ? readAll(f) == importedPageBytes(n) : !exists(f));
        }
        return old ? QStringLiteral("old") : done ? QStringLiteral("new") : QString();
    };
    k.check = [=] {
        Verdict v;
        const QString now = state();
        v.outcome = now.isEmpty() ? QStringLiteral("cut short") : now;
        // Cut short, the files are a mix until the next start puts one set back together: each
        // file must still be whole, old or new.
        const QByteArray s = readAll(g.win + QStringLiteral("/zns14.ini"));
        if (s != settingsWithPages(kPages) && s != settingsWithPages(kImportedPages))
            v.faults << QStringLiteral("zns14.ini is neither old nor new");
        for (int n = 1; n <= kPages; ++n) {
            const QString f = g.win + u'/' + core::pageFileName(n);
            if (exists(f) && readAll(f) != pageBytes(n) &&
                (n > kImportedPages || readAll(f) != importedPageBytes(n)))
                v.faults << QStringLiteral("%1 is neither old nor new").arg(core::pageFileName(n));
        }
        if (now.isEmpty() && !exists(g.win + QStringLiteral("/.zelnori-set")))
            v.faults << QStringLiteral("a mix of old and new files that no start can complete");
        noteStrangers(
            g.win, [=](const QString& e) { return expected->contains(e); },
            {QStringLiteral(".zelnori-set"), QStringLiteral(".zns14.ini."), QStringLiteral(".znP")}, v);
        return v;
    };
    k.recover = startAgain;
    k.settled = state;
    k.checkRecovered = [=] {
        QStringList faults;
        if (state().isEmpty())
            faults << QStringLiteral("after the start the files are neither the old set nor the new: %1")
                          .arg(listing(g.win).join(u' '));
        for (const QString& e : listing(g.win))
            if (e.startsWith(QStringLiteral(".")))
                faults << QStringLiteral("after the start %1 is still there").arg(e);
        return faults;
    };
    return k;
}

// -- copy and move of a large file --

constexpr qint64 kLargeSize = 16 << 20;

struct LargeFiles {
    QString srcDir, dstDir, src, dst;
    // Each run starts from second links to these, so that no run has to write the file again.
    QString masterNew, masterOld;
    QByteArray oldBytes, newBytes; // made in the parent only
};

// path becomes a second link to master (made first, with bytes, where missing).
void linkTo(const QString& master, const QByteArray& bytes, const QString& path) {
    if (!exists(master)) put(master, bytes);
    QDir().mkpath(QFileInfo(path).absolutePath());
    ::unlink(QFile::encodeName(path).constData());
    if (::link(QFile::encodeName(master).constData(), QFile::encodeName(path).constData()) != 0) {
        std::fprintf(stderr, "soak: cannot link %s\n", qPrintable(path));
        std::exit(2);
    }
}

std::shared_ptr<LargeFiles> largeFiles(bool across) {
    auto f = std::make_shared<LargeFiles>();
    f->srcDir = g.work + QStringLiteral("/home/drive_c/SOAK/SRC");
    f->dstDir = across ? g.other + QStringLiteral("/DST") : g.work + QStringLiteral("/home/drive_c/SOAK/DST");
    f->src = f->srcDir + QStringLiteral("/large.bin");
    f->dst = f->dstDir + QStringLiteral("/large.bin");
    f->masterNew = g.work + QStringLiteral("/masters/new.bin");
    f->masterOld = (across ? g.other : g.work) + QStringLiteral("/masters/old.bin");
    return f;
}

// The next operation into the folder: a small copy, which removes what a killed one left.
void nextCopyInto(const std::shared_ptr<LargeFiles>& f) {
    put(f->srcDir + QStringLiteral("/small.txt"), "small");
    enterWindowsFolder();
    plat::FileCopyWhole(winPath(f->srcDir + QStringLiteral("/small.txt")),
                        winPath(f->dstDir + QStringLiteral("/small.txt")));
    QFile::remove(f->dstDir + QStringLiteral("/small.txt"));
    QFile::remove(f->srcDir + QStringLiteral("/small.txt"));
}

Kind largeKind(bool move) {
    auto f = largeFiles(move && g.otherFs);
    Kind k;
    k.name = move ? QStringLiteral("move") : QStringLiteral("copy");
    k.what = QStringLiteral("%1 of a %2 MB file over an older one%3")
                 .arg(move ? QStringLiteral("move") : QStringLiteral("copy"))
                 .arg(kLargeSize >> 20)
                 .arg(move ? (g.otherFs ? QStringLiteral(", to another file system")
                                        : QStringLiteral(", same file system"))
                           : QString());
    k.prepare = [=] {
        if (f->oldBytes.isEmpty()) {
            f->oldBytes = pattern(1, kLargeSize);
            f->newBytes = pattern(2, kLargeSize);
        }
        linkTo(f->masterNew, f->newBytes, f->src);
        linkTo(f->masterOld, f->oldBytes, f->dst);
    };
    k.run = [=] {
        enterWindowsFolder();
        if (move) {
            const QString kept = plat::MoveFile(winPath(f->src), winPath(f->dst));
            if (!kept.isEmpty()) std::fprintf(stderr, "soak: %s\n", qPrintable(kept));
        } else {
            plat::FileCopyWhole(winPath(f->src), winPath(f->dst));
        }
    };
    k.check = [=] {
        Verdict v;
        const bool srcThere = exists(f->src);
        const QByteArray dst = readAll(f->dst);
        const bool dstNew = dst == f->newBytes;
        if (!exists(f->dst))
            v.faults << QStringLiteral("the target's old file is lost");
        else if (!dstNew && dst != f->oldBytes)
            v.faults << QStringLiteral("the target is neither old nor new");
        if (srcThere && readAll(f->src) != f->newBytes) v.faults << QStringLiteral("the source is damaged");
        if (!srcThere && (!move || !dstNew))
            v.faults << QStringLiteral("the source is gone, the file is lost");
        v.outcome = !dstNew    ? QStringLiteral("old")
                    : srcThere ? (move ? QStringLiteral("copied, source kept") : QStringLiteral("new"))
                               : QStringLiteral("moved");
        for (const QString& dir : {f->dstDir, f->srcDir})
            noteStrangers(
                dir, [](const QString& e) { return e == QStringLiteral("large.bin"); },
                {QStringLiteral(".zelnori-copy-")}, v);
        return v;
    };
    k.recover = [=] { nextCopyInto(f); };
    k.checkRecovered = [=] {
        Verdict v;
        noteStrangers(
            f->dstDir, [](const QString& e) { return e == QStringLiteral("large.bin"); }, {}, v);
        return v.faults;
    };
    return k;
}

// -- extract: an archive of 32 members over older copies of half of them --

struct ArchiveFiles {
    QString archive, next, parent, dest;
    std::vector<std::pair<QByteArray, QByteArray>> members;
    std::map<QString, QByteArray> olds; // member path -> old content
    QByteArray mine;                    // a file of the user's, not in the archive
};

std::shared_ptr<ArchiveFiles> archiveFiles() {
    auto a = std::make_shared<ArchiveFiles>();
    a->parent = g.work + QStringLiteral("/home/drive_c/SOAK/X");
    a->dest = a->parent + QStringLiteral("/dest");
    a->archive = g.work + QStringLiteral("/archive.lzh");
    a->next = g.work + QStringLiteral("/next.lzh");
    if (g.child) return a;
    for (int i = 0; i < 32; ++i) {
        const QByteArray name =
            (i % 4 == 0 ? QByteArray("SUB\\") : QByteArray()) + "M" + QByteArray::number(i) + ".DAT";
        a->members.push_back({name, pattern(100 + quint64(i), 64 * 1024 + i)});
        if (i % 2 == 0)
            a->olds[QString::fromLatin1(name).replace(u'\\', u'/')] =
                pattern(500 + quint64(i), 50 * 1024 + i);
    }
    a->mine = "the user's own file";
    if (!exists(a->archive)) put(a->archive, lzhArchive(a->members));
    if (!exists(a->next)) put(a->next, lzhArchive({{"NEXT.TXT", "next"}}));
    return a;
}

Kind extractKind() {
    auto a = archiveFiles();
    Kind k;
    k.name = QStringLiteral("extract");
    k.what = QStringLiteral("LZH extraction of 32 members (2 MB) over older copies of 16");
    k.prepare = [=] {
        QDir(a->dest).removeRecursively();
        QDir().mkpath(a->dest + QStringLiteral("/SUB"));
        for (const auto& [path, bytes] : a->olds)
            put(a->dest + u'/' + path, bytes);
        put(a->dest + QStringLiteral("/mine.txt"), a->mine);
    };
    k.run = [=] {
        const int status = plat::extractLzh(a->archive, a->dest);
        if (status != plat::UnlhaOk)
            std::fprintf(stderr, "soak: extraction failed: %s\n", qPrintable(plat::lastUnlhaError()));
    };
    k.check = [=] {
        Verdict v;
        int fresh = 0;
        for (const auto& [name, bytes] : a->members) {
            const QString path = QString::fromLatin1(name).replace(u'\\', u'/');
            const QString host = a->dest + u'/' + path;
            const auto old = a->olds.find(path);
            if (!exists(host)) {
                if (old != a->olds.end()) v.faults << QStringLiteral("%1 is lost").arg(path);
                continue;
            }
            const QByteArray now = readAll(host);
            if (now == bytes)
                ++fresh;
            else if (old == a->olds.end() || now != old->second)
                v.faults << QStringLiteral("%1 is neither old nor new").arg(path);
        }
        if (readAll(a->dest + QStringLiteral("/mine.txt")) != a->mine)
            v.faults << QStringLiteral("the user's file changed");
        v.outcome = fresh == 0                        ? QStringLiteral("old")
                    : fresh == int(a->members.size()) ? QStringLiteral("new")
                                                      : QStringLiteral("partly extracted");
        for (const QString& dir : {a->parent, a->dest})
            for (const QString& e : listing(dir)) {
                if (e.startsWith(QStringLiteral(".unlha-")))
                    v.leftover = true;
                else if (e.startsWith(u'.'))
                    v.faults << QStringLiteral("unexpected entry %1 in %2").arg(e, dir);
            }
        return v;
    };
    // The next extraction into the same folder removes a killed one's staging folder.
    k.recover = [=] {
        plat::extractLzh(a->next, a->dest);
        QFile::remove(a->dest + QStringLiteral("/NEXT.TXT"));
    };
    k.checkRecovered = [=] {
        QStringList faults;
        for (const QString& dir : {a->parent, a->dest})
            for (const QString& e : listing(dir))
                if (e.startsWith(u'.'))
                    faults << QStringLiteral("after the next extraction %1 is still in %2").arg(e, dir);
        return faults;
    };
    return k;
}

// -- one file that a single write replaces --

// After a kill: the file is its old or its new content; beside it only the write's new file.
Verdict checkReplaced(const QString& file, const QByteArray& oldBytes, const QByteArray& newBytes,
                      const QString& what) {
    Verdict v;
    const QString name = QFileInfo(file).fileName();
    const QByteArray now = readAll(file);
    if (!exists(file))
        v.faults << QStringLiteral("the %1 is lost").arg(what);
    else if (now != oldBytes && now != newBytes)
        v.faults << QStringLiteral("the %1 is neither old nor new").arg(what);
    v.outcome = now == newBytes ? QStringLiteral("new") : QStringLiteral("old");
    noteStrangers(
        QFileInfo(file).absolutePath(), [&](const QString& e) { return e == name; }, {u'.' + name + u'.'}, v);
    return v;
}

// After the next write of the same file: nothing but the file in its folder.
QStringList onlyFileLeft(const QString& file, const QString& after) {
    const QStringList left = listing(QFileInfo(file).absolutePath());
    if (left == QStringList{QFileInfo(file).fileName()}) return {};
    return {QStringLiteral("after %1 the folder holds %2").arg(after, left.join(u' '))};
}

// -- shortcut: a .lnk written over an older one --

Kind shortcutKind() {
    struct S {
        QString dir, link, oldTarget, newTarget;
        QByteArray oldBytes, newBytes;
    };
    auto s = std::make_shared<S>();
    s->dir = g.work + QStringLiteral("/home/drive_c/SOAK/LINKS");
    s->link = s->dir + QStringLiteral("/予定表.lnk");
    s->oldTarget = g.work + QStringLiteral("/home/drive_c/SOAK/old.txt");
    s->newTarget = g.work + QStringLiteral("/home/drive_c/SOAK/新しい文書.txt");
    Kind k;
    k.name = QStringLiteral("shortcut");
    k.what = QStringLiteral("a shortcut written over an older one");
    k.prepare = [=] {
        if (s->oldBytes.isEmpty()) {
            put(s->oldTarget, "old");
            put(s->newTarget, "new");
            QDir().mkpath(s->dir);
            enterWindowsFolder();
            plat::CreateShortcut(winPath(s->link), winPath(s->newTarget), QString());
            s->newBytes = readAll(s->link);
            plat::CreateShortcut(winPath(s->link), winPath(s->oldTarget), QString());
            s->oldBytes = readAll(s->link);
        }
        if (readAll(s->link) != s->oldBytes) put(s->link, s->oldBytes);
    };
    k.run = [=] {
        enterWindowsFolder();
        if (plat::CreateShortcut(winPath(s->link), winPath(s->newTarget), QString()) == 0)
            std::fprintf(stderr, "soak: no shortcut made\n");
    };
    k.check = [=] { return checkReplaced(s->link, s->oldBytes, s->newBytes, QStringLiteral("shortcut")); };
    // The next shortcut of that name removes what a killed one left.
    k.recover = [=] {
        enterWindowsFolder();
        plat::CreateShortcut(winPath(s->link), winPath(s->newTarget), QString());
    };
    k.checkRecovered = [=] { return onlyFileLeft(s->link, QStringLiteral("the next shortcut")); };
    return k;
}

// -- newdoc: a new rich-text document written over an older file --

Kind newdocKind() {
    struct D {
        QString dir, file;
        QByteArray oldBytes, newBytes;
    };
    auto d = std::make_shared<D>();
    d->dir = g.work + QStringLiteral("/home/drive_c/SOAK/DOCS");
    d->file = d->dir + QStringLiteral("/議事録.rtf");
    const QString text =
        QStringLiteral("議事録\n") + QStringLiteral("本日の議題と決定事項。\n").repeated(2000);
    // As the new-document window saves its text: rich text in the window's font.
    d->newBytes = plat::rtfFromText(text, QStringLiteral("ＭＳ Ｐゴシック"), 18);
    d->oldBytes =
        plat::rtfFromText(QStringLiteral("古い文書\n").repeated(500), QStringLiteral("ＭＳ Ｐゴシック"), 18);
    Kind k;
    k.name = QStringLiteral("newdoc");
    k.what = QStringLiteral("a new %1 KB document over an older file").arg(d->newBytes.size() / 1024);
    k.prepare = [=] {
        if (readAll(d->file) != d->oldBytes) put(d->file, d->oldBytes);
    };
    k.run = [=] {
        enterWindowsFolder();
        plat::writeFileAtomic(winPath(d->file),
                              plat::rtfFromText(text, QStringLiteral("ＭＳ Ｐゴシック"), 18));
    };
    k.check = [=] { return checkReplaced(d->file, d->oldBytes, d->newBytes, QStringLiteral("document")); };
    // The next save of that document removes what a killed one left.
    k.recover = [=] {
        enterWindowsFolder();
        plat::writeFileAtomic(winPath(d->file), d->newBytes);
    };
    k.checkRecovered = [=] { return onlyFileLeft(d->file, QStringLiteral("the next save")); };
    return k;
}

// -- faces: the face cache written over an older one --

// A cache of n faces of one shade each, every one under a file of its own.
QByteArray faceCacheVersion(int version, int n) {
    std::vector<core::KeptFace> faces;
    for (int i = 0; i < n; ++i) {
        core::FaceKey key;
        key.host = QStringLiteral("/soak/icons/%1.ico").arg(i);
        key.device = 1;
        key.inode = quint64(i);
        key.size = 766;
        key.modified = 1700000000 + version;
        QImage face(36, 36, QImage::Format_ARGB32_Premultiplied);
        face.fill(QColor::fromHsv((i * 7 + version * 90) % 360, 200, 200 - (i / 360) % 100));
        faces.push_back({key, face});
    }
    return core::writeFaceFile(faces, std::uint64_t(64) << 20);
}

bool readsWhole(const QString& path) {
    plat::MappedFile map(path);
    core::FaceFile file;
    if (!map.isOpen() || !file.open(map.size(), [&map](std::uint64_t o, std::uint64_t n, void* out) {
            return map.read(o, n, out);
        }))
        return false;
    for (int i = 0; i < file.count(); ++i)
        if (file.picture(file.pictureOf(i)).isNull()) return false;
    return true;
}

Kind facesKind() {
    struct F {
        QString file;
        QByteArray oldBytes, newBytes;
    };
    auto f = std::make_shared<F>();
    f->file = g.work + QStringLiteral("/cache/zelnori/faces");
    constexpr int kFaces = 1500;
    Kind k;
    k.name = QStringLiteral("faces");
    k.what = QStringLiteral("the write of a face cache of %1 faces over an older one").arg(kFaces);
    k.prepare = [=] {
        if (f->oldBytes.isEmpty()) {
            f->oldBytes = faceCacheVersion(0, kFaces);
            f->newBytes = faceCacheVersion(1, kFaces);
        }
        if (readAll(f->file) != f->oldBytes) put(f->file, f->oldBytes);
    };
    // The faces are built before the child says it is ready: the kills fall within the write.
    static QByteArray built;
    k.setUp = [] { built = faceCacheVersion(1, kFaces); };
    k.run = [=] {
        if (!plat::writeCacheFile(f->file, built))
            std::fprintf(stderr, "soak: the face cache was not written\n");
    };
    k.check = [=] {
        Verdict v;
        const QByteArray now = readAll(f->file);
        if (!exists(f->file))
            v.faults << QStringLiteral("the face cache is gone");
        else if (now != f->oldBytes && now != f->newBytes)
            v.faults << QStringLiteral("the face cache is neither old nor new");
        else if (!readsWhole(f->file))
            v.faults << QStringLiteral("the face cache does not read whole");
        v.outcome = now == f->newBytes ? QStringLiteral("new") : QStringLiteral("old");
        noteStrangers(
            QFileInfo(f->file).absolutePath(), [](const QString& e) { return e == QStringLiteral("faces"); },
            {QStringLiteral("faces.new-")}, v);
        return v;
    };
    // The next write of the cache removes what a killed one left.
    k.recover = [=] { plat::writeCacheFile(f->file, f->newBytes); };
    k.checkRecovered = [=] { return onlyFileLeft(f->file, QStringLiteral("the next write")); };
    return k;
}

// -- forms: the panel's own changes through its forms, each written through --

QByteArray formsSettings(int width) {
    core::Settings s = settingsVersion(0);
    s.width = width;
    return plat::encodeLines(core::formatSettings(s));
}

QString formsFile(const QString& name) {
    return winPath(g.work + QStringLiteral("/files/") + name);
}

// The states the form actions pass through, as the files hold them after each: the start, the
// registration, the button rename, the page rename, the settings' OK, the deletion.
const QStringList& formsStepNames() {
    static const QStringList names{QStringLiteral("old"),
                                   QStringLiteral("after the registration"),
                                   QStringLiteral("after the button rename"),
                                   QStringLiteral("after the page rename"),
                                   QStringLiteral("after the settings' OK"),
                                   QStringLiteral("new")};
    return names;
}

// Child: tells the parent that the change is complete (once). An operation that has more to do
// after its last write (a panel to take down) says so itself, so that a kill during that is
// counted as one after the change.
bool signalDone() {
    static bool told = false;
    if (told) return true;
    told = true;
    return ::write(3, "D", 1) == 1;
}

// In a child run with ZELNORI_SOAK_STEPS set: the data files as they are after action n.
void recordFormsStep(int n) {
    const QString dir = qEnvironmentVariable("ZELNORI_SOAK_STEPS");
    if (dir.isEmpty()) return;
    put(dir + QStringLiteral("/%1.s").arg(n), readAll(g.win + QStringLiteral("/zns14.ini")));
    put(dir + QStringLiteral("/%1.p").arg(n), readAll(g.win + QStringLiteral("/znP1.ini")));
}

Kind formsKind() {
    auto oldPage = std::make_shared<QByteArray>();
    auto expected = std::make_shared<QStringList>();
    // (settings, page) after each action, built here from what each action does; only the
    // registered button's icon comes from a run without a kill, which also has to agree.
    auto steps = std::make_shared<std::vector<std::pair<QByteArray, QByteArray>>>();
    // The child's panel and its stand-ins, alive from the set-up to the kill.
    static std::unique_ptr<plat::FakeDialogs> dialogs;
    static std::unique_ptr<plat::RecordingLauncher> launcher;
    static std::unique_ptr<core::FileZelnori> panel;
    Kind k;
    k.name = QStringLiteral("forms");
    k.what = QStringLiteral("registration, renames, settings and deletion through the forms");
    auto initial = [=] {
        for (const char* f : {"a.txt", "b.txt", "added.txt"})
            put(g.work + QStringLiteral("/files/") + QLatin1String(f), "x");
        *oldPage = plat::encodeLines(core::formatPage(
            QStringLiteral("古いページ"), {{formsFile("a.txt"), QString(), QStringLiteral("a"), 0},
                                           {formsFile("b.txt"), QString(), QStringLiteral("b"), 0}}));
        put(g.win + QStringLiteral("/zns14.ini"), formsSettings(1200));
        put(g.win + QStringLiteral("/znP1.ini"), *oldPage);
    };
    k.prepare = [=] {
        initial();
        if (expected->isEmpty()) *expected = listing(g.win);
        if (!steps->empty()) return;
        // One run that keeps the files after each action.
        const QString dir = g.work + QStringLiteral("/forms-steps");
        QDir().mkpath(dir);
        qputenv("ZELNORI_SOAK_STEPS", QFile::encodeName(dir));
        ChildRun c = startChild(QStringLiteral("forms"));
        qunsetenv("ZELNORI_SOAK_STEPS");
        if (!finishChild(c)) {
            std::fprintf(stderr, "soak: forms: the run that keeps each state failed\n");
            std::exit(2);
        }
        std::vector<std::pair<QByteArray, QByteArray>> seen;
        for (int n = 0; n < formsStepNames().size(); ++n)
            seen.push_back({readAll(dir + QStringLiteral("/%1.s").arg(n)),
                            readAll(dir + QStringLiteral("/%1.p").arg(n))});
        const core::PageData registered = core::parsePage(plat::decodeLines(seen[1].second));
        if (registered.buttons.size() != 3 || registered.buttons[2].path != formsFile("added.txt")) {
            std::fprintf(stderr, "soak: forms: the registration did not add the file as the third button\n");
            std::exit(2);
        }
        const core::ButtonEntry a{formsFile("a.txt"), QString(), QStringLiteral("a"), 0},
            b{formsFile("b.txt"), QString(), QStringLiteral("b"), 0},
            added = registered.buttons[2],
            renamed{formsFile("a.txt"), QString(), QStringLiteral("新しい名前"), 0};
        auto page = [](const QString& name, const std::vector<core::ButtonEntry>& buttons) {
            return plat::encodeLines(core::formatPage(name, buttons));
        };
        const QString oldName = QStringLiteral("古いページ"), newName = QStringLiteral("新しいページ");
        *steps = {{formsSettings(1200), *oldPage},
                  {formsSettings(1200), page(oldName, {a, b, added})},
                  {formsSettings(1200), page(oldName, {renamed, b, added})},
                  {formsSettings(1200), page(newName, {renamed, b, added})},
                  {formsSettings(1250), page(newName, {renamed, b, added})},
                  {formsSettings(1250), page(newName, {renamed, b})}};
        for (size_t n = 0; n < steps->size(); ++n)
            if (seen[n] != (*steps)[n]) {
                std::fprintf(stderr, "soak: forms: the files %s are not as that action makes them%s%s\n",
                             qPrintable(formsStepNames()[qsizetype(n)]),
                             seen[n].first != (*steps)[n].first ? " (zns14.ini)" : "",
                             seen[n].second != (*steps)[n].second ? " (znP1.ini)" : "");
                std::exit(2);
            }
        initial();
    };
    k.setUp = [] {
        dialogs = std::make_unique<plat::FakeDialogs>();
        plat::setDialogs(dialogs.get());
        launcher = std::make_unique<plat::RecordingLauncher>();
        plat::setLauncher(launcher.get());
        plat::disableRealPower();
        plat::disableRealTray();
        panel = std::make_unique<core::FileZelnori>();
        app::attachControllers(*panel);
        if (!panel->Form_Load()) std::exit(3);
    };
    k.run = [] {
        core::FileZelnori& w = *panel;
        recordFormsStep(0);
        dialogs->openAnswers = {formsFile("added.txt")};
        buttons::buttonsOf(w).filein_Click();
        recordFormsStep(1);
        w.selBtn = 0;
        dialogs->inputAnswers = {QStringLiteral("新しい名前")};
        buttons::buttonsOf(w).tch_Click();
        recordFormsStep(2);
        dialogs->inputAnswers = {QStringLiteral("新しいページ")};
        pages::pagesOf(w).pnchange_Click();
        recordFormsStep(3);
        dialogs->onModal = [](QDialog* d) {
            if (auto* f = qobject_cast<core::setkof*>(d)) {
                f->up1->click();
                f->ok->click();
            }
        };
        w.skof->trigger();
        recordFormsStep(4);
        w.selBtn = 2;
        dialogs->msgAnswers = {plat::vbYes};
        buttons::buttonsOf(w).del_Click();
        recordFormsStep(5);
        const bool taken = w.store.page().count() == 2;
        if (taken) signalDone();
        // Gone before the application is: the child ends right after.
        panel.reset();
        plat::setDialogs(nullptr);
        plat::setLauncher(nullptr);
        if (!taken) throw plat::RuntimeError(5, QStringLiteral("the changes did not all take"));
    };
    // Each action writes the settings, then the page (a file that holds its bytes already is not
    // written): a kill leaves the pair of one moment, or the settings of the next with the page of
    // the one before. Every byte of both files is compared.
    k.check = [=] {
        Verdict v;
        const QByteArray sb = readAll(g.win + QStringLiteral("/zns14.ini"));
        const QByteArray pb = readAll(g.win + QStringLiteral("/znP1.ini"));
        const auto& st = *steps;
        for (size_t n = st.size(); n-- > 0;) {
            if (sb == st[n].first && pb == st[n].second) {
                v.outcome = formsStepNames()[qsizetype(n)];
                break;
            }
            if (n + 1 < st.size() && sb == st[n + 1].first && pb == st[n].second) {
                v.outcome = QStringLiteral("settings %1, page %2")
                                .arg(formsStepNames()[qsizetype(n + 1)], formsStepNames()[qsizetype(n)]);
                break;
            }
        }
        if (v.outcome.isEmpty()) {
            v.outcome = QStringLiteral("no state of the sequence");
            const bool sKnown =
                std::any_of(st.begin(), st.end(), [&](const auto& x) { return x.first == sb; });
            const bool pKnown =
                std::any_of(st.begin(), st.end(), [&](const auto& x) { return x.second == pb; });
            v.faults << (!sKnown
                             ? QStringLiteral("zns14.ini holds none of the states the actions pass through")
                         : !pKnown
                             ? QStringLiteral("znP1.ini holds none of the states the actions pass through")
                             : QStringLiteral(
                                   "zns14.ini and znP1.ini are of moments that never were together"));
        }
        noteStrangers(
            g.win, [=](const QString& e) { return expected->contains(e); },
            {QStringLiteral(".zns14.ini."), QStringLiteral(".znP1.ini.")}, v);
        return v;
    };
    k.recover = startAgain;
    k.checkRecovered = [=] { return windowsFolderIsBack(*expected); };
    return k;
}

// Removes what is under a name in the Windows folder, whatever it is.
void removeEntry(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return;
    if (S_ISDIR(st.st_mode))
        QDir(path).removeRecursively();
    else
        ::unlink(QFile::encodeName(path).constData());
}

// The data files of the Windows folder and whatever stands beside them go.
void clearWindowsFolder() {
    for (const QString& e : listing(g.win))
        if (e.startsWith(QStringLiteral("zn")) || e.startsWith(u'.')) removeEntry(g.win + u'/' + e);
}

// The regular files under dir (but not under its folder skip), by path within dir.
std::map<QString, QByteArray> tree(const QString& dir, const QString& skip = QString()) {
    std::map<QString, QByteArray> files;
    std::function<void(const QString&)> walk = [&](const QString& rel) {
        for (const QString& e : listing(dir + rel)) {
            const QString r = rel + u'/' + e;
            if (r == u'/' + skip) continue;
            const QFileInfo fi(dir + r);
            if (fi.isDir() && !fi.isSymLink())
                walk(r);
            else
                files[r.mid(1)] = readAll(dir + r);
        }
    };
    walk(QString());
    return files;
}

// -- backup: the day's copies of the settings and nine pages, the oldest of 15 days removed --

const QDate kBackupDay(2030, 6, 15);
// Days of backups there before: with the new one, one more than are kept.
constexpr int KeptDaysBefore = plat::KeptBackups;

Kind backupKind() {
    struct B {
        QString home;
        std::map<QString, QByteArray> files;                   // the data files
        std::map<QString, std::map<QString, QByteArray>> olds; // the 14 days before, by folder
    };
    auto b = std::make_shared<B>();
    b->home = g.work + QStringLiteral("/backups-soak");
    const QString day = kBackupDay.toString(Qt::ISODate);
    const QString oldest = kBackupDay.addDays(-KeptDaysBefore).toString(Qt::ISODate);
    Kind k;
    k.name = QStringLiteral("backup");
    k.what = QStringLiteral(
        "the day's backup of the settings and 9 pages of 999 buttons, the oldest of 15 days removed");
    k.prepare = [=] {
        if (b->files.empty()) {
            b->files[QStringLiteral("zns14.ini")] = settingsWithPages(kPages);
            for (int n = 1; n <= kPages; ++n)
                b->files[core::pageFileName(n)] = plat::encodeLines(pageVersion(n));
            for (int d = 1; d <= KeptDaysBefore; ++d)
                for (int n = 1; n <= 9; ++n)
                    b->olds[kBackupDay.addDays(-d).toString(Qt::ISODate)][core::pageFileName(n)] =
                        plat::encodeLines(pageVersion(100 * d + n));
        }
        clearWindowsFolder();
        for (const auto& [name, bytes] : b->files)
            put(g.win + u'/' + name, bytes);
        QDir(b->home).removeRecursively();
        for (const auto& [folder, files] : b->olds)
            for (const auto& [name, bytes] : files)
                put(b->home + u'/' + folder + u'/' + name, bytes);
    };
    k.run = [=] {
        enterWindowsFolder();
        plat::setBackupsHome(b->home);
        plat::setBackupDay(kBackupDay);
        plat::setBackupFailureReporter(
            [](const QString& text) { std::fprintf(stderr, "soak: backup: %s\n", qPrintable(text)); });
        plat::backupBeforeWrite();
    };
    auto inspect = [=](Verdict& v) {
        const QStringList entries = listing(b->home);
        for (const QString& e : entries) {
            if (e == day) {
                if (tree(b->home + u'/' + e) != b->files)
                    v.faults << QStringLiteral("the day's backup is not whole");
            } else if (b->olds.count(e)) {
                if (tree(b->home + u'/' + e) != b->olds.at(e))
                    v.faults << QStringLiteral("the backup of %1 is not whole").arg(e);
            } else if (e.startsWith(u'.') && e.endsWith(QStringLiteral(".part"))) {
                v.leftover = true;
            } else {
                v.faults << QStringLiteral("unexpected entry %1 among the backups").arg(e);
            }
        }
        for (const auto& [folder, files] : b->olds)
            if (folder != oldest && !entries.contains(folder))
                v.faults << QStringLiteral("the backup of %1 is gone").arg(folder);
        const bool made = entries.contains(day), pruned = !entries.contains(oldest);
        v.outcome = made && pruned ? QStringLiteral("new")
                    : made         ? QStringLiteral("made, the oldest day not yet removed")
                    : pruned       ? QStringLiteral("none made, the oldest day removed")
                                   : QStringLiteral("old");
    };
    k.check = [=] {
        Verdict v;
        inspect(v);
        for (const auto& [name, bytes] : b->files)
            if (readAll(g.win + u'/' + name) != bytes) v.faults << QStringLiteral("%1 changed").arg(name);
        return v;
    };
    // The first write of the next start makes the day's backup if it is not there.
    k.recover = [=] {
        enterWindowsFolder();
        plat::setBackupsHome(b->home);
        plat::setBackupDay(kBackupDay);
        plat::setBackupFailureReporter([](const QString&) {});
        plat::backupBeforeWrite();
        plat::setBackupsHome(g.work + QStringLiteral("/backups"));
        plat::setBackupDay(QDate());
    };
    k.checkRecovered = [=] {
        Verdict v;
        inspect(v);
        if (v.outcome != QStringLiteral("new"))
            v.faults
                << QStringLiteral("after the next start's first write the backups are %1").arg(v.outcome);
        if (v.leftover)
            v.faults << QStringLiteral("after the next start's first write a .part folder is left");
        return v.faults;
    };
    return k;
}

// -- rewrite: the first rewrite of a settings file that is a link looping to itself, of a damaged
//    page (999 buttons, its last line cut), of a pipe and of a folder under page names, each
//    original kept beside its file as ".damaged" --

// The data file of item n: the settings (0) or page n.
QString rewriteName(int n) {
    return n == 0 ? core::SettingsFile : core::pageFileName(n);
}

struct Entry {
    bool there = false;
    mode_t type = 0;
    ino_t inode = 0;
};

Entry entryAt(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return {true, mode_t(st.st_mode & S_IFMT), st.st_ino};
}

// The settings as the first rewrite changes them, and the pages' new name.
core::Settings rewrittenSettings(const core::Store& read) {
    core::Settings s = read.settings();
    s.width = 1400;
    s.pageCount = read.pageCount();
    return s;
}
QString rewrittenName() {
    return QStringLiteral("書き換えたページ");
}

// The settings and the three pages as a start reads them, each to be changed by its first
// rewrite (saveRewritten).
std::vector<std::unique_ptr<core::Store>> storesToRewrite() {
    std::vector<std::unique_ptr<core::Store>> stores;
    auto settings = std::make_unique<core::Store>();
    QStringList lines;
    try {
        lines = plat::readTextFile(core::SettingsFile);
        settings->settingsRead(core::checkedSettings(lines, 3), false);
    } catch (const plat::RuntimeError&) {
        settings->settingsRead(core::Settings(), true);
    }
    // The pages' stores hold the settings as the rewrite leaves them, so that writing a page
    // through leaves the settings file to the first store.
    const core::Settings rewritten = rewrittenSettings(*settings);
    stores.push_back(std::move(settings));
    for (int n = 1; n <= 3; ++n) {
        auto st = std::make_unique<core::Store>();
        st->settingsRead(rewritten, false);
        st->showPage(st->readPage(n), core::Store::Write::Later);
        // A page that reads as empty starts the settings afresh: these stay as rewritten.
        st->setSettings(rewritten, core::Store::Write::Later);
        stores.push_back(std::move(st));
    }
    return stores;
}

// Each store's change, written through; RuntimeError for the first file that could not be.
void saveRewritten(const std::vector<std::unique_ptr<core::Store>>& stores) {
    auto written = [](const core::Outcome& o) {
        if (!o.failures.empty()) throw plat::RuntimeError(plat::ErrPathFileAccess, o.failures.front().why);
    };
    written(stores[0]->setSettings(rewrittenSettings(*stores[0])));
    for (size_t i = 1; i < stores.size(); ++i)
        written(stores[i]->renamePage(rewrittenName()));
}

Kind rewriteKind() {
    struct R {
        QByteArray damaged;                // page 1 as it stands
        std::array<QByteArray, 4> written; // the settings and pages 1 to 3 as their first rewrite writes them
        ino_t link = 0, pipe = 0, folder = 0;
        QStringList expected; // the Windows folder before
        QStringList recoverFaults;
    };
    auto r = std::make_shared<R>();
    static std::vector<std::unique_ptr<core::Store>> stores;
    Kind k;
    k.name = QStringLiteral("rewrite");
    k.what =
        QStringLiteral("first rewrite of a looping link as the settings, a damaged page of 999 buttons, a "
                       "pipe and a folder as pages");
    k.prepare = [=] {
        clearWindowsFolder();
        if (r->damaged.isEmpty()) {
            QStringList lines = pageVersion(0);
            lines.removeLast();
            r->damaged = plat::encodeLines(lines);
        }
        const QByteArray settings = QFile::encodeName(g.win + QStringLiteral("/zns14.ini"));
        if (::symlink(settings.constData(), settings.constData()) != 0) std::exit(2);
        put(g.win + QStringLiteral("/znP1.ini"), r->damaged);
        if (::mkfifo(QFile::encodeName(g.win + QStringLiteral("/znP2.ini")).constData(), 0644) != 0)
            std::exit(2);
        put(g.win + QStringLiteral("/znP3.ini/inside.txt"), "inside");
        r->link = entryAt(g.win + QStringLiteral("/zns14.ini")).inode;
        r->pipe = entryAt(g.win + QStringLiteral("/znP2.ini")).inode;
        r->folder = entryAt(g.win + QStringLiteral("/znP3.ini")).inode;
        if (r->expected.isEmpty()) {
            r->expected = listing(g.win);
            enterWindowsFolder();
            if (!core::parsePage(plat::decodeLines(r->damaged)).damaged) std::exit(2);
            const auto st = storesToRewrite();
            r->written[0] = plat::encodeLines(core::formatSettings(rewrittenSettings(*st[0])));
            for (int n = 1; n <= 3; ++n)
                r->written[size_t(n)] =
                    plat::encodeLines(core::formatPage(rewrittenName(), st[size_t(n)]->page().entries()));
        }
    };
    k.setUp = [] {
        enterWindowsFolder();
        plat::backupBeforeWrite(); // the day's backup, once, before the ready signal
        stores = storesToRewrite();
    };
    k.run = [] { saveRewritten(stores); };
    // Each file: "old" (the original under its name, nothing kept), "kept" (the original under
    // both names), "new" (the new file, the original kept), "hidden" (a folder between its two
    // names: the new file under the page's name, the folder under the new file's hidden name).
    auto fileState = [=](int n, Verdict& v) -> QString {
        const QString name = rewriteName(n);
        const QString file = g.win + u'/' + name, kept = file + QStringLiteral(".damaged");
        const Entry now = entryAt(file), keptEntry = entryAt(kept);
        auto isOriginal = [&](const Entry& e, const QString& path) {
            if (n == 0) return e.type == S_IFLNK && e.inode == r->link;
            if (n == 1) return e.type == S_IFREG && readAll(path) == r->damaged;
            if (n == 2) return e.type == S_IFIFO && e.inode == r->pipe;
            return e.type == S_IFDIR && e.inode == r->folder &&
                   readAll(path + QStringLiteral("/inside.txt")) == "inside";
        };
        if (!now.there) {
            v.faults << QStringLiteral("%1 is gone").arg(name);
            return QStringLiteral("gone");
        }
        const bool isOld = isOriginal(now, file);
        const bool isNew = now.type == S_IFREG && readAll(file) == r->written[size_t(n)];
        if (!isOld && !isNew) v.faults << QStringLiteral("%1 is neither old nor new").arg(name);
        if (keptEntry.there && !isOriginal(keptEntry, kept))
            v.faults << QStringLiteral("%1.damaged is not the original").arg(name);
        if (isOld) return keptEntry.there ? QStringLiteral("kept") : QStringLiteral("old");
        if (keptEntry.there) return QStringLiteral("new");
        if (n == 3)
            for (const QString& e : listing(g.win))
                if (e.startsWith(QStringLiteral(".znP3.ini.zelnori~")) &&
                    isOriginal(entryAt(g.win + u'/' + e), g.win + u'/' + e))
                    return QStringLiteral("hidden");
        v.faults << QStringLiteral("the original of %1 is lost").arg(name);
        return QStringLiteral("lost");
    };
    auto known = [=](const QString& e) {
        return r->expected.contains(e) ||
               (e.startsWith(QStringLiteral("zn")) && e.endsWith(QStringLiteral(".ini.damaged")));
    };
    const QStringList temps{QStringLiteral(".zns14.ini."), QStringLiteral(".znP1.ini."),
                            QStringLiteral(".znP2.ini."), QStringLiteral(".znP3.ini."),
                            QStringLiteral(".zelnori-copy-")};
    k.check = [=] {
        Verdict v;
        QStringList states;
        for (int n = 0; n <= 3; ++n)
            states << fileState(n, v);
        v.outcome = states.count(states[0]) == 4 &&
                            (states[0] == QStringLiteral("old") || states[0] == QStringLiteral("new"))
                        ? states[0]
                        : QStringLiteral("link %1, damaged page %2, pipe %3, folder %4")
                              .arg(states[0], states[1], states[2], states[3]);
        noteStrangers(g.win, known, temps, v);
        return v;
    };
    // The next start, then the next save of each file.
    k.recover = [=] {
        r->recoverFaults.clear();
        startAgain();
        try {
            saveRewritten(storesToRewrite());
        } catch (const plat::RuntimeError& e) {
            r->recoverFaults << QStringLiteral("the next save fails: %1").arg(e.text());
        }
    };
    k.checkRecovered = [=] {
        Verdict v;
        QStringList faults = r->recoverFaults;
        for (int n = 0; n <= 3; ++n)
            if (fileState(n, v) != QStringLiteral("new"))
                faults << QStringLiteral("after the next start and save %1 is not new with its original kept")
                              .arg(rewriteName(n));
        noteStrangers(g.win, known, {}, v);
        return faults + v.faults;
    };
    return k;
}

// -- filetype: an extension reassigned to another type: our MIME package and the rebuild of
//    the user's type database --

// RegSetValue, then the rebuild it starts, waited for: the final result.
long reassign(const QString& ext, const QString& type) {
    long result = -1;
    bool told = false;
    QEventLoop loop;
    const long r = plat::RegSetValue(plat::HKEY_CLASSES_ROOT, ext, plat::REG_SZ, type, [&](long x) {
        result = x;
        told = true;
        loop.quit();
    });
    if (r != plat::ERROR_SUCCESS) return r;
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    if (!told) loop.exec();
    return told ? result : -1;
}

Kind filetypeKind() {
    struct T {
        QString masterOld; // the user's MIME folder before, times kept
        QByteArray oldPackage, newPackage;
        std::map<QString, QByteArray> oldDb, newDb; // the compiled database (without packages/)
        bool rebuilt = false;
    };
    auto t = std::make_shared<T>();
    t->masterOld = g.work + QStringLiteral("/masters/mime-old");
    const QString package = plat::userMimeDir() + QStringLiteral("/packages/zelnori.xml");
    auto copyTree = [](const QString& from, const QString& to) {
        QDir(to).removeRecursively();
        QDir().mkpath(QFileInfo(to).absolutePath());
        const QByteArray cmd = "cp -a '" + QFile::encodeName(from) + "' '" + QFile::encodeName(to) + "'";
        if (std::system(cmd.constData()) != 0) std::exit(2);
    };
    Kind k;
    k.name = QStringLiteral("filetype");
    k.what = QStringLiteral("reassignment of an extension: the MIME package and the database rebuild");
    k.prepare = [=] {
        if (t->oldPackage.isEmpty()) {
            QDir(plat::userMimeDir()).removeRecursively();
            if (reassign(QStringLiteral(".zsoak"), QStringLiteral("text/plain")) != plat::ERROR_SUCCESS) {
                std::fprintf(stderr, "soak: filetype: cannot make the first reassignment\n");
                std::exit(2);
            }
            copyTree(plat::userMimeDir(), t->masterOld);
            t->oldPackage = readAll(package);
            t->oldDb = tree(plat::userMimeDir(), QStringLiteral("packages"));
            if (reassign(QStringLiteral(".zsoak"), QStringLiteral("image/png")) != plat::ERROR_SUCCESS)
                std::exit(2);
            t->newPackage = readAll(package);
            t->newDb = tree(plat::userMimeDir(), QStringLiteral("packages"));
        }
        copyTree(t->masterOld, plat::userMimeDir());
    };
    // The database as it stands is read before the ready signal.
    k.setUp = [] { plat::typeForFileName(QStringLiteral("a.zsoak")); };
    k.run = [] {
        const long r = reassign(QStringLiteral(".zsoak"), QStringLiteral("image/png"));
        if (r != plat::ERROR_SUCCESS)
            throw plat::RuntimeError(5, QStringLiteral("the reassignment failed: %1").arg(r));
    };
    auto database = [=](Verdict& v) -> QString {
        const std::map<QString, QByteArray> now = tree(plat::userMimeDir(), QStringLiteral("packages"));
        std::map<QString, QByteArray> whole;
        for (const auto& [file, bytes] : now) {
            // The tool writes each file under ".new" first, then renames it.
            if (file.endsWith(QStringLiteral(".new"))) {
                v.leftover = true;
                continue;
            }
            const auto o = t->oldDb.find(file), n = t->newDb.find(file);
            if ((o == t->oldDb.end() || o->second != bytes) && (n == t->newDb.end() || n->second != bytes))
                v.faults << QStringLiteral("the database's %1 is neither old nor new").arg(file);
            whole[file] = bytes;
        }
        return whole == t->oldDb   ? QStringLiteral("old")
               : whole == t->newDb ? QStringLiteral("new")
                                   : QStringLiteral("partly rebuilt");
    };
    auto packageState = [=](Verdict& v) -> QString {
        const QByteArray now = readAll(package);
        if (!exists(package))
            v.faults << QStringLiteral("the package is gone");
        else if (now != t->oldPackage && now != t->newPackage)
            v.faults << QStringLiteral("the package is neither old nor new");
        noteStrangers(
            QFileInfo(package).absolutePath(),
            [](const QString& e) { return e == QStringLiteral("zelnori.xml"); },
            {QStringLiteral(".zelnori.xml.")}, v);
        return now == t->newPackage ? QStringLiteral("new") : QStringLiteral("old");
    };
    k.check = [=] {
        Verdict v;
        const QString p = packageState(v), d = database(v);
        v.outcome = p == d ? p : QStringLiteral("package %1, database %2").arg(p, d);
        if (p == QStringLiteral("old") && d != QStringLiteral("old"))
            v.faults << QStringLiteral("the database was rebuilt for a package that was not written");
        return v;
    };
    // The next start rebuilds a database older than the package.
    k.recover = [=] {
        QEventLoop loop;
        bool told = false;
        if (plat::catchUpTypeDatabase([&](bool) {
                told = true;
                loop.quit();
            })) {
            QTimer::singleShot(120000, &loop, &QEventLoop::quit);
            if (!told) loop.exec();
        }
    };
    k.checkRecovered = [=] {
        Verdict v;
        const QString p = packageState(v), d = database(v);
        if (d != p)
            v.faults << QStringLiteral("after the next start the database is %1, the package %2").arg(d, p);
        if (v.leftover) v.faults << QStringLiteral("after the next start a temporary file is left");
        const QString type = plat::typeForFileName(QStringLiteral("a.zsoak"));
        if (type != (p == QStringLiteral("new") ? QStringLiteral("image/png") : QStringLiteral("text/plain")))
            v.faults << QStringLiteral("after the next start a .zsoak file is of type %1").arg(type);
        return v.faults;
    };
    return k;
}

// The kinds by name, each made only when asked for (the child makes only its own).
const std::vector<std::pair<QString, std::function<Kind()>>>& kinds() {
    static const std::vector<std::pair<QString, std::function<Kind()>>> all = {
        {QStringLiteral("save"), saveKind},
        {QStringLiteral("pagedel"), pagedelKind},
        {QStringLiteral("import"), importKind},
        {QStringLiteral("copy"), [] { return largeKind(false); }},
        {QStringLiteral("move"), [] { return largeKind(true); }},
        {QStringLiteral("extract"), extractKind},
        {QStringLiteral("shortcut"), shortcutKind},
        {QStringLiteral("newdoc"), newdocKind},
        {QStringLiteral("forms"), formsKind},
        {QStringLiteral("faces"), facesKind},
        {QStringLiteral("backup"), backupKind},
        {QStringLiteral("rewrite"), rewriteKind},
        {QStringLiteral("filetype"), filetypeKind},
    };
    return all;
}

// Runs the kind's operation to its end; the seconds from ready to done.
double timedRun(const Kind& k) {
    k.prepare();
    ChildRun c = startChild(k.name);
    if (!readByte(c.fd, 'R')) std::exit(2);
    const auto t0 = Clock::now();
    const bool done = readByte(c.fd, 'D');
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    int status = 0;
    ::waitpid(c.pid, &status, 0);
    ::close(c.fd);
    if (!done || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "soak: %s: the operation failed without a kill\n", qPrintable(k.name));
        std::exit(2);
    }
    return s;
}

void sleepFor(double seconds) {
    struct timespec ts;
    ts.tv_sec = time_t(seconds);
    ts.tv_nsec = long((seconds - double(ts.tv_sec)) * 1e9);
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

struct Tally {
    int kills = 0;     // kills that landed before the change finished: the headline figure
    int after = 0;     // kills that landed once the child had said it was done
    int leftovers = 0; // of the kills inside the change, those that left a temporary file or folder
    int faulty = 0;    // kills (inside or after) that left a fault
    std::map<QString, int> outcomes, afterOutcomes;
    QStringList faults;
};

Tally soak(const Kind& k, int kills, std::mt19937_64& rng) {
    Tally t;
    // The operation's duration from the child's ready signal: the middle one of a few runs (on
    // a busy machine the longest is far off the usual).
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i)
        runs.push_back(timedRun(k));
    std::sort(runs.begin(), runs.end());
    const double usual = runs[runs.size() / 2];
    const Verdict clean = k.check();
    if (clean.outcome != QStringLiteral("new") && clean.outcome != QStringLiteral("moved"))
        t.faults << QStringLiteral("a run without a kill ends %1").arg(clean.outcome);
    std::printf("%-9s %s: runs %.1f ms; kills within %.1f ms until %d land inside it\n", qPrintable(k.name),
                qPrintable(k.what), usual * 1000, usual * 1250, kills);
    std::fflush(stdout);
    std::uniform_real_distribution<double> delay(0, usual * 1.25);
    // A kill that lands once the child has said it is done (it writes "D" after the operation
    // returned) is checked as well but counted apart; the kills go on until `kills` have landed
    // inside the change, or eight times as many were tried.
    for (int tries = 0; t.kills < kills && tries < kills * 8; ++tries) {
        k.prepare();
        ChildRun c = startChild(k.name);
        if (!readByte(c.fd, 'R')) std::exit(2);
        sleepFor(delay(rng));
        ::kill(-c.pid, SIGKILL);
        reapGroup(c.pid);
        char b = 0;
        const bool after = ::read(c.fd, &b, 1) == 1 && b == 'D';
        ::close(c.fd);
        Verdict v = k.check();
        QString outcome = v.outcome + (v.leftover ? QStringLiteral(" + temporary left") : QString());
        k.recover();
        v.faults += k.checkRecovered();
        if (k.settled && k.settled() != v.outcome)
            outcome += QStringLiteral(", %1 after the start").arg(k.settled());
        if (after) {
            ++t.after;
            ++t.afterOutcomes[outcome];
        } else {
            ++t.kills;
            ++t.outcomes[outcome];
            if (v.leftover) ++t.leftovers;
        }
        if (!v.faults.isEmpty()) ++t.faulty;
        for (const QString& f : v.faults)
            if (!t.faults.contains(f)) t.faults << f;
    }
    if (t.kills < kills)
        t.faults << QStringLiteral("only %1 of %2 tries landed inside the change")
                        .arg(t.kills)
                        .arg(t.kills + t.after);
    return t;
}

int childMain(const QString& kind) {
    for (const auto& [name, make] : kinds())
        if (name == kind) {
            const Kind k = make();
            // The programs the operation starts do not hold the pipe.
            ::fcntl(3, F_SETFD, FD_CLOEXEC);
            if (k.setUp) k.setUp();
            if (::write(3, "R", 1) != 1) return 2;
            try {
                k.run();
            } catch (const plat::RuntimeError& e) {
                std::fprintf(stderr, "soak: %s: %s\n", qPrintable(kind), qPrintable(e.text()));
                return 1;
            }
            if (!signalDone()) return 2;
            return 0;
        }
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // The panel's own forms want widgets: the child of that kind runs them without a screen.
    const bool forms =
        argc > 2 && std::string_view(argv[1]) == "--child" && std::string_view(argv[2]) == "forms";
    if (forms) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // A folder of its own for what the toolkit keeps at run time, made by the parent.
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && argc > 3)
            qputenv("XDG_RUNTIME_DIR", QByteArray(argv[3]) + "/runtime");
    }
    std::unique_ptr<QCoreApplication> application =
        forms ? std::make_unique<QApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication& app = *application;
    g_self = QCoreApplication::applicationFilePath();
    QStringList args = app.arguments().mid(1);
    if (args.size() == 4 && args[0] == QStringLiteral("--child")) {
        g.work = args[2];
        g.other = args[3];
        g.otherFs = !g.other.startsWith(g.work + u'/');
        g.child = true;
        g.home = g.work + QStringLiteral("/home");
        g.win = g.home + QStringLiteral("/drive_c/WINDOWS");
        plat::setDataHome(g.home);
        // The day's copies of the data files stay in the soak's own folder.
        plat::setBackupsHome(g.work + QStringLiteral("/backups"));
        return childMain(args[1]);
    }
    int kills = 1000;
    quint64 seed = std::random_device{}();
    QStringList chosen;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--kills") && i + 1 < args.size())
            kills = args[++i].toInt();
        else if (args[i] == QStringLiteral("--seed") && i + 1 < args.size())
            seed = args[++i].toULongLong();
        else if (args[i].startsWith(u'-')) {
            std::fprintf(stderr, "usage: zelnori_soak [--kills N] [--seed S] [kind ...]\n");
            return 2;
        } else
            chosen << args[i];
    }
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/zelnori-soak-XXXXXX"));
    // The move goes to another file system where /dev/shm is one.
    std::unique_ptr<QTemporaryDir> shm;
    struct stat a {
    }, b{};
    if (::stat("/dev/shm", &b) == 0 && ::stat(QFile::encodeName(work.path()).constData(), &a) == 0 &&
        a.st_dev != b.st_dev) {
        shm = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/zelnori-soak-XXXXXX"));
        if (!shm->isValid()) shm.reset();
    }
    g.work = work.path();
    g.home = g.work + QStringLiteral("/home");
    g.win = g.home + QStringLiteral("/drive_c/WINDOWS");
    g.other = shm ? shm->path() : g.work + QStringLiteral("/other");
    g.otherFs = bool(shm);
    QDir().mkpath(g.other);
    plat::setDataHome(g.home);
    plat::ensureDataHome();
    // The backups and the user's type database of the soak's own, for the children too.
    plat::setBackupsHome(g.work + QStringLiteral("/backups"));
    QDir().mkpath(g.work + QStringLiteral("/runtime"));
    QFile::setPermissions(g.work + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_DATA_HOME", QFile::encodeName(g.work + QStringLiteral("/xdg-data")));
    // The programs a killed child started (the type database's tool) become this process's
    // children, so that they are waited for before anything is checked.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    std::printf("soak: %d kills per kind, seed %llu, in %s\n", kills, static_cast<unsigned long long>(seed),
                qPrintable(g.work));
    std::mt19937_64 rng(seed);
    bool anyFault = false;
    int ran = 0;
    for (const auto& [name, make] : kinds()) {
        if (!chosen.isEmpty() && !chosen.contains(name)) continue;
        ++ran;
        const Kind k = make();
        const auto t0 = Clock::now();
        const Tally t = soak(k, kills, rng);
        std::printf("%-9s %d kills inside the change, %d left a temporary file or folder%s; %.0f s\n",
                    qPrintable(k.name), t.kills, t.leftovers,
                    t.faults.isEmpty() ? ", each removed by the next start or operation" : "; FAULTS",
                    std::chrono::duration<double>(Clock::now() - t0).count());
        for (const auto& [outcome, n] : t.outcomes)
            std::printf("%-9s   %5d  %s\n", "", n, qPrintable(outcome));
        std::printf("%-9s %d more kills landed after the change had finished (not counted above)\n", "",
                    t.after);
        for (const auto& [outcome, n] : t.afterOutcomes)
            std::printf("%-9s   %5d  %s\n", "", n, qPrintable(outcome));
        if (t.faulty > 0) std::printf("%-9s   %5d  FAULTY\n", "", t.faulty);
        // The first faults found; later ones mostly repeat them under other temporary names.
        for (const QString& f : t.faults.mid(0, 12))
            std::printf("%-9s   FAULT: %s\n", "", qPrintable(f));
        if (t.faults.size() > 12)
            std::printf("%-9s   ... and %lld more\n", "", static_cast<long long>(t.faults.size() - 12));
        std::fflush(stdout);
        anyFault = anyFault || !t.faults.isEmpty();
    }
    if (ran == 0) {
        std::fprintf(
            stderr,
            "soak: no such kind; kinds: save pagedel import copy move extract shortcut newdoc forms faces "
            "backup rewrite filetype\n");
        return 2;
    }
    std::printf(anyFault ? "soak: FAULTS FOUND\n" : "soak: no faults\n");
    return anyFault ? 1 : 0;
}
