// The program that opens a file, answered from the desktop's own data through GIO:
// shared-mime-info for the file's type, mimeapps.list and the .desktop files for its program.
// GIO first: its headers use names that Qt defines as macros.
#include "platform/filesystem/gio.h"
#include <gio-unix-2.0/gio/gdesktopappinfo.h>

#include "platform/desktop/registry.h"
#include "platform/desktop/shell.h"
#include "platform/filesystem/drives.h"
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstring>
#include <sys/stat.h>

namespace plat {

namespace {

// Bytes of the file's start that the type sniffing sees.
constexpr qint64 kSniffBytes = 4096;

template <typename T> struct GFreeLater {
    T* p;
    ~GFreeLater() { g_free(p); }
};

// Programs open themselves: Windows programs by their name, Linux ones when they run by
// themselves (an execute bit alone is no program: on vfat or SMB every file has one).
bool isProgram(const QString& host) {
    static const QStringList kWindowsPrograms{"exe", "com", "bat", "pif"};
    return kWindowsPrograms.contains(QFileInfo(host).suffix().toLower()) || isRunnable(host);
}

// The program of an application: the first word of its command line (quotes removed, an
// "env VAR=value" prefix skipped) resolved through PATH.
QString programOf(GAppInfo* app) {
    QByteArray word;
    if (const char* commandLine = GIO(g_app_info_get_commandline)(app)) {
        gint argc = 0;
        gchar** argv = nullptr;
        if (g_shell_parse_argv(commandLine, &argc, &argv, nullptr)) {
            int i = 0;
            if (i < argc && qstrcmp(argv[i], "env") == 0)
                for (++i; i < argc && (argv[i][0] == '-' || std::strchr(argv[i], '=')); ++i) {
                }
            if (i < argc) word = argv[i];
            g_strfreev(argv);
        }
    }
    if (word.isEmpty())
        if (const char* exe = GIO(g_app_info_get_executable)(app)) word = exe;
    if (word.isEmpty()) return {};
    GFreeLater<gchar> found{g_find_program_in_path(word.constData())};
    return found.p ? QFile::decodeName(found.p) : QString();
}

// What opens a file: the file itself (a program), or the default application of its type.
struct Opener {
    QString self;            // host path of the file when it is a program
    GAppInfo* app = nullptr; // owned
    ~Opener() {
        if (app) GIO(g_object_unref)(app);
    }
};

void findOpener(const QString& winFile, Opener* out) {
    if (winFile.trimmed().isEmpty()) return;
    const QString host = hostPath(winFile);
    if (host.isEmpty()) return;
    const QByteArray hostName = QFile::encodeName(host);
    struct stat st {};
    if (::stat(hostName.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    if (isProgram(host)) {
        out->self = QFileInfo(host).absoluteFilePath();
        return;
    }

    // The database as it stands now decides by the name; GIO's copy may lag a few seconds.
    const QByteArray byName = typeForFileName(QFileInfo(host).fileName()).toUtf8();
    QByteArray head;
    QFile f(host);
    if (byName.isEmpty() && f.open(QIODevice::ReadOnly)) head = f.read(kSniffBytes);
    gboolean uncertain = FALSE;
    GFreeLater<gchar> type{byName.isEmpty()
                               ? GIO(g_content_type_guess)(hostName.constData(),
                                                           reinterpret_cast<const guchar*>(head.constData()),
                                                           gsize(head.size()), &uncertain)
                               : g_strdup(byName.constData())};
    if (type.p) out->app = GIO(g_app_info_get_default_for_type)(type.p, FALSE);
}

// The Windows path of the program that opens winFile ("" when none does). With iconEntry, an
// application's desktop entry stands in for its program file: the entry names the icon, while the
// program may be a wrapper shared by many applications (flatpak run app.id).
QString openerPath(const QString& winFile, bool iconEntry) {
    Opener opener;
    findOpener(winFile, &opener);
    if (!opener.self.isEmpty()) return windowsPath(opener.self);
    if (!opener.app) return {};
    const QString program = programOf(opener.app);
    if (program.isEmpty()) return {};
    if (iconEntry && gio::isA(opener.app, GIO(g_desktop_app_info_get_type)()))
        if (const char* entry = GIO(g_desktop_app_info_get_filename)(G_DESKTOP_APP_INFO(opener.app)))
            return windowsPath(QFile::decodeName(entry));
    return windowsPath(program);
}

} // namespace

QString FindExecutable(const QString& winFile) {
    return openerPath(winFile, false);
}

QString FindProgramIconFile(const QString& winFile) {
    return openerPath(winFile, true);
}

} // namespace plat
