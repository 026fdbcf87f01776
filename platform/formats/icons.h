#pragma once
// Icons in the shell's terms: ExtractIcon hands out handles, DrawIcon paints one, DestroyIcon
// releases it.
//
// Sources: .ico files; PE files (.exe, .dll, .cpl) with icon resources; Linux programs and
// .desktop files (the icon their desktop entry names, from the icon theme); and the shell icon
// library C:\WINDOWS\SYSTEM\shell32.dll, a file of our own format serving the classic icons
// (0 document, 3 closed folder, 29 shortcut, and more) from the icon theme.
#include <QImage>
#include <QString>
#include <cstdint>
#include <vector>

class QPainter;

namespace plat {

using HICON = std::intptr_t;

// ExtractIconA(0, file, index): index >= 0 gives a handle (> 1), or 1 when the file is not an
// executable, library or icon file, or 0 when it has no icon of that index (also for a missing
// file). Index -1 gives the number of icons.
HICON ExtractIcon(const QString& winFile, int index);
// What the icon that ExtractIcon gives for a file depends on, as things stand now: the file (its
// host path, identity, size and modification time) and the icon theme and desktop entries a
// program's icon comes from. Equal stamps give the same icon, so a face drawn from one may be
// kept for as long as the stamp stays the same.
struct IconSourceStamp {
    QString host;
    quint64 device = 0, inode = 0;
    qint64 size = -1; // -1: there is no such file
    qint64 modified = 0;
    quint64 generation = 0; // of the icon theme set-up in this process
    // The icon theme in use and its folders as they stand, and for a file that may be run the
    // desktop entries and PATH its icon comes from: the same from one start to the next for as
    // long as they do not change, so that faces kept on the disk are checked against it.
    quint64 context = 0;
    bool operator==(const IconSourceStamp&) const = default;
};
IconSourceStamp iconSourceStamp(const QString& winFile);
// Draws the icon at its natural size (32 x 32 for the button face) with its top-left at (x, y).
void DrawIcon(QPainter& painter, int x, int y, HICON icon);
void DestroyIcon(HICON icon);
// All sizes of the icon behind a handle, largest last (for sharp icons on dense screens).
std::vector<QImage> iconImages(HICON icon);
// The icon of ExtractIcon(winFile, index) made the plain way, every image decoded at once and
// the face picked from them: a handle's face and images must come out the same (tests compare
// them). Empty when there is no icon.
struct FullIcon {
    std::vector<QImage> images; // smallest first
    QImage face;
};
FullIcon extractIconFully(const QString& winFile, int index);
// Number of handles not yet destroyed (tests look for leaks).
int liveIconCount();
// Number of icons ExtractIcon was asked for (not counts) since the program began: a start whose
// faces are all kept asks for none (tests and the start benchmark look).
int iconExtractions();

// Icon theme set-up: picks a theme that has the icons the program needs (Adwaita, then others,
// then built-in drawings) and sets Qt's search path. Tests may point it at a folder of their own.
void setupIconTheme(const QString& extraSearchPath = QString());

// Puts the shell icon library in place (WINDOWS\SYSTEM\shell32.dll) if it is missing.
void installShellIconLibrary();

} // namespace plat
