// Locations: a Windows path resolved once for an operation and handed to the file functions.
// A location is a snapshot for one operation: questions are answered as the path was when it was
// resolved; a change made through a location looks at the entry again before it acts.
#include "platform/filesystem/drives.h"
#include "platform/filesystem/errors.h"
#include "platform/filesystem/files.h"
#include "support/testenv.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <sys/stat.h>

namespace {

using testenv::EnvTest;

using testenv::errorOf;

class LocationsTest : public EnvTest {
  protected:
    // Host path below C:\T.
    QString t(const QString& rel = QString()) const {
        return QFileInfo(env->home() + "/drive_c").canonicalFilePath() + "/T" +
               (rel.isEmpty() ? QString() : "/" + rel);
    }
    void file(const QString& rel, const QByteArray& bytes = "x") { testenv::writeFile(t(rel), bytes); }
    void folder(const QString& rel) { ASSERT_TRUE(QDir().mkpath(t(rel))); }
    void link(const QString& target, const QString& rel) { ASSERT_TRUE(QFile::link(target, t(rel))); }
    // GetAttr's answer, or minus the error it raises.
    static int attrOrError(const std::function<int()>& f) {
        try {
            return f();
        } catch (const plat::RuntimeError& e) {
            return -e.number();
        }
    }
};

// Every question a location answers, for a table of paths: what is there, as the path itself
// gives it, whether the location was resolved alone or with the other paths of one load (which
// share drives, folders and listings), and asked again.
TEST_F(LocationsTest, QuestionsAreAnsweredAsForThePathAloneOrWithinALoad) {
    file("a.txt");
    file(".dot");
    file("ro.txt");
    ASSERT_EQ(::chmod(testenv::enc(t("ro.txt")).constData(), 0444), 0);
    file("Sub/inner.txt");
    file("Twins/abc");
    file("Twins/ABC");
    link(t("gone"), "Dangling");
    link(t("Sub"), "ToSub");
    link(t("a.txt"), "ToFile");
    // U: leads to a medium that is not there.
    ASSERT_TRUE(QFile::link(env->home() + "/no-medium", env->home() + "/dosdevices/u:"));
    plat::ChDir("C:\\T");

    constexpr int D = plat::vbDirectory, H = plat::vbHidden, R = plat::vbReadOnly, A = plat::vbArchive;
    constexpr int kNotFound = -plat::ErrFileNotFound, kNoPath = -plat::ErrPathNotFound;
    const struct Case {
        const char* path;
        const char* host; // below C:\T; "-" for none
        int attr;         // GetAttr, or minus its error
        bool link;
        bool dir0, dir62; // DirExists with mask 0 and 62
        bool driveThere, folderThere;
    } cases[] = {
        {"C:\\T\\A.TXT", "a.txt", A, false, true, true, false, false},
        {"c:/t/a.txt", "a.txt", A, false, true, true, false, false},
        {"a.txt", "a.txt", A, false, true, true, false, false}, // against the current folder
        {"C:\\T\\.DOT", ".dot", H | A, false, false, true, false, false},
        {"C:\\T\\RO.TXT", "ro.txt", R | A, false, true, true, false, false},
        {"C:\\T\\sub", "Sub", D, false, false, true, false, false},
        // A folder's entries, as Dir lists them.
        {"C:\\T\\SUB\\", "Sub", D, false, true, true, false, false},
        {"C:\\T\\sub\\INNER.TXT", "Sub/inner.txt", A, false, true, true, false, false},
        {"C:\\T\\twins\\Abc", "Twins/ABC", A, false, true, true, false, false},
        {"C:\\T\\twins\\abc", "Twins/abc", A, false, true, true, false, false},
        {"C:\\T\\DANGLING", "Dangling", A, true, true, true, false, false},
        {"C:\\T\\tosub", "ToSub", D, true, false, true, false, false},
        {"C:\\T\\TOSUB\\inner.txt", "ToSub/inner.txt", A, false, true, true, false, false},
        {"C:\\T\\tofile", "ToFile", A, true, true, true, false, false},
        {"C:\\T\\none.txt", "none.txt", kNotFound, false, false, false, true, true},
        {"C:\\T\\twins\\none", "Twins/none", kNotFound, false, false, false, true, true},
        {"C:\\T\\nofolder\\x.txt", "nofolder/x.txt", kNoPath, false, false, false, true, false},
        {"C:\\T\\A.TXT\\below", "a.txt/below", kNoPath, false, false, false, true, false},
        {"C:\\T\\*.txt", "*.txt", kNotFound, false, true, true, true, true},
        {"C:\\T\\?.TXT", "?.TXT", kNotFound, false, true, true, true, true},
        {"U:\\x.txt", "-", kNoPath, false, false, false, false, false},
        {"Q:\\x.txt", "-", kNoPath, false, false, false, false, false},
    };
    plat::ResolveContext load;
    for (int round = 0; round < 2; ++round)
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.path) + (round ? " again" : ""));
            const plat::Location alone = plat::resolve(k.path);
            const plat::Location shared = plat::resolve(k.path, load);
            for (const plat::Location* loc : {&alone, &shared}) {
                SCOPED_TRACE(loc == &alone ? "alone" : "within a load");
                EXPECT_EQ(loc->host, k.host == QLatin1String("-") ? QString() : t(k.host));
                EXPECT_EQ(loc->host, plat::hostPath(k.path));
                EXPECT_EQ(loc->given, k.path);
                EXPECT_EQ(loc->win, plat::fullPath(k.path));
                EXPECT_EQ(attrOrError([&] { return plat::GetAttr(*loc); }), k.attr);
                EXPECT_EQ(plat::GetAttrOr(*loc, -7), k.attr < 0 ? -7 : k.attr);
                EXPECT_EQ(plat::FolderExists(*loc), k.attr >= 0 && (k.attr & D));
                EXPECT_EQ(plat::IsLink(*loc), k.link);
                EXPECT_EQ(plat::entryExists(*loc), k.attr >= 0);
                EXPECT_EQ(plat::DirExists(*loc, 0), k.dir0);
                EXPECT_EQ(plat::DirExists(*loc, 62), k.dir62);
                EXPECT_EQ(loc->driveThere, k.driveThere);
                EXPECT_EQ(loc->folderThere, k.folderThere);
                // As the path alone gives it.
                EXPECT_EQ(plat::DirExists(*loc, 0), plat::DirExists(k.path, 0));
                EXPECT_EQ(plat::DirExists(*loc, 62), plat::DirExists(k.path, 62));
                EXPECT_EQ(plat::DirExists(*loc, D), plat::DirExists(k.path, D));
                EXPECT_EQ(plat::DirExists(*loc, H), plat::DirExists(k.path, H));
                EXPECT_EQ(plat::IsLink(*loc), plat::IsLink(k.path));
                EXPECT_EQ(plat::entryExists(*loc), plat::entryExists(k.path));
            }
        }
}

// A change made through a location resolved earlier in the operation acts on the entry as it is
// when the change is made: what came, went or changed meanwhile is refused as for a fresh path,
// and nothing is written over or removed unseen.
TEST_F(LocationsTest, AChangeThroughAnEarlierLocationSeesWhatHappenedMeanwhile) {
    using Op = std::function<void(const plat::Location& src, const plat::Location& dst)>;
    const Op name = [](const plat::Location& s, const plat::Location& d) { plat::Name(s, d); };
    const Op copy = [](const plat::Location& s, const plat::Location& d) { plat::FileCopyWhole(s, d); };
    const Op move = [](const plat::Location& s, const plat::Location& d) { plat::MoveFile(s, d); };
    const Op kill = [](const plat::Location& s, const plat::Location&) { plat::Kill(s); };
    const auto readOnly = [this](const QString& rel) { ::chmod(testenv::enc(t(rel)).constData(), 0444); };
    const struct Case {
        const char* what;
        Op op;
        bool dstThere;                   // dst.txt there before the locations are made
        std::function<void()> meanwhile; // after the locations are made
        int error;                       // what the change raises
        std::function<void()> check;     // what must be as it was
    } cases[] = {
        {"a file put under the new name is not renamed over", name, false,
         [this] { file("dst.txt", "newcomer"); }, plat::ErrFileAlreadyExists,
         [this] {
             EXPECT_EQ(testenv::readFile(t("dst.txt")), "newcomer");
             EXPECT_EQ(testenv::readFile(t("src.txt")), "source");
         }},
        {"a folder made under the copy's name is not replaced", copy, false, [this] { folder("dst.txt/in"); },
         plat::ErrPathFileAccess, [this] { EXPECT_TRUE(QFileInfo(t("dst.txt/in")).isDir()); }},
        {"a target made read-only is not copied over", copy, true, [readOnly] { readOnly("dst.txt"); },
         plat::ErrPathFileAccess, [this] { EXPECT_EQ(testenv::readFile(t("dst.txt")), "old"); }},
        {"a read-only file put under the target's name is not moved over", move, false,
         [this, readOnly] {
             file("dst.txt", "newcomer");
             readOnly("dst.txt");
         },
         plat::ErrPathFileAccess,
         [this] {
             EXPECT_EQ(testenv::readFile(t("dst.txt")), "newcomer");
             EXPECT_EQ(testenv::readFile(t("src.txt")), "source");
         }},
        {"a source gone meanwhile is missed, not copied from", copy, false,
         [this] { QFile::remove(t("src.txt")); }, plat::ErrFileNotFound,
         [this] { EXPECT_FALSE(QFileInfo::exists(t("dst.txt"))); }},
        {"a source gone meanwhile is missed, not moved", move, true, [this] { QFile::remove(t("src.txt")); },
         plat::ErrFileNotFound, [this] { EXPECT_EQ(testenv::readFile(t("dst.txt")), "old"); }},
        {"a file made read-only is not removed", kill, false, [readOnly] { readOnly("src.txt"); },
         plat::ErrPathFileAccess, [this] { EXPECT_EQ(testenv::readFile(t("src.txt")), "source"); }},
        {"a folder put under the file's name is not removed", kill, false,
         [this] {
             QFile::remove(t("src.txt"));
             folder("src.txt");
         },
         plat::ErrFileNotFound, [this] { EXPECT_TRUE(QFileInfo(t("src.txt")).isDir()); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        QDir(t()).removeRecursively();
        file("src.txt", "source");
        if (k.dstThere) file("dst.txt", "old");
        const plat::Location src = plat::resolve("C:\\T\\SRC.TXT");
        const plat::Location dst = plat::resolve("C:\\T\\DST.TXT");
        ASSERT_TRUE(src.found);
        k.meanwhile();
        EXPECT_EQ(errorOf([&] { k.op(src, dst); }), k.error);
        k.check();
    }
}

// Within one operation, a location names the place its path was resolved to: a file moved onto
// a location made while the name was free is found there, and a location whose file has moved
// away finds nothing any more.
TEST_F(LocationsTest, ALocationNamesItsPlaceThroughTheMovesOfItsOperation) {
    file("one.txt", "1");
    const plat::Location one = plat::resolve("C:\\T\\ONE.TXT");
    const plat::Location parked = plat::resolve("C:\\T\\.one.del");
    ASSERT_FALSE(parked.found);
    plat::Name(one, parked);
    EXPECT_EQ(testenv::readFile(t(".one.del")), "1");
    // The file is no longer under its first name: the location resolved before says so when a
    // change is made through it, and a fresh one agrees.
    EXPECT_EQ(errorOf([&] { plat::Kill(one); }), plat::ErrFileNotFound);
    EXPECT_FALSE(plat::resolve("C:\\T\\ONE.TXT").found);
    plat::Kill(parked);
    EXPECT_FALSE(QFileInfo::exists(t(".one.del")));
    EXPECT_EQ(QDir(t()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

} // namespace
