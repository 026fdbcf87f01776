// The program behind main(): command line, application, data home, start, event loop.
#include "core/program.h"
#include "core/cmdline.h"
#include "core/filezelnori.h"
#include "core/transfer.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/display.h"
#include "platform/desktop/fonts.h"
#include "platform/desktop/instance.h"
#include "platform/desktop/notify.h"
#include "platform/desktop/session.h"
#include "platform/desktop/tools.h"
#include "platform/filesystem/backups.h"
#include "platform/filesystem/drives.h"
#include "platform/filesystem/errors.h"
#include "platform/formats/codepage.h"
#include "platform/formats/icons.h"
#include <QApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QFont>
#include <QLocale>
#include <QStyleFactory>
#include <QThread>
#include <clocale>
#include <cstdio>
#include <langinfo.h>

namespace core {

namespace {

void tell(const QString& text) {
    std::fprintf(stderr, "zelnori: %s\n", text.toLocal8Bit().constData());
}

// How long a later start waits for the running copy: to show itself, and to take an import
// (a backup and nine files written whole).
constexpr int ShowAnswerMs = 2000;
constexpr int ImportAnswerMs = 20000;

int showRunningCopy() {
    // No panel here: an end asked for while this waits simply ends it.
    plat::releaseEndSignals();
    QString why;
    const auto answer = plat::askRunningCopy("show", ShowAnswerMs, &why);
    if (answer && *answer == "ok") return 0;
    tell(QStringLiteral("動いているぬもZelnoriが %1 秒以内に応答しませんでした（%2）。")
             .arg(ShowAnswerMs / 1000)
             .arg(answer ? QString::fromUtf8(*answer) : why));
    return 1;
}

// --export and --import: no window, and no display needed.
int transfer(int argc, char** argv, const CommandLine& cl) {
    QCoreApplication app(argc, argv);
    const QString file = QFileInfo(cl.file).absoluteFilePath();
    try {
        plat::ensureDataHome();
    } catch (const plat::RuntimeError& e) {
        tell(QStringLiteral("データフォルダを用意できませんでした。%1").arg(e.text()));
        return 1;
    }
    if (cl.action == CommandLine::Export) {
        const QString error = exportDataFiles(file);
        if (!error.isEmpty()) tell(error);
        return error.isEmpty() ? 0 : 1;
    }
    // Read once and whole: what is checked here is what is imported, by this process or by the
    // running panel, which never opens the file itself.
    QByteArray text;
    try {
        text = plat::readHostFileBytes(file, file, nullptr, MaxImportText);
    } catch (const plat::RuntimeError& e) {
        tell(QStringLiteral("%1 を読めませんでした: %2\n何も変更していません。").arg(file, e.text()));
        return 1;
    }
    const ImportRead read = checkImportText(text, file);
    if (!read.error.isEmpty()) {
        tell(read.error + QStringLiteral("\n何も変更していません。"));
        return 1;
    }
    QString why;
    switch (plat::acquireSingleInstance(&why)) {
    case plat::InstanceLock::Acquired: {
        const QString error = replaceDataFiles(read.files);
        plat::releaseSingleInstance();
        if (!error.isEmpty()) tell(error);
        return error.isEmpty() ? 0 : 1;
    }
    case plat::InstanceLock::OtherCopy: {
        // The running copy writes the files itself and shows them, so that its own next save
        // cannot put the old ones back. It takes the request only while this one still waits.
        const QDeadlineTimer deadline(ImportAnswerMs);
        const QByteArray request =
            "import " + QByteArray::number(plat::machineMilliseconds() + ImportAnswerMs);
        std::optional<QByteArray> answer;
        // A panel that is still starting asks for the request again once it runs.
        do {
            if (answer) QThread::msleep(100);
            answer =
                plat::askRunningCopy(request, int(std::max<qint64>(1, deadline.remainingTime())), &why, text);
        } while (answer && *answer == "busy" && !deadline.hasExpired());
        if (answer && *answer == "ok") return 0;
        if (answer && answer->startsWith("error "))
            tell(QString::fromUtf8(answer->mid(6)));
        else if (answer && *answer == "busy")
            tell(QStringLiteral("動いているぬもZelnoriの起動が終わりませんでした。何も変更していません。"));
        else
            // It may have taken the files after all, the answer coming too late.
            tell(QStringLiteral(
                     "動いているぬもZelnoriが応答しませんでした（%1）。データファイルが取り込まれたかどうか、"
                     "パネルで確かめてください。")
                     .arg(why));
        return 1;
    }
    case plat::InstanceLock::Failed:
        tell(QStringLiteral("データフォルダに書き込めません。%1").arg(why));
        return 1;
    }
    return 1;
}

} // namespace

int runProgram(int argc, char** argv, const ProgramHooks& hooks) {
    // Archive names and file names pass through the C library's conversions: they need UTF-8.
    std::setlocale(LC_ALL, "");
    if (QByteArray(nl_langinfo(CODESET)) != "UTF-8") std::setlocale(LC_CTYPE, "C.UTF-8");

    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const CommandLine cl = parseCommandLine(args);
    // A backup that cannot be made is told where the user looks; the panel tells it in a box.
    plat::setBackupFailureReporter(plat::backupFailureNotice);
    // The command-line modes keep the default signals: INT or TERM simply ends them.
    if (cl.action == CommandLine::Export || cl.action == CommandLine::Import) return transfer(argc, argv, cl);
    if (cl.action != CommandLine::Run) {
        const bool refused = cl.action == CommandLine::Refuse;
        std::fprintf(refused ? stderr : stdout, "%s\n", cl.text.toLocal8Bit().constData());
        return refused ? 2 : 0;
    }
    // The panel: an end asked for from now on waits for the start and is carried out after it,
    // with a save.
    plat::holdEndSignals();

    // Set for this program only: the programs it launches choose their own platform.
    const QByteArray platform =
        plat::preferredPlatform(qgetenv("WAYLAND_DISPLAY"), qgetenv("QT_QPA_PLATFORM"));
    if (!platform.isEmpty()) qputenv("QT_QPA_PLATFORM", platform);
    // Qt aborts where it can open no platform: the user is told why instead.
    if (const QString problem = plat::displayProblem(qgetenv("QT_QPA_PLATFORM")); !problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", problem.toLocal8Bit().constData());
        return 1;
    }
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
    plat::installFontSubstitutes();
    QApplication::setFont(plat::windowsFont(QStringLiteral("ＭＳ Ｐゴシック"), 9));

    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    plat::installQtTranslations();

    // A later start: the running copy shows itself, and this one ends.
    if (plat::acquireSingleInstance() == plat::InstanceLock::OtherCopy) return showRunningCopy();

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
    // Later starts ask this copy to show itself, or to take imported data files.
    QString why;
    if (!plat::listenForLaterStarts(
            [&window](const QByteArray& request, const QByteArray& payload) {
                return window.answerLaterStart(request, payload);
            },
            &why))
        std::fprintf(stderr, "zelnori: 後からの起動を受け付けられません（%s）\n",
                     why.toLocal8Bit().constData());
    // An end asked for from outside while the splash is up waits until the start is complete
    // (the window sees to that), so that what is written is the state that was read.
    plat::onExternalEnd([&window] { window.Form_Unload(false); });
    if (!window.Form_Load()) return window.exitCode(); // another copy runs, or the start failed
    if (window.hasEnded()) return window.exitCode();   // ended while it started
    plat::delayShutdownWhileRunning();
    return app.exec();
}

} // namespace core
