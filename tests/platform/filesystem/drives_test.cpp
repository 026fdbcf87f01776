// Drives and paths: the dosdevices layout, Windows <-> host mapping, current drive and folders.
#include "platform/filesystem/drives.h"
#include "platform/filesystem/errors.h"
#include "platform/filesystem/files.h"
#include "platform/formats/codepage.h"
#include "support/scoped.h"
#include "support/testenv.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <optional>

namespace {

using testenv::EnvTest;

using testenv::errorOf;

class DrivesTest : public EnvTest {
  protected:
    QString driveC() const { return QFileInfo(env->home() + "/drive_c").canonicalFilePath(); }
    QString home() const { return QFileInfo(env->home()).canonicalFilePath(); }
};

TEST_F(DrivesTest, DataHomeLayoutIsCreatedOnceAndKept) {
    const QString dd = env->home() + "/dosdevices";
    EXPECT_EQ(QFileInfo(dd + "/c:").symLinkTarget(), driveC());
    EXPECT_EQ(QFile::symLinkTarget(dd + "/z:"), "/");
    EXPECT_TRUE(QFileInfo(env->home() + "/drive_c/WINDOWS/SYSTEM").isDir());
    EXPECT_EQ(plat::driveLetters(), QStringList({"c", "z"}));

    // A second run leaves a drive the user pointed elsewhere alone.
    QTemporaryDir other;
    QFile::remove(dd + "/z:");
    ASSERT_TRUE(QFile::link(other.path(), dd + "/z:"));
    EXPECT_NO_THROW(plat::ensureDataHome());
    EXPECT_EQ(plat::driveRoot('z'), QFileInfo(other.path()).canonicalFilePath());
}

TEST_F(DrivesTest, DrivesTheUserAddsAreSeenAndBrokenOnesAreNot) {
    QTemporaryDir d;
    const QString dd = env->home() + "/dosdevices";
    ASSERT_TRUE(QFile::link(d.path(), dd + "/d:"));
    ASSERT_TRUE(QFile::link(env->home() + "/gone", dd + "/e:"));
    ASSERT_TRUE(QFile::link("/dev/null", dd + "/c::")); // a raw device entry, not a drive
    EXPECT_EQ(plat::driveLetters(), QStringList({"c", "d", "z"}));
    EXPECT_EQ(plat::driveRoot('D'), QFileInfo(d.path()).canonicalFilePath());
    EXPECT_TRUE(plat::driveRoot('e').isEmpty());
    EXPECT_TRUE(plat::hostPath("E:\\x").isEmpty());
}

// A stick plugged in or a share mounted during the session leaves dosdevices/ as it was: the
// drive is there as soon as its folder is, and away as soon as its folder goes.
TEST_F(DrivesTest, AMediumThatComesOrGoesDuringTheSessionIsSeenAtOnce) {
    QTemporaryDir media;
    const QString mounts = QFileInfo(media.path()).canonicalFilePath();
    // e: leads to where the stick is mounted; the mount point itself is a link, as a
    // desktop's /media/<label> that is made again at each plugging.
    ASSERT_TRUE(QFile::link(mounts + "/stick", env->home() + "/dosdevices/e:"));
    const auto plug = [&](const QString& at) {
        QFile::remove(mounts + "/stick");
        return QDir().mkpath(mounts + "/" + at + "/MUSIC") &&
               QFile::link(mounts + "/" + at, mounts + "/stick");
    };
    EXPECT_FALSE(plat::driveReady('e'));
    EXPECT_TRUE(plat::hostPath("E:\\MUSIC").isEmpty());
    EXPECT_EQ(plat::driveLetters(), QStringList({"c", "z"}));

    ASSERT_TRUE(plug("one"));
    EXPECT_TRUE(plat::driveReady('e'));
    EXPECT_EQ(plat::hostPath("e:\\music"), mounts + "/one/MUSIC");
    EXPECT_EQ(plat::driveLetters(), QStringList({"c", "e", "z"}));

    // Plugged out, then in again where the desktop mounts it this time.
    ASSERT_TRUE(QDir(mounts + "/one").removeRecursively());
    EXPECT_FALSE(plat::driveReady('e'));
    ASSERT_TRUE(plug("two"));
    EXPECT_TRUE(plat::driveReady('E'));
    EXPECT_EQ(plat::hostPath("E:\\MUSIC"), mounts + "/two/MUSIC");

    // Within a scope the table is still checked once; the next look-up after it sees the change.
    ASSERT_TRUE(QDir(mounts + "/two").removeRecursively());
    EXPECT_FALSE(plat::driveReady('e'));
    {
        const plat::LookupScope scope;
        EXPECT_FALSE(plat::driveReady('e'));
        ASSERT_TRUE(plug("three"));
        EXPECT_FALSE(plat::driveReady('e'));
    }
    EXPECT_TRUE(plat::driveReady('e'));
    EXPECT_EQ(plat::hostPath("E:\\MUSIC"), mounts + "/three/MUSIC");
}

TEST_F(DrivesTest, WindowsPathsMapToHostPaths) {
    testenv::writeFile(env->home() + "/drive_c/WINDOWS/calc.exe", "MZ");
    testenv::writeFile(env->home() + "/drive_c/WINDOWS/SYSTEM/shell32.dll", "x");
    testenv::writeFile(env->home() + "/drive_c/Program Files/Ab,c \"q\"/x.txt", "x");
    testenv::writeFile(env->home() + "/drive_c/Twins/abc", "x");
    testenv::writeFile(env->home() + "/drive_c/Twins/ABC", "x");
    ASSERT_TRUE(QFile::link(env->home() + "/drive_c/gone", env->home() + "/drive_c/WINDOWS/Dangling"));
    ASSERT_TRUE(QFile::link(env->home() + "/drive_c/WINDOWS/SYSTEM", env->home() + "/drive_c/SysLink"));
    const QString c = driveC();
    struct Case {
        const char* win;
        QString host;
    } cases[] = {
        {"C:\\", c},
        {"C:\\WINDOWS", c + "/WINDOWS"},
        {"c:/windows/system", c + "/WINDOWS/SYSTEM"},
        {"C:\\WINDOWS\\CALC.exe", c + "/WINDOWS/calc.exe"},
        {"C:\\PROGRAM FILES\\ab,C \"Q\"\\X.TXT", c + "/Program Files/Ab,c \"q\"/x.txt"},
        // Missing parts are kept as written, even below a matched part.
        {"C:\\windows\\New Folder\\Sub\\a.TXT", c + "/WINDOWS/New Folder/Sub/a.TXT"},
        {"C:\\WINDOWS\\SYSTEM\\..\\.\\calc.EXE", c + "/WINDOWS/calc.exe"},
        {"C:\\windows\\system\\shell32.dll", c + "/WINDOWS/SYSTEM/shell32.dll"},
        {"C:\\WINDOWS\\SYSTEM\\SHELL32.DLL", c + "/WINDOWS/SYSTEM/shell32.dll"},
        {"C:\\windows\\system\\gone.dll", c + "/WINDOWS/SYSTEM/gone.dll"},
        // Nothing is looked up below a file.
        {"C:\\WINDOWS\\calc.exe\\x", c + "/WINDOWS/calc.exe/x"},
        {"C:\\windows\\CALC.EXE\\x", c + "/WINDOWS/calc.exe/x"},
        // Names that differ only in case: the one as written, else the first by name.
        {"C:\\twins\\abc", c + "/Twins/abc"},
        {"C:\\twins\\ABC", c + "/Twins/ABC"},
        {"C:\\twins\\Abc", c + "/Twins/ABC"},
        // A link whose target is gone is there; one to a folder leads into it.
        {"C:\\windows\\dangling", c + "/WINDOWS/Dangling"},
        {"C:\\syslink\\SHELL32.dll", c + "/SysLink/shell32.dll"},
        {"Z:\\usr\\bin", "/usr/bin"},
        {"z:\\", "/"},
        {"Q:\\anything", ""},
        {"Q:\\", ""},
    };
    // The same answers while look-ups are remembered, asked once and again.
    for (const bool remembered : {false, true}) {
        std::optional<plat::LookupScope> scope;
        if (remembered) scope.emplace();
        for (int round = 0; round < (remembered ? 2 : 1); ++round)
            for (const Case& k : cases)
                EXPECT_EQ(plat::hostPath(k.win), k.host) << k.win << (remembered ? " remembered" : "");
    }
}

TEST_F(DrivesTest, RememberedLookUpsNeverOutliveTheirScopeNorTheProgramsOwnChanges) {
    const QString c = driveC();
    testenv::writeFile(c + "/DATA/old.txt", "x");
    EXPECT_EQ(plat::LookupScope::current(), 0u);
    quint64 first = 0;
    {
        plat::LookupScope outer;
        first = plat::LookupScope::current();
        EXPECT_NE(first, 0u);
        EXPECT_EQ(plat::hostPath("C:\\data\\NEW.TXT"), c + "/DATA/NEW.TXT");
        EXPECT_FALSE(plat::DirExists("C:\\data\\new.txt", 62));
        {
            // A scope within a scope shares what it finds.
            plat::LookupScope inner;
            EXPECT_EQ(plat::LookupScope::current(), first);
        }
        EXPECT_EQ(plat::LookupScope::current(), first);
        // What the program itself writes, moves or removes is seen at once.
        plat::writeTextFile("C:\\DATA\\New.txt", {"x"});
        EXPECT_EQ(plat::hostPath("C:\\data\\NEW.TXT"), c + "/DATA/New.txt");
        EXPECT_TRUE(plat::DirExists("C:\\data\\new.txt", 62));
        plat::Name("C:\\DATA\\New.txt", "C:\\DATA\\moved.txt");
        EXPECT_FALSE(plat::DirExists("C:\\data\\new.txt", 62));
        EXPECT_EQ(plat::hostPath("C:\\DATA\\MOVED.TXT"), c + "/DATA/moved.txt");
        plat::MkDir("C:\\DATA\\Sub");
        EXPECT_EQ(plat::GetAttr("C:\\data\\sub"), plat::vbDirectory);
        plat::Kill("C:\\DATA\\moved.txt");
        EXPECT_FALSE(plat::DirExists("C:\\data\\moved.txt", 62));
        EXPECT_EQ(plat::hostPath("C:\\DATA\\OLD.TXT"), c + "/DATA/old.txt");
        // Made behind the program's back while the scope is open.
        testenv::writeFile(c + "/DATA/Later.txt", "x");
        EXPECT_TRUE(QFile::remove(c + "/DATA/old.txt"));
    }
    // Once the scope has ended every answer is fresh.
    EXPECT_EQ(plat::LookupScope::current(), 0u);
    EXPECT_EQ(plat::hostPath("C:\\data\\LATER.TXT"), c + "/DATA/Later.txt");
    EXPECT_TRUE(plat::DirExists("C:\\data\\later.txt", 62));
    EXPECT_FALSE(plat::DirExists("C:\\data\\old.txt", 62));
    // A new scope remembers afresh.
    plat::LookupScope again;
    EXPECT_NE(plat::LookupScope::current(), first);
    EXPECT_EQ(plat::hostPath("C:\\DATA\\later.TXT"), c + "/DATA/Later.txt");
    EXPECT_FALSE(plat::DirExists("C:\\data\\old.txt", 62));
}

// A load over targets in many folders answers every one of them, holds only so many folders
// open at once, and lets go of all of them when it ends.
TEST_F(DrivesTest, ALoadOverManyFoldersHoldsFewOpenAndReleasesThemAll) {
    const auto openFiles = [] {
        return QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System).size();
    };
    const QString c = driveC();
    constexpr int kFolders = 150;
    for (int i = 0; i < kFolders; ++i)
        testenv::writeFile(c + QStringLiteral("/MANY/F%1/t.txt").arg(i), "x");
    const qsizetype before = openFiles();
    {
        const plat::LookupScope scope;
        for (int round = 0; round < 2; ++round)
            for (int i = 0; i < kFolders; ++i) {
                EXPECT_TRUE(plat::DirExists(QStringLiteral("C:\\many\\f%1\\T.TXT").arg(i), 62)) << i;
                EXPECT_FALSE(plat::DirExists(QStringLiteral("C:\\many\\f%1\\gone.txt").arg(i), 62)) << i;
            }
        EXPECT_LE(openFiles(), before + 64 + 2);
    }
    EXPECT_EQ(openFiles(), before);
}

TEST_F(DrivesTest, HostPathsMapBackByTheLongestDrive) {
    const QString c = driveC();
    struct Case {
        QString host;
        const char* win;
    } cases[] = {
        {c + "/WINDOWS/zns14.ini", "C:\\WINDOWS\\zns14.ini"}, // need not exist
        {c + "/WINDOWS", "C:\\WINDOWS"},
        {c, "C:\\"},
        {c + "/WINDOWS/SYSTEM/../a b.txt", "C:\\WINDOWS\\a b.txt"},
        {"/usr/share", "Z:\\usr\\share"},
        {"/", "Z:\\"},
        // The data home itself is not on drive C.
        {home() + "/dosdevices", nullptr},
        // Through the drive link: the canonical path decides.
        {env->home() + "/dosdevices/c:/WINDOWS", "C:\\WINDOWS"},
    };
    for (const Case& k : cases) {
        if (k.win)
            EXPECT_EQ(plat::windowsPath(k.host), k.win) << k.host.toStdString();
        else
            EXPECT_EQ(plat::windowsPath(k.host), "Z:" + QString(home() + "/dosdevices").replace('/', '\\'));
    }

    // A drive nested inside another wins for what lies under it.
    ASSERT_TRUE(QFile::link("../drive_c/WINDOWS", env->home() + "/dosdevices/w:"));
    EXPECT_EQ(plat::windowsPath(c + "/WINDOWS/SYSTEM/x.dll"), "W:\\SYSTEM\\x.dll");
    EXPECT_EQ(plat::windowsPath(c + "/autoexec.bat"), "C:\\autoexec.bat");
    EXPECT_EQ(plat::hostPath("W:\\system"), c + "/WINDOWS/SYSTEM");
}

TEST_F(DrivesTest, PathsOfVeryManyPartsMapBothWays) {
    // Each part is looked up once, in the folder found so far; nothing below a missing part is
    // looked up at all. A path of many parts maps in time that grows with its length.
    QString win = QStringLiteral("c:\\windows\\system");
    QString host = driveC() + "/WINDOWS/SYSTEM";
    QString back = QStringLiteral("C:\\WINDOWS\\SYSTEM");
    for (int i = 0; i < 300000; ++i) {
        win += QStringLiteral("\\Dir");
        host += QStringLiteral("/Dir");
        back += QStringLiteral("\\Dir");
    }
    win += QStringLiteral("\\x.ico");
    host += QStringLiteral("/x.ico");
    back += QStringLiteral("\\x.ico");
    EXPECT_EQ(plat::hostPath(win), host);
    EXPECT_EQ(plat::windowsPath(host), back);
    EXPECT_FALSE(plat::DirExists(win, 62));
    EXPECT_EQ(plat::GetAttrOr(win, -1), -1);
}

TEST_F(DrivesTest, SystemFoldersAndProgramFolder) {
    EXPECT_EQ(plat::GetWindowsDirectory(), "C:\\WINDOWS");
    EXPECT_EQ(plat::GetSystemDirectory(), "C:\\WINDOWS\\SYSTEM");
    EXPECT_TRUE(QFileInfo(plat::hostPath(plat::GetSystemDirectory())).isDir());
    const QString app = plat::AppPath();
    EXPECT_TRUE(app.startsWith("Z:\\")) << app.toStdString();
    EXPECT_EQ(QFileInfo(plat::hostPath(app)).canonicalFilePath(),
              QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath());
}

TEST_F(DrivesTest, RelativePathsFollowTheCurrentDriveAndFolder) {
    EXPECT_EQ(plat::CurDir(), "C:\\");
    plat::ChDir("c:\\windows");
    EXPECT_EQ(plat::CurDir(), "C:\\windows");
    struct Case {
        const char* in;
        const char* full;
    } onC[] = {
        {"zns14.ini", "C:\\windows\\zns14.ini"},
        {".", "C:\\windows"},
        {"..", "C:\\"},
        {"..\\..\\..", "C:\\"},
        {"SYSTEM\\..\\znP1.ini", "C:\\windows\\znP1.ini"},
        {"\\AUTOEXEC.BAT", "C:\\AUTOEXEC.BAT"},
        {"SYSTEM/", "C:\\windows\\SYSTEM"},
        {"C:zns14.ini", "C:\\windows\\zns14.ini"},
        {"z:bin", "Z:\\bin"},
        {"D:\\x\\..\\y", "D:\\y"},
        // Nearly full forms: each differs from the full form in one point.
        {"C:\\A\\b.txt", "C:\\A\\b.txt"},
        {"C:\\", "C:\\"},
        {"c:\\A", "C:\\A"},
        {"C:\\A\\", "C:\\A"},
        {"C:\\A\\\\b", "C:\\A\\b"},
        {"C:\\A/b", "C:\\A\\b"},
        {"C:\\A\\.", "C:\\A"},
        {"C:\\A\\..", "C:\\"},
        {"C:\\.\\A", "C:\\A"},
        {"C:\\..a\\.b", "C:\\..a\\.b"},
        {"C:A", "C:\\windows\\A"},
    };
    for (const Case& k : onC)
        EXPECT_EQ(plat::fullPath(k.in), k.full) << k.in;
    EXPECT_EQ(plat::hostPath("zns14.ini"), driveC() + "/WINDOWS/zns14.ini");

    // ChDir on another drive keeps the current drive; ChDrive then picks up its folder.
    plat::ChDir("Z:\\usr");
    EXPECT_EQ(plat::CurDir(), "C:\\windows");
    EXPECT_EQ(plat::CurDir("z"), "Z:\\usr");
    EXPECT_EQ(plat::fullPath("z:bin"), "Z:\\usr\\bin");
    plat::ChDrive("Z:\\whatever");
    EXPECT_EQ(plat::CurDir(), "Z:\\usr");
    EXPECT_EQ(plat::fullPath("share"), "Z:\\usr\\share");
    EXPECT_EQ(plat::fullPath("\\etc"), "Z:\\etc");
    plat::ChDrive("c");
    EXPECT_EQ(plat::fullPath("x"), "C:\\windows\\x");
    plat::ChDrive("");
    EXPECT_EQ(plat::CurDir(), "C:\\windows");

    plat::resetCurrentDirs();
    EXPECT_EQ(plat::CurDir(), "C:\\");
    EXPECT_EQ(plat::CurDir("Z:"), "Z:\\");
}

TEST_F(DrivesTest, MissingDrivesAndFoldersRaiseTheRuntimeNumbers) {
    testenv::writeFile(env->home() + "/drive_c/file.txt", "x");
    struct Case {
        const char* what;
        std::function<void()> call;
        int number;
    } cases[] = {
        {"ChDrive to no drive", [] { plat::ChDrive("q"); }, plat::ErrDeviceUnavailable},
        {"ChDir on no drive", [] { plat::ChDir("Q:\\"); }, plat::ErrDeviceUnavailable},
        {"CurDir of no drive", [] { plat::CurDir("q"); }, plat::ErrDeviceUnavailable},
        {"ChDir to a missing folder", [] { plat::ChDir("C:\\nope"); }, plat::ErrPathNotFound},
        {"ChDir to a file", [] { plat::ChDir("C:\\file.txt"); }, plat::ErrPathNotFound},
    };
    for (const Case& k : cases)
        EXPECT_EQ(errorOf(k.call), k.number) << k.what;
    // Failures change nothing.
    EXPECT_EQ(plat::CurDir(), "C:\\");
}

TEST_F(DrivesTest, DataHomeFollowsXdgWhenNotSet) {
    {
        const testenv::Finally homeBack([this] { plat::setDataHome(env->home()); });
        {
            const testenv::ScopedEnv xdg("XDG_DATA_HOME", QByteArray("/some/where"));
            plat::setDataHome(QString());
            EXPECT_EQ(plat::dataHome(), "/some/where/zelnori");
        }
        const testenv::ScopedEnv xdg("XDG_DATA_HOME", QByteArray("relative/is/ignored"));
        EXPECT_EQ(plat::dataHome(), QDir::homePath() + "/.local/share/zelnori");
    }
    EXPECT_EQ(plat::hostPath("C:\\"), driveC());
}

} // namespace
