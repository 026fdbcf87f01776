// Launching: command-line splitting, what the real launcher would start, and one real start of
// a script made here, to show that names full of shell characters stay single arguments.
#include "platform/desktop/shell.h"
#include "platform/filesystem/drives.h"
#include "platform/filesystem/errors.h"
#include "platform/formats/codepage.h"
#include "support/linkfixtures.h"
#include "support/scoped.h"
#include "support/testenv.h"
#include "support/waits.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <csignal>
#include <memory>

namespace {

using linkfix::linkWithLocalPath;
using linkfix::linkWithRelativePath;

// ShellTest gives each test the fixture's `env`. Through `env`, drive paths such as C:\WINDOWS map
// to host paths, and the test launcher is installed.
class ShellTest : public testenv::EnvTest {};

using plat::CommandLine;

// One command line, together with the program and the argument list it must split into.
struct SplitCase {
    const char* line;
    const char* program;
    QStringList args;
};

// Blanks and tabs separate words. Quotes group words and are removed. Two quotes in a row inside
// quotes give one literal quote. Backslashes are never escapes. Shell characters are plain text.
// For example, `x.exe a"b c"d e` gives "ab cd" and "e": the quote opens mid-word, and the blank
// between the quotes stays.
TEST(SplitCommandLine, WindowsRules) {
    const SplitCase cases[] = {
        {"C:\\WINDOWS\\notepad.exe C:\\a b.txt", "C:\\WINDOWS\\notepad.exe", {"C:\\a", "b.txt"}},
        {"\"C:\\Program Files\\x.exe\" \"C:\\my docs\\a.txt\" /p",
         "C:\\Program Files\\x.exe",
         {"C:\\my docs\\a.txt", "/p"}},
        // Unquoted, the program ends at the first blank, as Windows reads it.
        {"C:\\Program Files\\x.exe", "C:\\Program", {"Files\\x.exe"}},
        {"   calc.exe   ", "calc.exe", {}},
        {"calc.exe\t-a\t\tb", "calc.exe", {"-a", "b"}},
        // Backslashes are plain characters, also before a quote.
        {"x.exe C:\\dir\\ \"C:\\dir\\\" \\\\server\\share",
         "x.exe",
         {"C:\\dir\\", "C:\\dir\\", "\\\\server\\share"}},
        {"x.exe \"a\"\"b\" \"\"", "x.exe", {"a\"b", ""}},
        {"x.exe a\"b c\"d e", "x.exe", {"ab cd", "e"}},
        {"\"C:\\unterminated quote", "C:\\unterminated quote", {}},
        {"\"C:\\p q\\r.exe\"x y", "C:\\p q\\r.exe", {"x", "y"}},
        {"", "", {}},
        {"x.exe $(rm -rf x) ; `y` 'z z'", "x.exe", {"$(rm", "-rf", "x)", ";", "`y`", "'z", "z'"}},
    };
    // Each line is streamed into the failure message, so a failing case names itself.
    for (const SplitCase& c : cases) {
        const CommandLine cl = plat::splitCommandLine(QString::fromUtf8(c.line));
        EXPECT_EQ(cl.program, QString::fromUtf8(c.program)) << c.line;
        EXPECT_EQ(cl.args, c.args) << c.line;
    }
}

// One Exec line from a desktop entry, and the words it must expand to for one file.
struct ExecCase {
    const char* exec;
    QStringList expected; // "@F" stands for the file, "@U" for its URI
};

// %f/%F give the path and %u/%U give the URI. %i, %c and %k expand to nothing here, and %% gives
// %. A quoted program path stays one word. Backslash escapes inside double quotes are undone.
TEST(ExpandDesktopExec, FieldCodes) {
    // The blank, the semicolon, $(x) and the non-ASCII name check that the file is substituted as
    // one word, uncut and unexpanded.
    const QString file = QStringLiteral("/tmp/a b;$(x)/メモ帳.txt");
    // The expected URI is the fully percent-encoded form, so %U must encode the same way.
    const QString uri = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
    const ExecCase cases[] = {
        {"gedit %U", {"gedit", "@U"}},
        {"mousepad %F", {"mousepad", "@F"}},
        {"vlc --started-from-file %u", {"vlc", "--started-from-file", "@U"}},
        {"app %f --icon-less %i %c %k", {"app", "@F", "--icon-less"}},
        {"app --file=%f --pct=100%%", {"app", "--file=@F", "--pct=100%"}},
        {"\"/opt/my app/run\" -x %F", {"/opt/my app/run", "-x", "@F"}},
        {"sh -c \"echo \\\"$1\\\"\" %f", {"sh", "-c", "echo \"$1\"", "@F"}},
        // No file code: the file goes last.
        {"gnome-calculator", {"gnome-calculator", "@F"}},
    };
    for (const ExecCase& c : cases) {
        QStringList expected;
        // The placeholders are swapped for the real file and URI to build each expected list.
        for (QString w : c.expected)
            expected << w.replace("@F", file).replace("@U", uri);
        EXPECT_EQ(plat::expandDesktopExec(QString::fromUtf8(c.exec), file), expected) << c.exec;
    }
    // With an empty file, %U gives no word at all, and no empty word is appended as a last
    // argument.
    EXPECT_EQ(plat::expandDesktopExec("app %U --new", QString()), QStringList({"app", "--new"}));
}

// The exec bits are ORed into the current permissions, so read/write access from writeFile is
// kept.
void makeExecutable(const QString& host, const QByteArray& content) {
    testenv::writeFile(host, content);
    QFile::setPermissions(host, QFile::permissions(host) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

// An exec bit alone is not enough: the text file with the bit is rejected, while the #! script and
// /bin/sh pass. A folder and a missing path are rejected too.
TEST(IsRunnable, NeedsExecBitAndProgramImage) {
    QTemporaryDir dir;
    const QString script = dir.filePath("s.sh"), noExec = dir.filePath("t.sh"), data = dir.filePath("x.txt");
    makeExecutable(script, "#!/bin/sh\n");
    testenv::writeFile(noExec, "#!/bin/sh\n");
    makeExecutable(data, "just text with an exec bit\n");
    EXPECT_TRUE(plat::isRunnable(script));
    EXPECT_TRUE(plat::isRunnable("/bin/sh"));
    EXPECT_FALSE(plat::isRunnable(noExec));
    EXPECT_FALSE(plat::isRunnable(data));
    EXPECT_FALSE(plat::isRunnable(dir.path()));
    EXPECT_FALSE(plat::isRunnable(dir.filePath("missing")));
}

// ---- what the real launcher starts ----

// Registers test-made handlers with the desktop (in the test program's own XDG folders) and
// takes them away again afterwards.
class LaunchPlanTest : public testenv::EnvTest {
  protected:
    // Holds both handler scripts for the fixture's lifetime, so the handlers exist exactly as long
    // as one test.
    QTemporaryDir tools;
    QString folderHandler, textHandler, mimeapps;
    // The defaults file as it was before SetUp, written back in TearDown so other tests see the
    // user's own associations.
    QByteArray mimeappsBefore;

    // Installs two desktop entries, one for inode/directory and one for text/x-fortran, and makes
    // them the defaults for those types.
    void SetUp() override {
        folderHandler = tools.filePath("folder-handler");
        textHandler = tools.filePath("fortran-editor");
        makeExecutable(folderHandler, "#!/bin/sh\n");
        makeExecutable(textHandler, "#!/bin/sh\n");
        const QString apps = testenv::xdgRoot() + "/data/applications/";
        testenv::writeFile(apps + "zelnori-test-folders.desktop",
                           "[Desktop Entry]\nType=Application\nName=Folders\nExec=" + folderHandler.toUtf8() +
                               " --new-window %U\nMimeType=inode/directory;\n");
        testenv::writeFile(apps + "zelnori-test-fortran.desktop",
                           "[Desktop Entry]\nType=Application\nName=Fortran\nExec=" + textHandler.toUtf8() +
                               " %F\nMimeType=text/x-fortran;\n");
        mimeapps = testenv::xdgRoot() + "/config/mimeapps.list";
        mimeappsBefore = testenv::readFile(mimeapps);
        // The defaults are appended after the earlier content, which keeps it.
        testenv::writeFile(mimeapps, mimeappsBefore + "\n[Default Applications]\n"
                                                      "inode/directory=zelnori-test-folders.desktop\n"
                                                      "text/x-fortran=zelnori-test-fortran.desktop\n");
        // The desktop notices new entries through file monitors on the event loop.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // C:\WINDOWS is a folder, so it must reach the folder handler. The .f90 file must
                // reach the Fortran handler. The loop polls for up to 20 s until both answers come
                // from the new entries.
                return plat::launchPlan("", "C:\\WINDOWS", "", "").program == folderHandler &&
                       plat::launchPlan("", fortranFile(), "", "").program == textHandler;
            },
            20000));
    }

    // Removes both entries and restores the defaults file byte for byte.
    void TearDown() override {
        const QString apps = testenv::xdgRoot() + "/data/applications/";
        QFile::remove(apps + "zelnori-test-folders.desktop");
        QFile::remove(apps + "zelnori-test-fortran.desktop");
        testenv::writeFile(mimeapps, mimeappsBefore);
    }

    // Creates the .f90 document only if it is not there yet, and returns its Windows path. The
    // blank in the name tests single-argument passing.
    QString fortranFile() {
        const QString f = "C:\\SRC\\main prog.f90";
        if (!QFile::exists(env->host(f))) testenv::writeFile(env->host(f), "      PROGRAM MAIN\n      END\n");
        return f;
    }
};

// The entry's %U turns the folder into its file URL. The working folder is the folder itself. The
// "explore" verb and a lower-case path reach the same handler, so the path is matched without
// regard to case.
TEST_F(LaunchPlanTest, FolderGoesToTheDesktopsFolderHandler) {
    const plat::LaunchPlan p = plat::launchPlan("", "C:\\WINDOWS", "", "");
    EXPECT_EQ(p.error, 0);
    EXPECT_EQ(p.program, folderHandler);
    EXPECT_EQ(p.args, QStringList({"--new-window", QUrl::fromLocalFile(env->windowsHost()).toString()}));
    EXPECT_EQ(p.workDir, env->windowsHost());
    EXPECT_EQ(plat::launchPlan("explore", "c:\\windows", "", "").program, folderHandler);
}

// %F gives the host path as a single argument, even though it contains a blank.
TEST_F(LaunchPlanTest, DocumentGoesToItsTypesApplicationAsOneArgument) {
    const QString doc = fortranFile();
    // The directory argument may name a file (the program's own path); the document's folder is used then.
    const plat::LaunchPlan p = plat::launchPlan("open", doc, "", "C:\\WINDOWS\\zns14.ini");
    EXPECT_EQ(p.error, 0);
    EXPECT_EQ(p.program, textHandler);
    EXPECT_EQ(p.args, QStringList({env->host(doc)}));
    EXPECT_EQ(p.workDir, env->host("C:\\SRC"));
    // When the directory argument names an existing folder, that folder becomes the working
    // folder.
    EXPECT_EQ(plat::launchPlan("", doc, "", "C:\\WINDOWS").workDir, env->windowsHost());
}

// Parameters are split by the Windows rules. The quoted Windows path becomes its host path, while
// -v and $HOME pass through as plain text.
TEST_F(LaunchPlanTest, ProgramRunsItselfWithItsWordsAndShortcutsOpenTheirTarget) {
    const QString prog = env->host("C:\\TOOLS\\run me.exe");
    makeExecutable(prog, "#!/bin/sh\n");
    testenv::writeFile(env->host("C:\\DATA\\a b.txt"), "x");
    plat::LaunchPlan p = plat::launchPlan("", "C:\\TOOLS\\run me.exe", "-v \"C:\\DATA\\a b.txt\" $HOME", "");
    EXPECT_EQ(p.error, 0);
    EXPECT_EQ(p.program, prog);
    EXPECT_EQ(p.args, QStringList({"-v", env->host("C:\\DATA\\a b.txt"), "$HOME"}));

    // The link's own argument /x comes before the caller's "extra", as checked below.
    testenv::writeFile(env->host("C:\\LINKS\\prog.lnk"), linkWithLocalPath("C:\\TOOLS\\run me.exe", "/x"));
    // The relative target is resolved from the link's folder C:\LINKS, so it reaches C:\SRC\main
    // prog.f90.
    testenv::writeFile(env->host("C:\\LINKS\\src.lnk"), linkWithRelativePath("..\\SRC\\main prog.f90"));
    testenv::writeFile(env->host("C:\\LINKS\\dir.lnk"), linkWithLocalPath("C:\\WINDOWS", ""));
    // A file that does not parse as a shortcut yields error 11.
    testenv::writeFile(env->host("C:\\LINKS\\bad.lnk"), "garbage");
    // Makes sure the relative link's target exists.
    fortranFile();
    p = plat::launchPlan("", "C:\\LINKS\\prog.lnk", "extra", "");
    EXPECT_EQ(p.program, prog);
    EXPECT_EQ(p.args, QStringList({"/x", "extra"}));
    p = plat::launchPlan("", "C:\\LINKS\\src.lnk", "", "");
    EXPECT_EQ(p.program, textHandler);
    EXPECT_EQ(p.args, QStringList({env->host("C:\\SRC\\main prog.f90")}));
    EXPECT_EQ(plat::launchPlan("", "C:\\LINKS\\dir.lnk", "", "").program, folderHandler);
    EXPECT_EQ(plat::launchPlan("", "C:\\LINKS\\bad.lnk", "", "").error, 11);
}

// A .desktop file opened directly runs its own Exec line. %U with no file drops out, which leaves
// only --go.
TEST_F(LaunchPlanTest, DesktopEntryStartsItsApplication) {
    testenv::writeFile(env->host("C:\\APPS\\folders.desktop"),
                       "[Desktop Entry]\nType=Application\nName=F\nExec=" + folderHandler.toUtf8() +
                           " --go %U\n");
    const plat::LaunchPlan p = plat::launchPlan("", "C:\\APPS\\folders.desktop", "", "");
    EXPECT_EQ(p.error, 0);
    EXPECT_EQ(p.program, folderHandler);
    EXPECT_EQ(p.args, QStringList({"--go"}));
}

// Terminal=true puts a terminal found on PATH in front of the application, followed by that
// terminal's separator words. The cases fix this order: x-terminal-emulator beats gnome-terminal
// and xterm, and gnome-terminal and xfce4-terminal each beat xterm.
TEST_F(LaunchPlanTest, AnApplicationThatRunsInATerminalGetsTheDesktopsTerminal) {
    testenv::writeFile(env->host("C:\\APPS\\vi.desktop"),
                       "[Desktop Entry]\nType=Application\nName=V\nTerminal=true\nExec=" +
                           folderHandler.toUtf8() + " --edit\n");
    struct Case {
        const char* installed; // the terminals on PATH
        const char* chosen;
        QStringList words; // between the terminal and the application
    } cases[] = {
        {"xterm gnome-terminal x-terminal-emulator", "x-terminal-emulator", {"-e"}},
        {"xterm gnome-terminal", "gnome-terminal", {"--"}},
        {"xterm xfce4-terminal", "xfce4-terminal", {"-x"}},
        {"xterm", "xterm", {"-e"}},
        {"", nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.installed);
        QTemporaryDir bin;
        // A fresh folder gets one executable script per installed name. An empty string leaves the
        // folder empty.
        for (const QString& t : QString(c.installed).split(' ', Qt::SkipEmptyParts)) {
            testenv::writeFile(bin.path() + "/" + t, "#!/bin/sh\n");
            QFile::setPermissions(bin.path() + "/" + t, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        // The lambda limits onlyBin to the single launchPlan call, so PATH holds just the fake
        // terminals while the plan is made.
        const plat::LaunchPlan p = [&] {
            const testenv::ScopedEnv onlyBin("PATH", bin.path().toUtf8());
            return plat::launchPlan("", "C:\\APPS\\vi.desktop", "", "");
        }();
        // With no terminal, the plan carries kNoTerminal and no program, and a user message exists
        // for that code.
        if (!c.chosen) {
            EXPECT_EQ(p.error, plat::kNoTerminal) << "none to run it in: said so, not run unseen";
            EXPECT_TRUE(p.program.isEmpty());
            EXPECT_FALSE(plat::shellExecuteFailure(p.error, false).isEmpty());
            continue;
        }
        EXPECT_EQ(p.error, 0);
        EXPECT_EQ(p.program, bin.path() + "/" + c.chosen);
        // The terminal's words come first, then the Exec line's program and its words.
        EXPECT_EQ(p.args, c.words + QStringList({folderHandler, "--edit"}));
    }
}

// The codes follow ShellExecute. 2 is a missing file in an existing folder. 3 is a missing folder,
// an unknown drive or an empty name. 31 is no application for the type, or for the verb (print,
// explore) asked of a text file.
TEST_F(LaunchPlanTest, FailuresGiveShellExecuteCodes) {
    // An extension no handler claims, with non-text bytes, so no application is found for it.
    testenv::writeFile(env->host("C:\\DATA\\thing.zelnoriunknown"), QByteArray("\x01\x02\x03\x00\xff", 5));
    testenv::writeFile(env->host("C:\\DATA\\a.txt"), "x");
    struct Case {
        const char* op;
        const char* file;
        int error;
    } cases[] = {
        {"", "C:\\DATA\\gone.txt", 2},
        {"", "C:\\NOWHERE\\gone.txt", 3},
        {"", "Q:\\x.txt", 3},
        {"", "", 3},
        {"", "C:\\DATA\\thing.zelnoriunknown", 31},
        {"print", "C:\\DATA\\a.txt", 31},
        {"explore", "C:\\DATA\\a.txt", 31},
    };
    for (const Case& c : cases) {
        const plat::LaunchPlan p = plat::launchPlan(c.op, QString::fromUtf8(c.file), "", "");
        EXPECT_EQ(p.error, c.error) << c.op << " " << c.file;
        EXPECT_TRUE(p.program.isEmpty()) << c.file;
    }
}

// shellPlan reads a whole Shell command line. It finds the program regardless of case and converts
// Windows path arguments to host paths. On failure it throws rather than returning an error code.
TEST_F(ShellTest, ShellPlanFindsTheProgramOrRaises) {
    const QString calc = env->host("C:\\WINDOWS\\calc.exe");
    makeExecutable(calc, "#!/bin/sh\n");
    testenv::writeFile(env->host("C:\\WINDOWS\\readme.txt"), "x");
    // Setting the current drive and folder lets the bare name "calc" below resolve in C:\WINDOWS.
    plat::ChDrive("C");
    plat::ChDir("C:\\WINDOWS");

    plat::LaunchPlan p = plat::shellPlan("C:\\WINDOWS\\CALC.exe C:\\WINDOWS\\zns14.ini /x");
    EXPECT_EQ(p.program, calc);
    EXPECT_EQ(p.args, QStringList({env->host("C:\\WINDOWS\\zns14.ini"), QStringLiteral("/x")}));
    // C:\WINDOWS here is both the current folder and the program's folder.
    EXPECT_EQ(p.workDir, env->windowsHost());
    EXPECT_EQ(plat::shellPlan("calc").program, calc); // bare name, current folder, .exe added

    // 53 covers a missing file, a missing folder, an unknown drive or a folder given as the
    // program. 5 covers a file that is not a program and a blank line.
    struct Case {
        const char* line;
        int error;
    } cases[] = {
        {"C:\\WINDOWS\\nothere.exe", 53},
        {"C:\\NOFOLDER\\x.exe /a", 53},
        {"Q:\\x.exe", 53},
        {"C:\\WINDOWS", 53},
        {"C:\\WINDOWS\\readme.txt", 5},
        {"   ", 5},
    };
    for (const Case& c : cases) {
        try {
            plat::shellPlan(QString::fromUtf8(c.line));
            // Reached only when shellPlan did not throw.
            ADD_FAILURE() << "no error for " << c.line;
        } catch (const plat::RuntimeError& e) {
            EXPECT_EQ(e.number(), c.error) << c.line;
        }
    }
}

TEST_F(ShellTest, RealShellRaisesFileNotFoundForAMissingProgram) {
    // Clearing the installed launcher makes launcher() the real one. The env's launcher is put
    // back at the end.
    plat::setLauncher(nullptr);
    try {
        plat::launcher().shell("C:\\WINDOWS\\NOSUCH.exe", 1);
        ADD_FAILURE() << "no error";
    } catch (const plat::RuntimeError& e) {
        EXPECT_EQ(e.number(), plat::ErrFileNotFound);
    }
    // As with ShellExecute, a result of 32 or less means failure.
    EXPECT_LE(plat::launcher().shellExecute("", "C:\\WINDOWS\\NOSUCH.txt", "", "", 1), 32);
    plat::setLauncher(&env->launcher);
}

// The one real start in these tests: a script made here that writes its arguments to a file.
// Names full of shell syntax must arrive as single arguments and nothing else may run.
TEST_F(ShellTest, NamesWithShellSyntaxReachTheProgramAsOneArgument) {
    QTemporaryDir outDir;
    // Every name carries shell syntax that would create one of x1 to x8 if any shell read it. In
    // the document name, &, | and > would create x5, x6 and x7.
    const QString folder = "C:\\dir $(touch x1)";
    const QString script = folder + "\\run; touch x2 `touch x3` 'q'.sh";
    const QString doc = folder + "\\a b;$(touch x4)&x5|x6>x7.txt";
    const QString out = outDir.filePath("args.txt");
    // The script writes to a .part file and then renames it. out therefore appears only once it is
    // complete, and the wait below never reads a half-written file.
    makeExecutable(env->host(script), "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " +
                                          out.toUtf8() + ".part\nmv " + out.toUtf8() + ".part " +
                                          out.toUtf8() + "\n");
    testenv::writeFile(env->host(doc), "x");

    plat::setLauncher(nullptr);
    // Shell takes one command line and returns a task number above 0. ShellExecute takes the file
    // and parameters apart and returns more than 32 on success.
    struct Run {
        const char* how;
        std::function<void()> start;
    } runs[] = {
        {"Shell",
         [&] { EXPECT_GT(plat::launcher().shell("\"" + script + "\" \"" + doc + "\" $(touch x8)", 1), 0); }},
        {"ShellExecute",
         [&] {
             EXPECT_GT(plat::launcher().shellExecute("", script, "\"" + doc + "\" $(touch x8)", "", 3), 32);
         }},
    };
    for (const Run& r : runs) {
        // Removing the old output lets the wait detect only this run's result.
        QFile::remove(out);
        r.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(out); }, 30000)) << r.how;
        EXPECT_EQ(QString::fromUtf8(testenv::readFile(out)), env->host(doc) + "\n$(touch\nx8)\n") << r.how;
    }
    plat::setLauncher(&env->launcher);

    // These are the folders where a stray touch could land: the C: root, the script's folder, the
    // process's current folder and the output folder.
    const QStringList places{env->host("C:\\"), env->host(folder), QDir::currentPath(), outDir.path()};
    for (const QString& place : places) {
        for (const char* name : {"x1", "x2", "x3", "x4", "x5", "x6", "x7", "x8"}) {
            EXPECT_FALSE(QFileInfo::exists(place + "/" + name)) << name << " in " << place.toStdString();
        }
    }
}

// A watched start is reported only when the program could not be started or ended soon with an
// error of its own. One that ran and was ended by a signal (the user or the session ending
// killed it) is not: it did start.
TEST_F(ShellTest, AWatchedProgramIsReportedOnlyForAFailureOfItsOwn) {
    QTemporaryDir dir;
    // Encoded to bytes, so the path can be embedded in the script text below.
    const QByteArray started = QFile::encodeName(dir.filePath("started"));
    const struct {
        const char* what;
        QByteArray script;
        bool killed; // ended with SIGTERM once it runs
        // The codes the callback must receive: none for a clean end, the exit code for an error
        // exit, and -1 when the program could not be started.
        std::vector<int> reports;
    } cases[] = {
        {"ends well at once", "#!/bin/sh\nexit 0\n", false, {}},
        {"ends at once with an error", "#!/bin/sh\nexit 3\n", false, {3}},
        {"cannot be started (its interpreter is missing)", "#!/nonexistent/zelnori-sh\n", false, {-1}},
        {"killed while it runs", "#!/bin/sh\n: > '" + started + "'\nexec sleep 600\n", true, {}},
    };
    plat::setLauncher(nullptr);
    // Restores the env's launcher even when an ASSERT leaves the test early.
    const testenv::Finally back([this] { plat::setLauncher(&env->launcher); });
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own program file, prog1 to prog4.
        const QString program = dir.filePath(QStringLiteral("prog%1").arg(++n));
        makeExecutable(program, c.script);
        std::vector<int> reports;
        // The launcher holds the report until it has seen the program end; then it lets go.
        const auto held = std::make_shared<int>();
        const int task =
            plat::launcher().shellWatched("\"" + plat::windowsPath(program) + "\"", 1,
                                          [&reports, held](int code) { reports.push_back(code); });
        if (c.killed) {
            ASSERT_TRUE(testenv::waitUntil([&] { return QFile::exists(QFile::decodeName(started)); }));
            // The task is used as a pid. Requiring more than 1 keeps kill away from 0 (the process
            // group), -1 (every process) and init.
            ASSERT_GT(task, 1);
            ASSERT_EQ(::kill(pid_t(task), SIGTERM), 0);
        }
        ASSERT_TRUE(testenv::waitUntil([&] { return held.use_count() == 1; }));
        // Lets any report still queued on the event loop arrive before the list is compared.
        testenv::drainEvents();
        EXPECT_EQ(reports, c.reports);
    }
}

} // namespace
