// Opening targets and starting programs.
//
// Every start is detached and goes straight to the program with its words as separate
// arguments: no shell ever reads a path, so blanks, quotes, ";", "$" and backquotes in a
// name are just characters of that name.
//
// Window style: ShellExecute's show command and Shell's window style have no portable
// counterpart on a Linux desktop. X11 and Wayland leave it to the started program and the
// window manager whether its first window is minimized or maximized, and there is no common
// command-line switch or environment variable for it, so the value is accepted and not
// passed on. Programs open their windows as they normally do. (The value 0, hidden, is not
// honoured either.)
// GLib first: its headers use the word "signals", which Qt's headers turn into a keyword.
#include "platform/filesystem/gio.h"
#include <gio-unix-2.0/gio/gdesktopappinfo.h>

#include "platform/desktop/registry.h"
#include "platform/desktop/shell.h"
#include "platform/filesystem/drives.h"
#include "platform/filesystem/errors.h"
#include "platform/formats/shortcut.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <memory>
#include <set>

namespace plat {

namespace {

// A started program reads nothing of this program's standard input.
bool startDetached(const LaunchPlan& plan, qint64* pid) {
    QProcess p;
    p.setProgram(plan.program);
    p.setArguments(plan.args);
    p.setWorkingDirectory(plan.workDir);
    p.setStandardInputFile(QProcess::nullDevice());
    return p.startDetached(pid);
}

class RealLauncher : public Launcher {
  public:
    int shellExecute(const QString& operation, const QString& file, const QString& parameters,
                     const QString& directory, int /*showCmd: see the top of this file*/) override {
        const LaunchPlan plan = launchPlan(operation, file, parameters, directory);
        if (plan.error) return plan.error;
        if (!startDetached(plan, nullptr)) {
            return QFileInfo::exists(plan.program) ? 5 : 2; // access denied / file not found
        }
        return 42;
    }

    int shell(const QString& commandLine, int /*windowStyle: see the top of this file*/) override {
        const LaunchPlan plan = shellPlan(commandLine);
        qint64 pid = 0;
        if (!startDetached(plan, &pid)) {
            throw RuntimeError(ErrInvalidCall,
                               QStringLiteral("プロシージャの呼び出し、または引数が不正です。"));
        }
        // A task id is a positive number; a pid does not fit only on exotic systems.
        return pid > 0 && pid <= 0x7fffffff ? int(pid) : 1;
    }

    int shellWatched(const QString& commandLine, int /*windowStyle*/,
                     const std::function<void(int exitCode)>& failed) override {
        return startWatched(shellPlan(commandLine), failed);
    }

    int shellExecuteWatched(const QString& operation, const QString& file, const QString& parameters,
                            const QString& directory, int /*showCmd*/,
                            const std::function<void(int exitCode)>& failed) override {
        const LaunchPlan plan = launchPlan(operation, file, parameters, directory);
        if (plan.error) return plan.error;
        startWatched(plan, failed);
        return 42;
    }

    // Starts a plan and watches it without waiting; its task id.
    static int startWatched(const LaunchPlan& plan, const std::function<void(int exitCode)>& failed) {
        // Not owned by any window: a program still running when this one ends is left running
        // (a QProcess that is destroyed would end it). The set keeps them reachable.
        static std::set<QProcess*> running;
        auto* p = new QProcess;
        running.insert(p);
        p->setProgram(plan.program);
        p->setArguments(plan.args);
        p->setWorkingDirectory(plan.workDir);
        p->setStandardInputFile(QProcess::nullDevice());
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        auto since = std::make_shared<QElapsedTimer>();
        since->start();
        const auto done = [p](int code, const std::function<void(int)>& report) {
            if (!running.erase(p)) return; // reported once
            p->deleteLater();
            if (report) report(code);
        };
        // Only an error of the program's own counts: one ended by a signal ran, and whoever sent
        // it (the user, the session ending) meant it to end.
        QObject::connect(p, &QProcess::finished, p,
                         [failed, since, done](int code, QProcess::ExitStatus status) {
                             const bool failure = status == QProcess::NormalExit && code != 0;
                             const bool soon = since->elapsed() < kWatchMs;
                             done(code, failure && soon ? failed : std::function<void(int)>());
                         });
        QObject::connect(p, &QProcess::errorOccurred, p, [failed, done](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart) done(-1, failed);
        });
        p->start();
        const qint64 pid = p->processId();
        return pid > 0 && pid <= 0x7fffffff ? int(pid) : 1;
    }

  private:
    // How long after its start a failing program is still reported.
    static constexpr qint64 kWatchMs = 10000;
};

RealLauncher g_real;
Launcher* g_launcher = nullptr;

bool isSpace(QChar c) {
    return c == u' ' || c == u'\t';
}

// Words after the program, Windows style: blanks separate, double quotes group, "" inside
// quotes is one quote, backslashes are plain characters.
QStringList splitWords(const QString& s, qsizetype from = 0) {
    QStringList words;
    QString word;
    bool inWord = false, quoted = false;
    for (qsizetype i = from; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'"') {
            inWord = true;
            if (quoted && i + 1 < s.size() && s[i + 1] == u'"') {
                word += u'"';
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (isSpace(c) && !quoted) {
            if (inWord) words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words << word;
    return words;
}

// Words that name a file on one of our drives ("C:\DATA\a.txt") reach the program as host
// paths; everything else is passed as written.
QStringList hostArgs(const QStringList& words) {
    QStringList out;
    for (const QString& w : words) {
        if (w.size() >= 3 && w[0].isLetter() && w[0].unicode() < 128 && w[1] == u':' &&
            (w[2] == u'\\' || w[2] == u'/') && !driveRoot(w[0].toLower()).isEmpty()) {
            const QString h = hostPath(w);
            out << (h.isEmpty() ? w : h);
        } else {
            out << w;
        }
    }
    return out;
}

QString findProgram(const QString& name) {
    if (name.contains(u'/')) return QFileInfo(name).isExecutable() ? name : QString();
    return QStandardPaths::findExecutable(name);
}

// The terminal that runs a program given after these words: the desktop's chosen one first
// (Debian's alternative), then the usual ones of each desktop. Empty when none is installed.
QStringList terminalCommand() {
    static const std::pair<const char*, const char*> terminals[] = {
        {"x-terminal-emulator", "-e"},
        {"gnome-terminal", "--"},
        {"konsole", "-e"},
        {"xfce4-terminal", "-x"},
        {"mate-terminal", "-x"},
        {"tilix", "-e"},
        {"terminator", "-x"},
        {"lxterminal", "-e"},
        {"qterminal", "-e"},
        {"alacritty", "-e"},
        {"kitty", ""},
        {"foot", ""},
        {"urxvt", "-e"},
        {"xterm", "-e"},
    };
    for (const auto& [name, run] : terminals) {
        const QString program = findProgram(QString::fromLatin1(name));
        if (program.isEmpty()) continue;
        QStringList words{program};
        if (*run) words << QString::fromLatin1(run);
        return words;
    }
    return {};
}

// Exec line and terminal flag of the default application for a content type.
struct AppCommand {
    QString exec;
    bool terminal = false;
};

bool defaultApp(const QByteArray& contentType, AppCommand* out) {
    GAppInfo* app = GIO(g_app_info_get_default_for_type)(contentType.constData(), FALSE);
    if (!app) return false;
    const char* cl = GIO(g_app_info_get_commandline)(app);
    out->exec = cl ? QString::fromUtf8(cl) : QString();
    out->terminal = gio::isA(app, GIO(g_desktop_app_info_get_type)()) &&
                    GIO(g_desktop_app_info_get_boolean)(G_DESKTOP_APP_INFO(app), "Terminal");
    GIO(g_object_unref)(app);
    return !out->exec.isEmpty();
}

bool desktopEntry(const QString& host, AppCommand* out) {
    GDesktopAppInfo* app = GIO(g_desktop_app_info_new_from_filename)(QFile::encodeName(host).constData());
    if (!app) return false;
    const char* cl = GIO(g_app_info_get_commandline)(G_APP_INFO(app));
    out->exec = cl ? QString::fromUtf8(cl) : QString();
    out->terminal = GIO(g_desktop_app_info_get_boolean)(app, "Terminal");
    GIO(g_object_unref)(app);
    return !out->exec.isEmpty();
}

QByteArray contentTypeOf(const QString& host) {
    // The database as it stands now decides by the name; GIO's copy may lag a few seconds.
    const QString byName = typeForFileName(QFileInfo(host).fileName());
    if (!byName.isEmpty()) return byName.toUtf8();
    GFile* f = GIO(g_file_new_for_path)(QFile::encodeName(host).constData());
    GFileInfo* info = GIO(g_file_query_info)(f, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                             G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
    QByteArray type;
    if (info) {
        if (const char* t = GIO(g_file_info_get_content_type)(info)) type = t;
        GIO(g_object_unref)(info);
    }
    GIO(g_object_unref)(f);
    return type;
}

// Plan for opening a file with an application's Exec line; error 31 when it cannot run.
LaunchPlan planForApp(const AppCommand& app, const QString& host, const QString& workDir) {
    LaunchPlan plan;
    QStringList argv = expandDesktopExec(app.exec, host);
    if (argv.isEmpty() || findProgram(argv.front()).isEmpty()) {
        plan.error = 31;
        return plan;
    }
    if (app.terminal) {
        // A program that runs in a terminal gets one: without it, it would run unseen on this
        // program's own standard input.
        const QStringList term = terminalCommand();
        if (term.isEmpty()) {
            plan.error = kNoTerminal;
            return plan;
        }
        argv = term + argv;
    }
    plan.program = findProgram(argv.takeFirst());
    plan.args = argv;
    plan.workDir = workDir;
    return plan;
}

LaunchPlan planForFolder(const QString& host) {
    AppCommand app;
    if (defaultApp("inode/directory", &app)) {
        LaunchPlan plan = planForApp(app, host, host);
        if (!plan.error) return plan;
    }
    // No folder handler registered with the desktop: let xdg-open find one.
    LaunchPlan plan;
    plan.program = findProgram(QStringLiteral("xdg-open"));
    if (plan.program.isEmpty()) {
        plan.error = 31;
        return plan;
    }
    plan.args = QStringList{host};
    plan.workDir = host;
    return plan;
}

LaunchPlan plan(const QString& operation, const QString& winFile, const QString& parameters,
                const QString& directory, int depth) {
    LaunchPlan p;
    const QString op = operation.toLower();
    if (!op.isEmpty() && op != u"open" && op != u"explore") {
        p.error = 31;
        return p;
    }
    const QString host = winFile.isEmpty() ? QString() : hostPath(winFile);
    const QFileInfo fi(host);
    if (host.isEmpty() || !fi.exists()) {
        p.error = !host.isEmpty() && QFileInfo(fi.absolutePath()).isDir() ? 2 : 3;
        return p;
    }
    if (fi.isDir()) return planForFolder(fi.absoluteFilePath());
    if (op == u"explore") {
        p.error = 31;
        return p;
    }

    QString workDir = fi.absolutePath();
    if (!directory.isEmpty()) {
        const QString d = hostPath(directory);
        if (!d.isEmpty() && QFileInfo(d).isDir()) workDir = d;
    }

    if (fi.suffix().compare(u"lnk", Qt::CaseInsensitive) == 0) {
        const ShortcutTarget t = readShortcut(fi.absoluteFilePath());
        if (!t.ok || depth > 8) {
            p.error = 11; // bad format
            return p;
        }
        QString params = t.arguments;
        if (!parameters.isEmpty())
            params += (params.isEmpty() ? QString() : QStringLiteral(" ")) + parameters;
        return plan(operation, t.path, params, directory, depth + 1);
    }

    // A desktop entry (what a desktop's application menu hands over when an application is
    // dragged out of it) starts its application.
    if (fi.suffix().compare(u"desktop", Qt::CaseInsensitive) == 0) {
        AppCommand app;
        if (desktopEntry(fi.absoluteFilePath(), &app)) return planForApp(app, QString(), workDir);
    }

    if (isRunnable(fi.absoluteFilePath())) {
        p.program = fi.absoluteFilePath();
        p.args = hostArgs(splitWords(parameters));
        p.workDir = workDir;
        return p;
    }

    AppCommand app;
    const QByteArray type = contentTypeOf(fi.absoluteFilePath());
    if (type.isEmpty() || !defaultApp(type, &app)) {
        p.error = 31;
        return p;
    }
    return planForApp(app, fi.absoluteFilePath(), workDir);
}

} // namespace

Launcher& launcher() {
    return g_launcher ? *g_launcher : g_real;
}
void setLauncher(Launcher* l) {
    g_launcher = l;
}

int RecordingLauncher::shellExecute(const QString& operation, const QString& file, const QString& parameters,
                                    const QString& directory, int showCmd) {
    executed.push_back({operation, file, parameters, directory, showCmd});
    return shellExecuteResult;
}

int RecordingLauncher::shell(const QString& commandLine, int windowStyle) {
    if (checkPrograms) shellPlan(commandLine);
    shelled.push_back({commandLine, windowStyle});
    if (shellError != 0) raise(shellError, commandLine);
    return int(shelled.size());
}

int RecordingLauncher::shellExecuteWatched(const QString& operation, const QString& file,
                                           const QString& parameters, const QString& directory, int showCmd,
                                           const std::function<void(int exitCode)>& failed) {
    const int result = shellExecute(operation, file, parameters, directory, showCmd);
    if (result > 32 && watchedExitCode != 0 && failed)
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [failed, code = watchedExitCode] { failed(code); },
            Qt::QueuedConnection);
    return result;
}

int RecordingLauncher::shellWatched(const QString& commandLine, int windowStyle,
                                    const std::function<void(int exitCode)>& failed) {
    const int task = shell(commandLine, windowStyle);
    if (watchedExitCode != 0 && failed)
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [failed, code = watchedExitCode] { failed(code); },
            Qt::QueuedConnection);
    return task;
}

QString shellExecuteFailure(int code, bool folder) {
    switch (code) {
    case 2:
        return folder ? QStringLiteral("フォルダが見つかりません。")
                      : QStringLiteral("ファイルが見つかりません。");
    case 3:
        return QStringLiteral("パスが見つかりません。");
    case 5:
        return QStringLiteral("アクセスが拒否されました。");
    case 11:
        return QStringLiteral("ショートカットを読み込めません。");
    case kNoTerminal:
        return QStringLiteral(
            "このファイルを開くアプリケーションは端末の中で動きますが、端末のプログラムが見つかりません。");
    case 31:
        return folder ? QStringLiteral("フォルダを開くファイルマネージャーがインストールされていません。")
                      : QStringLiteral("このファイルの種類を開くアプリケーションが登録されていません。");
    default:
        return QStringLiteral("起動できませんでした（エラー %1）。").arg(code);
    }
}

QString watchedFailure(int exitCode) {
    switch (exitCode) {
    case 2:
        return QStringLiteral("ファイルが見つかりません。");
    case 3:
        return QStringLiteral("このファイルを開くアプリケーションが見つかりません。");
    case 4:
        return QStringLiteral("アプリケーションがファイルを開けませんでした。");
    case -1:
        return QStringLiteral("プログラムを実行できませんでした。");
    default:
        return QStringLiteral("プログラムがエラーで終了しました（終了コード %1）。").arg(exitCode);
    }
}

CommandLine splitCommandLine(const QString& commandLine) {
    CommandLine cl;
    qsizetype i = 0;
    const qsizetype n = commandLine.size();
    while (i < n && isSpace(commandLine[i]))
        ++i;
    if (i < n && commandLine[i] == u'"') {
        const qsizetype end = commandLine.indexOf(u'"', i + 1);
        cl.program = commandLine.mid(i + 1, end < 0 ? -1 : end - i - 1);
        i = end < 0 ? n : end + 1;
    } else {
        const qsizetype start = i;
        while (i < n && !isSpace(commandLine[i]))
            ++i;
        cl.program = commandLine.mid(start, i - start);
    }
    cl.args = splitWords(commandLine, i);
    return cl;
}

QStringList expandDesktopExec(const QString& exec, const QString& hostFile) {
    const QString uri =
        hostFile.isEmpty() ? QString() : QUrl::fromLocalFile(hostFile).toString(QUrl::FullyEncoded);
    return expandDesktopExec(exec, hostFile, uri);
}

QStringList expandDesktopExec(const QString& exec, const QString& hostFile, const QString& uri) {
    gchar** argv = nullptr;
    gint argc = 0;
    if (!g_shell_parse_argv(exec.toUtf8().constData(), &argc, &argv, nullptr)) return {};
    QStringList words;
    for (gint k = 0; k < argc; ++k)
        words << QString::fromUtf8(argv[k]);
    g_strfreev(argv);

    bool fileUsed = false;
    QStringList out;
    for (const QString& w : words) {
        // A code standing alone is one word (or none); %i stands for two words we do not have.
        if (w == u"%f" || w == u"%F" || w == u"%u" || w == u"%U") {
            if (!hostFile.isEmpty()) out << (w[1].toLower() == u'f' ? hostFile : uri);
            fileUsed = true;
            continue;
        }
        if (w == u"%i") continue;
        QString e;
        for (qsizetype i = 0; i < w.size(); ++i) {
            if (w[i] != u'%' || i + 1 >= w.size()) {
                e += w[i];
                continue;
            }
            const QChar code = w[++i];
            if (code == u'%') {
                e += u'%';
            } else if (code == u'f' || code == u'F') {
                e += hostFile;
                fileUsed = true;
            } else if (code == u'u' || code == u'U') {
                e += uri;
                fileUsed = true;
            }
            // %c, %k and the deprecated codes are dropped.
        }
        if (!e.isEmpty() || w.isEmpty()) out << e;
    }
    if (!fileUsed && !hostFile.isEmpty()) out << hostFile;
    return out;
}

bool isRunnable(const QString& hostFile) {
    const QFileInfo fi(hostFile);
    if (!fi.isFile() || !fi.isExecutable()) return false;
    QFile f(hostFile);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = f.read(4);
    return head == QByteArray("\x7f"
                              "ELF",
                              4) ||
           head.startsWith("#!");
}

QString defaultAppCommandLine(const QString& contentType) {
    AppCommand app;
    return defaultApp(contentType.toUtf8(), &app) ? app.exec : QString();
}

LaunchPlan launchPlan(const QString& operation, const QString& winFile, const QString& parameters,
                      const QString& directory) {
    return plan(operation, winFile, parameters, directory, 0);
}

LaunchPlan shellPlan(const QString& commandLine) {
    const CommandLine cl = splitCommandLine(commandLine);
    if (cl.program.isEmpty()) {
        throw RuntimeError(ErrInvalidCall, QStringLiteral("プロシージャの呼び出し、または引数が不正です。"));
    }
    QString host = hostPath(cl.program);
    // As on Windows, a program named without an extension may be an .exe file.
    if ((host.isEmpty() || !QFileInfo(host).isFile()) && !cl.program.section(u'\\', -1).contains(u'.')) {
        const QString withExe = hostPath(cl.program + QStringLiteral(".exe"));
        if (!withExe.isEmpty() && QFileInfo(withExe).isFile()) host = withExe;
    }
    if (host.isEmpty() || !QFileInfo(host).isFile()) {
        throw RuntimeError(ErrFileNotFound, QStringLiteral("ファイルが見つかりません。"));
    }
    if (!isRunnable(host)) {
        throw RuntimeError(ErrInvalidCall, QStringLiteral("プロシージャの呼び出し、または引数が不正です。"));
    }
    LaunchPlan p;
    p.program = QFileInfo(host).absoluteFilePath();
    p.args = hostArgs(cl.args);
    const QString cur = hostPath(CurDir());
    p.workDir = !cur.isEmpty() && QFileInfo(cur).isDir() ? cur : QFileInfo(host).absolutePath();
    return p;
}

} // namespace plat
