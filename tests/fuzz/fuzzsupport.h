#pragma once
// What the fuzz targets share: a check that stops the run with its reason, a private data home
// on a temporary folder, and the Qt application the icon code needs.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace fuzz {

// Stops the run (a finding) when ok is false.
void check(bool ok, const char* what);

inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A temporary folder that lives as long as the process, made on the first call (before anything
// reads the desktop's folders): the XDG data and config homes (share/, config/), the system
// data and config folders in place of the host's (sysdata/, sysconfig/, empty) and the data
// home (zelnori/: drive C: with WINDOWS and WINDOWS\SYSTEM). Returns its host path.
QString dataHome();

// A QGuiApplication on the offscreen platform with the tests' small icon theme, and the
// temporary folder above; made once.
void guiApplication();

} // namespace fuzz
