#pragma once
// The desktop wallpaper.
//
// The running desktop, told by XDG_CURRENT_DESKTOP, is asked through its own programs, run
// directly without a shell: gsettings for GNOME, Cinnamon and MATE, xfconf-query for Xfce,
// plasma-apply-wallpaperimage (and the shell's script interface to clear) for KDE Plasma. An
// unknown desktop gives failure. Tests install RecordingWallpaper.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace plat {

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
    using Done = std::function<void(const QString& failure)>;
    // Shows the picture at a Windows path as wallpaper; "" removes the wallpaper. Returns at once:
    // the desktop's programs run without holding up the panel, and `done` is called later on the
    // interface thread with "" when the desktop took the change, else the reason it did not.
    virtual void setDeskWallpaper(const QString& winPath, Done done) = 0;
};

Wallpaper& wallpaper();
void setWallpaper(Wallpaper* w); // not owned; nullptr restores the real one

class RecordingWallpaper : public Wallpaper {
  public:
    std::vector<QString> calls; // the path of each call, "" for a clearing
    QString failure;            // what each call reports, through the event loop; "" taken
    void setDeskWallpaper(const QString& winPath, Done done) override;
};

} // namespace plat
