// Tool stand-ins: made once per data home, only for counterparts found on the search path.
#include "platform/desktop/tools.h"
#include "platform/filesystem/drives.h"
#include "support/testenv.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

class ToolsTest : public testenv::EnvTest {};

// A folder of fake programs standing in for PATH.
class FakePath {
  public:
    // Without executable, the script keeps writeFile's permissions and gains no exec bit, so it
    // does not count as a counterpart.
    void add(const QString& name, bool executable = true) {
        testenv::writeFile(dir.filePath(name), "#!/bin/sh\n");
        if (executable)
            QFile::setPermissions(dir.filePath(name),
                                  QFile::permissions(dir.filePath(name)) | QFileDevice::ExeOwner);
    }
    QString path() const { return dir.path(); }
    QString program(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

// The sorted file names in the Windows folder, used to compare the folder before and after an
// install.
QStringList windowsEntries(const testenv::Env& env) {
    return QDir(env.windowsHost()).entryList(QDir::Files, QDir::Name);
}

TEST_F(ToolsTest, OnlyToolsWithACounterpartAppearAndOnlyOnce) {
    FakePath path;
    path.add("gnome-calculator");
    path.add("gedit", false); // not executable: no counterpart
    const QStringList before = windowsEntries(*env);

    plat::installToolStandIns(path.path());
    QStringList added = windowsEntries(*env);
    // Taking out the names that were there before leaves only what the install added.
    for (const QString& b : before)
        added.removeAll(b);
    EXPECT_EQ(added, QStringList({"calc.exe"}));

    const QString calc = env->windowsHost() + "/calc.exe";
    EXPECT_TRUE(QFileInfo(calc).isExecutable());
    const QString script = QString::fromUtf8(testenv::readFile(calc));
    EXPECT_TRUE(script.startsWith("#!/bin/sh\n"));
    EXPECT_TRUE(script.contains("exec " + path.program("gnome-calculator") + " \"$@\""))
        << script.toStdString();

    // Deleted by the user: stays deleted, even when more counterparts turn up.
    QFile::remove(calc);
    // gedit is now executable, yet the second install adds no notepad.exe and does not bring
    // calc.exe back.
    path.add("gedit");
    plat::installToolStandIns(path.path());
    EXPECT_FALSE(QFileInfo::exists(calc));
    EXPECT_FALSE(QFileInfo::exists(env->windowsHost() + "/notepad.exe"));
}

TEST_F(ToolsTest, ExistingFileOfAnyCaseIsKept) {
    FakePath path;
    path.add("mousepad");
    testenv::writeFile(env->windowsHost() + "/NOTEPAD.EXE", "mine");
    plat::installToolStandIns(path.path());
    EXPECT_EQ(testenv::readFile(env->windowsHost() + "/NOTEPAD.EXE"), "mine");
    EXPECT_FALSE(QFileInfo::exists(env->windowsHost() + "/notepad.exe"));
}

TEST(ToolStandIns, CounterpartsAndTheirWords) {
    struct Case {
        QStringList programs; // on the fake path
        const char* tool;
        const char* expectedLine; // "%D" stands for the fake path's folder
    } cases[] = {
        {{"kcalc", "xcalc"}, "calc.exe", "exec %D/kcalc \"$@\""},
        {{"libreoffice"}, "write.exe", "exec %D/libreoffice --writer \"$@\""},
        {{"mpv"}, "mplayer.exe", "exec %D/mpv --player-operation-mode=pseudo-gui \"$@\""},
        {{"pinta"}, "pbrush.exe", "exec %D/pinta \"$@\""},
        {{"lxtask"}, "taskman.exe", "exec %D/lxtask \"$@\""},
        {{"systemsettings"}, "control.exe", "exec %D/systemsettings \"$@\""},
        {{"thunar"}, "explorer.exe", "exec %D/thunar \"$@\""},
        {{"thunar"}, "winfile.exe", "exec %D/thunar \"$@\""},
        {{"xdg-open"}, "explorer.exe", "exec %D/xdg-open \"${1:-$HOME}\""},
        {{"rofi"}, "progman.exe", "exec %D/rofi -show drun \"$@\""},
    };
    for (const Case& c : cases) {
        testenv::Env env;
        FakePath path;
        for (const QString& p : c.programs)
            path.add(p);
        plat::installToolStandIns(path.path());
        const QString script = QString::fromUtf8(testenv::readFile(env.windowsHost() + "/" + c.tool));
        const QString line = QString::fromUtf8(c.expectedLine).replace("%D", path.path());
        EXPECT_EQ(script.toStdString(), ("#!/bin/sh\n" + line + "\n").toStdString()) << c.tool;
    }
}

// The path is put in single quotes, with each ' written as '\''. For example, my tools 'x' becomes
// 'my tools '\''x'\''/galculator'.
TEST(ToolStandIns, FolderWithBlanksIsQuotedForTheScript) {
    testenv::Env env;
    QTemporaryDir root;
    const QString dir = root.filePath("my tools 'x'");
    testenv::writeFile(dir + "/galculator", "#!/bin/sh\n");
    QFile::setPermissions(dir + "/galculator",
                          QFile::permissions(dir + "/galculator") | QFileDevice::ExeOwner);
    plat::installToolStandIns(dir);
    const QString script = QString::fromUtf8(testenv::readFile(env.windowsHost() + "/calc.exe"));
    QString quoted = dir + "/galculator";
    quoted.replace("'", "'\\''");
    EXPECT_EQ(script, "#!/bin/sh\nexec '" + quoted + "' \"$@\"\n");
}

// Each tool listed here must be in knownTools().
TEST(ToolStandIns, EveryMenuToolIsKnown) {
    const QStringList known = plat::knownTools();
    for (const char* t : {"calc.exe", "cdplayer.exe", "defrag.exe", "drvspace.exe", "notepad.exe",
                          "mplayer.exe", "scandskw.exe", "taskman.exe", "write.exe", "dialer.exe",
                          "pbrush.exe", "control.exe", "progman.exe", "winfile.exe", "explorer.exe"}) {
        EXPECT_TRUE(known.contains(QString::fromLatin1(t))) << t;
    }
}

// The result is empty while the counterpart exists and becomes its host path once it is removed.
// The quoted folders check that the path is read back without the script's quoting.
TEST(ToolStandIns, AStandInWhoseCounterpartWasUninstalledIsTold) {
    // Folders with blanks and quotes, so that the script's quoting is read back as sh reads it.
    for (const char* folder : {"bin", "my tools 'x'", "a'b"}) {
        SCOPED_TRACE(folder);
        testenv::Env env;
        QTemporaryDir root;
        const QString dir = root.filePath(QString::fromLatin1(folder));
        const QString program = dir + "/gnome-calculator";
        testenv::writeFile(program, "#!/bin/sh\n");
        QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
        plat::installToolStandIns(dir);
        const QString standIn = env.windowsHost() + "/calc.exe";
        EXPECT_EQ(plat::missingCounterpart(standIn), QString());
        QFile::remove(program);
        EXPECT_EQ(plat::missingCounterpart(standIn), program);
    }
}

// Only a file of the exact shape is judged. That shape is #!/bin/sh followed by a single exec of
// an absolute path with "$@" or "${1:-$HOME}". Extra lines, another interpreter, a bare program
// name or a missing file give an empty result.
TEST(ToolStandIns, OnlyOurOwnStandInsAreJudged) {
    QTemporaryDir dir;
    const QString gone = dir.filePath("nothing-here");
    struct Case {
        const char* what;
        QByteArray bytes; // empty: no file
        bool judged;
    } cases[] = {
        {"ours", "#!/bin/sh\nexec " + gone.toUtf8() + " \"$@\"\n", true},
        {"the file manager fallback", "#!/bin/sh\nexec " + gone.toUtf8() + " \"${1:-$HOME}\"\n", true},
        {"edited by the user", "#!/bin/sh\necho hello\nexec " + gone.toUtf8() + " \"$@\"\n", false},
        {"another interpreter", "#!/bin/bash\nexec " + gone.toUtf8() + " \"$@\"\n", false},
        {"a program by name", "#!/bin/sh\nexec nothing-here \"$@\"\n", false},
        {"missing file", QByteArray(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = dir.filePath("tool.exe");
        QFile::remove(file);
        // Empty bytes mean no file: the old one was just removed, so missingCounterpart sees
        // nothing.
        if (!c.bytes.isEmpty()) testenv::writeFile(file, c.bytes);
        EXPECT_EQ(plat::missingCounterpart(file), c.judged ? gone : QString());
    }
}

// When both counterparts exist, the desktop list decides. KDE picks systemsettings; GNOME,
// ubuntu:GNOME or an empty list picks gnome-control-center. XFCE falls back to the one that is
// installed. Tool names match regardless of case, and the result keeps the counterpart's own
// words.
TEST(ToolStandIns, TheDesktopsOwnCounterpartComesFirst) {
    struct Case {
        QStringList programs;
        const char* desktops;
        const char* tool;
        const char* expected; // "%D" stands for the fake path's folder in Windows form
    } cases[] = {
        {{"gnome-control-center", "systemsettings"}, "", "control.exe", "%D\\gnome-control-center"},
        {{"gnome-control-center", "systemsettings"}, "KDE", "control.exe", "%D\\systemsettings"},
        {{"gnome-control-center", "systemsettings"},
         "ubuntu:GNOME",
         "control.exe",
         "%D\\gnome-control-center"},
        {{"systemsettings"}, "XFCE", "control.exe", "%D\\systemsettings"},
        {{"rofi", "krunner"}, "", "progman.exe", "%D\\rofi -show drun"},
        {{"rofi", "krunner"}, "KDE", "PROGMAN.EXE", "%D\\krunner"},
        {{}, "GNOME", "control.exe", ""},
        {{"gedit"}, "", "unknown.exe", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " on " + c.desktops);
        testenv::Env env;
        FakePath path;
        for (const QString& p : c.programs)
            path.add(p);
        const QString expected =
            QString::fromLatin1(c.expected).replace("%D", plat::windowsPath(path.path()));
        EXPECT_EQ(
            plat::toolCounterpart(QString::fromLatin1(c.tool), path.path(), QString::fromLatin1(c.desktops)),
            expected);
    }
}

} // namespace
