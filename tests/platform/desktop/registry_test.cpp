// The classes root over a fixture MIME database: keys and values, enumeration, reassigning an
// extension (seen at once by the launcher's type lookup) and every refusal leaving no trace.
#include "platform/desktop/registry.h"
#include "platform/desktop/shell.h"
#include "support/mimefixture.h"
#include "support/scoped.h"
#include "support/testenv.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace {

using namespace plat;
using mimefix::fixture;

class RegistryTest : public mimefix::MimeTest {
  protected:
    static QString query(const QString& key, long* result = nullptr) {
        QString v = "untouched";
        const long r = RegQueryValue(HKEY_CLASSES_ROOT, key, &v, 512);
        if (result) *result = r;
        return v;
    }
    static QStringList enumerate(HKEY key) {
        QStringList names;
        QString name;
        for (quint32 i = 0; RegEnumKey(key, i, &name, 512) != ERROR_NO_MORE_ITEMS; ++i)
            names << name;
        return names;
    }
    // RegSetValue, then a wait (bounded) for the database rebuild it starts: the final result.
    static long setAndRebuild(const QString& key, const QString& value) {
        auto rebuilt = std::make_shared<std::optional<long>>();
        const long r =
            RegSetValue(HKEY_CLASSES_ROOT, key, REG_SZ, value, [rebuilt](long x) { *rebuilt = x; });
        if (r != ERROR_SUCCESS) return r;
        if (!QTest::qWaitFor([&] { return rebuilt->has_value(); }, 60000)) return -1;
        return **rebuilt;
    }
    // The program the real launcher would start for a file of that name.
    QString opener(const QString& name) {
        const QString file = "C:\\DATA\\" + name;
        testenv::writeFile(env->host(file), "data");
        return launchPlan("", file, "", "").program;
    }
};

TEST_F(RegistryTest, KeysAndTheirValues) {
    const struct {
        QString key;
        long result;
        QString value;
    } cases[] = {
        {".zdoc", ERROR_SUCCESS, "application/x-zeltest-doc"},
        {".ZDOC", ERROR_SUCCESS, "application/x-zeltest-doc"},
        {".zd2", ERROR_SUCCESS, "application/x-zeltest-doc"},
        {"application/x-zeltest-doc", ERROR_SUCCESS, "ゼル文書"},
        {"text/plain", ERROR_SUCCESS, "平文テキストドキュメント"},
        {"application/x-zeltest-bare", ERROR_SUCCESS, "Zel bare data"}, // no Japanese text
        {"application/x-zeltest-doc\\shell\\open\\command", ERROR_SUCCESS, fixture().doc.command()},
        {"application/x-zeltest-pic\\Shell\\Open\\Command", ERROR_SUCCESS, fixture().pic.command()},
        {"application/x-zeltest-doc\\shell", ERROR_SUCCESS, ""},
        {"application/x-zeltest-bare\\shell\\open\\command", ERROR_FILE_NOT_FOUND, ""},
        {"application/x-zeltest-doc\\shell\\print\\command", ERROR_FILE_NOT_FOUND, ""},
        {".lnk", ERROR_FILE_NOT_FOUND, ""},
        {".nothing", ERROR_FILE_NOT_FOUND, ""},
        {"no/such-type", ERROR_FILE_NOT_FOUND, ""},
    };
    for (const auto& c : cases) {
        long r = -1;
        EXPECT_EQ(query(c.key, &r), c.value) << c.key.toStdString();
        EXPECT_EQ(r, c.result) << c.key.toStdString();
    }
    // A value longer than the buffer is not handed out.
    QString v;
    EXPECT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, "application/x-zeltest-doc", &v, 6), ERROR_MORE_DATA);
    EXPECT_TRUE(v.isEmpty());
}

TEST_F(RegistryTest, EnumerationListsExtensionsThenClassesSorted) {
    const QStringList all{".txt",
                          ".zbare",
                          ".zd2",
                          ".zdoc",
                          ".zpic",
                          "application/x-zeltest-bare",
                          "application/x-zeltest-doc",
                          "application/x-zeltest-hidden",
                          "application/x-zeltest-pic",
                          "text/plain"};
    EXPECT_EQ(enumerate(HKEY_CLASSES_ROOT), all);
    HKEY root = 0;
    ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "", &root), ERROR_SUCCESS);
    EXPECT_EQ(enumerate(root), all);
    QString name;
    EXPECT_EQ(RegEnumKey(root, 5, &name, 10), ERROR_MORE_DATA); // "application/x-zeltest-bare"
    EXPECT_EQ(RegCloseKey(root), ERROR_SUCCESS);
    EXPECT_EQ(RegEnumKey(root, 0, &name, 512), ERROR_INVALID_HANDLE);

    HKEY command = 0;
    ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "application/x-zeltest-doc\\shell", &command), ERROR_SUCCESS);
    EXPECT_EQ(enumerate(command), QStringList{"open"});
    QString value;
    EXPECT_EQ(RegQueryValue(command, "open\\command", &value, 512), ERROR_SUCCESS);
    EXPECT_EQ(value, fixture().doc.command());
    RegCloseKey(command);
    EXPECT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, ".nothing", &command), ERROR_FILE_NOT_FOUND);
}

// A damaged database: lines naming no type ("media/subtype") make no key, so that every key
// listed can be opened.
TEST_F(RegistryTest, DatabaseLinesNamingNoTypeMakeNoKey) {
    QTemporaryDir dir;
    testenv::writeFile(dir.path() + "/globs2", "50:text/plain:*.txt\n50:.bad:*.bd1\n50:a\\b/c:*.bd2\n"
                                               "50:noslash:*.bd3\n50:text/x-ok:*.ok\n50:a/b/c:*.bd4\n"
                                               // a pattern holding ':' names no shorter extension
                                               "80:application/pdf:*.a:b\n80:application/pdf:*.ok:x:cs\n"
                                               "50:text/plain:*.cs:cs\n");
    static const char types[] = "text/plain\n.bad\na\\b/c\nno space/x\n\0\0/x\ntext/x-ok\n/x\nx/\n";
    testenv::writeFile(dir.path() + "/types", QByteArray(types, sizeof types - 1));
    setSystemMimeDirs({dir.path()});
    const testenv::Finally fixtureBack([] { setSystemMimeDirs({fixture().systemDir}); });
    const QStringList keys = enumerate(HKEY_CLASSES_ROOT);
    EXPECT_EQ(keys, (QStringList{".cs", ".ok", ".txt", "text/plain", "text/x-ok"}));
    EXPECT_EQ(query(".ok"), "text/x-ok");
    for (const QString& key : keys) {
        HKEY h = 0;
        EXPECT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, key, &h), ERROR_SUCCESS) << qPrintable(key);
        RegCloseKey(h);
    }
}

TEST_F(RegistryTest, ReassigningAnExtensionIsSeenAtOnceAndCanBeTakenBack) {
    EXPECT_EQ(opener("a.zdoc"), fixture().doc.script);
    ASSERT_EQ(setAndRebuild(".ZDoc", "application/x-zeltest-pic"), ERROR_SUCCESS);
    EXPECT_EQ(query(".zdoc"), "application/x-zeltest-pic");
    EXPECT_EQ(opener("b.zdoc"), fixture().pic.script);
    EXPECT_EQ(query(".zd2"), "application/x-zeltest-doc"); // its sibling stays

    // An extension nobody knew becomes a key; a second one joins the same package.
    ASSERT_EQ(setAndRebuild(".zzz", "text/plain"), ERROR_SUCCESS);
    EXPECT_EQ(query(".zzz"), "text/plain");
    EXPECT_TRUE(enumerate(HKEY_CLASSES_ROOT).contains(".zzz"));
    const QString pkg = QString::fromUtf8(testenv::readFile(package()));
    EXPECT_TRUE(pkg.contains(R"(<glob pattern="*.zdoc" weight="80"/>)")) << pkg.toStdString();
    EXPECT_TRUE(pkg.contains(R"(<glob pattern="*.zzz" weight="80"/>)")) << pkg.toStdString();
    EXPECT_EQ(opener("c.zzz"), fixture().plain.script);

    // An empty class takes our reassignment back.
    ASSERT_EQ(setAndRebuild(".zdoc", ""), ERROR_SUCCESS);
    ASSERT_EQ(setAndRebuild(".zzz", ""), ERROR_SUCCESS);
    EXPECT_EQ(query(".zdoc"), "application/x-zeltest-doc");
    EXPECT_EQ(opener("d.zdoc"), fixture().doc.script);
    long r = 0;
    query(".zzz", &r);
    EXPECT_EQ(r, ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(QFile::exists(package()));
}

TEST_F(RegistryTest, RefusalsWriteNothing) {
    const struct {
        QString key, value;
        long result;
    } cases[] = {
        {"text/plain", "ゼル", ERROR_ACCESS_DENIED},
        {"application/x-zeltest-doc\\shell\\open\\command", "x", ERROR_ACCESS_DENIED},
        {".a\\b", "text/plain", ERROR_ACCESS_DENIED},
        {"DATA.OLD\\readme", "text/plain", ERROR_ACCESS_DENIED},
        {".", "text/plain", ERROR_ACCESS_DENIED},
        {"", "text/plain", ERROR_ACCESS_DENIED},
        {".a*", "text/plain", ERROR_ACCESS_DENIED},
        {".my doc", "text/plain", ERROR_ACCESS_DENIED},
        {".a:b", "application/x-zeltest-pic", ERROR_ACCESS_DENIED}, // would be read back as ".a"
        {".a\x01", "text/plain", ERROR_ACCESS_DENIED},
        {".zdoc", "no/such-type", ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, c.key, REG_SZ, c.value), c.result) << c.key.toStdString();
        EXPECT_FALSE(QDir(plat::userMimeDir()).exists()) << c.key.toStdString();
    }
    EXPECT_EQ(RegSetValue(HKEY(0x1234), ".zdoc", REG_SZ, "text/plain"), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, ADamagedPackageOrAFailedRebuildLosesNothing) {
    // A package we cannot read is left as it is.
    testenv::writeFile(package(), "<mime-info><mime-type type=\"text/plain\"><glob pattern=");
    EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, ".zdoc", REG_SZ, "text/plain"), ERROR_BADDB);
    EXPECT_EQ(testenv::readFile(package()), "<mime-info><mime-type type=\"text/plain\"><glob pattern=");
    clearUserDatabase();

    ASSERT_EQ(setAndRebuild(".zdoc", "text/plain"), ERROR_SUCCESS);
    const QByteArray before = testenv::readFile(package());
    // The database tool cannot be run: the package goes back to what it was.
    QTemporaryDir emptyBin;
    const long r = [&] {
        const testenv::ScopedEnv path("PATH", emptyBin.path().toUtf8());
        return setAndRebuild(".zpic", "text/plain");
    }();
    EXPECT_EQ(r, ERROR_CANTWRITE);
    EXPECT_EQ(testenv::readFile(package()), before);
    EXPECT_EQ(query(".zpic"), "application/x-zeltest-pic");
    EXPECT_EQ(query(".zdoc"), "text/plain");
}

// A kill or a power cut between the package's write and the end of the rebuild leaves the
// database as it was: the next start rebuilds it, and the reassignment counts.
TEST_F(RegistryTest, AReassignmentWhoseRebuildWasStoppedIsRebuiltAtTheNextStart) {
    auto catchUp = [] {
        auto rebuilt = std::make_shared<std::optional<bool>>();
        if (!catchUpTypeDatabase([rebuilt](bool ok) { *rebuilt = ok; })) return false;
        return QTest::qWaitFor([&] { return rebuilt->has_value(); }, 60000) && **rebuilt;
    };
    EXPECT_FALSE(catchUpTypeDatabase()) << "no package, nothing to rebuild";
    ASSERT_EQ(setAndRebuild(".zdoc", "text/plain"), ERROR_SUCCESS);
    EXPECT_FALSE(catchUpTypeDatabase()) << "the database is newer than the package";

    // The package as a reassignment wrote it, and the new file of a later write cut short; the
    // rebuild stopped after some of the database's files (globs2 here) had been written.
    QByteArray changed = testenv::readFile(package());
    changed.replace("text/plain", "application/x-zeltest-pic");
    testenv::writeFile(package(), changed);
    QFile globs(plat::userMimeDir() + "/globs2");
    ASSERT_TRUE(globs.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        globs.setFileTime(QDateTime::currentDateTime().addSecs(1), QFileDevice::FileModificationTime));
    globs.close();
    const QString stale = plat::userMimeDir() + "/packages/.zelnori.xml.zelnori~Ab12Cd";
    testenv::writeFile(stale, "<mime-info");
    EXPECT_EQ(query(".zdoc"), "text/plain");
    EXPECT_TRUE(catchUp());
    EXPECT_EQ(query(".zdoc"), "application/x-zeltest-pic");
    EXPECT_EQ(opener("a.zdoc"), fixture().pic.script);
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_FALSE(catchUpTypeDatabase());

    // The package removed (the last reassignment taken back), the database not rebuilt.
    ASSERT_TRUE(QFile::remove(package()));
    EXPECT_TRUE(catchUp());
    EXPECT_EQ(query(".zdoc"), "application/x-zeltest-doc");
}

// A pipe under the name of our package or of a type's description file holds nothing up (it is
// never opened for reading in a way that waits), and a file far larger than any of them is not
// read: the package is left as it is, the description comes from the next folder.
TEST_F(RegistryTest, APipeOrAnOverLargeFileUnderAnXmlNameHoldsNothingUp) {
    QDir().mkpath(QFileInfo(package()).path());
    ASSERT_EQ(::mkfifo(QFile::encodeName(package()).constData(), 0600), 0);
    EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, ".zdoc", REG_SZ, "text/plain"), ERROR_BADDB);
    EXPECT_TRUE(QFileInfo(package()).exists() && !QFileInfo(package()).isFile()) << "the pipe is left there";
    QFile::remove(package());
    const QByteArray large = "<mime-info>" + QByteArray(2 << 20, ' ') + "</mime-info>";
    testenv::writeFile(package(), large);
    EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, ".zdoc", REG_SZ, "text/plain"), ERROR_BADDB);
    EXPECT_EQ(testenv::readFile(package()), large);
    QFile::remove(package());

    const QString description = plat::userMimeDir() + "/application/x-zeltest-doc.xml";
    QDir().mkpath(QFileInfo(description).path());
    ASSERT_EQ(::mkfifo(QFile::encodeName(description).constData(), 0600), 0);
    EXPECT_EQ(query("application/x-zeltest-doc"), "ゼル文書");
    QFile::remove(description);
    testenv::writeFile(description, "<mime-type><comment xml:lang=\"ja\">大きい</comment>" +
                                        QByteArray(2 << 20, ' ') + "</mime-type>");
    EXPECT_EQ(query("application/x-zeltest-doc"), "ゼル文書");
    clearUserDatabase();
}

// The database tool, here a script of the test's own that waits to be let go, runs while the
// caller goes on: RegSetValue returns with the reassignment written, the rebuild is told later.
TEST_F(RegistryTest, TheRebuildRunsWithoutHoldingUpTheCaller) {
    QTemporaryDir bin;
    testenv::writeFile(bin.path() + "/update-mime-database",
                       "#!/bin/sh\n"
                       "touch \"$(dirname \"$0\")/started\"\n"
                       "while [ ! -e \"$(dirname \"$0\")/go\" ]; do sleep 0.01; done\n"
                       "exit 1\n");
    QFile::setPermissions(bin.path() + "/update-mime-database",
                          QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    auto rebuilt = std::make_shared<std::optional<long>>();
    const long r = [&] {
        const testenv::ScopedEnv path("PATH", (bin.path() + ":/usr/bin:/bin").toUtf8());
        return RegSetValue(HKEY_CLASSES_ROOT, ".zpic", REG_SZ, "text/plain",
                           [rebuilt](long x) { *rebuilt = x; });
    }();
    EXPECT_EQ(r, ERROR_SUCCESS);
    EXPECT_FALSE(rebuilt->has_value());
    EXPECT_TRUE(typeDatabaseRebuilding());
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(bin.path() + "/started"); }, 20000))
        << "the tool runs while the event loop goes on";
    EXPECT_TRUE(QFile(package()).exists()) << "the reassignment is written meanwhile";
    // The tool fails: told, and the reassignment taken back.
    testenv::writeFile(bin.path() + "/go", "");
    EXPECT_TRUE(QTest::qWaitFor([&] { return rebuilt->has_value(); }, 20000));
    EXPECT_EQ(rebuilt->value_or(0), ERROR_CANTWRITE);
    EXPECT_FALSE(typeDatabaseRebuilding());
    EXPECT_FALSE(QFile(package()).exists());
    EXPECT_EQ(query(".zpic"), "application/x-zeltest-pic");
}

} // namespace
