#include "platform/filesystem/cachefile.h"
#include "platform/filesystem/xdg.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

// A read from a mapping whose file was cut short meanwhile raises SIGBUS: the handler leaves the
// copy that caused it. Any other SIGBUS goes on as it would have.
thread_local sigjmp_buf* volatile g_guard = nullptr;
struct sigaction g_previous {};

void onBusError(int sig, siginfo_t* info, void* context) {
    if (sigjmp_buf* guard = g_guard) {
        g_guard = nullptr;
        siglongjmp(*guard, 1);
    }
    if (g_previous.sa_flags & SA_SIGINFO) {
        if (g_previous.sa_sigaction) return g_previous.sa_sigaction(sig, info, context);
    } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        return g_previous.sa_handler(sig);
    }
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void installBusErrorGuard() {
    static const bool installed = [] {
        struct sigaction sa {};
        sa.sa_sigaction = onBusError;
        sa.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&sa.sa_mask);
        return ::sigaction(SIGBUS, &sa, &g_previous) == 0;
    }();
    (void)installed;
}

// Copies from the mapping; false when the pages are gone.
bool guardedCopy(void* out, const unsigned char* from, std::size_t length) {
    sigjmp_buf buf;
    if (sigsetjmp(buf, 1) != 0) return false;
    g_guard = &buf;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(out, from, length);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_guard = nullptr;
    return true;
}

const QString kNewMark = QStringLiteral(".new-");

// Removes the new files that writes of this cache file, killed half-way, left beside it: those
// no live write holds locked.
void removeAbandonedWrites(const QFileInfo& info) {
    const QDir folder(info.absolutePath());
    const QStringList entries = folder.entryList({info.fileName() + kNewMark + QStringLiteral("??????")},
                                                 QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& e : entries) {
        const QByteArray path = QFile::encodeName(folder.filePath(e));
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData());
        ::close(fd);
    }
}

} // namespace

QString cacheFilePath(const QString& name) {
    return xdgBaseDir("XDG_CACHE_HOME", QStringLiteral(".cache")) + QStringLiteral("/zelnori/") + name;
}

MappedFile::MappedFile(const QString& hostPath) {
    const int fd = ::open(QFile::encodeName(hostPath).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        void* m = ::mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
        if (m != MAP_FAILED) {
            data_ = static_cast<const unsigned char*>(m);
            size_ = std::uint64_t(st.st_size);
            installBusErrorGuard();
        }
    }
    ::close(fd);
}

MappedFile::~MappedFile() {
    if (data_) ::munmap(const_cast<unsigned char*>(data_), std::size_t(size_));
}

bool MappedFile::read(std::uint64_t offset, std::uint64_t length, void* out) const {
    if (!data_ || offset > size_ || length > size_ - offset) return false;
    if (length == 0) return true;
    return guardedCopy(out, data_ + offset, std::size_t(length));
}

// Gives the unnamed file open at fd the name tmpl ("...XXXXXX", the X made unique); false when no
// name could be given.
bool nameUnnamed(int fd, QByteArray& tmpl) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (qsizetype i = tmpl.size() - 6; i < tmpl.size(); ++i)
            tmpl[i] = letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, tmpl.constData(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

bool writeCacheFile(const QString& hostPath, const QByteArray& bytes) {
    const QFileInfo info(hostPath);
    if (!QDir().mkpath(info.absolutePath())) return false;
    removeAbandonedWrites(info);
    // The new file is written without a name and locked before it gets one (".new-" and six
    // letters or digits, beside the cache file): two copies writing at once each rename a whole
    // file of their own, and a new file that nobody holds locked is one a killed write left.
    // Where the file system makes no unnamed files, the name comes first and the lock just after.
    QByteArray tmpl = QFile::encodeName(hostPath + kNewMark + QStringLiteral("XXXXXX"));
    int fd =
        ::open(QFile::encodeName(info.absolutePath()).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    const bool unnamed = fd >= 0;
    if (!unnamed) fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return false;
    ::flock(fd, LOCK_EX);
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    bool ok = true;
    while (ok && left > 0) {
        const ssize_t n = ::write(fd, p, std::size_t(left));
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) {
            p += n;
            left -= n;
        }
    }
    // Not flushed: the panel waits for no disk for its cache. A crash of the machine may leave
    // the new name over blocks that never reached the disk; the reader's checks refuse such a
    // file, and its faces are drawn and written again.
    bool named = !unnamed;
    if (ok && unnamed) ok = named = nameUnnamed(fd, tmpl);
    ok = ok && ::rename(tmpl.constData(), QFile::encodeName(hostPath).constData()) == 0;
    if (!ok && named) ::unlink(tmpl.constData());
    ::close(fd);
    return ok;
}

} // namespace plat
