#include "instance.h"
#include "drives.h"
#include "errors.h"
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace plat {

namespace {

std::unique_ptr<QLockFile> g_lock;
QPointer<QLocalServer> g_server;

// Requests and answers are single lines; a longer one is no request of ours.
constexpr qint64 MaxLine = 64 * 1024;

QByteArray firstLine(const QByteArray& bytes) {
    const qsizetype end = bytes.indexOf('\n');
    return end < 0 ? QByteArray() : bytes.left(end);
}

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
    stopListening();
    if (g_lock) g_lock->unlock();
    g_lock.reset();
}

QString laterStartSocket() {
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // The data home names the copy; a short hash keeps the path within a socket's length.
    const QByteArray id =
        QCryptographicHash::hash(QFile::encodeName(QDir(dataHome()).absolutePath()), QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    return folder + QStringLiteral("/zelnori-") + QString::fromLatin1(id) + QStringLiteral(".socket");
}

bool listenForLaterStarts(RequestHandler handler, QString* why) {
    stopListening();
    const QString path = laterStartSocket();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // This copy holds the lock: a socket left there belongs to a copy that is gone.
    QLocalServer::removeServer(path);
    auto* server = new QLocalServer();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        if (why) *why = QStringLiteral("%1: %2").arg(path, server->errorString());
        delete server;
        return false;
    }
    g_server = server;
    QObject::connect(server, &QLocalServer::newConnection, server, [server, handler] {
        while (QLocalSocket* peer = server->nextPendingConnection()) {
            QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            QObject::connect(peer, &QLocalSocket::readyRead, peer, [peer, handler] {
                if (!peer->canReadLine()) {
                    if (peer->bytesAvailable() > MaxLine) peer->abort();
                    return;
                }
                const QByteArray request = peer->readLine(MaxLine).trimmed();
                // The peer may be gone by the time the answer is ready: it is only written when
                // the socket is still there.
                QPointer<QLocalSocket> alive(peer);
                const QByteArray answer = handler(request);
                if (!alive) return;
                peer->write(answer + '\n');
                peer->flush();
                peer->disconnectFromServer();
            });
        }
    });
    return true;
}

void stopListening() {
    if (!g_server) return;
    const QString path = g_server->fullServerName();
    delete g_server.data();
    QLocalServer::removeServer(path);
}

std::optional<QByteArray> askRunningCopy(const QByteArray& request, int timeoutMs, QString* why) {
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    // The running copy may be between taking the lock and opening its socket: try again until
    // the time is up.
    for (;;) {
        socket.connectToServer(laterStartSocket());
        if (socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime())))) break;
        if (deadline.hasExpired()) {
            if (why) *why = socket.errorString();
            return std::nullopt;
        }
        QThread::msleep(50);
    }
    socket.write(request + '\n');
    socket.flush();
    QByteArray got;
    while (!got.contains('\n')) {
        if (!socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
            if (!deadline.hasExpired() && socket.state() == QLocalSocket::ConnectedState) continue;
            if (why) *why = deadline.hasExpired() ? QStringLiteral("timeout") : socket.errorString();
            return std::nullopt;
        }
        got += socket.readAll();
        if (got.size() > MaxLine) break;
    }
    return firstLine(got);
}

} // namespace plat
