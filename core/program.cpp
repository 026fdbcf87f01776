// The program behind main(): command line, application, data home, start, event loop.
#include "core/program.h"
#include "core/cmdline.h"
#include "core/filezelnori.h"
#include "platform/dialogs.h"
#include "platform/display.h"
#include "platform/drives.h"
#include "platform/errors.h"
#include "platform/icons.h"
#include "platform/session.h"
#include "platform/tools.h"
#include <QApplication>
#include <QFont>
#include <QLocale>
#include <QStyleFactory>
#include <clocale>
#include <cstdio>
#include <langinfo.h>

namespace core {

int runProgram(int argc, char** argv, const ProgramHooks& hooks) {
    // Archive names and file names pass through the C library's conversions: they need UTF-8.
    std::setlocale(LC_ALL, "");
    if (QByteArray(nl_langinfo(CODESET)) != "UTF-8") std::setlocale(LC_CTYPE, "C.UTF-8");

    // An end asked for from now on waits for the start and is carried out after it, with a save.
    plat::holdEndSignals();
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (const CommandLine cl = parseCommandLine(args); cl.action != CommandLine::Run) {
        const bool refused = cl.action == CommandLine::Refuse;
        std::fprintf(refused ? stderr : stdout, "%s\n", cl.text.toLocal8Bit().constData());
        return refused ? 2 : 0;
    }

    // Set for this program only: the programs it launches choose their own platform.
    const QByteArray platform =
        plat::preferredPlatform(qgetenv("WAYLAND_DISPLAY"), qgetenv("QT_QPA_PLATFORM"));
    if (!platform.isEmpty()) qputenv("QT_QPA_PLATFORM", platform);
    QApplication app(argc, argv);
    if (hooks.applicationMade) hooks.applicationMade();
    if (!platform.isEmpty()) {
        qunsetenv("QT_QPA_PLATFORM");
        std::fprintf(
            stderr, "%s\n",
            plat::platformNotice(platform, QGuiApplication::platformName()).toLocal8Bit().constData());
    }
    QApplication::setApplicationName(QStringLiteral("zelnori"));
    QApplication::setApplicationDisplayName(QString());
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
    QApplication::setQuitOnLastWindowClosed(false);

    // The Japanese font names the windows ask for, drawn with the IPA fonts.
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
    QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"));
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐ明朝"), QStringLiteral("IPAPMincho"));
    QApplication::setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 9));

    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    plat::installQtTranslations();

    try {
        plat::ensureDataHome();
        plat::installShellIconLibrary();
        plat::installToolStandIns();
        plat::installViewerStandIn();
    } catch (const plat::RuntimeError& e) {
        plat::MsgBox(QStringLiteral("データフォルダを用意できませんでした。\n") + e.text(),
                     plat::vbCritical | plat::vbOKOnly, QStringLiteral("ぬもZelnori"));
        return 1;
    }
    plat::setupIconTheme();

    FileZelnori window;
    if (hooks.windowMade) hooks.windowMade(window);
    // An end asked for from outside while the splash is up waits until the start is complete
    // (the window sees to that), so that what is written is the state that was read.
    plat::onExternalEnd([&window] { window.Form_Unload(false); });
    if (!window.Form_Load()) return window.exitCode(); // another copy runs, or the start failed
    if (window.hasEnded()) return 0;                   // ended while it started
    return app.exec();
}

} // namespace core
