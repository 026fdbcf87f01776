#pragma once
// Which windowing system the program runs on. On a Wayland session the panel needs X11 through
// XWayland: only there can a window be placed at the screen's corner and the pointer be read
// outside the window.
#include <QByteArray>
#include <QString>

namespace plat {

// The QT_QPA_PLATFORM value to set before the application starts, or empty to leave Qt's own
// choice: "xcb;wayland" (X11 first, Wayland when no X server answers) on a Wayland session
// where the user has not chosen a platform.
QByteArray preferredPlatform(const QByteArray& waylandDisplay, const QByteArray& chosenPlatform);

// The line to print once on stderr after the start on the platform Qt took, or empty.
QString platformNotice(const QByteArray& preferred, const QString& platformName);

} // namespace plat

namespace plat {

// Before the application starts: why none of the platforms Qt would try (QT_QPA_PLATFORM, a
// list separated by ";", else X11) can be opened, or empty when one can (or is not one of
// X11 and Wayland, which Qt is left to judge). Qt itself would abort on such a start.
QString displayProblem(const QByteArray& platforms);

} // namespace plat
