#include "platform/desktop/instance.h"
#include "platform/filesystem/drives.h"
#include "platform/filesystem/errors.h"
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace plat {

namespace {

std::unique_ptr<QLockFile> g_lock;
QPointer<QLocalServer> g_server;

// Answers are single lines, no longer than a request's.
constexpr qint64 MaxLine = MaxRequestLine;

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

namespace {

// Where the socket may live: a folder of this user's own that nobody else may enter.
bool privateFolder(const QByteArray& folder) {
    struct stat st {};
    return ::lstat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

struct SocketPlace {
    QString home;    // the data home it was made for
    QString runtime; // and the runtime folder
    QString path;
    QString why;
};

SocketPlace findSocketPlace() {
    SocketPlace place;
    place.home = QDir(dataHome()).absolutePath();
    place.runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The data home names the copy; a short hash keeps the path within a socket's length.
    const QString name =
        QStringLiteral("zelnori-") +
        QString::fromLatin1(QCryptographicHash::hash(QFile::encodeName(place.home), QCryptographicHash::Sha1)
                                .toHex()
                                .left(16)) +
        QStringLiteral(".socket");
    constexpr qsizetype MaxAddress = sizeof(sockaddr_un::sun_path) - 1;
    const QString runtime = place.runtime;
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime)) {
        const QString path = QDir::cleanPath(runtime) + QLatin1Char('/') + name;
        if (privateFolder(QFile::encodeName(runtime)) && QFile::encodeName(path).size() <= MaxAddress) {
            place.path = path;
            return place;
        }
    } else {
        // Said once, not at every try to connect.
        static bool told = false;
        if (!std::exchange(told, true))
            std::fprintf(stderr,
                         "zelnori: XDG_RUNTIME_DIR が設定されていないため、後からの起動の受け口を /tmp "
                         "に置きます。\n");
    }
    // A runtime folder that is too long for a socket's address, or not the user's own: a short
    // folder of the program's own.
    const QByteArray folder = "/tmp/zelnori-" + QByteArray::number(uint(::geteuid()));
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) {
        place.why =
            QStringLiteral("%1: %2").arg(QFile::decodeName(folder), errnoReason(errno, ErrnoUse::Path));
        return place;
    }
    if (!privateFolder(folder)) {
        place.why =
            QStringLiteral("%1 はこのユーザー専用のフォルダではありません").arg(QFile::decodeName(folder));
        return place;
    }
    place.path = QFile::decodeName(folder) + QLatin1Char('/') + name;
    return place;
}

// The peer of a connection runs as this user.
bool sameUser(qintptr fd) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    return fd >= 0 && ::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 &&
           cred.uid == ::geteuid();
}

// The peer has closed its end (it gave up waiting, or was ended): what it asked for is no
// longer wanted.
bool peerGone(qintptr fd) {
    struct pollfd p = {int(fd), POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

// The payload's length a line announces, its last word "+N"; 0 when none, -1 when out of range.
qint64 announcedLength(QByteArray& line) {
    const qsizetype space = line.lastIndexOf(' ');
    if (space < 0 || space + 1 >= line.size() || line[space + 1] != '+') return 0;
    bool ok = false;
    const qint64 n = line.mid(space + 2).toLongLong(&ok);
    if (!ok || n < 0 || n > MaxRequestPayload) return -1;
    line.truncate(space);
    return n;
}

// How long a connection may take to send its whole request.
constexpr int RequestReadMs = 30000;

} // namespace

QString laterStartSocket(QString* why) {
    static SocketPlace place;
    if (place.path.isEmpty() || place.home != QDir(dataHome()).absolutePath() ||
        place.runtime != qEnvironmentVariable("XDG_RUNTIME_DIR"))
        place = findSocketPlace();
    if (why) *why = place.why;
    return place.path;
}

QByteArray requestBytes(const QByteArray& request, const QByteArray& payload) {
    QByteArray alone = request;
    const bool readsAsItself =
        request == request.trimmed() && announcedLength(alone) == 0 && alone.size() == request.size();
    if (payload.isEmpty() && readsAsItself) return request + '\n';
    return request + " +" + QByteArray::number(payload.size()) + '\n' + payload;
}

qint64 RequestReader::room() const {
    if (state_ != Reading) return 0;
    if (!lineRead_) return MaxRequestLine - line_.size();
    return expected_ - payload_.size();
}

RequestReader::State RequestReader::take(const QByteArray& bytes) {
    if (state_ != Reading) return state_;
    qsizetype at = 0;
    if (!lineRead_) {
        const qsizetype end = bytes.indexOf('\n');
        line_ += bytes.left(end < 0 ? bytes.size() : end + 1);
        if (line_.size() > MaxRequestLine || (end < 0 && line_.size() == MaxRequestLine))
            return state_ = Refused;
        if (end < 0) return state_;
        at = end + 1;
        line_ = line_.trimmed();
        lineRead_ = true;
        expected_ = announcedLength(line_);
        if (expected_ < 0) return state_ = Refused;
    }
    payload_ += bytes.mid(at, expected_ - payload_.size());
    if (payload_.size() == expected_) state_ = Whole;
    return state_;
}

qint64 machineMilliseconds() {
    struct timespec ts = {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool listenForLaterStarts(RequestHandler handler, QString* why) {
    stopListening();
    QString problem;
    const QString path = laterStartSocket(&problem);
    if (path.isEmpty()) {
        if (why) *why = problem;
        return false;
    }
    // This copy holds the lock: a socket left there belongs to a copy that is gone.
    QLocalServer::removeServer(path);
    auto* server = new QLocalServer();
    // A socket in the file system, reachable by this user alone (never an abstract one, which
    // any local user could reach); each peer's user is checked all the same.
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
            if (!sameUser(peer->socketDescriptor())) {
                peer->abort();
                peer->deleteLater();
                continue;
            }
            // A peer that never sends its whole request is let go.
            QTimer::singleShot(RequestReadMs, peer, [peer] { peer->abort(); });
            auto pending = std::make_shared<RequestReader>();
            QObject::connect(peer, &QLocalSocket::readyRead, peer, [peer, handler, pending] {
                if (pending->state() != RequestReader::Reading) return; // one answer a connection
                while (pending->state() == RequestReader::Reading && peer->bytesAvailable() > 0)
                    pending->take(peer->read(pending->room()));
                if (pending->state() == RequestReader::Refused) {
                    peer->abort();
                    return;
                }
                if (pending->state() != RequestReader::Whole) return;
                if (peerGone(peer->socketDescriptor())) {
                    peer->abort();
                    return;
                }
                // The peer may be gone by the time the answer is ready: it is only written when
                // the socket is still there.
                QPointer<QLocalSocket> alive(peer);
                const QByteArray answer = handler(pending->line(), pending->takePayload());
                if (!alive) return;
                peer->write(answer + '\n');
                peer->flush();
                peer->disconnectFromServer();
            });
            // What came before the connection was taken is read as well.
            if (peer->bytesAvailable() > 0)
                QMetaObject::invokeMethod(peer, &QLocalSocket::readyRead, Qt::QueuedConnection);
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

std::optional<QByteArray> askRunningCopy(const QByteArray& request, int timeoutMs, QString* why,
                                         const QByteArray& payload) {
    const QDeadlineTimer deadline(timeoutMs);
    const QString path = laterStartSocket(why);
    if (path.isEmpty()) return std::nullopt;
    QLocalSocket socket;
    // The running copy may be between taking the lock and opening its socket: try again until
    // the time is up.
    for (;;) {
        socket.connectToServer(path);
        if (socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime())))) break;
        if (deadline.hasExpired()) {
            if (why) *why = socket.errorString();
            return std::nullopt;
        }
        QThread::msleep(50);
    }
    socket.write(requestBytes(request, payload));
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime())))) {
            if (why) *why = deadline.hasExpired() ? QStringLiteral("timeout") : socket.errorString();
            return std::nullopt;
        }
    }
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
