// Windows' own tools as small scripts in C:\WINDOWS that start their nearest Linux relative.
#include "platform/desktop/tools.h"
#include "platform/filesystem/drives.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <vector>

namespace plat {

namespace {

// A program that may take a Windows tool's place. It is looked up by bare name in the search
// folders, and its fixed words go between the program and the caller's words in the script's exec
// line.
struct Candidate {
    const char* program;
    const char* args;         // fixed words before the caller's, "" for none
    const char* desktop = ""; // the desktop it belongs to, as XDG_CURRENT_DESKTOP names it
};

// One Windows tool: the file name written into the Windows folder and the candidates tried, in
// table order, for its script.
struct Tool {
    const char* file;
    std::vector<Candidate> candidates;
    bool homeFallback = false; // xdg-open of the home folder when no candidate is found
};

// The file manager stands in for both the file manager and the explorer.
const std::vector<Candidate> fileManagers = {
    {"nautilus", "", "GNOME"},  {"dolphin", "", "KDE"},     {"thunar", "", "XFCE"}, {"pcmanfm", "", "LXDE"},
    {"pcmanfm-qt", "", "LXQt"}, {"nemo", "", "X-Cinnamon"}, {"caja", "", "MATE"}};

// In the order the menu shows them; the first installed candidate wins.
const std::vector<Tool>& tools() {
    // Built once, on first use. A tool with an empty candidate list and no home fallback
    // (defrag.exe, drvspace.exe) never gets a script, and toolCounterpart returns empty for it.
    static const std::vector<Tool> table = {
        {"control.exe",
         {{"gnome-control-center", "", "GNOME"},
          {"systemsettings", "", "KDE"},
          {"xfce4-settings-manager", "", "XFCE"},
          {"mate-control-center", "", "MATE"},
          {"cinnamon-settings", "", "X-Cinnamon"},
          {"lxqt-config", "", "LXQt"}}},
        {"progman.exe",
         {{"xfce4-appfinder", "", "XFCE"},
          {"rofi", "-show drun"},
          {"wofi", "--show drun"},
          {"krunner", "", "KDE"}}},
        {"winfile.exe", fileManagers, true},
        {"explorer.exe", fileManagers, true},
        {"notepad.exe",
         {{"gedit", ""},
          {"gnome-text-editor", ""},
          {"kate", ""},
          {"mousepad", ""},
          {"pluma", ""},
          {"xed", ""},
          {"leafpad", ""},
          {"featherpad", ""}}},
        {"write.exe", {{"libreoffice", "--writer"}, {"abiword", ""}}},
        {"defrag.exe", {}},
        {"drvspace.exe", {}},
        {"scandskw.exe", {{"gnome-disks", ""}, {"partitionmanager", ""}}},
        {"calc.exe",
         {{"gnome-calculator", ""}, {"kcalc", ""}, {"galculator", ""}, {"xcalc", ""}, {"qalculate-gtk", ""}}},
        {"cdplayer.exe", {{"kscd", ""}}},
        {"mplayer.exe",
         {{"vlc", ""},
          {"mpv", "--player-operation-mode=pseudo-gui"},
          {"totem", ""},
          {"celluloid", ""},
          {"smplayer", ""}}},
        {"pbrush.exe", {{"kolourpaint", ""}, {"pinta", ""}, {"mtpaint", ""}, {"gimp", ""}}},
        {"taskman.exe",
         {{"gnome-system-monitor", ""},
          {"plasma-systemmonitor", ""},
          {"ksysguard", ""},
          {"xfce4-taskmanager", ""},
          {"lxtask", ""}}},
        {"dialer.exe", {{"gnome-ppp", ""}, {"kppp", ""}}},
    };
    return table;
}

// A word for sh: as it is when harmless, else in single quotes.
QString shQuote(const QString& s) {
    // Characters besides ASCII letters and digits that sh takes literally inside a word.
    static const QString safe = QStringLiteral("/._-+=:,%@");
    // An empty word is never plain, so it becomes '' instead of vanishing from the line. Any
    // non-ASCII character also forces quoting.
    bool plain = !s.isEmpty();
    for (QChar c : s) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && !safe.contains(c)) plain = false;
    }
    if (plain) return s;
    QString q = s;
    // A quote cannot be escaped inside single quotes, so each ' closes the quoting, adds an
    // escaped quote and reopens it: it's becomes 'it'\''s'.
    q.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + q + u'\'';
}

QString markerPath() {
    // Its existence alone tells installToolStandIns that it already ran. Scripts deleted later are
    // therefore not written again.
    return dataHome() + QStringLiteral("/.tool-stand-ins");
}

// Existing entry of that name in the folder, whatever its case.
bool existsAnyCase(const QDir& dir, const QString& name) {
    // Names are compared without case, and hidden and system entries count, so a folder or file of
    // the name in any case is found.
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& e : entries) {
        if (e.compare(name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

bool writeScript(const QString& path, const QString& body) {
    QFile f(path);
    // NewOnly makes open fail on an existing file, so nothing is ever overwritten and false is
    // returned.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
    const QByteArray bytes = body.toUtf8();
    const bool ok = f.write(bytes) == bytes.size();
    f.close();
    // Permissions (owner rwx, group and others rx) are set after closing, even when the write fell
    // short. The result reports only whether every byte was written.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                     QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                     QFileDevice::ExeOther);
    return ok;
}

// An executable of that name in one of the folders (never the process's own PATH).
QString findIn(const QString& name, const QStringList& dirs) {
    // An empty list returns empty at once, because findExecutable with no folders would search the
    // process PATH.
    return dirs.isEmpty() ? QString() : QStandardPaths::findExecutable(name, dirs);
}

const Tool* toolNamed(const QString& file) {
    for (const Tool& t : tools())
        if (file.compare(QLatin1String(t.file), Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

// The first installed candidate, those of the desktops named coming first: its host path and
// fixed words. Empty program when none is installed.
std::pair<QString, const Candidate*> firstInstalled(const Tool& t, const QStringList& dirs,
                                                    const QString& desktops) {
    // The order is built in two passes. First come the candidates whose desktop appears among the
    // colon-separated names, in table order, then every other candidate once. With "ubuntu:GNOME"
    // explorer.exe tries nautilus first; with "KDE" it tries dolphin, then nautilus, thunar and
    // the rest.
    std::vector<const Candidate*> order;
    const QStringList names = desktops.split(u':', Qt::SkipEmptyParts);
    for (const Candidate& c : t.candidates)
        if (*c.desktop && names.contains(QLatin1String(c.desktop), Qt::CaseInsensitive)) order.push_back(&c);
    for (const Candidate& c : t.candidates)
        if (std::find(order.begin(), order.end(), &c) == order.end()) order.push_back(&c);
    for (const Candidate* c : order) {
        const QString program = findIn(QString::fromLatin1(c->program), dirs);
        // The pointer refers into the static table, so it stays valid.
        if (!program.isEmpty()) return {program, c};
    }
    return {QString(), nullptr};
}

QString currentDesktops() {
    return QString::fromLocal8Bit(qgetenv("XDG_CURRENT_DESKTOP"));
}

QString searchPathOfProcess() {
    return QString::fromLocal8Bit(qgetenv("PATH"));
}

// The first word of a stand-in's exec line, unquoted as sh would (shQuote's forms).
QString execProgram(const QString& line) {
    // Only a line starting with "exec " is read; any other line gives empty.
    if (!line.startsWith(QLatin1String("exec "))) return {};
    QString word;
    bool quoted = false, escaped = false;
    // Single quotes toggle quoting and are dropped, a backslash outside quotes keeps the next
    // character, and a space outside quotes ends the word. 'it'\''s' reads back as it's.
    for (QChar c : line.mid(5)) {
        if (escaped) {
            word += c;
            escaped = false;
        } else if (c == u'\'') {
            quoted = !quoted;
        } else if (!quoted && c == u'\\') {
            escaped = true;
        } else if (!quoted && c == u' ') {
            break;
        } else {
            word += c;
        }
    }
    return word;
}

// The script line that starts the first installed candidate with the caller's words; "" when
// none is installed.
QString execLine(const std::vector<Candidate>& candidates, const QStringList& dirs) {
    // Candidates are tried in table order only, with no desktop preference. This yields, for
    // instance, exec /usr/bin/gio open "$@".
    for (const Candidate& c : candidates) {
        const QString program = findIn(QString::fromLatin1(c.program), dirs);
        if (program.isEmpty()) continue;
        QString line = QStringLiteral("exec ") + shQuote(program);
        if (*c.args) line += u' ' + QString::fromLatin1(c.args);
        return line + QStringLiteral(" \"$@\"");
    }
    return QString();
}

} // namespace

QString quickViewerPath(const QString& systemDir) {
    return systemDir + QStringLiteral("\\VIEWERS\\QUIKVIEW.EXE");
}

void installViewerStandIn() {
    installViewerStandIn(QString::fromLocal8Bit(qgetenv("PATH")));
}

void installViewerStandIn(const QString& searchPath) {
    // This marker is separate from the tools' marker. It is written even when QUIKVIEW.EXE already
    // existed, but not when the system folder or an opener is missing or VIEWERS cannot be made,
    // so those cases try again on the next call.
    const QString marker = dataHome() + QStringLiteral("/.viewer-stand-in");
    if (QFileInfo::exists(marker)) return;
    const QString system = hostPath(GetSystemDirectory());
    if (system.isEmpty() || !QFileInfo(system).isDir()) return;
    const QStringList dirs = searchPath.split(u':', Qt::SkipEmptyParts);
    static const std::vector<Candidate> openers = {{"xdg-open", ""}, {"gio", "open"}};
    const QString line = execLine(openers, dirs);
    if (line.isEmpty()) return;
    QDir dir(system);
    const QString viewers = QStringLiteral("VIEWERS");
    // VIEWERS is created only when no entry of that name exists in any case.
    if (!existsAnyCase(dir, viewers) && !dir.mkdir(viewers)) return;
    // The folder is found again from the Windows form rather than joined to system, so an existing
    // entry of other case is used through hostPath.
    const QString folder = hostPath(GetSystemDirectory() + QStringLiteral("\\VIEWERS"));
    // An existing viewer is kept, and a failed write still leads to the marker.
    if (!existsAnyCase(QDir(folder), QStringLiteral("QUIKVIEW.EXE")))
        writeScript(QDir(folder).filePath(QStringLiteral("QUIKVIEW.EXE")),
                    QStringLiteral("#!/bin/sh\n") + line + u'\n');
    QFile m(marker);
    if (m.open(QIODevice::WriteOnly)) m.write("The quick viewer stand-in was installed once.\n");
}

QStringList knownTools() {
    // Names in table order, the order the menu shows.
    QStringList names;
    for (const Tool& t : tools())
        names << QString::fromLatin1(t.file);
    return names;
}

// Recognises a script of the installers' shape: at most 4096 bytes, exactly two non-empty lines,
// the sh line and an exec line. It returns that program's path only when the path is absolute and
// no longer executable, and empty otherwise.
QString missingCounterpart(const QString& hostFile) {
    QFile f(hostFile);
    if (hostFile.isEmpty() || f.size() > 4096 || !f.open(QIODevice::ReadOnly)) return {};
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    if (lines.size() != 2 || lines[0] != QLatin1String("#!/bin/sh")) return {};
    const QString program = execProgram(lines[1]);
    if (program.isEmpty() || !program.startsWith(u'/')) return {};
    return QFileInfo(program).isExecutable() ? QString() : program;
}

QString toolCounterpart(const QString& toolFile) {
    return toolCounterpart(toolFile, searchPathOfProcess(), currentDesktops());
}

// A Windows-form command line: the first installed candidate's Windows path, in double quotes when
// it holds a space, then its fixed words. An unknown tool or no installed candidate gives empty.
QString toolCounterpart(const QString& toolFile, const QString& searchPath, const QString& desktops) {
    const Tool* t = toolNamed(toolFile);
    if (!t) return {};
    const auto [program, c] = firstInstalled(*t, searchPath.split(u':', Qt::SkipEmptyParts), desktops);
    if (program.isEmpty()) return {};
    QString line = windowsPath(program);
    if (line.contains(u' ')) line = u'"' + line + u'"';
    if (*c->args) line += u' ' + QString::fromLatin1(c->args);
    return line;
}

void installToolStandIns() {
    installToolStandIns(searchPathOfProcess());
}

void installToolStandIns(const QString& searchPath) {
    // The marker is checked before anything else. It is written at the end even when some tools
    // got no script.
    if (QFileInfo::exists(markerPath())) return;
    const QString windows = hostPath(GetWindowsDirectory());
    if (windows.isEmpty() || !QFileInfo(windows).isDir()) return;
    const QStringList dirs = searchPath.split(u':', Qt::SkipEmptyParts);
    const QDir dir(windows);

    for (const Tool& t : tools()) {
        const QString name = QString::fromLatin1(t.file);
        // An existing entry of the name, in any case, is never replaced.
        if (existsAnyCase(dir, name)) continue;
        QString line;
        // The desktops are read from the environment here, even though the search path is passed
        // in.
        const auto [program, c] = firstInstalled(t, dirs, currentDesktops());
        if (!program.isEmpty()) {
            line = QStringLiteral("exec ") + shQuote(program);
            if (*c->args) line += u' ' + QString::fromLatin1(c->args);
            line += QStringLiteral(" \"$@\"");
        }
        // Only for the file managers. ${1:-$HOME} opens the first argument, or the home folder
        // when it is missing or empty; any further words are dropped.
        if (line.isEmpty() && t.homeFallback) {
            const QString open = findIn(QStringLiteral("xdg-open"), dirs);
            if (!open.isEmpty())
                line = QStringLiteral("exec ") + shQuote(open) + QStringLiteral(" \"${1:-$HOME}\"");
        }
        if (line.isEmpty()) continue;
        writeScript(dir.filePath(name), QStringLiteral("#!/bin/sh\n") + line + u'\n');
    }

    // Written even when a script could not be written, so a partial install is not retried.
    QFile marker(markerPath());
    if (marker.open(QIODevice::WriteOnly))
        marker.write("The tool stand-ins in C:\\WINDOWS were installed once.\n");
}

} // namespace plat
