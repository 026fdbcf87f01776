// Shell links in the [MS-SHLLINK] layout: little-endian fields, a fixed header, optional
// sections announced by the header's flags, then extra blocks up to a zero terminal block.
#include "platform/formats/shortcut.h"
#include "platform/filesystem/drives.h"
#include "platform/filesystem/errors.h"
#include "platform/filesystem/files.h"
#include "platform/formats/codepage.h"
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

// Header flags.
constexpr quint32 HasLinkTargetIDList = 0x1;
constexpr quint32 HasLinkInfo = 0x2;
constexpr quint32 HasRelativePath = 0x8;
constexpr quint32 IsUnicode = 0x80;
// The five strings that may follow LinkInfo, in their fixed order: name, relative path,
// working folder, arguments, icon location.
constexpr quint32 kStringFlags[] = {0x4, 0x8, 0x10, 0x20, 0x40};

// Both the header's size field and the offset where the optional sections begin; bytes whose first
// four differ from it are no shell link to parseShellLink.
constexpr quint32 kHeaderSize = 0x4C;
constexpr char kLinkClsid[16] = {0x01,       0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                 char(0xC0), 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr quint32 kDriveFixed = 3;
constexpr quint32 kShowNormal = 1;
// The newest link info header, with offsets of the Unicode paths.
constexpr quint32 kLinkInfoHeader = 0x1C, kLinkInfoHeaderUnicode = 0x24;

// A NUL-ended string in the code page, or UTF-16 when wide, at offset in bytes.
QString cString(const QByteArray& b, qint64 at, bool wide) {
    // An offset outside the bytes gives an empty string instead of a read past the end.
    if (at < 0 || at >= b.size()) return {};
    if (!wide) {
        // Without a NUL the string runs to the end of the buffer, since mid with -1 takes the
        // rest.
        const qsizetype end = b.indexOf('\0', at);
        return fromAnsi(b.mid(at, end < 0 ? -1 : end - at));
    }
    QString s;
    // The i + 1 bound stops before a lone last byte, so an odd tail is dropped rather than read as
    // half a unit.
    for (qint64 i = at; i + 1 < b.size(); i += 2) {
        const char16_t c = char16_t(uchar(b[i]) | (uchar(b[i + 1]) << 8));
        if (!c) break;
        s += QChar(c);
    }
    return s;
}

void put16(QByteArray& b, quint32 v) {
    b.append(char(v & 0xff));
    b.append(char((v >> 8) & 0xff));
}
void put32(QByteArray& b, quint32 v) {
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xff));
}
void put32At(QByteArray& b, qsizetype at, quint32 v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xff);
}
void putFileTime(QByteArray& b, const QDateTime& t) {
    // 100-ns steps since 1601-01-01 UTC.
    const quint64 ft = t.isValid() ? quint64(t.toMSecsSinceEpoch() + 11644473600000LL) * 10000u : 0;
    // The low 32 bits go first, like every field here; an invalid time writes eight zero bytes.
    put32(b, quint32(ft & 0xffffffffu));
    put32(b, quint32(ft >> 32));
}
// UTF-16 little-endian with a two-byte NUL end; buildShellLink chops that end off where the string
// carries its own count.
QByteArray utf16z(const QString& s) {
    QByteArray b;
    for (QChar c : s)
        put16(b, c.unicode());
    put16(b, 0);
    return b;
}

// Path of target seen from folder, both on one drive: ".\name", "..\x\name"; empty when the
// drives differ.
QString relativePath(const QString& folder, const QString& target) {
    // The first two characters are the drive, compared without case, so "c:" and "C:" count as one
    // drive.
    if (folder.left(2).compare(target.left(2), Qt::CaseInsensitive) != 0) return {};
    const QStringList from = folder.mid(2).split(u'\\', Qt::SkipEmptyParts);
    const QStringList to = target.mid(2).split(u'\\', Qt::SkipEmptyParts);
    // Example: folder "C:\a\b" and target "C:\a\c\x.txt" give from [a, b], to [a, c, x.txt],
    // common 1, one "..", and so "..\c\x.txt".
    qsizetype common = 0;
    while (common < from.size() && common < to.size() &&
           from[common].compare(to[common], Qt::CaseInsensitive) == 0)
        ++common;
    QStringList parts;
    for (qsizetype i = common; i < from.size(); ++i)
        parts << QStringLiteral("..");
    // A target inside folder needs no "..", so "." leads: folder "C:\a" and target "C:\a\x" give
    // ".\x".
    if (parts.isEmpty()) parts << QStringLiteral(".");
    parts += to.mid(common);
    return parts.join(u'\\');
}

QString folderOf(const QString& winPath) {
    const qsizetype cut = winPath.lastIndexOf(u'\\');
    if (cut < 0) return {};
    // For "C:\x.lnk" cut is 2, so the root keeps its backslash as "C:\"; deeper paths lose only
    // the last name, and a path without a backslash has no folder.
    return cut <= 2 ? winPath.left(3) : winPath.left(cut);
}

} // namespace

ShortcutTarget parseShellLink(const QByteArray& b, const QString& linkFolder) {
    ShortcutTarget t;
    auto u16 = [&](qint64 at) -> qint64 {
        // A read past the end gives -1; the size reads below stop parsing on it.
        if (at < 0 || at + 2 > b.size()) return -1;
        return uchar(b[at]) | (uchar(b[at + 1]) << 8);
    };
    auto u32 = [&](qint64 at) -> qint64 {
        if (at < 0 || at + 4 > b.size()) return -1;
        return qint64(quint32(uchar(b[at]) | (uchar(b[at + 1]) << 8) | (uchar(b[at + 2]) << 16) |
                              (quint32(uchar(b[at + 3])) << 24)));
    };
    if (u32(0) != kHeaderSize || b.mid(4, 16) != QByteArray(kLinkClsid, 16)) return t;
    const qint64 flags = u32(20);
    const bool unicode = flags & IsUnicode;
    qint64 at = kHeaderSize;
    if (flags & HasLinkTargetIDList) { // item id list: skipped
        const qint64 size = u16(at);
        if (size < 0) return t;
        // The id list is stepped over by its 16-bit size plus the two bytes of that size field.
        at += 2 + size;
    }
    QString path;
    if (flags & HasLinkInfo) {
        const qint64 li = at;
        const qint64 size = u32(li), headerSize = u32(li + 4), infoFlags = u32(li + 8);
        // A LinkInfo shorter than its own header, or reaching past the bytes, ends parsing with a
        // not-ok target.
        if (size < kLinkInfoHeader || headerSize < kLinkInfoHeader || li + size > b.size()) return t;
        if (infoFlags & 0x1) { // volume id and local base path
            // Only headers of at least 0x24 bytes hold the Unicode offsets at 28 and 32; a zero
            // there falls back to the code-page strings whose offsets sit at 16 and 24.
            const bool wideOffsets = headerSize >= kLinkInfoHeaderUnicode;
            const qint64 baseW = wideOffsets ? u32(li + 28) : 0, suffixW = wideOffsets ? u32(li + 32) : 0;
            QString base = baseW > 0 ? cString(b, li + baseW, true) : cString(b, li + u32(li + 16), false);
            const QString suffix =
                suffixW > 0 ? cString(b, li + suffixW, true) : cString(b, li + u32(li + 24), false);
            // Base and suffix are joined by exactly one backslash: "C:\dir" and "x.txt" give
            // "C:\dir\x.txt".
            if (!suffix.isEmpty() && !base.endsWith(u'\\')) base += u'\\';
            path = base + suffix;
        }
        // The step uses LinkInfo's own size, so anything after the paths inside it is skipped too.
        at += size;
    }
    QString relative, arguments;
    // Each string's place depends on those before it, so every present one is stepped over
    // although only the relative path and the arguments are kept.
    for (quint32 bit : kStringFlags) {
        if (!(flags & bit)) continue;
        const qint64 count = u16(at);
        if (count < 0) break;
        // The count is in characters, doubled for Unicode links: a count of 5 spans 10 bytes after
        // the two count bytes.
        const qint64 bytes = count * (unicode ? 2 : 1);
        // A string running past the end stops the loop; strings already read are kept.
        if (at + 2 + bytes > b.size()) break;
        const QByteArray raw = b.mid(at + 2, bytes);
        QString s;
        // A NUL ends the string: what follows it is no part of a path or of the words.
        if (unicode) {
            for (qsizetype i = 0; i + 1 < raw.size(); i += 2) {
                const char16_t c = char16_t(uchar(raw[i]) | (uchar(raw[i + 1]) << 8));
                if (!c) break;
                s += QChar(c);
            }
        } else {
            const qsizetype nul = raw.indexOf('\0');
            s = fromAnsi(nul < 0 ? raw : raw.left(nul));
        }
        if (bit == HasRelativePath) relative = s;
        if (bit == 0x20) arguments = s;
        at += 2 + bytes;
    }
    // The relative path is used only when LinkInfo gave no path, joined to the link's folder with
    // a single backslash.
    if (path.isEmpty() && !relative.isEmpty() && !linkFolder.isEmpty()) {
        path =
            fullPath(linkFolder + (linkFolder.endsWith(u'\\') ? QString() : QStringLiteral("\\")) + relative);
    }
    // A link that yields no path stays not ok even when arguments were read.
    if (path.isEmpty()) return t;
    t.ok = true;
    t.path = path;
    t.arguments = arguments;
    return t;
}

ShortcutTarget readShortcut(const QString& hostLnk) {
    // Opening does not wait and only a regular file is read: a named pipe called "x.lnk" would
    // otherwise hold the program until some writer came.
    const int fd =
        ::open(QFile::encodeName(hostLnk).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return {};
    struct stat st {};
    // A failed open or stat, or anything but a regular file such as a directory or pipe, gives a
    // not-ok target.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {};
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const QByteArray bytes = readUpTo(fd, MaxShellLinkBytes);
    ::close(fd);
    // The link's folder goes in Windows form so a relative path is resolved against it.
    return parseShellLink(bytes, windowsPath(QFileInfo(hostLnk).absolutePath()));
}

QByteArray buildShellLink(const QString& target, const QString& linkFolder, const LinkTargetFacts& facts) {
    // A target the code page holds gets the short LinkInfo header and no relative path; otherwise
    // the Unicode fields are added, plus a relative path when link and target share a drive.
    const bool fits = fitsAnsi(target);
    const QString relative = fits ? QString() : relativePath(linkFolder, target);

    QByteArray b;
    put32(b, kHeaderSize);
    b.append(kLinkClsid, 16);
    put32(b, HasLinkInfo | IsUnicode | (relative.isEmpty() ? 0 : HasRelativePath));
    put32(b, quint32(facts.attributes));
    putFileTime(b, facts.created);
    putFileTime(b, facts.accessed);
    putFileTime(b, facts.written);
    // Only the low 32 bits of the size fit the header field.
    put32(b, quint32(facts.size & 0xffffffff));
    put32(b, 0); // icon index
    put32(b, kShowNormal);
    put16(b, 0); // no hot key
    put16(b, 0);
    put32(b, 0);
    put32(b, 0);

    // LinkInfo: header, VolumeID (fixed drive, no label), then the paths.
    const quint32 headerSize = fits ? kLinkInfoHeader : kLinkInfoHeaderUnicode;
    QByteArray volume;
    put32(volume, 0x11);
    put32(volume, kDriveFixed);
    put32(volume, 0); // serial number
    put32(volume, 0x10);
    volume.append('\0');
    // The code-page base path is written even when the target does not fit, so that field is
    // present next to the Unicode one.
    const QByteArray base = toAnsi(target) + '\0';
    const QByteArray suffix(1, '\0');
    // Offsets count from LinkInfo's start; with the 0x1C header and the 17-byte VolumeID the base
    // path begins at 0x2D.
    const quint32 volumeAt = headerSize, baseAt = volumeAt + quint32(volume.size());
    const quint32 suffixAt = baseAt + quint32(base.size()), baseWAt = suffixAt + quint32(suffix.size());
    const QByteArray baseW = fits ? QByteArray() : utf16z(target);
    const quint32 suffixWAt = baseWAt + quint32(baseW.size());

    QByteArray li;
    put32(li, 0); // size, filled in below
    put32(li, headerSize);
    put32(li, 0x1); // VolumeIDAndLocalBasePath
    put32(li, volumeAt);
    put32(li, baseAt);
    put32(li, 0); // no network share
    put32(li, suffixAt);
    if (!fits) {
        put32(li, baseWAt);
        put32(li, suffixWAt);
    }
    li += volume + base + suffix;
    // The Unicode suffix is an empty string, only its two-byte NUL.
    if (!fits) li += baseW + utf16z(QString());
    // The size is patched in last because it counts the whole LinkInfo, paths included.
    put32At(li, 0, quint32(li.size()));
    b += li;

    if (!relative.isEmpty()) {
        // The count is in UTF-16 units and the string is stored without its NUL, matching the
        // counted strings the reader steps over.
        put16(b, quint32(relative.size()));
        b += utf16z(relative).chopped(2);
    }
    // Four zero bytes end the list of extra blocks.
    put32(b, 0); // terminal block
    return b;
}

long CreateShortcut(const QString& linkPath, const QString& targetPath, const QString& /*third*/) {
    try {
        const QString target = fullPath(targetPath);
        const QString host = hostPath(target);
        const QFileInfo info(host);
        // A target that maps to no host path or does not exist writes nothing.
        if (host.isEmpty() || !info.exists()) return 0;
        LinkTargetFacts facts;
        facts.attributes = GetAttr(target);
        // A folder's size is recorded as 0.
        facts.size = info.isDir() ? 0 : info.size();
        facts.created = info.birthTime();
        facts.accessed = info.lastRead();
        facts.written = info.lastModified();

        const QString link = fullPath(linkPath);
        const QString name = link.mid(link.lastIndexOf(u'\\') + 1);
        static const QString kForbidden = QStringLiteral("<>:\"/|?*");
        // Control characters below 0x20 and the listed signs are refused as well as empty, "." and
        // ".." names, all before any write.
        if (name.isEmpty() || name == u"." || name == u"..") return 0;
        for (QChar c : name)
            if (c.unicode() < 0x20 || kForbidden.contains(c)) return 0;
        if (hostPath(link).isEmpty()) return 0;
        writeFileAtomic(link, buildShellLink(target, folderOf(link), facts));
        return 1;
    } catch (const RuntimeError&) {
        return 0;
    }
}

} // namespace plat
