// The archive library: command line, the staging folder beside the destination, and the
// move of the finished members into it.
#include "platform/formats/archive.h"
#include "platform/filesystem/drives.h"
#include "platform/filesystem/plugins.h"
#include "platform/formats/archive_lzh.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

QString g_lastError;

QString errnoText(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

bool lstatPath(const QString& path, struct stat* st) {
    return ::lstat(QFile::encodeName(path).constData(), st) == 0;
}

// Names in a folder, read without following links.
QStringList entriesOf(const QString& dir) {
    QStringList names;
    DIR* d = ::opendir(QFile::encodeName(dir).constData());
    if (!d) return names;
    while (const dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        names << QFile::decodeName(e->d_name);
    }
    ::closedir(d);
    return names;
}

// The entry of `dir` that a member called `name` meets: the same name, or else one that
// differs only in case.
QString matchIn(const QStringList& names, const QString& name, const QString& skipName) {
    if (names.contains(name) && name != skipName) return name;
    for (const QString& n : names)
        if (n != skipName && n.compare(name, Qt::CaseInsensitive) == 0) return n;
    return {};
}

// Moves with an undo list: every rename is recorded so that a failure can put the
// destination back as it was.
class Mover {
  public:
    Mover(const QString& backupRoot) : backup_(backupRoot) {}

    lzh::Result merge(const QString& src, const QString& dst, const QString& skipName) {
        const QStringList existing = entriesOf(dst);
        for (const QString& name : entriesOf(src)) {
            const QString from = src + u'/' + name;
            struct stat incoming;
            if (!lstatPath(from, &incoming))
                return lzh::Result::fail(UnlhaWriteFailed,
                                         QStringLiteral("%1: %2").arg(from, errnoText(errno)));
            const QString match = matchIn(existing, name, skipName);
            struct stat present;
            const bool exists = !match.isEmpty() && lstatPath(dst + u'/' + match, &present);
            if (exists && S_ISDIR(present.st_mode) != S_ISDIR(incoming.st_mode))
                return lzh::Result::fail(UnlhaRefused,
                                         QStringLiteral("%1 exists as a %2")
                                             .arg(dst + u'/' + match, S_ISDIR(present.st_mode)
                                                                          ? QStringLiteral("folder")
                                                                          : QStringLiteral("file")));
            if (exists && S_ISDIR(incoming.st_mode)) {
                const lzh::Result r = merge(from, dst + u'/' + match, QString());
                if (!r.ok()) return r;
                continue;
            }
            if (exists && match == name) {
                // The new file replaces the old one in a single rename, so that the name never
                // stands empty; a second link to the old one keeps it for an undo.
                const QString target = dst + u'/' + name;
                const QString aside = backup_ + u'/' + QString::number(++backups_);
                if (::link(QFile::encodeName(target).constData(), QFile::encodeName(aside).constData()) ==
                    0) {
                    if (!replace(from, target, aside))
                        return lzh::Result::fail(UnlhaWriteFailed,
                                                 QStringLiteral("%1: %2").arg(target, errnoText(errno)));
                    continue;
                }
                // Where the file system has no second links, the old file goes aside first.
                if (!move(target, aside))
                    return lzh::Result::fail(UnlhaWriteFailed,
                                             QStringLiteral("%1: %2").arg(target, errnoText(errno)));
                if (!move(from, target))
                    return lzh::Result::fail(UnlhaWriteFailed,
                                             QStringLiteral("%1: %2").arg(target, errnoText(errno)));
                continue;
            }
            // The new file comes in before an old one of another spelling goes aside, so that
            // at no moment is neither in place.
            if (!move(from, dst + u'/' + name))
                return lzh::Result::fail(UnlhaWriteFailed,
                                         QStringLiteral("%1: %2").arg(dst + u'/' + name, errnoText(errno)));
            if (exists) {
                const QString aside = backup_ + u'/' + QString::number(++backups_);
                if (!move(dst + u'/' + match, aside))
                    return lzh::Result::fail(
                        UnlhaWriteFailed, QStringLiteral("%1: %2").arg(dst + u'/' + match, errnoText(errno)));
            }
        }
        return {};
    }

    void undo() {
        for (auto it = done_.crbegin(); it != done_.crend(); ++it) {
            // A replaced file comes back over the new one; a moved one goes back to the staging.
            if (!it->kept.isEmpty())
                ::rename(QFile::encodeName(it->kept).constData(), QFile::encodeName(it->to).constData());
            else
                ::rename(QFile::encodeName(it->to).constData(), QFile::encodeName(it->from).constData());
        }
        done_.clear();
    }

  private:
    struct Step {
        QString from, to;
        QString kept; // the replaced file's second link, when the step replaced one
    };

    bool move(const QString& from, const QString& to) {
        if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
            return false;
        done_.append({from, to, QString()});
        return true;
    }

    bool replace(const QString& from, const QString& to, const QString& kept) {
        if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
            const int err = errno;
            ::unlink(QFile::encodeName(kept).constData());
            errno = err;
            return false;
        }
        done_.append({from, to, kept});
        return true;
    }

    QString backup_;
    int backups_ = 0;
    QList<Step> done_;
};

const QString kStagingPrefix = QStringLiteral(".unlha-");
const QStringList kStagingParts = {QStringLiteral("new"), QStringLiteral("old"), QStringLiteral(".lock")};

// Holds the lock of a staging folder for as long as the extraction runs; the system drops it
// when the process ends, however it ends.
class StagingLock {
  public:
    StagingLock() = default;
    StagingLock(const StagingLock&) = delete;
    StagingLock& operator=(const StagingLock&) = delete;
    ~StagingLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool take(const QString& staging) {
        fd_ = ::open(QFile::encodeName(staging + QStringLiteral("/.lock")).constData(),
                     O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        return fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    }

  private:
    int fd_ = -1;
};

// A staging folder that an extraction killed before its end left behind: our name and shape,
// our own, and no running extraction holds its lock.
bool isLeftover(const QString& dir, const QString& name) {
    if (!name.startsWith(kStagingPrefix) || name.size() != kStagingPrefix.size() + 6) return false;
    const QString path = dir + u'/' + name;
    struct stat st;
    if (!lstatPath(path, &st) || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    for (const QString& entry : entriesOf(path))
        if (!kStagingParts.contains(entry)) return false;
    const int fd = ::open(QFile::encodeName(path + QStringLiteral("/.lock")).constData(),
                          O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return errno == ENOENT; // made before its lock, or by an older version
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

// Removes the leftovers of killed extractions where this one puts its staging folder.
void removeLeftovers(const QString& dest) {
    const QString parent = QFileInfo(dest).dir().absolutePath();
    for (const QString& dir : dest == u"/" ? QStringList{dest} : QStringList{parent, dest})
        for (const QString& name : entriesOf(dir))
            if (isLeftover(dir, name)) QDir(dir + u'/' + name).removeRecursively();
}

// A private folder for the unpacked members: beside the destination when it shares its
// file system (so the final moves are renames), else inside it.
QString makeStagingFolder(const QString& dest, QString* skipName) {
    struct stat destStat, parentStat;
    const QString parent = QFileInfo(dest).dir().absolutePath();
    const bool beside = dest != u"/" && ::stat(QFile::encodeName(dest).constData(), &destStat) == 0 &&
                        ::stat(QFile::encodeName(parent).constData(), &parentStat) == 0 &&
                        destStat.st_dev == parentStat.st_dev;
    for (const QString& base : beside ? QStringList{parent, dest} : QStringList{dest}) {
        QByteArray templ = QFile::encodeName(base + QStringLiteral("/.unlha-XXXXXX"));
        if (::mkdtemp(templ.data())) {
            const QString made = QFile::decodeName(templ);
            *skipName = base == dest ? QFileInfo(made).fileName() : QString();
            return made;
        }
    }
    return {};
}

int fail(QString* error, int status, const QString& message) {
    if (error) *error = message;
    return status;
}

} // namespace

QString unlhaCommandLine(const QString& archive, const QString& destination) {
    return QStringLiteral(" x -a1 \"%1\" \"%2\"").arg(archive, destination);
}

std::optional<UnlhaCommand> parseUnlhaCommand(const QString& commandLine, QString* error) {
    struct Token {
        QString text;
        bool quoted;
    };
    QList<Token> tokens;
    const auto bad = [&](const QString& why) -> std::optional<UnlhaCommand> {
        if (error) *error = why;
        return std::nullopt;
    };
    for (qsizetype i = 0; i < commandLine.size();) {
        const QChar c = commandLine[i];
        if (c == u' ' || c == u'\t') {
            ++i;
        } else if (c == u'"') {
            const qsizetype end = commandLine.indexOf(u'"', i + 1);
            if (end < 0) return bad(QStringLiteral("missing closing quote"));
            tokens.append({commandLine.mid(i + 1, end - i - 1), true});
            i = end + 1;
            if (i < commandLine.size() && commandLine[i] != u' ' && commandLine[i] != u'\t')
                return bad(QStringLiteral("text glued to a quoted path"));
        } else {
            qsizetype end = i;
            while (end < commandLine.size() && commandLine[end] != u' ' && commandLine[end] != u'\t')
                ++end;
            const QString word = commandLine.mid(i, end - i);
            if (word.contains(u'"')) return bad(QStringLiteral("stray quote in %1").arg(word));
            tokens.append({word, false});
            i = end;
        }
    }
    if (tokens.isEmpty() || tokens[0].quoted || tokens[0].text.compare(u"x", Qt::CaseInsensitive) != 0)
        return bad(QStringLiteral("command must be x"));
    qsizetype next = 1;
    while (next < tokens.size() && !tokens[next].quoted && tokens[next].text.startsWith(u'-'))
        ++next;
    const QList<Token> paths = tokens.mid(next);
    if (paths.size() != 2) return bad(QStringLiteral("expected an archive and a destination"));
    for (const Token& t : paths)
        if (!t.quoted) return bad(QStringLiteral("path %1 is not in quotes").arg(t.text));
    if (paths[0].text.isEmpty() || paths[1].text.isEmpty()) return bad(QStringLiteral("empty path"));
    if (!paths[1].text.endsWith(u'\\')) return bad(QStringLiteral("destination must end with \\"));
    return UnlhaCommand{paths[0].text, paths[1].text};
}

int extractLzh(const QString& hostArchive, const QString& hostDest, QString* error) {
    const QFileInfo archiveInfo(hostArchive);
    if (!archiveInfo.isFile() || !archiveInfo.isReadable())
        return fail(error, UnlhaNoArchive, QStringLiteral("archive %1 not found").arg(hostArchive));
    const QFileInfo destInfo(hostDest);
    if (!destInfo.isDir())
        return fail(error, UnlhaNoDestination, QStringLiteral("folder %1 not found").arg(hostDest));
    const QString dest = destInfo.canonicalFilePath();

    removeLeftovers(dest);
    QString skipName;
    const QString staging = makeStagingFolder(dest, &skipName);
    if (staging.isEmpty())
        return fail(error, UnlhaWriteFailed,
                    QStringLiteral("cannot make a work folder for %1: %2").arg(dest, errnoText(errno)));
    StagingLock lock;
    lock.take(staging);
    const QString unpacked = staging + QStringLiteral("/new");
    const QString replaced = staging + QStringLiteral("/old");

    lzh::Result r;
    if (!QDir().mkdir(unpacked) || !QDir().mkdir(replaced)) {
        r = lzh::Result::fail(UnlhaWriteFailed, QStringLiteral("cannot make %1").arg(unpacked));
    } else {
        lzh::Stage stage(unpacked);
        r = lzh::readArchive(hostArchive, stage);
        if (r.ok()) r = stage.finish();
        if (r.ok()) {
            Mover mover(replaced);
            r = mover.merge(unpacked, dest, skipName);
            if (!r.ok()) mover.undo();
        }
    }
    QDir(staging).removeRecursively();
    return r.ok() ? UnlhaOk : fail(error, r.status, r.message);
}

namespace lzh {

Result readArchive(const QString& hostArchive, Stage& stage) {
    QString why;
    const auto read = reinterpret_cast<ReadArchive>(
        pluginFunction(QStringLiteral("archive"), "zelnori_read_archive", &why));
    if (!read) return Result::fail(UnlhaUnsupported, QStringLiteral("解凍の機能を読み込めません。") + why);
    return read(hostArchive, stage);
}

} // namespace lzh

int Unlha(const QString& commandLine) {
    QString error;
    int status = UnlhaOk;
    if (const auto command = parseUnlhaCommand(commandLine, &error)) {
        QString destination = command->destination;
        // "C:\" stays the root; "C:\TEMP\" names the folder C:\TEMP.
        while (destination.size() > 3 && destination.endsWith(u'\\'))
            destination.chop(1);
        const QString archive = hostPath(command->archive);
        const QString dest = hostPath(destination);
        if (archive.isEmpty())
            status =
                fail(&error, UnlhaNoArchive, QStringLiteral("archive %1 not found").arg(command->archive));
        else if (dest.isEmpty())
            status = fail(&error, UnlhaNoDestination,
                          QStringLiteral("folder %1 not found").arg(command->destination));
        else
            status = extractLzh(archive, dest, &error);
    } else {
        status = UnlhaBadCommand;
    }
    g_lastError = status == UnlhaOk ? QString() : error;
    return status;
}

QString lastUnlhaError() {
    return g_lastError;
}

} // namespace plat
