#include "instance.h"
#include "drives.h"
#include "errors.h"
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace plat {

namespace {

std::unique_ptr<QLockFile> g_lock;

// Why nothing can be written in folder: a small file is made, written, flushed and removed
// again, and the first failure's error is named. Empty when all of that works.
QString writeProblem(const QString& folder) {
    if (!QDir().mkpath(folder))
        return errorText(errorNumberFromErrno(errno ? errno : EACCES, ErrnoUse::Path));
    QByteArray name = QFile::encodeName(folder + QStringLiteral("/.zelnori-probe.XXXXXX"));
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return errorText(errorNumberFromErrno(errno, ErrnoUse::Path));
    int err = 0;
    if (::write(fd, "0123456789\n", 11) != 11 || ::fsync(fd) != 0) err = errno ? errno : ENOSPC;
    ::close(fd);
    ::unlink(name.constData());
    return err ? errorText(errorNumberFromErrno(err)) : QString();
}

} // namespace

InstanceLock acquireSingleInstance(QString* why) {
    if (g_lock) return InstanceLock::Acquired; // this process is the running copy already
    const QString home = dataHome();
    QDir().mkpath(home);
    auto lock = std::make_unique<QLockFile>(home + "/zelnori.lock");
    // A lock left by a copy that crashed names a process that is gone: Qt removes it.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        g_lock = std::move(lock);
        return InstanceLock::Acquired;
    }
    // Only a lock that a live copy holds means another copy runs; anything else is a data home
    // that cannot be written.
    if (lock->error() == QLockFile::LockFailedError) return InstanceLock::OtherCopy;
    if (why) {
        QString reason = writeProblem(home);
        if (reason.isEmpty()) reason = errorText(ErrPathFileAccess);
        *why = QStringLiteral("%1\n%2").arg(QDir::toNativeSeparators(home), reason);
    }
    return InstanceLock::Failed;
}

void releaseSingleInstance() {
    if (g_lock) g_lock->unlock();
    g_lock.reset();
}

} // namespace plat
