// FindExecutable against a desktop of our own: a fixture editor that opens text/plain, a type
// whose default program is not installed, and files of other kinds.
#include "platform/desktop/shell.h"
#include "platform/filesystem/drives.h"
#include "support/testenv.h"
#include "support/waits.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class FindExecutableTest : public testenv::EnvTest {
  protected:
    // The desktop is set up once: GIO reads it once and afterwards only learns of changes
    // through its file monitors.
    static void SetUpTestSuite() {
        bin_ = new QTemporaryDir;
        editor_ = bin_->path() + "/zelfixedit";
        testenv::writeFile(editor_, "#!/bin/sh\nexit 0\n");
        QFile::setPermissions(editor_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString apps = testenv::xdgRoot() + "/data/applications/";
        testenv::writeFile(apps + "zelfixedit.desktop",
                           ("[Desktop Entry]\nType=Application\nName=Fixture editor\nExec=\"" + editor_ +
                            "\" %f\nMimeType=text/plain;\n")
                               .toUtf8());
        testenv::writeFile(apps + "zelghost.desktop",
                           "[Desktop Entry]\nType=Application\nName=Not installed\n"
                           "Exec=/nonexistent/zelghost %f\nMimeType=image/png;\n");
        // Two applications started through one shared wrapper, as Flatpak's are.
        wrapper_ = bin_->path() + "/zelwrap";
        testenv::writeFile(wrapper_, "#!/bin/sh\nexit 0\n");
        QFile::setPermissions(wrapper_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        for (const char* id : {"a", "b"})
            testenv::writeFile(apps + "zelwrap-" + id + ".desktop",
                               ("[Desktop Entry]\nType=Application\nName=Wrapped " + QString::fromLatin1(id) +
                                "\nExec=\"" + wrapper_ + "\" run org.zel." + id + " %f\nIcon=zel-" + id +
                                "\n")
                                   .toUtf8());
        testenv::writeFile(
            testenv::xdgRoot() + "/config/mimeapps.list",
            "[Default Applications]\ntext/plain=zelfixedit.desktop\nimage/png=zelghost.desktop\n"
            "text/html=zelwrap-a.desktop\napplication/json=zelwrap-b.desktop\n");
    }
    static void TearDownTestSuite() {
        delete bin_;
        bin_ = nullptr;
    }

    void SetUp() override {
        // If GIO had read the desktop before this suite wrote it, its monitors bring the
        // change in shortly; wait for that rather than race it.
        const QString probe = put("C:\\PROBE\\probe.txt", "probe\n");
        ASSERT_TRUE(testenv::waitUntil([&] { return !plat::FindExecutable(probe).isEmpty(); }, 20000))
            << "the desktop did not take the fixture's application entries";
    }

    QString put(const QString& winPath, const QByteArray& bytes) {
        testenv::writeFile(env->host(winPath), bytes);
        return winPath;
    }

    static QTemporaryDir* bin_;
    static QString editor_;
    static QString wrapper_;
};

QTemporaryDir* FindExecutableTest::bin_ = nullptr;
QString FindExecutableTest::editor_;
QString FindExecutableTest::wrapper_;

TEST_F(FindExecutableTest, TextFileOpensWithTheDefaultEditor) {
    const QString expected = plat::windowsPath(editor_);
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_TRUE(expected.startsWith("Z:\\")) << expected.toStdString();
    EXPECT_EQ(plat::FindExecutable(put("C:\\DOCS\\readme.txt", "hello\r\n")), expected);
    // The type is known by content too: a text file without an extension.
    EXPECT_EQ(plat::FindExecutable(put("C:\\DOCS\\NOTES", "plain words\nmore words\n")), expected);
    // A kind of text without a program of its own opens with the program for text.
    EXPECT_EQ(plat::FindExecutable(put("C:\\DOCS\\table.csv", "a,b\n1,2\n")), expected);
}

TEST_F(FindExecutableTest, NoProgramGivesEmpty) {
    put("C:\\DOCS\\blob.zzq", QByteArray("\x00\x01\x02\x03\xff\xfe\x00\x10", 8).repeated(64));
    put("C:\\DOCS\\photo.png", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, '\0'));
    QDir().mkpath(env->host("C:\\DOCS\\SUB"));
    const struct {
        const char* file;
        const char* why;
    } cases[] = {
        {"C:\\DOCS\\blob.zzq", "a type without an application"},
        {"C:\\DOCS\\photo.png", "a default program that is not installed"},
        {"C:\\DOCS\\SUB", "a folder"},
        {"C:\\DOCS", "a folder"},
        {"C:\\DOCS\\missing.txt", "a missing file"},
        {"Q:\\NODRIVE\\x.txt", "a missing drive"},
        {"", "no name"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plat::FindExecutable(c.file), QString()) << c.why << ": " << c.file;
}

TEST_F(FindExecutableTest, ProgramsOpenThemselves) {
    const QString exe = put("C:\\APPS\\TOOL.EXE", "MZ");
    EXPECT_EQ(plat::FindExecutable(exe), plat::windowsPath(env->host(exe)));
    EXPECT_EQ(plat::FindExecutable(plat::windowsPath(editor_)), plat::windowsPath(editor_));
}

TEST_F(FindExecutableTest, AnExecuteBitAloneMakesNoProgram) {
    // vfat, NTFS and SMB mounts give every file the execute bit.
    const QString text = put("C:\\MOUNT\\readme.txt", "hello\r\n");
    const QString script = put("C:\\MOUNT\\run.sh", "#!/bin/sh\nexit 0\n");
    for (const QString& f : {text, script})
        QFile::setPermissions(env->host(f), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(plat::FindExecutable(text), plat::windowsPath(editor_));
    EXPECT_EQ(plat::FindExecutable(script), script);
}

TEST_F(FindExecutableTest, ProgramIconComesFromTheDefaultApplicationsEntry) {
    const QString apps = testenv::xdgRoot() + "/data/applications/";
    const struct {
        QString file;
        QString program; // FindExecutable
        QString iconFile;
    } cases[] = {
        {put("C:\\DOCS\\page.html", "<html><body>x</body></html>\n"), plat::windowsPath(wrapper_),
         plat::windowsPath(apps + "zelwrap-a.desktop")},
        {put("C:\\DOCS\\data.json", "{\"a\": 1}\n"), plat::windowsPath(wrapper_),
         plat::windowsPath(apps + "zelwrap-b.desktop")},
        {put("C:\\DOCS\\memo.txt", "memo\n"), plat::windowsPath(editor_),
         plat::windowsPath(apps + "zelfixedit.desktop")},
        {put("C:\\APPS\\TOOL.EXE", "MZ"), "C:\\APPS\\TOOL.EXE", "C:\\APPS\\TOOL.EXE"},
        {put("C:\\DOCS\\blob.zzq", QByteArray("\x00\x01\xff", 3).repeated(40)), QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        EXPECT_EQ(plat::FindExecutable(c.file), c.program);
        EXPECT_EQ(plat::FindProgramIconFile(c.file), c.iconFile);
    }
}

} // namespace
