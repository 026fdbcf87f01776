// Reading folders for a walk: one directory stream per folder, opened relative to its parent.
#include "platform/filesystem/folderscan.h"
#include "platform/filesystem/drives.h"
#include "platform/filesystem/files.h"
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace plat {

namespace {

using Devices = std::vector<dev_t>;

// The devices of the kernel's own file systems mounted now, from the mount table.
std::shared_ptr<const Devices> kernelFileSystems() {
    static const char* const kinds[] = {
        "proc",    "sysfs",     "devtmpfs", "devpts",      "cgroup",     "cgroup2",   "securityfs",
        "debugfs", "tracefs",   "pstore",   "bpf",         "configfs",   "fusectl",   "mqueue",
        "nsfs",    "hugetlbfs", "efivarfs", "binfmt_misc", "rpc_pipefs", "selinuxfs",
    };
    auto devices = std::make_shared<Devices>();
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly)) return devices;
    // "36 35 0:21 / /proc rw,nosuid - proc proc rw": device third, type after " - ".
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 3) continue;
        const qsizetype dash = fields.indexOf(QByteArray("-"));
        if (dash < 0 || dash + 1 >= fields.size()) continue;
        const QByteArray& type = fields[dash + 1];
        if (std::none_of(std::begin(kinds), std::end(kinds), [&](const char* k) { return type == k; }))
            continue;
        const QList<QByteArray> mm = fields[2].split(':');
        if (mm.size() != 2) continue;
        bool okMajor = false, okMinor = false;
        const unsigned major = mm[0].toUInt(&okMajor), minor = mm[1].toUInt(&okMinor);
        if (okMajor && okMinor) devices->push_back(makedev(major, minor));
    }
    return devices;
}

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Whether a name's Windows path leads back to it: no backslash (which would split it into
// folders there) and bytes that the file name decoding gives back unchanged (a name in some other
// encoding would come back as another name). Other names are not listed, so that no path of
// the walk can name another file than the one found.
bool namesItself(const char* name, std::size_t length) {
    const QByteArray bytes = QByteArray::fromRawData(name, qsizetype(length));
    return !bytes.contains('\\') && QFile::encodeName(QFile::decodeName(bytes)) == bytes;
}

} // namespace

struct FolderScan::Dir {
    DIR* stream = nullptr;
    std::shared_ptr<const Devices> kernel;
    ~Dir() {
        if (stream) ::closedir(stream);
    }
};

FolderScan::FolderScan(State state, std::unique_ptr<Dir> dir) : state_(state), dir_(std::move(dir)) {}
FolderScan::FolderScan(FolderScan&& other) noexcept = default;
FolderScan& FolderScan::operator=(FolderScan&& other) noexcept = default;
FolderScan::~FolderScan() = default;

namespace {

// Takes an open folder descriptor: checks what it is and makes it a stream, or closes it. A
// folder given no name (a drive's root) is searched even when its attributes would hide it.
FolderScan::State admit(int fd, const QString* name, const Devices& kernel, DIR** stream) {
    const auto check = [&] {
        if (name) {
            const int stored = storedDosBits(fd);
            const int bits = stored >= 0 ? stored : defaultDosBits(*name, true);
            if (bits & (vbHidden | vbSystem)) return FolderScan::State::Hidden;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0) return FolderScan::State::Unreadable;
        if (std::find(kernel.begin(), kernel.end(), st.st_dev) != kernel.end())
            return FolderScan::State::Excluded;
        *stream = ::fdopendir(fd);
        return *stream ? FolderScan::State::Open : FolderScan::State::Unreadable;
    };
    const FolderScan::State state = check();
    if (state != FolderScan::State::Open) ::close(fd);
    return state;
}

constexpr int kOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;

} // namespace

FolderScan FolderScan::open(const QString& winPath) {
    const QString host = hostPath(winPath);
    const int fd = host.isEmpty() ? -1 : ::open(QFile::encodeName(host).constData(), kOpenFlags);
    if (fd < 0) return FolderScan(State::Unreadable, nullptr);
    auto dir = std::make_unique<Dir>();
    dir->kernel = kernelFileSystems();
    const State state = admit(fd, nullptr, *dir->kernel, &dir->stream);
    if (state != State::Open) return FolderScan(state, nullptr);
    return FolderScan(State::Open, std::move(dir));
}

bool FolderScan::read(const FilePattern& pattern, QStringList* files, std::vector<Folder>* folders) {
    if (!dir_) return false;
    DIR* stream = dir_->stream;
    const int fd = ::dirfd(stream);
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(stream);
        if (!e) return errno == 0;
        const char* name = e->d_name;
        if (isDotOrDotDot(name)) continue;
        unsigned char type = e->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            type = IFTODT(st.st_mode);
        }
        const std::size_t length = std::strlen(name);
        if (type == DT_DIR) {
            if (folders && namesItself(name, length))
                folders->push_back({QFile::decodeName(name), QByteArray(name)});
            continue;
        }
        if (!pattern.matchesLocal(name, length) || !namesItself(name, length)) continue;
        if (type == DT_LNK) {
            // A link to a folder is neither a file nor a folder to enter.
            struct stat st {};
            if (::fstatat(fd, name, &st, 0) == 0 && S_ISDIR(st.st_mode)) continue;
        }
        files->append(QFile::decodeName(QByteArray::fromRawData(name, qsizetype(length))));
    }
}

FolderScan FolderScan::enter(const Folder& folder) const {
    if (!dir_) return FolderScan(State::Unreadable, nullptr);
    const int fd = ::openat(::dirfd(dir_->stream), folder.local.constData(), kOpenFlags | O_NOFOLLOW);
    if (fd < 0) {
        // Without a descriptor the stored attributes cannot be read; the name still tells.
        const bool hidden = defaultDosBits(folder.name, true) & vbHidden;
        return FolderScan(hidden ? State::Hidden : State::Unreadable, nullptr);
    }
    auto dir = std::make_unique<Dir>();
    dir->kernel = dir_->kernel;
    const State state = admit(fd, &folder.name, *dir->kernel, &dir->stream);
    if (state != State::Open) return FolderScan(state, nullptr);
    return FolderScan(State::Open, std::move(dir));
}

} // namespace plat
