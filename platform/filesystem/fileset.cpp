#include "platform/filesystem/fileset.h"
#include "platform/filesystem/drives.h"
#include "platform/filesystem/errors.h"
#include "platform/formats/codepage.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

const QString kStaging = QStringLiteral(".zelnori-set.new");
const QString kReady = QStringLiteral(".zelnori-set");
// In the folder of a set: the names the change removes, one a line.
const QString kRemoveList = QStringLiteral(".remove");

QByteArray local(const QString& host) {
    return QFile::encodeName(host);
}

void syncFolder(const QString& host) {
    const int fd = ::open(local(host).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool isPlainName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && name != kRemoveList;
}

QString folderHost(const QString& winDir) {
    const QString host = hostPath(winDir);
    if (host.isEmpty()) throw makeError(ErrDeviceUnavailable, winDir);
    struct stat st {};
    if (::stat(local(host).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw makeError(ErrPathNotFound, winDir);
    return host;
}

// Whatever a set's folder holds goes, the folder with it.
void removeTree(const QString& host) {
    struct stat st {};
    if (::lstat(local(host).constData(), &st) != 0) return;
    if (S_ISDIR(st.st_mode))
        QDir(host).removeRecursively();
    else
        ::unlink(local(host).constData());
}

// Moves the files of the ready set into the folder and removes the listed names.
void moveIntoPlace(const QString& folder, const QString& winDir) {
    const QString ready = folder + QLatin1Char('/') + kReady;
    QStringList remove;
    {
        QFile list(ready + QLatin1Char('/') + kRemoveList);
        if (list.open(QIODevice::ReadOnly))
            remove = QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    const QStringList entries = QDir(ready).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : entries) {
        if (!isPlainName(name)) continue;
        const QString to = folder + QLatin1Char('/') + name;
        if (::rename(local(ready + QLatin1Char('/') + name).constData(), local(to).constData()) != 0)
            raiseFromErrno(errno, winDir + QLatin1Char('\\') + name, ErrnoUse::Path);
    }
    for (const QString& name : std::as_const(remove)) {
        if (!isPlainName(name)) continue;
        const QByteArray path = local(folder + QLatin1Char('/') + name);
        struct stat st {};
        // Only files: a folder under such a name is nobody's set.
        if (::lstat(path.constData(), &st) == 0 && !S_ISDIR(st.st_mode) && ::unlink(path.constData()) != 0 &&
            errno != ENOENT)
            raiseFromErrno(errno, winDir + QLatin1Char('\\') + name, ErrnoUse::Path);
    }
    // The new names last before the set's folder goes: until then a start would redo the moves,
    // which find nothing left to move.
    syncFolder(folder);
    removeTree(ready);
    syncFolder(folder);
}

} // namespace

void replaceFileSet(const QString& winDir, const std::vector<NamedBytes>& files, const QStringList& remove) {
    const ChangingDisk changing;
    const QString folder = folderHost(winDir);
    // An earlier replacement cut short is finished (or thrown away) first.
    completeFileSet(winDir);
    for (const NamedBytes& f : files) {
        if (!isPlainName(f.name)) throw makeError(ErrBadFileName, f.name);
        struct stat st {};
        if (::lstat(local(folder + QLatin1Char('/') + f.name).constData(), &st) == 0 && S_ISDIR(st.st_mode))
            throw RuntimeError(ErrPathFileAccess, QStringLiteral("同じ名前のフォルダがあります。（%1）")
                                                      .arg(winDir + QLatin1Char('\\') + f.name));
    }
    const QString staging = folder + QLatin1Char('/') + kStaging;
    const QString stagingWin = winDir + QLatin1Char('\\') + kStaging;
    removeTree(staging);
    if (::mkdir(local(staging).constData(), 0700) != 0) raiseFromErrno(errno, stagingWin, ErrnoUse::Path);
    try {
        QByteArray list;
        for (const QString& name : remove) {
            if (!isPlainName(name)) throw makeError(ErrBadFileName, name);
            list += name.toUtf8() + '\n';
        }
        {
            const WriteBatch batch; // one flush of the staging folder for all of them
            for (const NamedBytes& f : files) {
                const QString host = staging + QLatin1Char('/') + f.name;
                // The new file takes the mode of the one it replaces.
                writeHostFileAtomic(host, winDir + QLatin1Char('\\') + f.name, f.bytes);
                struct stat old {};
                if (::stat(local(folder + QLatin1Char('/') + f.name).constData(), &old) == 0 &&
                    S_ISREG(old.st_mode))
                    ::chmod(local(host).constData(), old.st_mode & 07777);
            }
            writeHostFileAtomic(staging + QLatin1Char('/') + kRemoveList, stagingWin, list);
        }
        syncFolder(staging);
        // The moment of the change.
        if (::rename(local(staging).constData(), local(folder + QLatin1Char('/') + kReady).constData()) != 0)
            raiseFromErrno(errno, stagingWin, ErrnoUse::Path);
    } catch (...) {
        removeTree(staging);
        throw;
    }
    syncFolder(folder);
    moveIntoPlace(folder, winDir);
}

void completeFileSet(const QString& winDir) {
    const QString folder = folderHost(winDir);
    removeTree(folder + QLatin1Char('/') + kStaging);
    struct stat st {};
    if (::lstat(local(folder + QLatin1Char('/') + kReady).constData(), &st) != 0) return;
    if (!S_ISDIR(st.st_mode)) {
        removeTree(folder + QLatin1Char('/') + kReady);
        return;
    }
    const ChangingDisk changing;
    moveIntoPlace(folder, winDir);
}

} // namespace plat
