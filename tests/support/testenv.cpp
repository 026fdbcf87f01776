/*
 * Gives each test its own environment and puts it back afterwards. Env points the cache,
 * configuration and data homes at folders of the test's own dir_. It installs the test's fake
 * services into the platform layer and fixes the screen size and cursor position. Its destructor
 * removes those folders and resets every hook to nothing. Beside it are file helpers, a capture of
 * RuntimeError numbers, a file-size limit around a call, a folder made unwritable for a scope, and
 * drive letters mapped to folders.
 */
#include "testenv.h"
#include "platform/desktop/monitors.h"
#include "platform/desktop/screen.h"
#include "platform/filesystem/backups.h"
#include "platform/filesystem/drives.h"
#include "platform/filesystem/errors.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testenv {

QString fixture(const QString& relative) {
    return QDir::cleanPath(QStringLiteral(ZELNORI_FIXTURES_DIR) + "/" + relative);
}

void writeFile(const QString& hostPath, const QByteArray& bytes) {
    // Parent folders are made first, so a nested path can be written in one call.
    QDir().mkpath(QFileInfo(hostPath).absolutePath());
    QFile f(hostPath);
    // A failed open only records a failure and does not return, so the test keeps running.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ADD_FAILURE() << "cannot write " << hostPath.toStdString();
    f.write(bytes);
}

// Returns the number of the RuntimeError that f throws, or 0 when f returns normally; any other
// exception passes through.
int errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const plat::RuntimeError& e) {
        return e.number();
    }
    return 0;
}

void withFileSizeLimit(long maxBytes, const std::function<void()>& f) {
    struct rlimit saved {};
    if (getrlimit(RLIMIT_FSIZE, &saved) != 0) throw std::runtime_error("getrlimit failed");
    // SIGXFSZ is ignored so that a write past the limit fails with an error instead of ending the
    // test process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered; the hard limit stays, so the saved limits can be set back.
    small.rlim_cur = rlim_t(maxBytes);
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) throw std::runtime_error("setrlimit failed");
    try {
        f();
    } catch (...) {
        // The limit and the signal handler are restored on both the throwing path and the normal
        // path.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        throw;
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
}

QByteArray readFile(const QString& hostPath) {
    QFile f(hostPath);
    // A missing or unreadable file gives an empty array, the same as an empty file.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// The cache folder outside the tests' environments.
static QByteArray g_outerCache;
static QByteArray g_outerConfig;

Env::Env() {
    // Each test's own cache, beside its data home (kept faces of one test never meet another's).
    g_outerCache = qgetenv("XDG_CACHE_HOME");
    // The folder is dir_'s path with "-cache" appended; the destructor removes it.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir_.path() + "-cache"));
    // And its own configuration folder (the panel's own choices).
    g_outerConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.path() + "-config"));
    plat::setDataHome(dir_.path());
    plat::ensureDataHome();
    // Current folders are reset here and again in the destructor, so none carries over between
    // tests.
    plat::resetCurrentDirs();
    plat::setDialogs(&dialogs);
    plat::setLauncher(&launcher);
    plat::setTray(&tray);
    plat::setPower(&power);
    plat::setClock(&clock);
    plat::setNotifier(&notifier);
    plat::setWallpaper(&wallpaper);
    plat::setPrinter(&printer);
    plat::setWindowing(&windowing);
    // The day's copies of the data files go beside this data home, one set per test.
    plat::setBackupsHome(dir_.path() + "/.backups");
    // A fixed day, so the backup copies do not depend on when the test runs.
    plat::setBackupDay(QDate(2026, 12, 13));
    plat::setScreenSizeOverride(QSize(1024, 768));
    plat::setCursorPosOverride(QPoint(500, 400));
}

// Besides undoing the constructor, this also clears the overrides a test may set itself (monitors,
// app bars, work area, backup failure reporter).
Env::~Env() {
    QDir(dir_.path() + "-cache").removeRecursively();
    qputenv("XDG_CACHE_HOME", g_outerCache);
    QDir(dir_.path() + "-config").removeRecursively();
    qputenv("XDG_CONFIG_HOME", g_outerConfig);
    plat::setMonitorsOverride(std::nullopt);
    plat::setAppBarsOverride(std::nullopt);
    plat::setDialogs(nullptr);
    plat::setLauncher(nullptr);
    plat::setTray(nullptr);
    plat::setPower(nullptr);
    plat::setClock(nullptr);
    plat::setNotifier(nullptr);
    plat::setWallpaper(nullptr);
    plat::setPrinter(nullptr);
    plat::setWindowing(nullptr);
    plat::setBackupsHome(QString());
    plat::setBackupDay(QDate());
    plat::setBackupFailureReporter({});
    plat::setScreenSizeOverride(std::nullopt);
    plat::setWorkAreaOverride(std::nullopt);
    plat::setCursorPosOverride(std::nullopt);
    plat::resetCurrentDirs();
}

// Mode 0555 alone does not stop root, so root also sets the immutable flag. Afterwards a probe
// file is created: effective_ is true only when that creation fails.
ReadOnlyFolder::ReadOnlyFolder(const QString& hostPath) : path_(QFile::encodeName(hostPath)) {
    ::chmod(path_.constData(), 0555);
    if (::geteuid() == 0) setImmutable(true);
    const QByteArray probe = path_ + "/.probe";
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    effective_ = fd < 0;
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.constData());
    }
}

ReadOnlyFolder::~ReadOnlyFolder() {
    // The immutable flag is cleared before the chmod, since the mode of an immutable folder cannot
    // be changed.
    if (immutable_) setImmutable(false);
    ::chmod(path_.constData(), 0755);
}

// Only the immutable bit is changed, and the others are kept. immutable_ follows only a successful
// set, and failures leave it as it was.
void ReadOnlyFolder::setImmutable(bool on) {
    const int fd = ::open(path_.constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0) immutable_ = on;
    }
    ::close(fd);
}

QString Env::windowsHost() const {
    return plat::hostPath(QStringLiteral("C:\\WINDOWS"));
}
QString Env::host(const QString& winPath) const {
    return plat::hostPath(winPath);
}

QString Env::folderDrive(char letter, const QString& folder) {
    const QString path = home() + "/" + folder;
    // The link is the lower-case letter and a colon under dosdevices, so 'D' gives dosdevices/d:.
    const QString link = home() + "/dosdevices/" + QChar::fromLatin1(letter).toLower() + ":";
    // On failure the test fails and an empty path is returned.
    if (!QDir().mkpath(path) || !QFile::link(path, link)) {
        ADD_FAILURE() << "cannot make drive " << letter << ": on " << path.toStdString();
        return {};
    }
    return path;
}

} // namespace testenv
