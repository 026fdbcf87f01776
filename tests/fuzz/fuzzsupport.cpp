#include "fuzzsupport.h"
#include "platform/filesystem/drives.h"
#include "platform/formats/icons.h"
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

QString dataHome() {
    // Removed when the process ends normally.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zelnori-fuzz-XXXXXX"));
    static const bool made = [] {
        check(dir.isValid(), "no temporary folder");
        // The desktop's own folders stay out of reach, the host's system ones (XDG_DATA_DIRS,
        // XDG_CONFIG_DIRS) too, so that a replay gives the same answers on every machine: GLib
        // reads these once, on first use.
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + QStringLiteral("/share")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + QStringLiteral("/config")));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(dir.path() + QStringLiteral("/sysdata")));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(dir.path() + QStringLiteral("/sysconfig")));
        qunsetenv("XDG_CURRENT_DESKTOP");
        for (const char* sub : {"/share/mime", "/config", "/sysdata", "/sysconfig"})
            QDir().mkpath(dir.path() + QLatin1String(sub));
        plat::setDataHome(dir.path() + QStringLiteral("/zelnori"));
        plat::ensureDataHome();
        plat::resetCurrentDirs();
        return true;
    }();
    (void)made;
    return dir.path();
}

void guiApplication() {
    static QGuiApplication* app = [] {
        dataHome();
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "zelnori-fuzz";
        static char* argv[] = {name, nullptr};
        auto* a = new QGuiApplication(argc, argv);
        plat::setupIconTheme(QStringLiteral(ZELNORI_TEST_ICONS));
        return a;
    }();
    (void)app;
}

} // namespace fuzz
