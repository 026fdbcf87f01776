// A change made through the forms is on disk when its handler returns: the real panel, in a
// process of its own, is killed with SIGKILL right after each change, and the files hold it.
#include "platform/formats/codepage.h"
#include "support/testenv.h"
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Each kind of change runs in a fresh temporary home: the helper makes that one change through the
// forms, prints "changed", is killed with SIGKILL, and only then are both files read back and
// handed to the case's check.
TEST(KillAfterChangeE2E, EachChangeThroughTheFormsSurvivesAKillRightAfterIt) {
    const struct {
        const char* kind;
        // The check gets the decoded settings lines, the decoded page lines and the Windows path
        // of the added file, so each case looks only at the lines its change must have written.
        std::function<void(const QStringList& settings, const QStringList& page, const QString& added)> check;
    } cases[] = {
        {"registration",
         [](const QStringList&, const QStringList& p, const QString& added) {
             // The page starts at index 0 with " 1", the page name, then four lines per button (a
             // at 2 to 5, b at 6 to 9), so index 10 is the path line of a third button.
             EXPECT_EQ(p.value(0), " 2");
             EXPECT_EQ(p.value(10), added);
         }},
        {"deletion",
         [](const QStringList&, const QStringList& p, const QString&) {
             // One button is left and the name at index 4 is "b": the first button, a, is the one
             // removed.
             EXPECT_EQ(p.value(0), " 0");
             EXPECT_EQ(p.value(4), "b");
         }},
        {"rename", [](const QStringList&, const QStringList& p,
                      const QString&) { EXPECT_EQ(p.value(4), QStringLiteral("新しい名前")); }},
        {"pagename", [](const QStringList&, const QStringList& p,
                        const QString&) { EXPECT_EQ(p.value(1), QStringLiteral("仕事")); }},
        {"settings",
         [](const QStringList& s, const QStringList&, const QString&) {
             // Both expected values differ from the " 1200" and " 0" written below, so an unsaved
             // change fails here.
             EXPECT_EQ(s.value(2), " 1250");
             EXPECT_EQ(s.value(7), " 1");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        QTemporaryDir dir;
        const QString windows = dir.path() + "/data/zelnori/drive_c/WINDOWS";
        QDir().mkpath(windows);
        QDir().mkpath(dir.path() + "/files");
        // Creates a one-byte file and returns its path in Z: form with backslashes, e.g.
        // /tmp/x/files/a.txt becomes Z:\tmp\x\files\a.txt.
        auto win = [&](const QString& name) {
            testenv::writeFile(dir.path() + "/files/" + name, "x");
            return "Z:" + QString(dir.path() + "/files/" + name).replace('/', '\\');
        };
        const QString a = win("a.txt"), b = win("b.txt"), added = win("added.txt");
        testenv::writeFile(windows + "/zns14.ini", plat::encodeLines({" 1", " 0", " 1200", " 0", " 8388608",
                                                                      " 1", " 1", " 0", " 0"}));
        testenv::writeFile(windows + "/znP1.ini",
                           plat::encodeLines({" 1", "P", a, "", "a", " 0", b, "", "b", " 0"}));
        QProcess proc;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", dir.path() + "/data");
        env.insert("XDG_CONFIG_HOME", dir.path() + "/config");
        env.insert("XDG_STATE_HOME", dir.path() + "/state");
        env.insert("XDG_CACHE_HOME", dir.path() + "/cache");
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        proc.setProcessEnvironment(env);
        proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The helper gets the kind of change and the path of the file a registration adds.
        proc.start(QStringLiteral(FORMCHANGE_BINARY), {QString::fromLatin1(c.kind), added});
        ASSERT_TRUE(proc.waitForStarted(10000));
        // "changed" comes once the handler has returned; the kill follows at once.
        QByteArray out;
        // waitForReadyRead returns false once 60 seconds pass with no output or the helper ends,
        // which ends the loop; the assert below tells those apart.
        while (!out.contains("changed\n") && proc.waitForReadyRead(60000))
            out += proc.readAllStandardOutput();
        ASSERT_TRUE(out.contains("changed\n")) << out.constData();
        ::kill(pid_t(proc.processId()), SIGKILL);
        proc.waitForFinished(10000);
        // CrashExit shows the kill ended the helper, not a normal exit that might have saved on
        // its way out.
        ASSERT_EQ(proc.exitStatus(), QProcess::CrashExit);
        c.check(plat::decodeLines(testenv::readFile(windows + "/zns14.ini")),
                plat::decodeLines(testenv::readFile(windows + "/znP1.ini")), added);
    }
}

} // namespace
