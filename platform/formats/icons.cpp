// GLib first: its headers use names that Qt defines as macros.
#include <glib.h>

#include "platform/desktop/shell.h"
#include "platform/filesystem/drives.h"
#include "platform/formats/iconres.h"
#include "platform/formats/icons.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QImageReader>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace plat {

namespace {

constexpr int kFaceSide = 32;
const QByteArray kShellLibraryHeader = "ZELNORI-SHELL-ICONS 1";

// The classic shell icons by index, each as freedesktop names (the first one the theme has
// is used).
const char* const kShellIcons[] = {
    "text-x-generic",                            // 0 document of an unknown type
    "text-x-generic x-office-document",          // 1 document
    "application-x-executable",                  // 2 program
    "folder",                                    // 3 closed folder
    "folder-open",                               // 4 open folder
    "media-floppy",                              // 5 5.25" floppy drive
    "media-floppy",                              // 6 3.5" floppy drive
    "drive-removable-media",                     // 7 removable drive
    "drive-harddisk",                            // 8 hard disk
    "folder-remote network-server",              // 9 network drive
    "network-offline folder-remote",             // 10 disconnected network drive
    "media-optical drive-optical",               // 11 CD-ROM drive
    "media-flash drive-removable-media",         // 12 RAM disk
    "network-workgroup",                         // 13 entire network
    "network-wired network-workgroup",           // 14 network
    "computer",                                  // 15 my computer
    "printer",                                   // 16 printer
    "network-workgroup",                         // 17 network neighbourhood
    "network-workgroup",                         // 18 workgroup
    "start-here folder",                         // 19 programs
    "folder-documents",                          // 20 documents
    "preferences-system",                        // 21 settings
    "system-search",                             // 22 find
    "help-browser",                              // 23 help
    "system-run",                                // 24 run
    "system-suspend system-log-out",             // 25 suspend
    "computer-laptop computer",                  // 26 docking station
    "system-shutdown",                           // 27 shut down
    "emblem-shared",                             // 28 shared
    "emblem-symbolic-link",                      // 29 shortcut
    "go-next",                                   // 30 big arrow
    "user-trash",                                // 31 recycle bin, empty
    "user-trash-full",                           // 32 recycle bin, full
    "network-wireless network-transmit-receive", // 33 dial-up networking
    "user-desktop",                              // 34 desktop
    "preferences-desktop preferences-system",    // 35 control panel
    "folder",                                    // 36 program group
    "printer",                                   // 37 printers folder
    "preferences-desktop-font",                  // 38 fonts
    "preferences-desktop-display",               // 39 taskbar
    "media-optical-audio audio-x-generic",       // 40 audio CD
};

// Counts the icon theme set-ups: icons drawn from the theme may differ after one.
quint32 themeGeneration = 0;
// The theme in use as it stands on the disk (see themeState); kept across starts with the faces.
quint64 themeContext = 0;

// FNV-1a: a value of some text that stays the same from one start to the next.
quint64 stableHash(const QByteArray& bytes, quint64 h = 0xcbf29ce484222325ull) {
    for (const char c : bytes) {
        h ^= quint8(c);
        h *= 0x100000001b3ull;
    }
    return h;
}

qint64 mtimeNs(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// ---- handles ----------------------------------------------------------------------------------

void sortBySize(std::vector<QImage>& images) {
    std::stable_sort(images.begin(), images.end(), [](const QImage& a, const QImage& b) {
        return iconres::smallerSize(a.size(), b.size());
    });
}

// An icon behind a handle. Its face is made at once; its other images are made only when asked
// for (on dense screens and by iconImages), from what the record keeps: an icon group's entry
// bytes (never the file they came from), a themed icon, or a drawing.
struct IconRecord {
    QImage face;                // kFaceSide x kFaceSide; null: no icon
    std::vector<QImage> images; // smallest first, once made
    std::function<std::vector<QImage>()> makeImages;

    const std::vector<QImage>& allImages() {
        if (makeImages) {
            images = makeImages();
            makeImages = nullptr;
            sortBySize(images);
        }
        return images;
    }
};

std::unordered_map<HICON, IconRecord>& table() {
    static std::unordered_map<HICON, IconRecord> t;
    return t;
}

// Handles look like the system's: large, even, never 0 or 1, never reused.
HICON nextHandle() {
    static HICON next = 0x10000;
    next += 4;
    return next;
}

QImage scaledFace(const QImage& img, int side) {
    if (img.width() == side && img.height() == side) return img;
    return img.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The face drawn from all the images at once.
QImage faceOf(const std::vector<QImage>& images) {
    const QImage* nearest = iconres::nearestImage(images, kFaceSide);
    return nearest ? scaledFace(*nearest, kFaceSide) : QImage();
}

IconRecord recordOf(std::vector<QImage> images) {
    IconRecord rec;
    rec.images = std::move(images);
    sortBySize(rec.images);
    rec.face = faceOf(rec.images);
    return rec;
}

IconRecord groupRecord(iconres::IconGroup group) {
    iconres::NearestImage nearest = iconres::decodeNearest(group, kFaceSide);
    if (nearest.all) return recordOf(std::move(*nearest.all));
    IconRecord rec;
    if (nearest.image.isNull()) return rec;
    rec.face = scaledFace(nearest.image, kFaceSide);
    rec.makeImages = [group = std::move(group)] { return iconres::decodeGroup(group); };
    return rec;
}

HICON newHandle(IconRecord rec) {
    if (rec.face.isNull()) return 0;
    const HICON h = nextHandle();
    table().emplace(h, std::move(rec));
    return h;
}

// ---- drawings for icons the theme lacks -----------------------------------------------------

enum class Drawing { Document, Folder, Arrow, Program };

Drawing drawingFor(const QString& name) {
    if (name.startsWith(QLatin1String("folder")) || name.startsWith(QLatin1String("user-desktop")) ||
        name.startsWith(QLatin1String("start-here")))
        return Drawing::Folder;
    if (name == QLatin1String("emblem-symbolic-link") || name == QLatin1String("go-next"))
        return Drawing::Arrow;
    if (name.startsWith(QLatin1String("application-")) || name == QLatin1String("system-run"))
        return Drawing::Program;
    return Drawing::Document;
}

QImage drawFallback(Drawing kind, int side) {
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(side / 32.0, side / 32.0);
    p.setPen(QPen(Qt::black, 1));
    switch (kind) {
    case Drawing::Document: {
        QPainterPath page;
        page.moveTo(6.5, 1.5);
        page.lineTo(20.5, 1.5);
        page.lineTo(26.5, 7.5);
        page.lineTo(26.5, 30.5);
        page.lineTo(6.5, 30.5);
        page.closeSubpath();
        p.setBrush(Qt::white);
        p.drawPath(page);
        p.setBrush(QColor(192, 192, 192));
        p.drawPolygon(QPolygonF({QPointF(20.5, 1.5), QPointF(20.5, 7.5), QPointF(26.5, 7.5)}));
        p.setPen(QPen(QColor(128, 128, 128), 1));
        for (int y = 11; y <= 26; y += 3)
            p.drawLine(QPointF(9.5, y + 0.5), QPointF(23.5, y + 0.5));
        break;
    }
    case Drawing::Folder: {
        p.setBrush(QColor(255, 255, 128));
        p.drawPolygon(QPolygonF({QPointF(2.5, 7.5), QPointF(11.5, 7.5), QPointF(14.5, 10.5),
                                 QPointF(29.5, 10.5), QPointF(29.5, 27.5), QPointF(2.5, 27.5)}));
        p.setBrush(QColor(224, 192, 64));
        p.drawRect(QRectF(2.5, 12.5, 27, 15));
        break;
    }
    case Drawing::Arrow: {
        p.setBrush(Qt::white);
        p.drawRect(QRectF(0.5, 18.5, 13, 13));
        QPainterPath arrow;
        arrow.moveTo(3.5, 29.5);
        arrow.cubicTo(3.5, 24.0, 5.5, 22.5, 8.0, 22.5);
        p.setPen(QPen(Qt::black, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(arrow);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPolygon(QPolygonF({QPointF(7.0, 19.5), QPointF(11.5, 22.5), QPointF(7.0, 25.5)}));
        break;
    }
    case Drawing::Program: {
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2.5, 5.5, 27, 21));
        p.setBrush(QColor(0, 0, 128));
        p.drawRect(QRectF(2.5, 5.5, 27, 5));
        break;
    }
    }
    return img;
}

IconRecord fallbackRecord(Drawing kind) {
    IconRecord rec;
    rec.face = drawFallback(kind, kFaceSide);
    rec.makeImages = [kind] {
        return std::vector<QImage>{drawFallback(kind, 16), drawFallback(kind, 32), drawFallback(kind, 48)};
    };
    return rec;
}

// ---- icons from the theme ---------------------------------------------------------------------

// The icon at one side; null when it gives no picture there.
QImage iconImage(const QIcon& icon, int side, const QList<QSize>& sizes) {
    QImage img = icon.pixmap(QSize(side, side), 1.0).toImage();
    if (img.isNull()) return img;
    // A size asked for beyond the face that the icon does not hold is left out.
    if (side > kFaceSide && !sizes.isEmpty() && std::max(img.width(), img.height()) < side) return {};
    if (img.width() != side || img.height() != side) {
        // A non-square icon sits centred on a square, transparent face.
        QImage square(side, side, QImage::Format_ARGB32_Premultiplied);
        square.fill(Qt::transparent);
        QPainter p(&square);
        p.drawImage((side - img.width()) / 2, (side - img.height()) / 2, img);
        p.end();
        img = square;
    }
    return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

std::vector<QImage> iconToImages(const QIcon& icon) {
    const QList<QSize> sizes = icon.availableSizes();
    QSet<int> sides;
    for (const QSize& s : sizes)
        if (s.width() >= 8 && s.width() <= 256) sides.insert(s.width());
    sides.insert(kFaceSide);
    // Dense screens draw the 32-pixel face from this one.
    sides.insert(2 * kFaceSide);
    QList<int> sorted(sides.begin(), sides.end());
    std::sort(sorted.begin(), sorted.end());
    std::vector<QImage> out;
    for (int side : sorted)
        if (QImage img = iconImage(icon, side, sizes); !img.isNull()) out.push_back(std::move(img));
    return out;
}

// A themed (or loaded) icon: the face is its picture at the face's side, which iconToImages
// always holds; the other sides are rendered when asked for.
IconRecord iconRecord(const QIcon& icon) {
    QImage face = iconImage(icon, kFaceSide, {});
    if (face.isNull()) return recordOf(iconToImages(icon));
    IconRecord rec;
    rec.face = scaledFace(face, kFaceSide);
    rec.makeImages = [icon] { return iconToImages(icon); };
    return rec;
}

IconRecord imageFileIcon(const QString& path) {
    // Only a regular file is read: a named pipe or a device named by a damaged entry would
    // block the look-up or read without end.
    if (!QFileInfo(path).isFile()) return {};
    QFile f(path);
    if (QFileInfo(path).suffix().compare(QLatin1String("ico"), Qt::CaseInsensitive) == 0 &&
        f.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = f.read(16 << 20);
        return groupRecord(iconres::readIco(iconres::Bytes(
            reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()))));
    }
    QImageReader reader(path);
    if (reader.size().isValid() && (reader.size().width() > 1024 || reader.size().height() > 1024))
        reader.setScaledSize(reader.size().scaled(256, 256, Qt::KeepAspectRatio));
    const QImage img = reader.read();
    if (img.isNull()) return {};
    return iconRecord(QIcon(QPixmap::fromImage(img)));
}

// Pictures in the old pixmaps folders, for Icon= names no theme carries.
QString pixmapFile(const QString& name) {
    QStringList roots;
    if (const char* home = g_get_user_data_dir()) roots << QString::fromLocal8Bit(home);
    for (const char* const* d = g_get_system_data_dirs(); d && *d; ++d)
        roots << QString::fromLocal8Bit(*d);
    roots << QStringLiteral("/usr/share");
    for (const QString& root : roots)
        for (const char* ext : {".png", ".xpm", ".svg", ""}) {
            const QString candidate = root + "/pixmaps/" + name + QLatin1String(ext);
            if (QFileInfo(candidate).isFile()) return candidate;
        }
    return {};
}

// The icon of the first of the names the theme (or, for an absolute path, the disk) has, else
// the built-in drawing.
IconRecord namedIcon(const QStringList& names, Drawing fallback) {
    for (QString name : names) {
        name = name.trimmed();
        // A NUL cannot stand in a file or icon name; such a name comes only from damaged data.
        if (name.isEmpty() || name.contains(QChar(0))) continue;
        if (QDir::isAbsolutePath(name)) {
            if (IconRecord rec = imageFileIcon(name); !rec.face.isNull()) return rec;
            continue;
        }
        for (const QString& candidate : {name, QFileInfo(name).completeBaseName()}) {
            if (candidate.isEmpty() || !QIcon::hasThemeIcon(candidate)) continue;
            if (IconRecord rec = iconRecord(QIcon::fromTheme(candidate)); !rec.face.isNull()) return rec;
        }
        if (const QString file = pixmapFile(name); !file.isEmpty())
            if (IconRecord rec = imageFileIcon(file); !rec.face.isNull()) return rec;
    }
    return fallbackRecord(fallback);
}

// ---- desktop entries ----------------------------------------------------------------------

struct KeyFile {
    GKeyFile* kf = g_key_file_new();
    ~KeyFile() { g_key_file_free(kf); }
    bool load(const QString& path) {
        return g_key_file_load_from_file(kf, QFile::encodeName(path).constData(), G_KEY_FILE_NONE, nullptr);
    }
    QString get(const char* key) const {
        char* v = g_key_file_get_string(kf, "Desktop Entry", key, nullptr);
        const QString s = v ? QString::fromUtf8(v) : QString();
        g_free(v);
        return s;
    }
    bool flag(const char* key) const { return g_key_file_get_boolean(kf, "Desktop Entry", key, nullptr); }
};

// The program an Exec line starts, resolved through PATH; empty when it is not found.
QString execProgram(const QString& exec) {
    gint argc = 0;
    gchar** argv = nullptr;
    if (!g_shell_parse_argv(exec.toUtf8().constData(), &argc, &argv, nullptr)) return {};
    QString resolved;
    int i = 0;
    // "env VAR=value program ..." starts program.
    if (i < argc && qstrcmp(argv[i], "env") == 0) {
        ++i;
        while (i < argc && (argv[i][0] == '-' || std::strchr(argv[i], '=')))
            ++i;
    }
    if (i < argc) {
        if (gchar* found = g_find_program_in_path(argv[i])) {
            resolved = QFile::decodeName(found);
            g_free(found);
        }
    }
    g_strfreev(argv);
    return resolved;
}

// Program path -> Icon= of the desktop entry that starts it. Rebuilt when an applications
// folder changes or PATH does.
class ProgramIconIndex {
  public:
    QString iconFor(const QString& program) {
        refreshIfStale();
        const QString abs = QFileInfo(program).absoluteFilePath();
        if (auto it = byPath_.constFind(abs); it != byPath_.constEnd()) return *it;
        const QString canonical = QFileInfo(program).canonicalFilePath();
        if (auto it = byCanonical_.constFind(canonical);
            !canonical.isEmpty() && it != byCanonical_.constEnd())
            return *it;
        return {};
    }

    // What the index would be built from, as things stand (PATH and the applications folders'
    // times), without building it: equal values give the same icons, from one start to the next.
    // Within a look-up scope the folders are looked at once.
    quint64 fingerprint() {
        const quint64 scope = LookupScope::current();
        if (fingerprinted_ && scope != 0 && scope == fingerprintIn_) return fingerprint_;
        fingerprintIn_ = scope;
        fingerprinted_ = true;
        QByteArray state = qgetenv("PATH") + '\n';
        for (const QString& root : applicationDirs()) {
            state += QFile::encodeName(root) + ' ' + QByteArray::number(mtimeOf(root)) + '\n';
            if (!QFileInfo(root).isDir()) continue;
            QDirIterator dirs(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            while (dirs.hasNext()) {
                const QString dir = dirs.next();
                state += QFile::encodeName(dir) + ' ' + QByteArray::number(mtimeOf(dir)) + '\n';
            }
        }
        fingerprint_ = stableHash(state);
        return fingerprint_;
    }

  private:
    // The first icon seen for a program; an empty one once a second, different icon is seen.
    static void note(QHash<QString, QString>& map, const QString& program, const QString& icon) {
        const auto it = map.constFind(program);
        if (it == map.constEnd())
            map.insert(program, icon);
        else if (*it != icon)
            map[program] = QString();
    }

    struct Stamp {
        QString dir;
        qint64 mtime;
    };

    static qint64 mtimeOf(const QString& dir) {
        struct stat st {};
        if (::stat(QFile::encodeName(dir).constData(), &st) != 0) return -1;
        return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }

    static QStringList applicationDirs() {
        QStringList dirs;
        if (const char* home = g_get_user_data_dir()) dirs << QString::fromLocal8Bit(home) + "/applications";
        for (const char* const* d = g_get_system_data_dirs(); d && *d; ++d)
            dirs << QString::fromLocal8Bit(*d) + "/applications";
        return dirs;
    }

    void refreshIfStale() {
        // Within a look-up scope (a page load) the folders are checked once.
        const quint64 scope = LookupScope::current();
        if (built_ && scope != 0 && scope == checkedIn_) return;
        checkedIn_ = scope;
        const QByteArray path = qgetenv("PATH");
        bool stale = !built_ || path != path_;
        for (const Stamp& s : stamps_) {
            if (stale) break;
            stale = mtimeOf(s.dir) != s.mtime;
        }
        if (stale) rebuild(path);
    }

    void rebuild(const QByteArray& path) {
        built_ = true;
        ++generation_;
        path_ = path;
        stamps_.clear();
        byPath_.clear();
        byCanonical_.clear();
        QSet<QString> seenIds;
        for (const QString& root : applicationDirs()) {
            stamps_.push_back({root, mtimeOf(root)});
            if (!QFileInfo(root).isDir()) continue;
            QDirIterator dirs(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            while (dirs.hasNext())
                stamps_.push_back({dirs.next(), 0});
            for (Stamp& s : stamps_)
                s.mtime = mtimeOf(s.dir);
            QDirIterator files(root, {QStringLiteral("*.desktop")}, QDir::Files,
                               QDirIterator::Subdirectories);
            while (files.hasNext()) {
                const QString file = files.next();
                // Desktop file ids: the path below applications/ with "/" as "-"; earlier
                // folders shadow later ones.
                QString id = file.mid(root.size() + 1);
                id.replace('/', '-');
                if (seenIds.contains(id)) continue;
                seenIds.insert(id);
                KeyFile kf;
                if (!kf.load(file) || kf.flag("Hidden")) continue;
                if (kf.get("Type") != QLatin1String("Application")) continue;
                const QString icon = kf.get("Icon");
                const QString program = execProgram(kf.get("Exec"));
                if (icon.isEmpty() || program.isEmpty()) continue;
                // A program that starts applications with different icons (a wrapper such as
                // flatpak) has no icon of its own.
                note(byPath_, QFileInfo(program).absoluteFilePath(), icon);
                const QString canonical = QFileInfo(program).canonicalFilePath();
                if (!canonical.isEmpty()) note(byCanonical_, canonical, icon);
            }
        }
    }

    bool built_ = false;
    quint64 generation_ = 0;
    quint64 checkedIn_ = 0;
    bool fingerprinted_ = false;
    quint64 fingerprint_ = 0, fingerprintIn_ = 0;
    QByteArray path_;
    std::vector<Stamp> stamps_;
    QHash<QString, QString> byPath_, byCanonical_;
};

ProgramIconIndex& programIcons() {
    static ProgramIconIndex index;
    return index;
}

// ---- sources ---------------------------------------------------------------------------------

enum class Kind { Missing, Plain, IconFile, Module, ShellLibrary, DesktopEntry, Program, DamagedIconFile };

// Files up to this size are read whole; larger ones (real programs and libraries) are mapped,
// so that only the pages their icons lie in are read.
constexpr qint64 kReadWhole = 256 << 10;

// A script or a Linux program that we may run: its head and the execute permission tell.
bool runnableHere(const QString& host, const struct stat& st, iconres::Bytes head) {
    const bool program = (head.size() >= 4 && std::equal(head.begin(), head.begin() + 4,
                                                         "\x7f"
                                                         "ELF")) ||
                         (head.size() >= 2 && head[0] == '#' && head[1] == '!');
    return program && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) &&
           ::access(QFile::encodeName(host).constData(), X_OK) == 0;
}

// A file read (or, when large, mapped) for its icons, classified by its content and name.
class Source {
  public:
    explicit Source(const QString& winFile) {
        if (winFile.trimmed().isEmpty()) return;
        host_ = hostPath(winFile);
        struct stat st {};
        // A link whose target is gone has no icons.
        if (!statEntry(host_, &st) || S_ISLNK(st.st_mode)) return;
        if (!S_ISREG(st.st_mode)) {
            kind_ = Kind::Plain; // folders and devices exist but hold no icons
            return;
        }
        if (!load()) return;
        const QString suffix = QFileInfo(host_).suffix().toLower();
        if (bytes_.size() >= std::size_t(kShellLibraryHeader.size()) &&
            std::equal(kShellLibraryHeader.begin(), kShellLibraryHeader.end(), bytes_.begin()))
            kind_ = Kind::ShellLibrary;
        else if (iconres::looksLikeModule(bytes_))
            kind_ = Kind::Module;
        else if (iconres::looksLikeIco(bytes_))
            kind_ = Kind::IconFile;
        // A program that runs here (the stand-ins of Windows' tools are scripts named .exe);
        // an execute bit alone makes no program, every file on vfat or SMB has one.
        else if (runnableHere(host_, st, bytes_))
            kind_ = Kind::Program;
        else if (QStringList{"ico", "icl", "exe", "dll", "cpl", "scr", "ocx"}.contains(suffix))
            kind_ = Kind::DamagedIconFile;
        else if (suffix == QLatin1String("desktop"))
            kind_ = Kind::DesktopEntry;
        else
            kind_ = Kind::Plain;
    }

    ~Source() {
        if (map_) ::munmap(map_, mapSize_);
    }
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    int count() const {
        switch (kind_) {
        case Kind::Missing:
        case Kind::Plain:
        case Kind::DamagedIconFile:
            return 0;
        case Kind::IconFile:
            return iconres::readIco(bytes_).empty() ? 0 : 1;
        case Kind::Module:
            return std::max(0, iconres::moduleGroupCount(bytes_));
        case Kind::ShellLibrary:
            return int(shellNames().size());
        case Kind::DesktopEntry:
            return desktopIcon().isEmpty() ? 0 : 1;
        case Kind::Program:
            return 1;
        }
        return 0;
    }

    HICON extract(int index) const {
        switch (kind_) {
        case Kind::Missing:
        case Kind::DamagedIconFile:
            return 0;
        case Kind::Plain:
            return 1;
        default:
            return newHandle(record(index));
        }
    }

    // The icon at an index; a record without a face when there is none.
    IconRecord record(int index) const {
        switch (kind_) {
        case Kind::Missing:
        case Kind::Plain:
        case Kind::DamagedIconFile:
            return {};
        case Kind::IconFile:
            return index == 0 ? groupRecord(iconres::readIco(bytes_)) : IconRecord();
        case Kind::Module:
            return groupRecord(iconres::moduleGroup(bytes_, index));
        case Kind::ShellLibrary: {
            const QStringList names = shellNames();
            if (index >= names.size()) return {};
            const QStringList alternatives = names[index].split(' ', Qt::SkipEmptyParts);
            if (alternatives.isEmpty()) return {};
            return namedIcon(alternatives, drawingFor(alternatives.first()));
        }
        case Kind::DesktopEntry: {
            const QString icon = desktopIcon();
            if (index != 0 || icon.isEmpty()) return {};
            return namedIcon({icon}, Drawing::Program);
        }
        case Kind::Program: {
            if (index != 0) return {};
            const QString icon = programIcons().iconFor(host_);
            return namedIcon({icon, QStringLiteral("application-x-executable")}, Drawing::Program);
        }
        }
        return {};
    }

  private:
    QStringList shellNames() const {
        const QByteArray text(reinterpret_cast<const char*>(bytes_.data()),
                              qsizetype(std::min<std::size_t>(bytes_.size(), 1 << 20)));
        QList<QByteArray> lines = text.split('\n');
        if (!lines.isEmpty()) lines.removeFirst(); // the header
        if (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
        QStringList names;
        for (const QByteArray& l : lines)
            names << QString::fromUtf8(l.trimmed());
        return names;
    }

    QString desktopIcon() const {
        KeyFile kf;
        return kf.load(host_) ? kf.get("Icon") : QString();
    }

    // The file's bytes; false when it cannot be opened.
    bool load() {
        const int fd = ::open(QFile::encodeName(host_).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return false;
        struct stat st {};
        const bool ok = ::fstat(fd, &st) == 0;
        if (ok && st.st_size > kReadWhole) {
            void* m = ::mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (m != MAP_FAILED) {
                map_ = m;
                mapSize_ = std::size_t(st.st_size);
                bytes_ = iconres::Bytes(static_cast<const std::uint8_t*>(m), mapSize_);
            }
        } else if (ok && st.st_size > 0) {
            read_ = readUpTo(fd, qsizetype(st.st_size));
            bytes_ = iconres::Bytes(reinterpret_cast<const std::uint8_t*>(read_.constData()),
                                    std::size_t(read_.size()));
        }
        ::close(fd);
        return ok;
    }

    QString host_;
    QByteArray read_;
    void* map_ = nullptr;
    std::size_t mapSize_ = 0;
    iconres::Bytes bytes_;
    Kind kind_ = Kind::Missing;
};

} // namespace

namespace {

IconSourceStamp freshStamp(const QString& winFile) {
    IconSourceStamp stamp;
    stamp.generation = quint64(themeGeneration) << 32;
    if (winFile.trimmed().isEmpty()) return stamp;
    // One resolution answers both where the file is and how it stands: one look at a plain file,
    // a second only for a link (a link whose target is gone reads as a file).
    const Location loc = resolve(winFile);
    stamp.host = loc.host;
    if (!loc.found) return stamp;
    const struct stat& st = loc.st;
    stamp.device = quint64(st.st_dev);
    stamp.inode = quint64(st.st_ino);
    stamp.size = qint64(st.st_size);
    stamp.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.context = themeContext;
    // A program's icon is the one its desktop entry names.
    if (S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)))
        stamp.context = stableHash(QByteArray::number(programIcons().fingerprint()), stamp.context ^ 1);
    return stamp;
}

} // namespace

IconSourceStamp iconSourceStamp(const QString& winFile) {
    // Within one page load (a lookup scope) the buttons that show one icon file (the shell's
    // library for every folder, one application's entry for every document of a type) share one
    // look at it.
    static quint64 scope = 0;
    static quint32 generation = 0;
    static QHash<QString, IconSourceStamp> seen;
    const quint64 now = LookupScope::current();
    if (now != scope || generation != themeGeneration) {
        seen.clear();
        scope = now;
        generation = themeGeneration;
    }
    if (now == 0) return freshStamp(winFile);
    const auto it = seen.constFind(winFile);
    if (it != seen.constEnd()) return *it;
    return *seen.insert(winFile, freshStamp(winFile));
}

namespace {
int g_extractions = 0;
}

int iconExtractions() {
    return g_extractions;
}

HICON ExtractIcon(const QString& winFile, int index) {
    if (index < -1) return 0;
    const Source source(winFile);
    if (index == -1) return source.count();
    ++g_extractions;
    return source.extract(index);
}

FullIcon extractIconFully(const QString& winFile, int index) {
    FullIcon out;
    if (index < 0) return out;
    IconRecord rec = Source(winFile).record(index);
    out.images = rec.allImages();
    out.face = faceOf(out.images);
    return out;
}

void DrawIcon(QPainter& painter, int x, int y, HICON icon) {
    const auto it = table().find(icon);
    if (it == table().end()) return;
    IconRecord& rec = it->second;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QImage* dense =
        ratio > 1.0 ? iconres::nearestImage(rec.allImages(), int(std::lround(kFaceSide * ratio))) : nullptr;
    if (!dense) {
        painter.drawImage(QPoint(x, y), rec.face);
    } else {
        // On a dense screen the larger images give a sharp face of the same size.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(x, y, kFaceSide, kFaceSide), *dense);
    }
    painter.restore();
}

void DestroyIcon(HICON icon) {
    table().erase(icon);
}

std::vector<QImage> iconImages(HICON icon) {
    const auto it = table().find(icon);
    return it == table().end() ? std::vector<QImage>() : it->second.allImages();
}

int liveIconCount() {
    return int(table().size());
}

namespace {

// The theme in use and the folders it comes from, with their times: a theme installed, updated
// or removed changes the folder or its index or cache file.
quint64 themeState() {
    const QStringList paths = QIcon::themeSearchPaths();
    QByteArray state = QIcon::themeName().toUtf8() + '\n' + QIcon::fallbackThemeName().toUtf8() + '\n';
    for (const QString& path : paths) {
        state += QFile::encodeName(path) + '\n';
        for (const QString& theme : {QIcon::themeName(), QIcon::fallbackThemeName()}) {
            const QString dir = path + QLatin1Char('/') + theme;
            for (const QString& f :
                 {dir, dir + QStringLiteral("/index.theme"), dir + QStringLiteral("/icon-theme.cache")})
                state += QByteArray::number(mtimeNs(f)) + ' ';
        }
        state += '\n';
    }
    return stableHash(state);
}

void chooseIconTheme(const QString& extraSearchPath) {
    QStringList paths = QIcon::themeSearchPaths();
    for (const char* sys : {"/usr/local/share/icons", "/usr/share/icons"})
        if (!paths.contains(QLatin1String(sys))) paths << QLatin1String(sys);
    QIcon::setFallbackThemeName(QStringLiteral("hicolor"));

    if (!extraSearchPath.isEmpty()) {
        paths.removeAll(extraSearchPath);
        paths.prepend(extraSearchPath);
        QIcon::setThemeSearchPaths(paths);
        const QStringList themes =
            QDir(extraSearchPath).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& theme : themes)
            if (QFileInfo::exists(extraSearchPath + "/" + theme + "/index.theme")) {
                QIcon::setThemeName(theme);
                return;
            }
    }
    QIcon::setThemeSearchPaths(paths);

    auto complete = [] {
        return QIcon::hasThemeIcon(QStringLiteral("folder")) &&
               QIcon::hasThemeIcon(QStringLiteral("text-x-generic"));
    };
    const QString desktopTheme = QIcon::themeName();
    if (!desktopTheme.isEmpty() && desktopTheme != QLatin1String("hicolor") && complete()) return;
    for (const QString& dir : paths)
        if (QFileInfo::exists(dir + "/Adwaita/index.theme")) {
            QIcon::setThemeName(QStringLiteral("Adwaita"));
            if (complete()) return;
            break;
        }
    // What hicolor lacks is drawn by the program itself.
    QIcon::setThemeName(QStringLiteral("hicolor"));
}

} // namespace

void setupIconTheme(const QString& extraSearchPath) {
    ++themeGeneration;
    chooseIconTheme(extraSearchPath);
    themeContext = themeState();
}

void installShellIconLibrary() {
    const QString host = hostPath(GetSystemDirectory() + QStringLiteral("\\shell32.dll"));
    if (host.isEmpty() || QFileInfo::exists(host)) return;
    QDir().mkpath(QFileInfo(host).absolutePath());
    QSaveFile f(host);
    if (!f.open(QIODevice::WriteOnly)) return;
    QByteArray text = kShellLibraryHeader + '\n';
    for (const char* names : kShellIcons)
        text += QByteArray(names) + '\n';
    f.write(text);
    f.commit();
}

} // namespace plat
