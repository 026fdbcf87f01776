#pragma once
// Shell links built byte by byte, the way Windows lays them out, independent of the program's
// own writer. Shared by the shortcut and launcher tests.
#include "platform/formats/codepage.h"
#include <QByteArray>
#include <QString>

namespace linkfix {

inline void put16(QByteArray& b, int v) {
    b.append(char(v & 0xff));
    b.append(char((v >> 8) & 0xff));
}
inline void put32(QByteArray& b, quint32 v) {
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xff));
}

inline QByteArray linkHeader(quint32 flags) {
    QByteArray b;
    put32(b, 0x4C);
    b.append(QByteArray::fromHex("0114020000000000C000000000000046"));
    put32(b, flags);
    b.append(QByteArray(0x4C - b.size(), '\0'));
    return b;
}

// A link as Windows writes it: an item id list, LinkInfo with a local base path in the code
// page, and the arguments as a UTF-16 string.
inline QByteArray linkWithLocalPath(const QString& target, const QString& arguments) {
    QByteArray b = linkHeader(0x1 | 0x2 | 0x20 | 0x80);
    put16(b, 4);
    b.append("\x02\x00\x00\x00", 4); // an opaque id list
    const QByteArray base = plat::toAnsi(target) + '\0';
    const quint32 header = 0x1C, volumeAt = header, volumeSize = 0x11;
    const quint32 baseAt = volumeAt + volumeSize, suffixAt = baseAt + quint32(base.size());
    QByteArray li;
    put32(li, 0); // size, patched below
    put32(li, header);
    put32(li, 1); // volume id and local base path
    put32(li, volumeAt);
    put32(li, baseAt);
    put32(li, 0);
    put32(li, suffixAt);
    put32(li, volumeSize);
    put32(li, 3);
    put32(li, 0x1234);
    put32(li, 0x10);
    li.append('\0');
    li.append(base);
    li.append('\0'); // empty suffix
    const quint32 size = quint32(li.size());
    for (int i = 0; i < 4; ++i)
        li[i] = char((size >> (8 * i)) & 0xff);
    b.append(li);
    put16(b, int(arguments.size()));
    for (QChar c : arguments)
        put16(b, c.unicode());
    return b;
}

// A link with only a relative path, in the code page.
inline QByteArray linkWithRelativePath(const QString& relative) {
    QByteArray b = linkHeader(0x8);
    const QByteArray rel = plat::toAnsi(relative);
    put16(b, int(rel.size()));
    b.append(rel);
    return b;
}

} // namespace linkfix
