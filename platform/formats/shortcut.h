#pragma once
// Windows shortcuts (.lnk shell links): reading their target and writing new ones.
//
// The writer makes a shell link that Windows and its tools follow: the 76-byte header (target
// attributes, times and size, normal window), a LinkInfo with a fixed-drive VolumeID and the
// target's path in the code page, and the terminal block. A path the code page cannot hold is
// written as well in the Unicode fields of LinkInfo and as a Unicode relative path.
#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace plat {

// The target of a shortcut: the path it points at (Windows form) and the words stored with it.
// ok is false when the bytes are no readable shell link.
struct ShortcutTarget {
    bool ok = false;
    QString path;
    QString arguments;
};

// The most of a shortcut file that is read: no link comes near it.
constexpr qsizetype MaxShellLinkBytes = qsizetype(1) << 20;
// Reads a shortcut file (host path), no further than MaxShellLinkBytes. A relative path is
// taken against the link's own folder.
ShortcutTarget readShortcut(const QString& hostLnk);
// The same for bytes already read; linkFolder (Windows form) resolves a relative path.
ShortcutTarget parseShellLink(const QByteArray& bytes, const QString& linkFolder);

// What the link's header records of its target.
struct LinkTargetFacts {
    int attributes = 0x20; // DOS attribute bits
    qint64 size = 0;
    QDateTime created, accessed, written;
};
// The bytes of a shell link to target (Windows form) for a link that lives in linkFolder.
QByteArray buildShellLink(const QString& target, const QString& linkFolder, const LinkTargetFacts& facts);

// The companion library's CreateShortcut(linkPath, targetPath, third): writes the link
// (atomically, replacing a file of that name) and returns non-zero; 0 when nothing was written
// (target missing, folder missing or read-only, a name Windows cannot hold). The third
// argument is accepted and not used.
long CreateShortcut(const QString& linkPath, const QString& targetPath, const QString& third);

} // namespace plat
