#pragma once
// The desktop wallpaper (SystemParametersInfoA with SPI_SETDESKWALLPAPER).
//
// The running desktop, told by XDG_CURRENT_DESKTOP, is asked through its own programs, run
// directly without a shell: gsettings for GNOME, Cinnamon and MATE, xfconf-query for Xfce,
// plasma-apply-wallpaperimage (and the shell's script interface to clear) for KDE Plasma. An
// unknown desktop gives failure. Tests install RecordingWallpaper.
#include <QString>
#include <QStringList>
#include <vector>

namespace plat {

constexpr int SPI_SETDESKWALLPAPER = 20;
constexpr int SPIF_UPDATEINIFILE = 1;

enum class Desktop { Unknown, Gnome, Cinnamon, Mate, Xfce, Kde };
// The desktop named by XDG_CURRENT_DESKTOP ("ubuntu:GNOME", "X-Cinnamon", "XFCE", "KDE" ...).
Desktop desktopFrom(const QString& xdgCurrentDesktop);

// One program run: the program (looked up on PATH) and its words.
struct ProgramRun {
    QString program;
    QStringList args;
    bool operator==(const ProgramRun&) const = default;
};
// The run whose output the wallpaper runs need first, none (empty program) when none: the
// property list of Xfce's desktop, the picture options of GNOME and Cinnamon.
ProgramRun wallpaperProbe(Desktop d);
// The runs that show a picture (host path) as wallpaper, or clear it when the path is empty,
// given the probe's output. Empty when the desktop cannot do it.
std::vector<ProgramRun> wallpaperRuns(Desktop d, const QString& hostImage, const QString& probeOutput);

class Wallpaper {
  public:
    virtual ~Wallpaper() = default;
    // Shows the picture at a Windows path as wallpaper; "" removes the wallpaper. True when
    // the desktop took it.
    virtual bool setDeskWallpaper(const QString& winPath) = 0;
};

Wallpaper& wallpaper();
void setWallpaper(Wallpaper* w); // not owned; nullptr restores the real one

// SystemParametersInfoA for the wallpaper action: non-zero on success, 0 for a failure and for
// any other action.
int SystemParametersInfo(int action, int uiParam, const QString& pvParam, int fWinIni);

class RecordingWallpaper : public Wallpaper {
  public:
    std::vector<QString> calls; // the path of each call, "" for a clearing
    bool result = true;
    bool setDeskWallpaper(const QString& winPath) override;
};

} // namespace plat
