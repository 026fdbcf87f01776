#pragma once
// A small MIME database of our own for the tests of file types: three types with extensions
// and applications, one with an extension and no application, one with neither. It stands
// instead of the desktop's system database; the user's database (in the test program's own
// XDG_DATA_HOME) is emptied before and after each test.
#include "platform/desktop/registry.h"
#include "platform/desktop/shell.h"
#include "platform/filesystem/drives.h"
#include "support/testenv.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

namespace mimefix {

struct App {
    QString type, script, desktopFile;
    QString command() const { return "\"" + plat::windowsPath(script) + "\" \"%1\""; }
};

struct Fixture {
    QString systemDir; // the fixture database folder
    App doc, pic, plain;
};

inline const Fixture& fixture() {
    static Fixture f = [] {
        Fixture x;
        const QString root = testenv::xdgRoot() + "/mimefixture";
        x.systemDir = root + "/mime";
        testenv::writeFile(x.systemDir + "/packages/fixture.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="text/plain">
    <comment>Plain text document</comment>
    <comment xml:lang="ja">平文テキストドキュメント</comment>
    <glob pattern="*.txt"/>
  </mime-type>
  <mime-type type="application/x-zeltest-doc">
    <comment>Zel document</comment>
    <comment xml:lang="ja">ゼル文書</comment>
    <glob pattern="*.zdoc"/>
    <glob pattern="*.zd2"/>
  </mime-type>
  <mime-type type="application/x-zeltest-pic">
    <comment>Zel picture</comment>
    <comment xml:lang="ja">ゼル画像</comment>
    <glob pattern="*.zpic"/>
  </mime-type>
  <mime-type type="application/x-zeltest-bare">
    <comment>Zel bare data</comment>
    <glob pattern="*.zbare"/>
  </mime-type>
  <mime-type type="application/x-zeltest-hidden">
    <comment>Zel type without extension</comment>
  </mime-type>
</mime-info>
)");
        // The database is compiled by the desktop's own tool (Debian package shared-mime-info);
        // useFixtureDatabase() stops at once when it is missing.
        QProcess update;
        update.start("update-mime-database", {x.systemDir});
        EXPECT_TRUE(update.waitForFinished(60000)) << "update-mime-database did not finish";
        EXPECT_EQ(update.exitCode(), 0) << update.readAllStandardError().toStdString();
        auto app = [&](const QString& name, const QString& type, const QString& exec, const QString& icon) {
            App a;
            a.type = type;
            a.script = root + "/bin/" + name;
            testenv::writeFile(a.script, "#!/bin/sh\nexit 0\n");
            QFile::setPermissions(a.script,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            a.desktopFile = testenv::xdgRoot() + "/data/applications/" + name + ".desktop";
            testenv::writeFile(a.desktopFile,
                               QString("[Desktop Entry]\nType=Application\nName=%1\nExec=%2 %3\n"
                                       "Icon=%4\nMimeType=%5;\n")
                                   .arg(name, a.script, exec, icon, type)
                                   .toUtf8());
            return a;
        };
        x.doc = app("zeltest-doc", "application/x-zeltest-doc", "%U", "accessories-text-editor");
        x.pic = app("zeltest-pic", "application/x-zeltest-pic", "%f", "folder");
        x.plain = app("zeltest-plain", "text/plain", "%F", "text-x-generic");
        // The desktop takes types from desktop entries only through its caches; a list of
        // defaults beside the entries is read directly.
        testenv::writeFile(testenv::xdgRoot() + "/data/applications/mimeapps.list",
                           "[Default Applications]\n"
                           "application/x-zeltest-doc=zeltest-doc.desktop\n"
                           "application/x-zeltest-pic=zeltest-pic.desktop\n"
                           "text/plain=zeltest-plain.desktop\n");
        return x;
    }();
    return f;
}

// Puts the fixture database in place of the system's, with the user's database empty, and
// waits until the desktop has read the fixture's application entries.
inline void useFixtureDatabase() {
    // Without the tool the fixture cannot be compiled and the desktop never sees its types: say
    // so now instead of running into the wait below.
    ASSERT_FALSE(QStandardPaths::findExecutable("update-mime-database").isEmpty())
        << "update-mime-database is not installed (Debian package shared-mime-info): the MIME "
           "fixture database cannot be compiled";
    QDir(plat::userMimeDir()).removeRecursively();
    plat::setSystemMimeDirs({fixture().systemDir});
    // The desktop notices new application entries through file monitors on the event loop.
    ASSERT_TRUE(QTest::qWaitFor(
        [] {
            return !plat::defaultAppCommandLine(fixture().doc.type).isEmpty() &&
                   !plat::defaultAppCommandLine(fixture().pic.type).isEmpty();
        },
        20000))
        << "the desktop did not take the fixture's application entries within 20 s";
}
// Back to the desktop's own database, the user's emptied.
inline void dropFixtureDatabase() {
    QDir(plat::userMimeDir()).removeRecursively();
    plat::setSystemMimeDirs({});
}

// gtest fixture: the fixture database in place, the user's database empty.
class MimeTest : public testenv::EnvTest {
  protected:
    void SetUp() override { useFixtureDatabase(); }
    void TearDown() override { dropFixtureDatabase(); }
    static void clearUserDatabase() { QDir(plat::userMimeDir()).removeRecursively(); }
    static QString package() { return plat::userMimeDir() + "/packages/zelnori.xml"; }
};

} // namespace mimefix
