// Test main: a hermetic desktop (XDG folders of our own, set before GLib reads them), then a
// QApplication on the offscreen platform.
#include "pages/bevel/bevelleddialog.h"
#include "platform/desktop/power.h"
#include "platform/desktop/tray.h"
#include "platform/formats/icons.h"
#include "testenv.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace testenv {
static QString g_xdg;
QString xdgRoot() {
    return g_xdg;
}
} // namespace testenv

int main(int argc, char** argv) {
    // The one piece of the host's desktop the tests take: the system MIME database
    // (/usr/share/mime, Debian package shared-mime-info, which ./dev installs), linked in as the
    // only system data folder. The tests of file types that must not depend on its contents use
    // their own database instead (support/mimefixture.h).
    const char* systemMime = "/usr/share/mime";
    if (!QFile::exists(QString::fromLatin1(systemMime) + "/mime.cache")) {
        std::fprintf(stderr,
                     "%s/mime.cache is missing: the tests need the system MIME database "
                     "(Debian package shared-mime-info; ./dev installs it)\n",
                     systemMime);
        return 2;
    }
    static QTemporaryDir xdg;
    testenv::g_xdg = xdg.path();
    const QByteArray root = xdg.path().toUtf8();
    QDir().mkpath(xdg.path() + "/data/applications");
    QDir().mkpath(xdg.path() + "/config");
    QDir().mkpath(xdg.path() + "/sysdata");
    QFile::link(QString::fromLatin1(systemMime), xdg.path() + "/sysdata/mime");
    setenv("XDG_DATA_HOME", root + "/data", 1);
    setenv("XDG_CONFIG_HOME", root + "/config", 1);
    setenv("XDG_DATA_DIRS", root + "/sysdata", 1);
    setenv("XDG_CONFIG_DIRS", root + "/config", 1);
    // Backups, kept button faces and the socket later starts speak to stay in the test's folder.
    QDir().mkpath(xdg.path() + "/state");
    QDir().mkpath(xdg.path() + "/cache");
    QDir().mkpath(xdg.path() + "/runtime");
    QFile::setPermissions(xdg.path() + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setenv("XDG_STATE_HOME", root + "/state", 1);
    setenv("XDG_CACHE_HOME", root + "/cache", 1);
    setenv("XDG_RUNTIME_DIR", root + "/runtime", 1);
    unsetenv("XDG_CURRENT_DESKTOP");
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::setlocale(LC_ALL, "C.UTF-8");
    setenv("LC_ALL", "C.UTF-8", 1);

    QApplication app(argc, argv);
    // Whatever a test forgets to replace, the computer stays on and no icon appears.
    plat::disableRealPower();
    plat::disableRealTray();
    core::installDialogFrame();
    plat::setupIconTheme(QStringLiteral(ZELNORI_SOURCE_DIR) + "/tests/support/icons");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
