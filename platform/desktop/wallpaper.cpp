/*
 * Turns a Windows picture path into a wallpaper change on the running Linux desktop. desktopFrom
 * reads XDG_CURRENT_DESKTOP, and wallpaperProbe and wallpaperRuns build the program lines as plain
 * data. WallpaperChange then runs them without blocking: the probe first, its output fed to
 * wallpaperRuns, then each run in order, each program under a 15-second timer. Clearing on Plasma
 * goes through a D-Bus script instead of programs. Every outcome, including a failure known at
 * once, reaches the caller's Done through the event loop, and wallpaper() hands out the real
 * implementation unless setWallpaper installed another.
 */
#include "platform/desktop/wallpaper.h"
#include "platform/filesystem/drives.h"
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <optional>

namespace plat {

// Parts are tried in order, and the first known one decides: "ubuntu:GNOME" skips UBUNTU and gives
// Gnome.
Desktop desktopFrom(const QString& xdgCurrentDesktop) {
    // The list names the most specific desktop first.
    for (const QString& part : xdgCurrentDesktop.split(u':', Qt::SkipEmptyParts)) {
        // Upper-casing makes the match case-blind, so "X-Cinnamon" and "x-cinnamon" both give
        // Cinnamon.
        const QString n = part.trimmed().toUpper();
        if (n == QLatin1String("X-CINNAMON") || n == QLatin1String("CINNAMON")) return Desktop::Cinnamon;
        if (n == QLatin1String("MATE")) return Desktop::Mate;
        if (n == QLatin1String("XFCE")) return Desktop::Xfce;
        if (n == QLatin1String("KDE")) return Desktop::Kde;
        if (n == QLatin1String("GNOME") || n == QLatin1String("GNOME-CLASSIC") || n == QLatin1String("UNITY"))
            return Desktop::Gnome;
    }
    // An empty variable, or one naming no known desktop, ends here.
    return Desktop::Unknown;
}

namespace {

// Bare names; run() looks them up on PATH only when the program is about to start.
const QString gsettings = QStringLiteral("gsettings");
const QString xfconf = QStringLiteral("xfconf-query");

// Only GNOME and Cinnamon come here; any other value also gives the GNOME schema.
QString schemaOf(Desktop d) {
    return d == Desktop::Cinnamon ? QStringLiteral("org.cinnamon.desktop.background")
                                  : QStringLiteral("org.gnome.desktop.background");
}

// Gives "gsettings set <schema> <key> <value>" as separate words, so a value with spaces needs no
// quoting.
ProgramRun gset(const QString& schema, const QString& key, const QString& value) {
    return {gsettings, {QStringLiteral("set"), schema, key, value}};
}

} // namespace

// MATE, KDE and an unknown desktop get an empty program, and start() then builds the runs from
// empty output.
ProgramRun wallpaperProbe(Desktop d) {
    switch (d) {
    case Desktop::Gnome:
    case Desktop::Cinnamon:
        // The output is a quoted value such as "'zoom'"; wallpaperRuns only looks for "'none'".
        return {gsettings, {QStringLiteral("get"), schemaOf(d), QStringLiteral("picture-options")}};
    case Desktop::Xfce:
        // Lists every property of the channel, one per line, which wallpaperRuns scans for
        // per-monitor "/last-image" keys.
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
        if (clear) {
            // The picture URI is left as it is; only the options are set to none.
            runs.push_back(gset(schema, QStringLiteral("picture-options"), QStringLiteral("none")));
            break;
        }
        const QString uri = QUrl::fromLocalFile(hostImage).toString(QUrl::FullyEncoded);
        runs.push_back(gset(schema, QStringLiteral("picture-uri"), uri));
        // GNOME also gets the dark-style key, so the picture shows under either style.
        if (d == Desktop::Gnome) runs.push_back(gset(schema, QStringLiteral("picture-uri-dark"), uri));
        // A wallpaper cleared before is switched off by its options; a new one shows again.
        if (probeOutput.trimmed() == QLatin1String("'none'"))
            runs.push_back({gsettings, {QStringLiteral("reset"), schema, QStringLiteral("picture-options")}});
        // When the options were not "'none'", only the URIs are set and the current options stay.
        break;
    }
    case Desktop::Mate:
        // A clearing writes the empty path as the picture file name.
        runs.push_back(
            gset(QStringLiteral("org.mate.background"), QStringLiteral("picture-filename"), hostImage));
        break;
    case Desktop::Xfce:
        // Every "/last-image" property found is set, one run each; a listing without any gives no
        // runs, and the change then fails as unsupported.
        for (const QString& line : probeOutput.split(u'\n', Qt::SkipEmptyParts)) {
            const QString property = line.trimmed();
            if (!property.endsWith(QLatin1String("/last-image"))) continue;
            // "/backdrop/screen0/monitor0/workspace0/last-image" gives the base
            // "/backdrop/screen0/monitor0/workspace0", whose image-style a clearing sets to 0
            // while the picture stays.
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
        // A clearing gives no runs here; setDeskWallpaper sends a KDE clearing to clearPlasma
        // instead.
        if (!clear) runs.push_back({QStringLiteral("plasma-apply-wallpaperimage"), {hostImage}});
        break;
    case Desktop::Unknown:
        break;
    }
    return runs;
}

namespace {

// How long a settings program may take before it counts as hung.
constexpr int kRunLimitMs = 15000;

// One change of the wallpaper: the probe, then each run in turn, every program started without
// waiting for it; the first failure ends the change. Deletes itself when done.
class WallpaperChange : public QObject {
  public:
    // The timer is restarted for each program by run(); when it fires, the change fails naming
    // current_, the program running then.
    WallpaperChange(Desktop desktop, const QString& image, Wallpaper::Done done)
        : desktop_(desktop), image_(image), done_(std::move(done)) {
        limit_.setSingleShot(true);
        limit_.setInterval(kRunLimitMs);
        connect(&limit_, &QTimer::timeout, this,
                [this] { finish(QStringLiteral("%1 が応答しません。").arg(current_.program)); });
    }

    void start() {
        const ProgramRun probe = wallpaperProbe(desktop_);
        if (probe.program.isEmpty()) {
            runAll(QString());
            return;
        }
        // The probe's output is handed to runAll only when the probe exits with code 0.
        run(probe, [this](const QString& output) { runAll(output); });
    }

    // Plasma has no program that removes the picture: every desktop is switched to a plain
    // colour through the shell's script interface, asked without waiting for the answer.
    void clearPlasma() {
        QDBusMessage m = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.plasmashell"), QStringLiteral("/PlasmaShell"),
            QStringLiteral("org.kde.PlasmaShell"), QStringLiteral("evaluateScript"));
        m << QStringLiteral("desktops().forEach(function (d) { d.wallpaperPlugin = 'org.kde.color'; });");
        // The call's own timeout is kRunLimitMs, and a timeout, a missing shell and a script error
        // all show as isError. The watcher is a child of the change and goes with it.
        auto* watch =
            new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(m, kRunLimitMs), this);
        connect(watch, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
            finish(w->isError() ? QStringLiteral("デスクトップ（plasmashell）が応答しません。") : QString());
        });
    }

    // The first call wins; a timer, process end or D-Bus reply arriving later is ignored, because
    // the object lives on until deleteLater takes effect.
    void finish(const QString& failure) {
        if (finished_) return;
        finished_ = true;
        limit_.stop();
        if (process_) {
            // Disconnecting first keeps the killed process's error and finished signals from
            // reaching this change's handlers.
            process_->disconnect(this);
            process_->kill();
            // Reaped when it has gone; the change does not wait for it.
            connect(process_, &QProcess::finished, process_, &QObject::deleteLater);
            // Without a parent the process outlives the change, which is deleted next, and deletes
            // itself once it has ended.
            process_->setParent(nullptr);
            process_ = nullptr;
        }
        // done runs before deletion is scheduled, so it may still read nothing from this object
        // once control returns to the event loop.
        if (done_) done_(failure);
        deleteLater();
    }

  private:
    void runAll(const QString& probeOutput) {
        runs_ = wallpaperRuns(desktop_, image_, probeOutput);
        if (runs_.empty()) {
            // No runs means the desktop cannot make this change, for example a KDE clearing or an
            // Xfce listing without picture properties.
            finish(QStringLiteral("このデスクトップの壁紙はぬもZelnoriから設定できません。"));
            return;
        }
        next();
    }

    void next() {
        if (runs_.empty()) {
            // All runs ended with code 0: an empty failure reports success.
            finish(QString());
            return;
        }
        // Copied before the erase, which would otherwise leave r dangling.
        const ProgramRun r = runs_.front();
        runs_.erase(runs_.begin());
        run(r, [this](const QString&) { next(); });
    }

    // Starts a program; `then` gets its output when it ends well, any failure ends the change.
    void run(const ProgramRun& r, std::function<void(const QString&)> then) {
        current_ = r;
        const QString program = QStandardPaths::findExecutable(r.program);
        // A program missing from PATH fails the change before any process is created.
        if (program.isEmpty()) {
            finish(QStringLiteral("%1 が見つかりません。").arg(r.program));
            return;
        }
        process_ = new QProcess(this);
        process_->setProgram(program);
        process_->setArguments(r.args);
        // A program that reads input gets end of file instead of waiting until the timer fires.
        process_->setStandardInputFile(QProcess::nullDevice());
        connect(process_, &QProcess::errorOccurred, this, [this, r](QProcess::ProcessError e) {
            // Only a failed start ends the change here; crashes reach the finished handler and
            // hangs reach the timer.
            if (e == QProcess::FailedToStart) finish(QStringLiteral("%1 を実行できません。").arg(r.program));
        });
        connect(process_, &QProcess::finished, this,
                [this, r, then = std::move(then)](int code, QProcess::ExitStatus status) {
                    limit_.stop();
                    QProcess* p = process_;
                    // Cleared before then runs, because then may start the next program and set
                    // process_ anew.
                    process_ = nullptr;
                    // Deletion is deferred, so the output can still be read below.
                    p->deleteLater();
                    if (status != QProcess::NormalExit || code != 0) {
                        finish(QStringLiteral("%1 がエラーで終了しました。").arg(r.program));
                        return;
                    }
                    // Only the probe uses the output; next() ignores it.
                    then(QString::fromLocal8Bit(p->readAllStandardOutput()));
                });
        limit_.start();
        process_->start();
    }

    Desktop desktop_;
    QString image_;
    Wallpaper::Done done_;
    std::vector<ProgramRun> runs_;
    ProgramRun current_;
    QProcess* process_ = nullptr;
    QTimer limit_;
    bool finished_ = false;
};

class DesktopWallpaper : public Wallpaper {
  public:
    // An empty path asks for a clearing and skips the path lookup.
    void setDeskWallpaper(const QString& winPath, Done done) override {
        QString image;
        if (!winPath.isEmpty()) {
            image = hostPath(winPath);
            // A path that hostPath cannot map fails the call without touching the desktop.
            if (image.isEmpty()) {
                later(std::move(done), QStringLiteral("ファイルが見つかりません。"));
                return;
            }
        }
        // The environment is read on each call, not once.
        const Desktop d = desktopFrom(QString::fromLocal8Bit(qgetenv("XDG_CURRENT_DESKTOP")));
        if (d == Desktop::Unknown) {
            later(std::move(done), QStringLiteral("このデスクトップの壁紙はぬもZelnoriから設定できません。"));
            return;
        }
        // The change owns itself and is deleted through deleteLater in finish.
        auto* change = new WallpaperChange(d, image, std::move(done));
        if (d == Desktop::Kde && image.isEmpty())
            change->clearPlasma();
        else
            change->start();
    }

  private:
    // A failure known at once is told through the event loop too, as every other end is.
    static void later(Done done, const QString& failure) {
        // Without a callback there is nobody to tell, and nothing is queued.
        if (!done) return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [done = std::move(done), failure] { done(failure); },
            Qt::QueuedConnection);
    }
};

// Used by wallpaper() unless a test has installed its own.
DesktopWallpaper g_desktop;
Wallpaper* g_wallpaper = nullptr;

} // namespace

Wallpaper& wallpaper() {
    return g_wallpaper ? *g_wallpaper : g_desktop;
}

void setWallpaper(Wallpaper* w) {
    g_wallpaper = w;
}

// The failure text is copied when the call is made, so a test changing it afterwards affects only
// later calls.
void RecordingWallpaper::setDeskWallpaper(const QString& winPath, Done done) {
    calls.push_back(winPath);
    if (!done) return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [done = std::move(done), failure = failure] { done(failure); },
        Qt::QueuedConnection);
}

} // namespace plat
