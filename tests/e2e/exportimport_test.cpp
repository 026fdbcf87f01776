// zelnori --export and --import as a user runs them: between two data homes with no panel
// running, and into a home whose panel runs (offscreen), which takes the files itself so that
// its own end does not write the old ones back.
#include "platform/formats/codepage.h"
#include "support/testenv.h"
#include "support/waits.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

class Home {
  public:
    Home() {
        QDir().mkpath(windows());
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert("QT_QPA_PLATFORM", "offscreen");
        env_.insert("XDG_DATA_HOME", dir_.path() + "/data");
        env_.insert("XDG_CONFIG_HOME", dir_.path() + "/config");
        env_.insert("XDG_STATE_HOME", dir_.path() + "/state");
        env_.insert("XDG_CACHE_HOME", dir_.path() + "/cache");
        env_.insert("XDG_RUNTIME_DIR", dir_.path());
        env_.remove("DBUS_SESSION_BUS_ADDRESS");
        env_.remove("SESSION_MANAGER");
    }
    QString windows() const { return dir_.path() + "/data/zelnori/drive_c/WINDOWS"; }
    QString path(const QString& name) const { return dir_.path() + "/" + name; }
    void write(const QString& name, const QByteArray& bytes) const {
        testenv::writeFile(windows() + "/" + name, bytes);
    }
    std::map<QString, QByteArray> files() const {
        std::map<QString, QByteArray> all;
        for (const QString& name : QDir(windows()).entryList({"zns14.ini", "znP?.ini"}, QDir::Files))
            all[name] = testenv::readFile(windows() + "/" + name);
        return all;
    }
    // Runs zelnori with args to its end: exit status and what it printed on stderr.
    int run(const QStringList& args, QString* err = nullptr) const {
        QProcess p;
        p.setProcessEnvironment(env_);
        p.start(QStringLiteral(ZELNORI_BINARY), args);
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        if (err) *err = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    const QProcessEnvironment& environment() const { return env_; }
    QProcess panel;
    void startPanel() {
        panel.setProcessEnvironment(env_);
        panel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // A group of its own, whose parent (this test) is in another group of the session: the
        // group is never orphaned while the test runs, so the kernel never wakes the stopped
        // panel with SIGHUP and SIGCONT when some other process of the test's group ends.
        panel.setChildProcessModifier([] { ::setpgid(0, 0); });
        panel.start(QStringLiteral(ZELNORI_BINARY), {});
        ASSERT_TRUE(panel.waitForStarted(10000));
        // Running: it holds the lock and listens for later starts (a later start run before that
        // would become the panel itself).
        QElapsedTimer t;
        t.start();
        while (QDir(dir_.path()).entryList({"zelnori-*.socket"}, QDir::System).isEmpty() &&
               t.elapsed() < 20000)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_FALSE(QDir(dir_.path()).entryList({"zelnori-*.socket"}, QDir::System).isEmpty())
            << "the panel never listened";
    }

  private:
    QTemporaryDir dir_;
    QProcessEnvironment env_;
};

QByteArray lines(const QStringList& l) {
    return plat::encodeLines(l);
}

void fill(const Home& h) {
    h.write("zns14.ini", lines({" 2", " 0", " 1500", " 0", " 8388608", " 1", " 1", " 0", " 0"}));
    h.write("znP1.ini", lines({" 0", "仕事", "C:\\WINDOWS\\zns14.ini", "", "設定", " 0"}));
    h.write("znP2.ini", QByteArray("999\r\n\x82\xa0\xff odd \r\n"));
}

TEST(ExportImportE2E, BetweenTwoHomesTheFilesComeBackByteForByte) {
    Home from, to;
    fill(from);
    to.write("zns14.ini", lines({" 3", " 0", " 1000", " 0", " 8388608", " 1", " 1", " 0", " 0"}));
    for (int n = 1; n <= 3; ++n)
        to.write(QStringLiteral("znP%1.ini").arg(n), lines({"999", QStringLiteral("旧%1").arg(n)}));
    const auto old = to.files();
    QString err;
    ASSERT_EQ(from.run({"--export", from.path("pages.txt")}, &err), 0) << err.toStdString();
    QFile::copy(from.path("pages.txt"), to.path("pages.txt"));

    // A copy cut short is refused, naming the line, and nothing changes.
    QByteArray cut = testenv::readFile(to.path("pages.txt"));
    cut.chop(8);
    testenv::writeFile(to.path("cut.txt"), cut);
    EXPECT_EQ(to.run({"--import", to.path("cut.txt")}, &err), 1);
    EXPECT_TRUE(err.contains(QString::fromUtf8("行目"))) << err.toStdString();
    EXPECT_EQ(to.files(), old);

    ASSERT_EQ(to.run({"--import", to.path("pages.txt")}, &err), 0) << err.toStdString();
    EXPECT_EQ(to.files(), from.files());
    EXPECT_EQ(err, QString());
}

TEST(ExportImportE2E, TheRunningPanelTakesTheImportAndKeepsIt) {
    Home from, to;
    fill(from);
    ASSERT_EQ(from.run({"--export", from.path("pages.txt")}), 0);
    to.write("zns14.ini", lines({" 1", " 0", " 1000", " 0", " 8388608", " 1", " 1", " 0", " 0"}));
    to.write("znP1.ini", lines({"999", "前の"}));
    to.startPanel();
    QString err;
    EXPECT_EQ(to.run({"--import", from.path("pages.txt")}, &err), 0) << err.toStdString();
    EXPECT_EQ(to.files(), from.files());
    // The panel's end saves what it shows now: the imported files.
    ::kill(pid_t(to.panel.processId()), SIGTERM);
    ::kill(pid_t(to.panel.processId()), SIGHUP);
    ASSERT_TRUE(to.panel.waitForFinished(20000));
    EXPECT_EQ(to.panel.exitCode(), 0);
    EXPECT_EQ(to.files(), from.files());
}

TEST(ExportImportE2E, ALaterStartThatGetsNoAnswerSaysSoWithStatusOne) {
    Home home;
    home.write("zns14.ini", lines({" 1", " 0", " 1000", " 0", " 8388608", " 1", " 1", " 0", " 0"}));
    home.write("znP1.ini", lines({"999", "P"}));
    home.startPanel();
    QString err;
    ASSERT_EQ(home.run({}, &err), 0) << "a running panel answers";
    EXPECT_EQ(err, QString());
    // A panel that hangs (here: stopped) answers nothing.
    const pid_t panel = pid_t(home.panel.processId());
    ::kill(panel, SIGSTOP);
    // Stopped for sure before the later start asks: its state in /proc says so.
    const QString stat = QStringLiteral("/proc/%1/stat").arg(panel);
    ASSERT_TRUE(testenv::waitUntil(
        [&] {
            const QByteArray s = testenv::readFile(stat);
            return s.mid(s.lastIndexOf(')') + 2, 1) == "T";
        },
        20000))
        << "the panel did not stop";
    EXPECT_EQ(home.run({}, &err), 1);
    EXPECT_TRUE(err.contains(QString::fromUtf8("応答しませんでした"))) << err.toStdString();
    ::kill(panel, SIGCONT);
    ::kill(panel, SIGTERM);
    ASSERT_TRUE(home.panel.waitForFinished(20000));
    EXPECT_EQ(home.panel.exitCode(), 0);
}

// Paths that are no regular file: refused at once, a pipe left a pipe, nothing read without end.
TEST(ExportImportE2E, WhatIsNoRegularFileIsRefusedAndNothingWaits) {
    Home home;
    fill(home);
    const auto before = home.files();
    const QString pipe = home.path("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString sparse = home.path("sparse.txt");
    {
        QFile f(sparse);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(300) << 20));
    }
    QString err;
    EXPECT_EQ(home.run({"--export", pipe}, &err), 1) << err.toStdString();
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(pipe).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // Each ends by itself with status 1 (a run that does not end is killed and gives -1).
    for (const QString& file : {QStringLiteral("/dev/zero"), pipe, sparse, home.path("")}) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(home.run({"--import", file}, &err), 1);
        EXPECT_TRUE(err.contains(QString::fromUtf8("何も変更していません"))) << err.toStdString();
    }
    EXPECT_EQ(home.files(), before);
    // The same with a panel running: it is never asked, and answers later starts as before.
    home.startPanel();
    EXPECT_EQ(home.run({"--import", pipe}, &err), 1);
    EXPECT_EQ(home.run({}, &err), 0) << err.toStdString();
    ::kill(pid_t(home.panel.processId()), SIGTERM);
    ASSERT_TRUE(home.panel.waitForFinished(20000));
    EXPECT_EQ(home.files(), before);
}

// A later start waiting for a panel that does not answer ends on TERM at once, and the panel,
// running again, does not carry out what was given up.
TEST(ExportImportE2E, AnImportGivenUpIsNeverCarriedOutLater) {
    Home from, home;
    fill(from);
    ASSERT_EQ(from.run({"--export", from.path("pages.txt")}), 0);
    home.write("zns14.ini", lines({" 1", " 0", " 1000", " 0", " 8388608", " 1", " 1", " 0", " 0"}));
    home.write("znP1.ini", lines({"999", "前の"}));
    home.startPanel();
    const auto before = home.files();
    const pid_t panel = pid_t(home.panel.processId());
    ::kill(panel, SIGSTOP);
    const QString stat = QStringLiteral("/proc/%1/stat").arg(panel);
    ASSERT_TRUE(testenv::waitUntil(
        [&] {
            const QByteArray s = testenv::readFile(stat);
            return s.mid(s.lastIndexOf(')') + 2, 1) == "T";
        },
        20000));
    QProcess later;
    later.setProcessEnvironment(home.environment());
    later.start(QStringLiteral(ZELNORI_BINARY), {"--import", from.path("pages.txt")});
    ASSERT_TRUE(later.waitForStarted(10000));
    // It has sent its request once it is connected to the panel's socket.
    const QString fds = QStringLiteral("/proc/%1/fd").arg(later.processId());
    ASSERT_TRUE(testenv::waitUntil(
        [&] {
            char link[256] = {};
            for (const QString& fd : QDir(fds).entryList(QDir::System | QDir::NoDotAndDotDot)) {
                const ssize_t n =
                    ::readlink(QFile::encodeName(fds + "/" + fd).constData(), link, sizeof link - 1);
                if (n > 0 && QByteArray(link, int(n)).startsWith("socket:")) return true;
            }
            return false;
        },
        20000))
        << "the later start never connected";
    ::kill(pid_t(later.processId()), SIGTERM);
    ASSERT_TRUE(later.waitForFinished(5000)) << "TERM did not end the later start";
    EXPECT_EQ(later.exitStatus(), QProcess::CrashExit);
    ::kill(panel, SIGCONT);
    // Answering a show again, the panel has read the request that came before.
    QString err;
    EXPECT_EQ(home.run({}, &err), 0) << err.toStdString();
    EXPECT_EQ(home.files(), before);
    ::kill(panel, SIGTERM);
    ASSERT_TRUE(home.panel.waitForFinished(20000));
    EXPECT_EQ(home.files(), before);
}

} // namespace
