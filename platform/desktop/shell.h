#pragma once
// The shell: which program opens a file, opening targets and starting programs.
//
// FindExecutable is answered from the desktop's own data (GIO: shared-mime-info, mimeapps.list,
// .desktop files) and is real in tests. Opening and starting reach outside the program, so they
// go through the Launcher service, which tests replace with RecordingLauncher.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace plat {

enum ShowWindow { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3 };

// FindExecutableA: full path (Windows form, Z:\usr\bin\gedit) of the program that opens the file;
// empty for folders, for types without an application and for a path that does not exist.
QString FindExecutable(const QString& winFile);
// The file that carries the icon of the program that opens a file, for ExtractIcon: the file
// itself when it is a program, else the desktop entry of its default application (Windows
// form); empty when FindExecutable finds nothing.
QString FindProgramIconFile(const QString& winFile);

// The Exec line of the desktop's default application for a type ("text/plain"); empty when
// the type has none.
QString defaultAppCommandLine(const QString& contentType);

// A Windows-style command line split into the program and its words, no shell involved:
// "C:\WINDOWS\notepad.exe C:\a b.txt" -> program C:\WINDOWS\notepad.exe, words; quotes group.
struct CommandLine {
    QString program;
    QStringList args;
};
CommandLine splitCommandLine(const QString& commandLine);

// What the real launcher starts for ShellExecute: a host program and its words, started
// detached and never through a shell. error is 0, or the failure code ShellExecute returns
// (2 file not found, 3 path not found, 11 unreadable shortcut, 31 no application,
// kNoTerminal an application that runs in a terminal where no terminal is installed).
// An application that runs in a terminal is started in the desktop's terminal.
constexpr int kNoTerminal = 27;
struct LaunchPlan {
    int error = 0;
    QString program; // host path
    QStringList args;
    QString workDir; // host path
};
LaunchPlan launchPlan(const QString& operation, const QString& winFile, const QString& parameters,
                      const QString& directory);
// What the real launcher starts for Shell(commandLine). Throws RuntimeError 53 when the program
// does not exist, 5 when it is not a program.
LaunchPlan shellPlan(const QString& commandLine);

// The words of a desktop entry's Exec line with its field codes filled for one file (host path;
// empty for none). A line without a file code gets the file appended.
QStringList expandDesktopExec(const QString& exec, const QString& hostFile);
// The same with the text that stands for the file's URI given.
QStringList expandDesktopExec(const QString& exec, const QString& hostFile, const QString& uri);
// Whether a host file runs by itself: executable bit and an ELF image or a "#!" script.
bool isRunnable(const QString& hostFile);

class Launcher {
  public:
    virtual ~Launcher() = default;
    // ShellExecuteA(hwnd, NULL/"open", file, params, dir, show). Returns > 32 on success.
    virtual int shellExecute(const QString& operation, const QString& file, const QString& parameters,
                             const QString& directory, int showCmd) = 0;
    // The runtime's Shell(commandLine, windowStyle): returns a task id (> 0), throws RuntimeError 53
    // when the program does not exist.
    virtual int shell(const QString& commandLine, int windowStyle) = 0;
    // Shell(), and the program is watched without waiting for it: when it ends with a failure
    // soon after its start (a program that cannot do what it was started for ends at once),
    // `failed` is called later on the interface thread with its exit code (-1: it could not be
    // started). A failure is a nonzero exit status: a program ended by a signal (killed, or
    // crashed) is not reported, nor is one that fails after running a while.
    virtual int shellWatched(const QString& commandLine, int windowStyle,
                             const std::function<void(int exitCode)>& failed) = 0;
    // ShellExecute(), and what it starts is watched as shellWatched() watches (a file manager
    // called through xdg-open that finds nothing to open a folder with, say).
    virtual int shellExecuteWatched(const QString& operation, const QString& file, const QString& parameters,
                                    const QString& directory, int showCmd,
                                    const std::function<void(int exitCode)>& failed) = 0;
};

// The reason for a ShellExecute failure code, as a sentence for a message box. `folder` tells
// a folder from a file for the missing application.
QString shellExecuteFailure(int code, bool folder);
// The reason a watched program gave by its exit code: the stand-ins of the data home end with
// xdg-open's codes.
QString watchedFailure(int exitCode);

Launcher& launcher();
void setLauncher(Launcher* l); // not owned; nullptr restores the real one

class RecordingLauncher : public Launcher {
  public:
    struct Exec {
        QString operation, file, parameters, directory;
        int showCmd;
    };
    struct ShellCall {
        QString commandLine;
        int windowStyle;
    };
    std::vector<Exec> executed;
    std::vector<ShellCall> shelled;
    int shellExecuteResult = 42;
    // shell raises the errors the real launcher raises for its command line (a program that is
    // missing or cannot run) before recording it.
    bool checkPrograms = false;
    int shellError = 0; // when not 0, shell() records the call and raises this error
    // When not 0, a program started by shellWatched "ends" with this code: the failure is reported
    // through the event loop, as the real program's end is.
    int watchedExitCode = 0;
    int shellExecute(const QString& operation, const QString& file, const QString& parameters,
                     const QString& directory, int showCmd) override;
    int shell(const QString& commandLine, int windowStyle) override;
    int shellWatched(const QString& commandLine, int windowStyle,
                     const std::function<void(int exitCode)>& failed) override;
    int shellExecuteWatched(const QString& operation, const QString& file, const QString& parameters,
                            const QString& directory, int showCmd,
                            const std::function<void(int exitCode)>& failed) override;
};

} // namespace plat
