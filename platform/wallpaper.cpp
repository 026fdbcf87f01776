/*
 * Sets or clears the desktop wallpaper by running the current desktop's own settings programs.
 * setDeskWallpaper turns the Windows path into a host path and tells the desktop from
 * XDG_CURRENT_DESKTOP. It then runs the probe that desktop needs, builds the command list from the
 * probe's output with wallpaperRuns, and runs every command. desktopFrom, wallpaperProbe and
 * wallpaperRuns only compute values, so the commands can be checked without being run. wallpaper()
 * gives the real desktop unless setWallpaper installed another, and clearing on KDE Plasma goes
 * through the shell's script interface instead of a command.
 */
#include "wallpaper.h"
#include "drives.h"
#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <optional>

namespace plat {

Desktop desktopFrom(const QString& xdgCurrentDesktop) {
    // The list names the most specific desktop first.
    for (const QString& part : xdgCurrentDesktop.split(u':', Qt::SkipEmptyParts)) {
        // Case is ignored and blanks are trimmed, so "ubuntu:GNOME" skips "UBUNTU" and returns
        // Gnome at its second part, and "x-cinnamon" matches Cinnamon.
        const QString n = part.trimmed().toUpper();
        if (n == QLatin1String("X-CINNAMON") || n == QLatin1String("CINNAMON")) return Desktop::Cinnamon;
        if (n == QLatin1String("MATE")) return Desktop::Mate;
        if (n == QLatin1String("XFCE")) return Desktop::Xfce;
        if (n == QLatin1String("KDE")) return Desktop::Kde;
        if (n == QLatin1String("GNOME") || n == QLatin1String("GNOME-CLASSIC") || n == QLatin1String("UNITY"))
            return Desktop::Gnome;
    }
    // An empty or unrecognised value gives Unknown, which has no probe and no runs, so setting the
    // wallpaper fails.
    return Desktop::Unknown;
}

namespace {

const QString gsettings = QStringLiteral("gsettings");
const QString xfconf = QStringLiteral("xfconf-query");

// Only Cinnamon has its own schema here; MATE's schema is named where its run is built.
QString schemaOf(Desktop d) {
    return d == Desktop::Cinnamon ? QStringLiteral("org.cinnamon.desktop.background")
                                  : QStringLiteral("org.gnome.desktop.background");
}

ProgramRun gset(const QString& schema, const QString& key, const QString& value) {
    return {gsettings, {QStringLiteral("set"), schema, key, value}};
}

} // namespace

ProgramRun wallpaperProbe(Desktop d) {
    switch (d) {
    case Desktop::Gnome:
    case Desktop::Cinnamon:
        // gsettings prints the value quoted, as 'none', which is the form wallpaperRuns compares
        // against.
        return {gsettings, {QStringLiteral("get"), schemaOf(d), QStringLiteral("picture-options")}};
    case Desktop::Xfce:
        // -l lists the channel's properties one per line; the Xfce runs are built from the ones
        // ending in /last-image.
        return {xfconf, {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-l")}};
    default:
        return {};
    }
}

std::vector<ProgramRun> wallpaperRuns(Desktop d, const QString& hostImage, const QString& probeOutput) {
    const bool clear = hostImage.isEmpty();
    std::vector<ProgramRun> runs;
    switch (d) {
    case Desktop::Gnome:
    case Desktop::Cinnamon: {
        const QString schema = schemaOf(d);
        // Clearing leaves picture-uri alone and sets the options to none, which hides the picture.
        if (clear) {
            runs.push_back(gset(schema, QStringLiteral("picture-options"), QStringLiteral("none")));
            break;
        }
        const QString uri = QUrl::fromLocalFile(hostImage).toString(QUrl::FullyEncoded);
        runs.push_back(gset(schema, QStringLiteral("picture-uri"), uri));
        // Only GNOME is given the dark-style key as well; Cinnamon gets picture-uri alone.
        if (d == Desktop::Gnome) runs.push_back(gset(schema, QStringLiteral("picture-uri-dark"), uri));
        // A wallpaper cleared before is switched off by its options; a new one shows again.
        if (probeOutput.trimmed() == QLatin1String("'none'"))
            runs.push_back({gsettings, {QStringLiteral("reset"), schema, QStringLiteral("picture-options")}});
        break;
    }
    case Desktop::Mate:
        runs.push_back(
            gset(QStringLiteral("org.mate.background"), QStringLiteral("picture-filename"), hostImage));
        break;
    case Desktop::Xfce:
        for (const QString& line : probeOutput.split(u'\n', Qt::SkipEmptyParts)) {
            const QString property = line.trimmed();
            if (!property.endsWith(QLatin1String("/last-image"))) continue;
            // For a property "/backdrop/x/last-image" the base is "/backdrop/x": clearing sets
            // that base's image-style to 0, and setting writes the host path into last-image
            // itself. A listing with no such property gives no runs, and the call fails.
            const QString base = property.chopped(int(qstrlen("/last-image")));
            if (clear) {
                runs.push_back(
                    {xfconf,
                     {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-p"),
                      base + QStringLiteral("/image-style"), QStringLiteral("-s"), QStringLiteral("0")}});
            } else {
                runs.push_back({xfconf,
                                {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-p"),
                                 property, QStringLiteral("-s"), hostImage}});
            }
        }
        break;
    case Desktop::Kde:
        // Clearing on KDE gives no runs here; setDeskWallpaper clears through clearPlasmaWallpaper
        // before it gets this far.
        if (!clear) runs.push_back({QStringLiteral("plasma-apply-wallpaperimage"), {hostImage}});
        break;
    case Desktop::Unknown:
        break;
    }
    return runs;
}

namespace {

// Runs a program to its end; its output, or nullopt when it cannot run or fails.
std::optional<QString> run(const ProgramRun& r) {
    // A program missing from PATH fails here without any attempt to start it.
    const QString program = QStandardPaths::findExecutable(r.program);
    if (program.isEmpty()) return std::nullopt;
    QProcess p;
    p.setProgram(program);
    p.setArguments(r.args);
    // Input comes from the null device, so a program that reads input gets end of file instead of
    // waiting.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    // Fifteen seconds at most; a program still running then is killed and given one more second to
    // end, and the run counts as failed.
    if (!p.waitForFinished(15000)) {
        p.kill();
        p.waitForFinished(1000);
        return std::nullopt;
    }
    // A crash or a non-zero exit code is a failure, and its output is dropped.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return std::nullopt;
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// KDE Plasma has no program that removes the picture: every desktop is switched to a plain colour
// through the shell's script interface.
bool clearPlasmaWallpaper() {
    QDBusMessage m = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.plasmashell"), QStringLiteral("/PlasmaShell"),
        QStringLiteral("org.kde.PlasmaShell"), QStringLiteral("evaluateScript"));
    m << QStringLiteral("desktops().forEach(function (d) { d.wallpaperPlugin = 'org.kde.color'; });");
    // Blocks for at most fifteen seconds; an error reply or a timeout gives false.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(m, QDBus::Block, 15000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

class DesktopWallpaper : public Wallpaper {
  public:
    bool setDeskWallpaper(const QString& winPath) override {
        QString image;
        // An empty path means clearing; a non-empty path with no host path fails before any
        // program runs.
        if (!winPath.isEmpty()) {
            image = hostPath(winPath);
            if (image.isEmpty()) return false;
        }
        const Desktop d = desktopFrom(QString::fromLocal8Bit(qgetenv("XDG_CURRENT_DESKTOP")));
        if (d == Desktop::Kde && image.isEmpty()) return clearPlasmaWallpaper();
        QString probeOutput;
        const ProgramRun probe = wallpaperProbe(d);
        if (!probe.program.isEmpty()) {
            const std::optional<QString> out = run(probe);
            // A failed probe fails the whole call before any setting is changed.
            if (!out) return false;
            probeOutput = *out;
        }
        const std::vector<ProgramRun> runs = wallpaperRuns(d, image, probeOutput);
        if (runs.empty()) return false;
        bool ok = true;
        for (const ProgramRun& r : runs)
            ok = run(r).has_value() && ok;
        return ok;
    }
};

DesktopWallpaper g_desktop;
Wallpaper* g_wallpaper = nullptr;

} // namespace

Wallpaper& wallpaper() {
    return g_wallpaper ? *g_wallpaper : g_desktop;
}

void setWallpaper(Wallpaper* w) {
    g_wallpaper = w;
}

// Only the wallpaper action is handled; uiParam and fWinIni are ignored.
int SystemParametersInfo(int action, int, const QString& pvParam, int) {
    if (action != SPI_SETDESKWALLPAPER) return 0;
    return wallpaper().setDeskWallpaper(pvParam) ? 1 : 0;
}

bool RecordingWallpaper::setDeskWallpaper(const QString& winPath) {
    calls.push_back(winPath);
    return result;
}

} // namespace plat
