#include "platform/filesystem/drives.h"
#include "platform/filesystem/errors.h"
#include "platform/filesystem/xdg.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace plat {

namespace {

QString g_dataHomeOverride;

QChar g_curDrive = QLatin1Char('c');
// Current folder of each drive, as the part after "X:" ("\" or "\WINDOWS").
QHash<QChar, QString> g_curDirs;

// Drive table read from dosdevices/, read again whenever that folder changes. A stick plugged
// in or a share mounted later does not change that folder: the letters whose entry leads to no
// folder wait, and each check looks at their entries again (a stat each), so that the medium is
// seen as soon as it comes. A drive found without its medium waits again in the same way, so
// that it is resolved anew when the medium comes back, wherever it is mounted then.
struct DriveTable {
    QString dosdevices;
    qint64 stamp = -1;
    std::map<QChar, QString> roots;      // letter -> canonical host root
    std::map<QChar, QByteArray> entries; // letter -> host path of its entry in dosdevices/
    std::set<QChar> waiting;             // letters whose entry led to no folder
};
DriveTable g_drives;

// The entries of a folder by their case-folded names; of names that differ only in case, the
// first by name.
using Listing = QHash<QString, QString>;

// The open scopes: within one the drive table is checked once.
struct Scopes {
    int depth = 0;             // open scopes
    quint64 serial = 0;        // of the open scope; 0 while none is open
    quint64 lastSerial = 0;    // the last number handed out
    quint64 drivesChecked = 0; // serial under which the drive table was last checked
};
Scopes g_scopes;

qint64 folderStamp(const QString& dir) {
    struct stat st {};
    if (::stat(QFile::encodeName(dir).constData(), &st) != 0) return -2;
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// The canonical folder a dosdevices entry leads to; empty when it leads to no folder.
QString driveFolder(const QByteArray& entry) {
    struct stat st {};
    if (::stat(entry.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    return QFileInfo(QFile::decodeName(entry)).canonicalFilePath();
}

// The waiting drives whose entry leads to a folder now join the table.
void admitArrivedDrives() {
    for (auto it = g_drives.waiting.begin(); it != g_drives.waiting.end();) {
        const QString root = driveFolder(g_drives.entries[*it]);
        if (root.isEmpty()) {
            ++it;
            continue;
        }
        g_drives.roots[*it] = root;
        it = g_drives.waiting.erase(it);
    }
}

const std::map<QChar, QString>& drives() {
    // Within a scope the table is checked once.
    if (g_scopes.serial != 0 && g_scopes.drivesChecked == g_scopes.serial) return g_drives.roots;
    g_scopes.drivesChecked = g_scopes.serial;
    const QString dosdevices = dataHome() + QStringLiteral("/dosdevices");
    const qint64 stamp = folderStamp(dosdevices);
    if (stamp >= 0 && stamp == g_drives.stamp && dosdevices == g_drives.dosdevices) {
        admitArrivedDrives();
        return g_drives.roots;
    }
    g_drives.dosdevices = dosdevices;
    g_drives.stamp = stamp;
    g_drives.roots.clear();
    g_drives.entries.clear();
    g_drives.waiting.clear();
    const QDir dir(dosdevices);
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& e : entries) {
        // "c:" is a drive; "c::" (a raw device) and anything else is not.
        if (e.size() != 2 || e[1] != QLatin1Char(':')) continue;
        const QChar letter = e[0].toLower();
        if (letter < QLatin1Char('a') || letter > QLatin1Char('z')) continue;
        if (g_drives.roots.count(letter)) continue; // "E:" beside "e:": the first that leads somewhere
        const QByteArray entry = QFile::encodeName(dir.filePath(e));
        const QString root = driveFolder(entry);
        if (root.isEmpty()) {
            if (g_drives.waiting.insert(letter).second) g_drives.entries[letter] = entry;
            continue;
        }
        g_drives.roots[letter] = root;
        g_drives.entries[letter] = entry;
        g_drives.waiting.erase(letter);
    }
    return g_drives.roots;
}

bool isLetter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// Folds "." and ".." out of a list of components; ".." at the root stays at the root.
QStringList foldComponents(const QStringList& parts) {
    QStringList out;
    for (const QString& p : parts) {
        if (p.isEmpty() || p == QLatin1String(".")) continue;
        if (p == QLatin1String("..")) {
            if (!out.isEmpty()) out.removeLast();
            continue;
        }
        out << p;
    }
    return out;
}

QString joinHost(const QString& dir, const QString& name) {
    return dir.endsWith(QLatin1Char('/')) ? dir + name : dir + QLatin1Char('/') + name;
}

// The entries of the open folder fd (closed here); none when it cannot be read.
std::optional<Listing> readListing(int fd) {
    if (fd < 0) return std::nullopt;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return std::nullopt;
    }
    Listing out;
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        const QString entry = QFile::decodeName(e->d_name);
        const auto it = out.find(entry.toCaseFolded());
        if (it == out.end())
            out.insert(entry.toCaseFolded(), entry);
        else if (entry < *it)
            *it = entry;
    }
    ::closedir(dir);
    return out;
}

// The entry of a listing that matches name without regard to case; empty when none does.
QString matchIn(const std::optional<Listing>& listing, const QString& name) {
    return listing ? listing->value(name.toCaseFolded()) : QString();
}

// The entries of the open folder dirfd (a handle that may only search it is enough).
std::optional<Listing> listingAt(int dirfd) {
    if (dirfd < 0) return std::nullopt;
    return readListing(::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// The entry of the open folder dirfd that is name: itself when it exists as written, else the
// one that matches it without regard to case (the first by name when several do), else empty.
QString entryAt(int dirfd, const QString& name) {
    if (name.contains(QChar(0))) return {};
    const QByteArray enc = QFile::encodeName(name);
    struct stat st {};
    if (::fstatat(dirfd, enc.constData(), &st, 0) == 0 ||
        ::fstatat(dirfd, enc.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return name;
    return matchIn(listingAt(dirfd), name);
}

// The host path of a full Windows path below a drive root, each part as written.
QString asWritten(const QString& root, const QString& full) {
    QString out = root;
    out.reserve(root.size() + full.size());
    for (const QStringView part : QStringView(full).mid(3).split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        if (!out.endsWith(QLatin1Char('/'))) out += QLatin1Char('/');
        out += part;
    }
    return out;
}

// Resolves a full Windows path part by part from its drive's root: each part is looked up in
// the folder found so far, held open, so that the work grows with the length of the path and
// not with its square.
QString walk(const QString& root, const QString& full) {
    QString cur = root;
    cur.reserve(cur.size() + full.size());
    int dirfd = ::open(QFile::encodeName(cur).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    qsizetype pos = 3;
    while (pos < full.size()) {
        qsizetype end = full.indexOf(QLatin1Char('\\'), pos);
        if (end < 0) end = full.size();
        const QStringView part = QStringView(full).mid(pos, end - pos);
        pos = end + 1;
        if (part.isEmpty()) continue;
        QString name = part.toString();
        if (dirfd >= 0) {
            // Below a part that is missing, or is no folder, nothing is looked up any more.
            const QString found = entryAt(dirfd, name);
            int next = -1;
            if (!found.isEmpty()) {
                name = found;
                next = ::openat(dirfd, QFile::encodeName(name).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            }
            ::close(dirfd);
            dirfd = next;
        }
        if (!cur.endsWith(QLatin1Char('/'))) cur += QLatin1Char('/');
        cur += name;
    }
    if (dirfd >= 0) ::close(dirfd);
    return cur;
}

// What is found under a host path: one lstat, and a stat more only for a link.
struct Entry {
    bool found = false;
    bool link = false;
    struct stat st {};
};

Entry entryOf(const QString& host) {
    Entry e;
    if (host.isEmpty() || host.contains(QChar(0))) return e;
    const QByteArray name = QFile::encodeName(host);
    if (::lstat(name.constData(), &e.st) != 0) return e;
    e.found = true;
    if (S_ISLNK(e.st.st_mode)) {
        e.link = true;
        // A link whose target is gone reads as the link itself.
        struct stat target {};
        if (::stat(name.constData(), &target) == 0) e.st = target;
    }
    return e;
}

// A path that exists as written is its own answer (every part of it is found as written);
// only the others are walked. *entry gets what is found there.
QString resolveFresh(const QString& root, const QString& full, Entry* entry) {
    const QString written = asWritten(root, full);
    if (!full.contains(QChar(0))) {
        *entry = entryOf(written);
        if (entry->found) return written;
    }
    const QString host = walk(root, full);
    *entry = entryOf(host);
    return host;
}

// The host folder of a host path (the path itself for a root).
QString hostFolderOf(const QString& host) {
    const qsizetype slash = host.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : host.left(slash);
}

bool isFolder(const QString& host) {
    struct stat st {};
    return statEntry(host, &st) && S_ISDIR(st.st_mode);
}

// Canonical form of a host path whose tail may not exist: the longest existing head is
// made canonical and the rest is added as written. The head is found walking down from the
// root, one component at a time.
QString canonicalLoose(const QString& hostPath) {
    const QString abs = QDir::cleanPath(QFileInfo(hostPath).absoluteFilePath());
    int dirfd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    qsizetype headEnd = 0; // abs.left(headEnd) exists
    qsizetype pos = 1;
    while (dirfd >= 0 && pos < abs.size()) {
        qsizetype end = abs.indexOf(QLatin1Char('/'), pos);
        if (end < 0) end = abs.size();
        const QString part = abs.mid(pos, end - pos);
        const QByteArray enc = QFile::encodeName(part);
        struct stat st {};
        if (part.contains(QChar(0)) || ::fstatat(dirfd, enc.constData(), &st, 0) != 0) break;
        headEnd = end;
        const int next = ::openat(dirfd, enc.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(dirfd);
        dirfd = next;
        pos = end + 1;
    }
    if (dirfd >= 0) ::close(dirfd);
    const QString head = headEnd == 0 ? QStringLiteral("/") : abs.left(headEnd);
    QString out = QFileInfo(head).canonicalFilePath();
    if (out.isEmpty()) return abs;
    const QStringView tail = QStringView(abs).mid(headEnd);
    if (out.endsWith(QLatin1Char('/')) && tail.startsWith(QLatin1Char('/'))) out.chop(1);
    out += tail;
    return out;
}

QString currentDirOf(QChar letter) {
    const auto it = g_curDirs.constFind(letter);
    return it == g_curDirs.constEnd() ? QStringLiteral("\\") : *it;
}

// The drive letter a ChDrive or CurDir argument names ("C", "c:", "C:\WINDOWS"); 68 when
// no such drive is set up.
QChar namedDrive(const QString& drive) {
    const QString d = drive.trimmed();
    if (d.isEmpty() || !isLetter(d[0])) raise(ErrDeviceUnavailable, drive);
    const QChar letter = d[0].toLower();
    if (driveRoot(letter).isEmpty()) raise(ErrDeviceUnavailable, drive);
    return letter;
}

} // namespace

QString dataHome() {
    if (!g_dataHomeOverride.isEmpty()) return g_dataHomeOverride;
    return xdgBaseDir("XDG_DATA_HOME", QStringLiteral(".local/share")) + QStringLiteral("/zelnori");
}

void setDataHome(const QString& hostDir) {
    g_dataHomeOverride =
        hostDir.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(hostDir).absoluteFilePath());
    g_drives = DriveTable();
    g_scopes.drivesChecked = 0;
}

void ensureDataHome() {
    const QString home = dataHome();
    const QString dosdevices = home + QStringLiteral("/dosdevices");
    for (const QString& dir : {dosdevices, home + QStringLiteral("/drive_c/WINDOWS/SYSTEM")}) {
        errno = 0;
        if (!QDir().mkpath(dir)) raiseFromErrno(errno ? errno : EACCES, dir, ErrnoUse::Path);
    }
    const std::pair<const char*, const char*> links[] = {{"c:", "../drive_c"}, {"z:", "/"}};
    for (const auto& [name, target] : links) {
        const QByteArray link = QFile::encodeName(dosdevices + QLatin1Char('/') + QLatin1String(name));
        struct stat st {};
        if (::lstat(link.constData(), &st) == 0) continue; // the user's own choice stays
        if (::symlink(target, link.constData()) != 0 && errno != EEXIST)
            raiseFromErrno(errno, QFile::decodeName(link), ErrnoUse::Path);
    }
    g_drives.stamp = -1;
    g_scopes.drivesChecked = 0;
}

QString GetWindowsDirectory() {
    return QStringLiteral("C:\\WINDOWS");
}
QString GetSystemDirectory() {
    return QStringLiteral("C:\\WINDOWS\\SYSTEM");
}

QString AppPath() {
    if (!QCoreApplication::instance()) return windowsPath(QDir::currentPath());
    return windowsPath(QCoreApplication::applicationDirPath());
}

QStringList driveLetters() {
    QStringList out;
    for (const auto& [letter, root] : drives())
        out << QString(letter);
    return out;
}

QString driveRoot(QChar letter) {
    const auto& table = drives();
    const auto it = table.find(letter.toLower());
    return it == table.end() ? QString() : it->second;
}

bool driveReady(QChar letter) {
    const QString root = driveRoot(letter);
    if (root.isEmpty()) return false;
    struct stat st {};
    if (::stat(QFile::encodeName(root).constData(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    // The medium has gone: the drive waits for it as one that was away from the start.
    const QChar l = letter.toLower();
    g_drives.roots.erase(l);
    g_drives.waiting.insert(l);
    return false;
}

bool entryExists(const QString& winPath) {
    const QString host = hostPath(winPath);
    struct stat st {};
    return !host.isEmpty() && ::lstat(QFile::encodeName(host).constData(), &st) == 0;
}

namespace {

// Whether p already has the form fullPath gives: "C:\" with an upper-case drive letter, then
// components joined by single backslashes, none of them "." or "..", no slash, no trailing
// backslash. Nearly every stored path has it, and it is worth not taking such a path apart.
bool isFullForm(const QString& p) {
    if (p.size() < 3 || p[1] != QLatin1Char(':') || p[2] != QLatin1Char('\\') || !isLetter(p[0]) ||
        !p[0].isUpper())
        return false;
    qsizetype start = 3;
    for (qsizetype i = 3; i <= p.size(); ++i) {
        if (i < p.size() && p[i] == QLatin1Char('/')) return false;
        if (i < p.size() && p[i] != QLatin1Char('\\')) continue;
        const QStringView part = QStringView(p).mid(start, i - start);
        if (part.isEmpty()) return i == 3 && p.size() == 3; // only the root may end in a backslash
        if (part == u"." || part == u"..") return false;
        start = i + 1;
    }
    return true;
}

} // namespace

QString fullPath(const QString& winPath) {
    if (isFullForm(winPath)) return winPath;
    QString p = winPath;
    p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    QChar letter = g_curDrive;
    QString rest = p;
    if (p.size() >= 2 && p[1] == QLatin1Char(':') && isLetter(p[0])) {
        letter = p[0].toLower();
        rest = p.mid(2);
    }
    const QString base =
        rest.startsWith(QLatin1Char('\\')) ? rest : currentDirOf(letter) + QLatin1Char('\\') + rest;
    const QStringList parts = foldComponents(base.split(QLatin1Char('\\')));
    return QString(letter.toUpper()) + QStringLiteral(":\\") + parts.join(QLatin1Char('\\'));
}

QString hostPath(const QString& winPath) {
    const QString full = fullPath(winPath);
    const QString root = driveRoot(full[0]);
    if (root.isEmpty()) return {};
    Entry entry;
    return resolveFresh(root, full, &entry);
}

Location resolve(const QString& winPath) {
    Location loc;
    loc.given = winPath;
    loc.win = fullPath(winPath);
    const QString root = driveRoot(loc.win[0]);
    if (!root.isEmpty()) {
        Entry entry;
        loc.host = resolveFresh(root, loc.win, &entry);
        loc.found = entry.found;
        loc.link = entry.link;
        loc.st = entry.st;
    }
    if (!loc.found) {
        loc.driveThere = driveReady(loc.win[0]);
        loc.folderThere = !loc.host.isEmpty() && isFolder(hostFolderOf(loc.host));
    }
    return loc;
}

Location resolve(const QString& winPath, ResolveContext& shared) {
    Location loc;
    loc.given = winPath;
    loc.win = fullPath(winPath);
    const QString& full = loc.win;
    const QChar letter = full[0].toLower();
    auto drive = shared.drives_.find(letter);
    if (drive == shared.drives_.end()) {
        const bool ready = driveReady(letter);
        drive = shared.drives_.emplace(letter, ResolveContext::Drive{driveRoot(letter), ready}).first;
    }
    const QString& root = drive->second.root;
    const auto finish = [&](const QString& host, const Entry& entry) {
        loc.host = host;
        loc.found = entry.found;
        loc.link = entry.link;
        loc.st = entry.st;
        if (loc.found || host.isEmpty()) {
            loc.driveThere = !loc.found && drive->second.ready;
            return loc;
        }
        loc.driveThere = drive->second.ready;
        const QString folder = hostFolderOf(host);
        auto known = shared.isFolder_.constFind(folder);
        if (known == shared.isFolder_.constEnd()) known = shared.isFolder_.insert(folder, isFolder(folder));
        loc.folderThere = *known;
        return loc;
    };
    if (root.isEmpty()) return finish(QString(), Entry());
    // The folder of a path is resolved once for all its entries, and the last part is found in
    // the folder's listing, read once.
    const qsizetype slash = full.lastIndexOf(QLatin1Char('\\'));
    const QString name = full.mid(slash + 1);
    Entry entry;
    if (slash <= 2 || name.isEmpty() || name.contains(QChar(0))) {
        const QString host = resolveFresh(root, full, &entry);
        return finish(host, entry);
    }
    const QString written = asWritten(root, full);
    entry = entryOf(written);
    if (entry.found) return finish(written, entry);
    const QString parentFull = full.left(slash);
    auto parent = shared.folders_.constFind(parentFull);
    if (parent == shared.folders_.constEnd()) {
        Entry parentEntry;
        parent = shared.folders_.insert(parentFull, resolveFresh(root, parentFull, &parentEntry));
    }
    const QString folder = *parent;
    const QString exact = joinHost(folder, name);
    if (exact != written) {
        entry = entryOf(exact);
        if (entry.found) return finish(exact, entry);
    }
    auto listing = shared.listings_.constFind(folder);
    if (listing == shared.listings_.constEnd()) {
        // Opened as the walk opens it: a folder that may be searched but not read has no listing.
        const int dirfd = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        listing = shared.listings_.insert(folder, listingAt(dirfd));
        if (dirfd >= 0) ::close(dirfd);
    }
    const QString found = matchIn(*listing, name);
    if (found.isEmpty()) return finish(exact, Entry());
    const QString host = joinHost(folder, found);
    return finish(host, entryOf(host));
}

Location refreshed(const Location& loc) {
    Location out = loc;
    Entry entry = entryOf(loc.host);
    const qsizetype slash = loc.host.lastIndexOf(QLatin1Char('/'));
    if (!entry.found && slash >= 0 && slash + 1 < loc.host.size()) {
        // A name that was missing may have come meanwhile in another spelling: the folder is
        // looked at again, as the walk looks at it.
        const QString folder = hostFolderOf(loc.host);
        const int dirfd = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        const QString found = matchIn(listingAt(dirfd), loc.host.mid(slash + 1));
        if (dirfd >= 0) ::close(dirfd);
        if (!found.isEmpty()) {
            out.host = joinHost(folder, found);
            entry = entryOf(out.host);
        }
    }
    out.found = entry.found;
    out.link = entry.link;
    out.st = entry.found ? entry.st : Location().st;
    out.driveThere = false;
    out.folderThere = false;
    if (!out.found) {
        out.driveThere = driveReady(loc.win[0]);
        out.folderThere = !out.host.isEmpty() && isFolder(hostFolderOf(out.host));
    }
    return out;
}

LookupScope::LookupScope() {
    if (g_scopes.depth++ == 0) g_scopes.serial = ++g_scopes.lastSerial;
}

LookupScope::~LookupScope() {
    if (--g_scopes.depth == 0) g_scopes.serial = 0;
}

quint64 LookupScope::current() {
    return g_scopes.serial;
}

void forgetLookups() {
    g_scopes.drivesChecked = 0;
}

bool statEntry(const QString& hostPath, struct ::stat* st) {
    if (hostPath.isEmpty()) return false;
    const QByteArray name = QFile::encodeName(hostPath);
    // A link whose target is gone reads as a file.
    return ::stat(name.constData(), st) == 0 || ::lstat(name.constData(), st) == 0;
}

QByteArray readUpTo(int fd, qsizetype limit) {
    QByteArray out(limit, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < limit) {
        const ssize_t n = ::read(fd, out.data() + got, std::size_t(limit - got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
    }
    out.truncate(got);
    return out;
}

QString windowsPath(const QString& hostPath) {
    const QString canon = canonicalLoose(hostPath);
    QChar best = QLatin1Char('z');
    QString bestRoot;
    for (const auto& [letter, root] : drives()) {
        const bool under =
            canon == root || root == QLatin1String("/") || canon.startsWith(joinHost(root, QString()));
        if (under && root.size() > bestRoot.size()) {
            best = letter;
            bestRoot = root;
        }
    }
    // Without any drive that holds it (not even Z:) it still reads as a Z: path.
    if (bestRoot.isEmpty()) bestRoot = QStringLiteral("/");
    QString rest = canon.mid(bestRoot.size());
    while (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    rest.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return QString(best.toUpper()) + QStringLiteral(":\\") + rest;
}

void ChDrive(const QString& drive) {
    if (drive.trimmed().isEmpty()) return; // as the runtime: an empty name changes nothing
    g_curDrive = namedDrive(drive);
}

void ChDir(const QString& winPath) {
    if (winPath.isEmpty()) raise(ErrPathNotFound, winPath);
    const QString full = fullPath(winPath);
    const QChar letter = full[0].toLower();
    if (driveRoot(letter).isEmpty()) raise(ErrDeviceUnavailable, winPath);
    if (!QFileInfo(hostPath(full)).isDir()) raise(ErrPathNotFound, winPath);
    g_curDirs[letter] = full.mid(2);
}

QString CurDir(const QString& drive) {
    const QChar letter = drive.trimmed().isEmpty() ? g_curDrive : namedDrive(drive);
    return QString(letter.toUpper()) + QLatin1Char(':') + currentDirOf(letter);
}

void resetCurrentDirs() {
    g_curDrive = QLatin1Char('c');
    g_curDirs.clear();
}

} // namespace plat
