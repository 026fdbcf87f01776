// The end as a desktop sends it: the real program gets TERM, TERM and TERM, TERM CONT and HUP,
// INT and TERM, a few milliseconds apart, at any moment of its life, and every time it saves and
// ends with status 0.
#include "platform/formats/codepage.h"
#include "support/testenv.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int RunsPerCase = 8; // a sanitized start takes seconds
#else
constexpr int RunsPerCase = 50;
#endif
constexpr int AtOnce = 5; // programs running side by side

// One program with a data home of its own: page 1 holds a button whose file is there and one
// whose file is gone from its folder, so that the end has a page to write (without the second).
class EndRun {
  public:
    EndRun() {
        const QString data = dir_.path() + "/data";
        windows_ = data + "/zelnori/drive_c/WINDOWS";
        QDir().mkpath(windows_);
        QDir().mkpath(dir_.path() + "/config");
        QDir().mkpath(dir_.path() + "/files");
        testenv::writeFile(dir_.path() + "/files/kept.txt", "kept");
        const QString folder = "Z:" + QString(dir_.path() + "/files/").replace('/', '\\');
        kept_ = folder + "kept.txt";
        testenv::writeFile(windows_ + "/zns14.ini",
                           plat::encodeLines({" 1", " 0", " 1200", " 0", " 32768", " 1", " 1", " 0", " 1"}));
        testenv::writeFile(
            windows_ + "/znP1.ini",
            plat::encodeLines({" 1", "P", kept_, "", "kept", " 0", folder + "gone.txt", "", "gone", " 0"}));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_DATA_HOME", data);
        env.insert("XDG_CONFIG_HOME", dir_.path() + "/config");
        env.insert("XDG_STATE_HOME", dir_.path() + "/state");
        env.insert("XDG_CACHE_HOME", dir_.path() + "/cache");
        env.insert("XDG_RUNTIME_DIR", dir_.path());
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        env.remove("SESSION_MANAGER");
        proc_.setProcessEnvironment(env);
        proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    void start() {
        proc_.start(QStringLiteral(ZELNORI_BINARY), {});
        proc_.waitForStarted(10000);
    }
    void send(int sig) { ::kill(pid_t(proc_.processId()), sig); }
    // The program catches the end signals (its handler is in /proc's mask of caught signals):
    // before that, in the moments before main(), a signal ends any program the default way.
    bool waitUntilCaught(int timeoutMs) {
        QElapsedTimer t;
        t.start();
        const QString status = QStringLiteral("/proc/%1/status").arg(proc_.processId());
        while (t.elapsed() < timeoutMs) {
            for (const QByteArray& line : testenv::readFile(status).split('\n'))
                if (line.startsWith("SigCgt:") &&
                    (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1)
                    return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    bool finished(int timeoutMs) { return proc_.waitForFinished(timeoutMs); }
    // What went wrong, "" when the run saved and ended as it should.
    QString verdict() {
        if (proc_.state() != QProcess::NotRunning) return "still running";
        if (proc_.exitStatus() != QProcess::NormalExit) return QStringLiteral("killed (signal)");
        if (proc_.exitCode() != 0) return QStringLiteral("status %1").arg(proc_.exitCode());
        const QByteArray page = testenv::readFile(windows_ + "/znP1.ini");
        if (page != plat::encodeLines({" 0", "P", kept_, "", "kept", " 0"})) return "page not saved";
        const QStringList left = QDir(windows_).entryList({"*zelnori~*"}, QDir::Files | QDir::Hidden);
        if (!left.isEmpty()) return "temporary file left: " + left.join(' ');
        return QString();
    }

  private:
    QTemporaryDir dir_;
    QString windows_, kept_;
    QProcess proc_;
};

TEST(EndSignalsE2E, EveryMixOfEndSignalsSavesAndEndsWithStatusZero) {
    const struct {
        const char* what;
        std::vector<int> sent;
    } cases[] = {
        {"TERM", {SIGTERM}},
        {"TERM TERM", {SIGTERM, SIGTERM}},
        {"TERM CONT HUP", {SIGTERM, SIGCONT, SIGHUP}},
        {"INT TERM", {SIGINT, SIGTERM}},
    };
    QRandomGenerator random(20261213);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList faults;
        for (int done = 0; done < RunsPerCase; done += AtOnce) {
            std::vector<std::unique_ptr<EndRun>> runs;
            for (int i = 0; i < AtOnce && done + i < RunsPerCase; ++i) {
                runs.push_back(std::make_unique<EndRun>());
                runs.back()->start();
            }
            // Once each program catches the end signals, they fall anywhere from the start to the
            // running panel (the input of the test, not a wait for something), each 0 to 5 ms
            // after the one before. Each run has its own moment within the batch.
            for (auto& r : runs)
                ASSERT_TRUE(r->waitUntilCaught(20000));
            std::vector<std::pair<int, EndRun*>> moments;
            for (auto& r : runs)
                moments.emplace_back(random.bounded(0, 1400), r.get());
            std::sort(moments.begin(), moments.end());
            QElapsedTimer clock;
            clock.start();
            for (const auto& [at, r] : moments) {
                const qint64 wait = at - clock.elapsed();
                if (wait > 0) std::this_thread::sleep_for(std::chrono::milliseconds(wait));
                for (size_t k = 0; k < c.sent.size(); ++k) {
                    if (k > 0)
                        std::this_thread::sleep_for(std::chrono::microseconds(random.bounded(0, 5001)));
                    r->send(c.sent[k]);
                }
            }
            for (auto& r : runs) {
                r->finished(60000);
                const QString v = r->verdict();
                if (!v.isEmpty()) faults << v;
            }
        }
        EXPECT_TRUE(faults.isEmpty())
            << faults.size() << " of " << RunsPerCase << " runs: " << faults.join("; ").toStdString();
    }
}

} // namespace
