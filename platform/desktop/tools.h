#pragma once
// Stand-ins for Windows' own tools. On the first start of a data home, C:\WINDOWS receives a small
// executable script for each tool whose Linux counterpart is installed (calc.exe starts a calculator,
// notepad.exe a text editor ...). The user may edit or delete them.
#include <QString>
#include <QStringList>

namespace plat {

// Installs the stand-ins that are missing and have an installed counterpart. Only on the first
// start: a marker file remembers that it ran, so deleted stand-ins stay deleted.
void installToolStandIns();
// The same with the folders searched for the counterparts given, PATH style ("/usr/bin:/bin").
void installToolStandIns(const QString& searchPath);
// The quick viewer of a system directory: SYSTEM\VIEWERS\QUIKVIEW.EXE.
QString quickViewerPath(const QString& systemDir);
// Makes the quick viewer stand-in, which opens a file in the desktop's default application for
// it, when it is missing and an opener is installed. Once per data home, as the tools.
void installViewerStandIn();
void installViewerStandIn(const QString& searchPath);

// The Windows file names of every tool the program knows.
QStringList knownTools();

// The program a stand-in written by installToolStandIns starts, when that program is gone
// (uninstalled since): its host path. Empty when it is there, when the file is missing and when
// the file is not such a stand-in (edited by the user, say).
QString missingCounterpart(const QString& hostFile);

// The counterpart of a tool ("control.exe") installed now, as a Windows command line
// ("Z:\usr\bin\rofi -show drun"); empty when none is. The current desktop's own comes first.
QString toolCounterpart(const QString& toolFile);
// The same with the folders searched (PATH style) and the desktop names (XDG_CURRENT_DESKTOP
// style, "ubuntu:GNOME") given.
QString toolCounterpart(const QString& toolFile, const QString& searchPath, const QString& desktops);

} // namespace plat
