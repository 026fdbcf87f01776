// GLib first: its headers use the word "signals", which Qt's headers turn into a keyword.
#include <gio/gio.h>

#include "platform/filesystem/drives.h"
#include "platform/filesystem/errors.h"
#include "platform/filesystem/files.h"
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace plat {

namespace {

constexpr const char* kDosAttrib = "user.DOSATTRIB";
constexpr int kStoredBits = vbHidden | vbSystem | vbArchive;

QByteArray local(const QString& host) {
    return QFile::encodeName(host);
}

QString joinHost(const QString& dir, const QString& name) {
    return dir.endsWith(QLatin1Char('/')) ? dir + name : dir + QLatin1Char('/') + name;
}

// The hidden/system/archive bits of a stored value, or -1 when it is not usable. The value is
// "0x" and hex digits; whatever follows the digits (Samba adds a NUL and more) is ignored.
int parseDosAttrib(const char* buf, ssize_t n) {
    if (n < 3) return -1;
    if (buf[0] != '0' || (buf[1] != 'x' && buf[1] != 'X')) return -1;
    int value = 0;
    ssize_t i = 2;
    for (; i < n && i < 10; ++i) {
        const int d = QChar::fromLatin1(buf[i]).isDigit() ? buf[i] - '0'
                      : (buf[i] >= 'a' && buf[i] <= 'f')  ? buf[i] - 'a' + 10
                      : (buf[i] >= 'A' && buf[i] <= 'F')  ? buf[i] - 'A' + 10
                                                          : -1;
        if (d < 0) break;
        value = value * 16 + d;
    }
    if (i == 2) return -1;
    return value & kStoredBits;
}

int storedBits(const QString& host) {
    char buf[256];
    return parseDosAttrib(buf, ::getxattr(local(host).constData(), kDosAttrib, buf, sizeof buf));
}

int defaultBits(const QString& host, bool isDir) {
    return defaultDosBits(QFileInfo(host).fileName(), isDir);
}

int attributesOf(const QString& host, const struct stat& st) {
    const bool isDir = S_ISDIR(st.st_mode);
    int a = isDir ? vbDirectory : 0;
    if (!(st.st_mode & S_IWUSR)) a |= vbReadOnly;
    const int stored = storedBits(host);
    a |= stored >= 0 ? stored : defaultBits(host, isDir);
    return a;
}

bool statHost(const QString& host, struct stat* st) {
    return statEntry(host, st);
}

bool parentIsFolder(const QString& host) {
    return QFileInfo(QFileInfo(host).absolutePath()).isDir();
}

// An existing file or folder; 53 (76 when its folder is missing) otherwise.
void requireEntry(const Location& loc) {
    if (!loc.found)
        raise(!loc.host.isEmpty() && loc.folderThere ? ErrFileNotFound : ErrPathNotFound, loc.given);
}

// Host path of an existing file or folder; 53 (76 when its folder is missing) otherwise.
QString existingHost(const QString& winPath, struct stat* st) {
    const Location loc = resolve(winPath);
    requireEntry(loc);
    *st = loc.st;
    return loc.host;
}

// The last component of a full Windows path.
QString lastComponent(const QString& full) {
    return full.mid(full.lastIndexOf(QLatin1Char('\\')) + 1);
}

// Maps a GIO failure to the runtime's number.
[[noreturn]] void raiseFromGError(GError* error, const QString& what, bool sourceSide) {
    int number = ErrPathFileAccess;
    if (error && error->domain == G_IO_ERROR) {
        switch (error->code) {
        case G_IO_ERROR_NOT_FOUND:
            number = sourceSide ? ErrFileNotFound : ErrPathNotFound;
            break;
        case G_IO_ERROR_EXISTS:
            number = ErrFileAlreadyExists;
            break;
        case G_IO_ERROR_NO_SPACE:
            number = ErrDiskFull;
            break;
        case G_IO_ERROR_PERMISSION_DENIED:
        case G_IO_ERROR_READ_ONLY:
            number = ErrPermissionDenied;
            break;
        case G_IO_ERROR_INVALID_FILENAME:
        case G_IO_ERROR_FILENAME_TOO_LONG:
            number = ErrBadFileName;
            break;
        default:
            break;
        }
    }
    if (error) g_error_free(error);
    raise(number, what);
}

// Copies or moves one file with its times, mode and extended attributes.
void transfer(const QString& src, const QString& dst, bool move, const QString& what) {
    GFile* from = g_file_new_for_path(local(src).constData());
    GFile* to = g_file_new_for_path(local(dst).constData());
    GError* error = nullptr;
    const auto flags =
        GFileCopyFlags(G_FILE_COPY_OVERWRITE | G_FILE_COPY_ALL_METADATA | G_FILE_COPY_NOFOLLOW_SYMLINKS);
    const gboolean ok = move ? g_file_move(from, to, flags, nullptr, nullptr, nullptr, &error)
                             : g_file_copy(from, to, GFileCopyFlags(flags & ~G_FILE_COPY_NOFOLLOW_SYMLINKS),
                                           nullptr, nullptr, nullptr, &error);
    g_object_unref(from);
    g_object_unref(to);
    if (!ok) raiseFromGError(error, what, false);
}

// A name's case-folded code points, from a QString or from plain ASCII bytes as they stand.
struct FoldedName {
    QList<uint> points;
    uint operator[](qsizetype i) const { return points[i]; }
    qsizetype size() const { return points.size(); }
};
struct AsciiName {
    const char* bytes;
    qsizetype length;
    uint operator[](qsizetype i) const {
        const uint c = uchar(bytes[i]);
        return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    }
    qsizetype size() const { return length; }
};

// Matches pattern p against name n, both case-folded. '*' takes any run, '?' one character
// (or none at the end of the name, as DOS had it).
template <typename Name> bool matchCodePoints(const QList<uint>& p, const Name& n) {
    qsizetype pi = 0, ni = 0, starP = -1, starN = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == '?' || p[pi] == n[ni])) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == '*') {
            starP = ++pi;
            starN = ni;
        } else if (starP >= 0) {
            pi = starP;
            ni = ++starN;
        } else {
            return false;
        }
    }
    while (pi < p.size() && (p[pi] == '*' || p[pi] == '?'))
        ++pi;
    return pi == p.size();
}

template <typename Name> bool matchWildcard(const FilePattern::Wildcard& w, const Name& n, bool nameHasDot) {
    if (matchCodePoints(w.full, n)) return true;
    switch (w.kind) {
    case FilePattern::Wildcard::DotStar:
        // "name.*" also takes "name", and "*.*" so every name.
        return matchCodePoints(w.alt, n);
    case FilePattern::Wildcard::TrailingDot:
        // A trailing dot asks for a name without an extension ("*." lists names without a dot).
        if (!w.stemHasDot && nameHasDot) return false;
        return matchCodePoints(w.alt, n);
    case FilePattern::Wildcard::Plain:
        break;
    }
    return false;
}

QList<uint> folded(const QString& s) {
    return s.toCaseFolded().toUcs4();
}

} // namespace

FilePattern::Wildcard::Wildcard(const QString& pattern) : full(folded(pattern)) {
    if (pattern.endsWith(QLatin1String(".*"))) {
        kind = DotStar;
        alt = folded(pattern.chopped(2));
    } else if (pattern.endsWith(QLatin1Char('.'))) {
        QString stem = pattern;
        while (stem.endsWith(QLatin1Char('.')))
            stem.chop(1);
        if (!stem.isEmpty()) {
            kind = TrailingDot;
            alt = folded(stem);
            stemHasDot = stem.contains(QLatin1Char('.'));
        }
    }
}

FilePattern::FilePattern(const QString& pattern) {
    for (const QString& part : split(pattern))
        parts_.emplace_back(part);
}

QStringList FilePattern::split(const QString& pattern) {
    QStringList out;
    for (const QString& part : pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString p = part.trimmed();
        if (!p.isEmpty()) out << p;
    }
    return out;
}

bool FilePattern::matches(const QString& name) const {
    const FoldedName n{folded(name)};
    const bool dot = name.contains(QLatin1Char('.'));
    for (const Wildcard& w : parts_)
        if (matchWildcard(w, n, dot)) return true;
    return false;
}

bool FilePattern::matchesLocal(const char* name, std::size_t length) const {
    bool dot = false;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = name[i];
        if (uchar(c) >= 0x80) return matches(QFile::decodeName(QByteArray(name, qsizetype(length))));
        dot = dot || c == '.';
    }
    const AsciiName n{name, qsizetype(length)};
    for (const Wildcard& w : parts_)
        if (matchWildcard(w, n, dot)) return true;
    return false;
}

int storedDosBits(int fd) {
    char buf[256];
    return parseDosAttrib(buf, ::fgetxattr(fd, kDosAttrib, buf, sizeof buf));
}

int defaultDosBits(const QString& name, bool isDir) {
    int bits = isDir ? 0 : vbArchive;
    if (name.startsWith(QLatin1Char('.')) && name != QLatin1String(".") && name != QLatin1String(".."))
        bits |= vbHidden;
    return bits;
}

bool wildcardMatch(const QString& pattern, const QString& name) {
    if (pattern.isEmpty()) return false;
    return matchWildcard(FilePattern::Wildcard(pattern), FoldedName{folded(name)},
                         name.contains(QLatin1Char('.')));
}

int GetAttr(const Location& loc) {
    requireEntry(loc);
    return attributesOf(loc.host, loc.st);
}

int GetAttr(const QString& winPath) {
    return GetAttr(resolve(winPath));
}

int GetAttrOr(const Location& loc, int fallback) {
    return loc.found ? attributesOf(loc.host, loc.st) : fallback;
}

int GetAttrOr(const QString& winPath, int fallback) {
    return GetAttrOr(resolve(winPath), fallback);
}

bool FolderExists(const Location& loc) {
    return loc.isDir();
}

bool FolderExists(const QString& winPath) {
    return FolderExists(resolve(winPath));
}

bool IsLink(const Location& loc) {
    return loc.link;
}

bool IsLink(const QString& winPath) {
    return IsLink(resolve(winPath));
}

QString replaceLinkQuestion(const QString& winPath) {
    return winPath +
           QStringLiteral(" はシンボリック リンクです。\n"
                          "リンクを新しいファイルで置き換えますか？（リンク先のファイルは変わりません）");
}

namespace {

// The write bits that go with a mode's read bits, less those the umask takes from new files.
mode_t writeBitsAllowed(mode_t mode) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return ((mode & (S_IRUSR | S_IRGRP | S_IROTH)) >> 1) & ~mask;
}

} // namespace

void SetAttr(const QString& winPath, int attributes) {
    const ChangingDisk changing;
    struct stat st {};
    const QString host = existingHost(winPath, &st);
    const QByteArray name = local(host);
    const bool isDir = S_ISDIR(st.st_mode);
    const mode_t oldMode = st.st_mode & 07777;
    // Read-only takes every write bit away; clearing it gives back the write bits the read bits
    // allow, as far as the umask lets new files have them (the owner's always).
    const mode_t newMode = (attributes & vbReadOnly) ? (oldMode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH))
                           : (oldMode & S_IWUSR)     ? oldMode
                                                     : (oldMode | S_IWUSR | writeBitsAllowed(oldMode));
    const int want = attributes & kStoredBits;
    const int stored = storedBits(host);
    const bool store = !(stored == want || (stored < 0 && want == defaultBits(host, isDir)));

    if (store) {
        // The extended attribute can only be written while the owner may write.
        const bool lift = !(oldMode & S_IWUSR);
        if (lift && ::chmod(name.constData(), oldMode | S_IWUSR) != 0)
            raiseFromErrno(errno, winPath, ErrnoUse::Path);
        const QByteArray value = "0x" + QByteArray::number(want, 16);
        if (::setxattr(name.constData(), kDosAttrib, value.constData(), size_t(value.size()), 0) != 0) {
            const int err = errno;
            if (lift) ::chmod(name.constData(), oldMode);
            if (err == ENOTSUP || err == EOPNOTSUPP)
                throw RuntimeError(ErrPermissionDenied,
                                   QStringLiteral("このドライブには隠しファイル・システム・アーカイブの属性を"
                                                  "記録できません（%1）")
                                       .arg(winPath));
            raiseFromErrno(err, winPath, ErrnoUse::Path);
        }
        if (lift && newMode == (oldMode | S_IWUSR)) return;
    }
    if (newMode != oldMode || store) {
        if (::chmod(name.constData(), newMode) != 0) raiseFromErrno(errno, winPath, ErrnoUse::Path);
    }
}

QStringList Dir(const QString& pattern, int mask) {
    if (pattern.isEmpty()) return {};
    QString p = pattern;
    p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    // "C:\WINDOWS\" and "C:" list the folder's entries.
    if (p.endsWith(QLatin1Char('\\')) || (p.size() == 2 && p[1] == QLatin1Char(':'))) p += QLatin1Char('*');
    const QString full = fullPath(p);
    const qsizetype slash = full.lastIndexOf(QLatin1Char('\\'));
    const QString folder = full.left(slash + 1);
    const QString name = full.mid(slash + 1);
    if (name.isEmpty()) return {}; // the drive root itself
    if (!name.contains(QLatin1Char('*')) && !name.contains(QLatin1Char('?'))) {
        // One name: the path is resolved once and its entry read once (an entry found means its
        // folder is there); the stored bits are read only when the mask may turn it away.
        const QString host = hostPath(full);
        struct stat st {};
        if (!statHost(host, &st)) return {};
        const bool isDir = S_ISDIR(st.st_mode);
        if (isDir && !(mask & vbDirectory)) return {};
        if ((mask & (vbHidden | vbSystem)) != (vbHidden | vbSystem) &&
            (attributesOf(host, st) & (vbHidden | vbSystem) & ~mask))
            return {};
        return {QFileInfo(host).fileName()};
    }
    const QString hostDir = hostPath(folder);
    if (hostDir.isEmpty() || !QFileInfo(hostDir).isDir()) return {};

    const QStringList entries = QDir(hostDir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    QStringList out;
    for (const QString& e : entries) {
        if (!wildcardMatch(name, e)) continue;
        const QString host = joinHost(hostDir, e);
        struct stat st {};
        if (!statHost(host, &st)) continue;
        const int a = attributesOf(host, st);
        if (a & (vbDirectory | vbHidden | vbSystem) & ~mask) continue;
        out << e;
    }
    return out;
}

bool DirExists(const QString& pattern, int mask) {
    return !Dir(pattern, mask).isEmpty();
}

bool DirExists(const Location& loc, int mask) {
    // What Dir would take as a pattern (a wildcard, a folder's entries) is answered as Dir does.
    const QString& p = loc.given;
    const QString name = lastComponent(loc.win);
    if (p.isEmpty() || p.endsWith(QLatin1Char('\\')) || p.endsWith(QLatin1Char('/')) ||
        (p.size() == 2 && p[1] == QLatin1Char(':')) || name.isEmpty() || name.contains(QLatin1Char('*')) ||
        name.contains(QLatin1Char('?')))
        return DirExists(p, mask);
    // As Dir answers for one name.
    if (!loc.found) return false;
    if (loc.isDir() && !(mask & vbDirectory)) return false;
    if ((mask & (vbHidden | vbSystem)) != (vbHidden | vbSystem) &&
        (attributesOf(loc.host, loc.st) & (vbHidden | vbSystem) & ~mask))
        return false;
    return true;
}

qint64 FileLen(const QString& winPath) {
    struct stat st {};
    existingHost(winPath, &st);
    return S_ISDIR(st.st_mode) ? 0 : qint64(st.st_size);
}

QDateTime FileDateTime(const QString& winPath) {
    struct stat st {};
    existingHost(winPath, &st);
    return QDateTime::fromSecsSinceEpoch(st.st_mtime);
}

namespace {

// A source that is a folder, or a target that stands in the way: refused with what is wrong.
[[noreturn]] void refuseFolderSource(const QString& from) {
    throw RuntimeError(ErrPathFileAccess, QStringLiteral("ファイルではなくフォルダです（%1）").arg(from));
}
// A named pipe, a device or a socket: reading one would wait for a writer or never end.
[[noreturn]] void refuseNonRegularFile(const QString& path) {
    throw RuntimeError(ErrPathFileAccess, QStringLiteral("通常のファイルではありません（%1）").arg(path));
}
void checkSource(const struct stat& st, const QString& from) {
    if (S_ISDIR(st.st_mode)) refuseFolderSource(from);
    if (!S_ISREG(st.st_mode)) refuseNonRegularFile(from);
}
[[noreturn]] void refuseTarget(const struct stat& dst, const QString& to) {
    throw RuntimeError(ErrPathFileAccess,
                       S_ISDIR(dst.st_mode)
                           ? QStringLiteral("同じ名前のフォルダがあります。（%1）").arg(to)
                           : QStringLiteral("同じ名前の読み取り専用ファイルがあります。（%1）").arg(to));
}

} // namespace

void FileCopy(const QString& from, const QString& to) {
    const ChangingDisk changing;
    struct stat sst {};
    const QString src = existingHost(from, &sst);
    checkSource(sst, from);
    const QString dst = hostPath(to);
    if (dst.isEmpty()) raise(ErrDeviceUnavailable, to);
    if (!parentIsFolder(dst)) raise(ErrPathNotFound, to);
    struct stat dst_st {};
    if (statHost(dst, &dst_st)) {
        if (S_ISDIR(dst_st.st_mode) || !(dst_st.st_mode & S_IWUSR)) refuseTarget(dst_st, to);
        if (dst_st.st_dev == sst.st_dev && dst_st.st_ino == sst.st_ino) raise(ErrPermissionDenied, to);
    }
    transfer(src, dst, false, to);
}

namespace {

// Source and target of a whole copy or a move, both checked: the source an existing file, the
// target's folder present, an existing target neither a folder, read-only nor the source.
struct Transfer {
    QString src, dst;
};

// from and to as they are now.
Transfer prepareTransfer(const Location& from, const Location& to) {
    requireEntry(from);
    checkSource(from.st, from.given);
    if (to.host.isEmpty()) raise(ErrDeviceUnavailable, to.given);
    if (!to.found && !to.folderThere) raise(ErrPathNotFound, to.given);
    if (to.found) {
        const struct stat& sst = from.st;
        const struct stat& dst_st = to.st;
        if (dst_st.st_dev == sst.st_dev && dst_st.st_ino == sst.st_ino) raise(ErrPermissionDenied, to.given);
        if (S_ISDIR(dst_st.st_mode) || !(dst_st.st_mode & S_IWUSR)) refuseTarget(dst_st, to.given);
    }
    return Transfer{from.host, to.host};
}

const QString kCopyPrefix = QStringLiteral(".zelnori-copy-");

// Removes the temporary files that copies killed half-way left in a folder: our name, a plain
// file of ours, and no running copy holds its lock.
void removeStaleCopies(const QString& folder) {
    const QStringList entries = QDir(folder).entryList({kCopyPrefix + QStringLiteral("*")},
                                                       QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& e : entries) {
        if (e.size() != kCopyPrefix.size() + 6) continue;
        const QByteArray path = local(joinHost(folder, e));
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(path.constData());
        ::close(fd);
    }
}

// Writes all of data, resuming after interruptions.
bool writeAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// The content, mode, user extended attributes and times of the open file from, onto to.
// Returns 0 or the errno of the first failure.
int copyContent(int from, const struct stat& st, int to) {
    std::vector<char> buf(1 << 20);
    while (true) {
        const ssize_t n = ::read(from, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) break;
        if (!writeAll(to, buf.data(), n)) return errno;
    }
    const ssize_t listSize = ::flistxattr(from, nullptr, 0);
    if (listSize > 0) {
        QByteArray names(listSize, '\0');
        const ssize_t got = ::flistxattr(from, names.data(), size_t(names.size()));
        for (const QByteArray& name : names.left(got > 0 ? got : 0).split('\0')) {
            if (!name.startsWith("user.")) continue;
            char value[4096];
            const ssize_t v = ::fgetxattr(from, name.constData(), value, sizeof value);
            if (v >= 0) ::fsetxattr(to, name.constData(), value, size_t(v), 0);
        }
    }
    ::fchmod(to, st.st_mode & 07777);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(to, times);
    return 0;
}

void syncFolder(const QString& folder) {
    const int fd = ::open(local(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The copy is written under a temporary name beside the target, locked for as long as it is
// being written, made durable, and only then renamed to the target's name. A copy killed
// half-way leaves only its temporary file, which the next copy into that folder removes.
void copyWhole(const Transfer& t, const QString& to) {
    const QString folder = QFileInfo(t.dst).absolutePath();
    removeStaleCopies(folder);
    // Opening does not wait: a named pipe put under the source's name meanwhile is refused.
    const int in = ::open(local(t.src).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (in < 0) raiseFromErrno(errno, to);
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        refuseNonRegularFile(windowsPath(t.src));
    }
    ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) & ~O_NONBLOCK);
    QByteArray temp = local(joinHost(folder, kCopyPrefix + QStringLiteral("XXXXXX")));
    const int out = ::mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0) {
        const int err = errno;
        ::close(in);
        raiseFromErrno(err, to);
    }
    ::flock(out, LOCK_EX);
    int err = copyContent(in, st, out);
    ::close(in);
    if (err == 0 && ::fsync(out) != 0) err = errno;
    if (err == 0 && ::rename(temp.constData(), local(t.dst).constData()) != 0) err = errno;
    if (err != 0) {
        ::unlink(temp.constData());
        ::close(out);
        raiseFromErrno(err, to);
    }
    ::close(out);
    syncFolder(folder);
}

// from and to as they are now.
void copyFileWhole(const Location& from, const Location& to) {
    const ChangingDisk changing;
    copyWhole(prepareTransfer(from, to), to.given);
}

// from and to as they are now.
QString moveFile(const Location& from, const Location& to) {
    const ChangingDisk changing;
    const Transfer t = prepareTransfer(from, to);
    removeStaleCopies(QFileInfo(t.dst).absolutePath());
    if (::rename(local(t.src).constData(), local(t.dst).constData()) == 0) {
        syncFolder(QFileInfo(t.dst).absolutePath());
        syncFolder(QFileInfo(t.src).absolutePath());
        return {};
    }
    const int err = errno;
    if (err != EXDEV) raiseFromErrno(err, to.given, ErrnoUse::Path);
    copyWhole(t, to.given);
    // A move may take a read-only file along, as a rename does.
    if (::unlink(local(t.src).constData()) != 0) {
        const int unlinkErr = errno;
        return errnoError(unlinkErr, from.given, ErrnoUse::Path).text();
    }
    syncFolder(QFileInfo(t.src).absolutePath());
    return {};
}

} // namespace

void FileCopyWhole(const QString& from, const QString& to) {
    copyFileWhole(resolve(from), resolve(to));
}

void FileCopyWhole(const Location& from, const Location& to) {
    copyFileWhole(refreshed(from), refreshed(to));
}

QString MoveFile(const QString& from, const QString& to) {
    return moveFile(resolve(from), resolve(to));
}

QString MoveFile(const Location& from, const Location& to) {
    return moveFile(refreshed(from), refreshed(to));
}

bool SameEntry(const QString& a, const QString& b) {
    struct stat sa {
    }, sb{};
    const QString ha = hostPath(a), hb = hostPath(b);
    if (ha.isEmpty() || hb.isEmpty()) return false;
    if (::stat(local(ha).constData(), &sa) != 0 || ::stat(local(hb).constData(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

namespace {

// loc as it is now.
void kill(const Location& loc) {
    const ChangingDisk changing;
    const QString& winPath = loc.given;
    requireEntry(loc);
    const struct stat& st = loc.st;
    if (S_ISDIR(st.st_mode)) raise(ErrFileNotFound, winPath);
    if (!(st.st_mode & S_IWUSR))
        throw RuntimeError(ErrPathFileAccess,
                           QStringLiteral("読み取り専用のファイルです。（%1）").arg(winPath));
    if (::unlink(local(loc.host).constData()) != 0) raiseFromErrno(errno, winPath, ErrnoUse::Path);
}

// fromAt and toAt as they are now.
void name(const Location& fromAt, const Location& toAt) {
    const ChangingDisk changing;
    const QString& from = fromAt.given;
    const QString& to = toAt.given;
    requireEntry(fromAt);
    const struct stat& sst = fromAt.st;
    const QString& src = fromAt.host;
    QString dst = toAt.host;
    if (dst.isEmpty()) raise(ErrDeviceUnavailable, to);
    if (!toAt.found && !toAt.folderThere) raise(ErrPathNotFound, to);
    if (toAt.found) {
        const struct stat& dst_st = toAt.st;
        if (dst_st.st_dev != sst.st_dev || dst_st.st_ino != sst.st_ino) raise(ErrFileAlreadyExists, to);
        // Another spelling of the same name: the new spelling is taken as written.
        dst = joinHost(QFileInfo(dst).absolutePath(), lastComponent(toAt.win));
        if (dst == src) return;
    }
    if (::rename(local(src).constData(), local(dst).constData()) == 0) return;
    const int err = errno;
    if (err != EXDEV) raiseFromErrno(err, to, ErrnoUse::Path);
    // Files move to another drive by copy and delete; folders stay on their drive.
    if (S_ISDIR(sst.st_mode)) raise(ErrPathFileAccess, to);
    // A copy made whole under the new name, then the old name removed; if the old name cannot
    // go, the copy goes instead and nothing has moved.
    copyWhole(Transfer{src, dst}, to);
    if (::unlink(local(src).constData()) != 0) {
        const int unlinkErr = errno;
        ::unlink(local(dst).constData());
        raiseFromErrno(unlinkErr, from, ErrnoUse::Path);
    }
    syncFolder(QFileInfo(src).absolutePath());
}

} // namespace

void Kill(const QString& winPath) {
    kill(resolve(winPath));
}

void Kill(const Location& loc) {
    kill(refreshed(loc));
}

void Name(const QString& from, const QString& to) {
    name(resolve(from), resolve(to));
}

void Name(const Location& from, const Location& to) {
    name(refreshed(from), refreshed(to));
}

void MkDir(const QString& winPath) {
    const ChangingDisk changing;
    const QString full = fullPath(winPath);
    const QString host = hostPath(full);
    if (host.isEmpty()) raise(ErrDeviceUnavailable, winPath);
    if (full.size() <= 3) raise(ErrPathFileAccess, winPath); // a drive root
    struct stat st {};
    if (statHost(host, &st)) raise(ErrPathFileAccess, winPath);
    if (!parentIsFolder(host)) raise(ErrPathNotFound, winPath);
    if (::mkdir(local(host).constData(), 0777) != 0) raiseFromErrno(errno, winPath, ErrnoUse::Path);
}

void RmDir(const QString& winPath) {
    const ChangingDisk changing;
    const QString host = hostPath(winPath);
    struct stat st {};
    if (!statHost(host, &st) || !S_ISDIR(st.st_mode)) raise(ErrPathNotFound, winPath);
    if (fullPath(winPath).size() <= 3) raise(ErrPathFileAccess, winPath);
    if (::rmdir(local(host).constData()) != 0) raiseFromErrno(errno, winPath, ErrnoUse::Path);
}

void shiftFilesDown(const QStringList& chain, const QString& parked, const std::function<void()>& moved,
                    QString* failedFile) {
    QString current;
    bool isParked = false;
    bool marker = false; // the first had no file: the parked file only marks the change
    int done = 0;
    std::vector<Location> files; // chain[0], chain[1], ...
    Location parkedAt;
    try {
        // Everything that could stop a move is looked at before anything moves.
        for (int i = 0; i < chain.size(); ++i) {
            current = chain[i];
            files.push_back(resolve(current));
            if (i == 0 && !files.back().found) continue;
            if (GetAttr(files.back()) & (vbDirectory | vbReadOnly)) raise(ErrPathFileAccess, current);
        }
        current = chain.value(0);
        parkedAt = resolve(parked);
        if (parkedAt.found) { // left over from an earlier run
            Kill(parkedAt);
        }
        if (!files.empty() && files.front().found) {
            Name(files.front(), parkedAt);
        } else {
            current = parked;
            if (parkedAt.host.isEmpty()) raise(ErrDeviceUnavailable, parked);
            const int fd =
                ::open(local(parkedAt.host).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0) raiseFromErrno(errno, parked, ErrnoUse::Path);
            ::close(fd);
            marker = true;
        }
        isParked = true;
        // Each file's old place is free once the move before has taken it (a move looks at
        // both places as they are then).
        for (int i = 1; i < chain.size(); ++i) {
            current = chain[i];
            Name(files[size_t(i)], files[size_t(i - 1)]);
            ++done;
        }
    } catch (const RuntimeError&) {
        for (int j = done; j >= 1; --j) {
            try {
                Name(files[size_t(j - 1)], files[size_t(j)]);
            } catch (const RuntimeError&) {
            }
        }
        if (isParked) {
            try {
                if (marker)
                    Kill(parkedAt);
                else
                    Name(parkedAt, files.front());
            } catch (const RuntimeError&) {
            }
        }
        if (failedFile) *failedFile = current;
        throw;
    }
    if (moved) moved();
    // The first is gone; its parked file is only litter now.
    try {
        Kill(parkedAt);
    } catch (const RuntimeError&) {
    }
}

} // namespace plat
