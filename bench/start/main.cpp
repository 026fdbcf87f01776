// The start benchmark's driver. Builds a data home with pages of 999 buttons of mixed targets in
// a temporary folder, then runs, each in a process of its own, the toolkit's floor and the
// program: the start from main() to the first paint of the panel with its buttons (the splash's
// waits run on a virtual clock), the page switch on the shown panel, the peak memory of the
// start, and the save against a plain durable write of the same bytes. Prints every figure and
// the ratios.
//
//   zelnori_startbench [--runs N]     N starts of each (default 5), medians
//   zelnori_startbench --fixture DIR  only builds the data home in DIR (for profiling a child:
//       XDG_DATA_HOME=DIR/data XDG_CONFIG_HOME=DIR/config zelnori_startbench --child MODE DIR,
//       MODE one of floor-start, floor-switch, program-start, program-session; a number after
//       DIR sets the rounds of the switch and the save, for a profile of them alone)
#include "startbench.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>
#include <vector>

namespace startbench {

double nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

double cpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1000.0; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

long peakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void report(const char* name, double value) {
    std::printf("%s %.3f\n", name, value);
}

bool processUntil(const std::function<bool()>& pred) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > 10000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

namespace {

constexpr int kSwitchRounds = 15;

QMap<QString, double> runChild(const QString& root, const QString& mode) {
    restoreFixtureFiles(root);
    QFile::remove(root + QStringLiteral("/data/zelnori/zelnori.lock"));
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode, root});
    QMap<QString, double> values;
    const bool finished = p.waitForFinished(120000);
    // The platform's chatter stays out of the report; our own complaints come through.
    for (const QByteArray& line : p.readAllStandardError().split('\n'))
        if (line.startsWith("startbench:")) std::fprintf(stderr, "%s\n", line.constData());
    if (!finished || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "startbench: the %s run failed\n", qPrintable(mode));
        return values;
    }
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() == 2) values.insert(QString::fromLatin1(parts[0]), parts[1].toDouble());
    }
    return values;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void line(const char* what, double program, double floor, const char* unit, double goal) {
    const double ratio = floor > 0 ? program / floor : 0;
    std::printf("%-34s program %9.1f %-3s  floor %9.1f %-3s  ratio %5.2fx  (goal %.1fx%s)\n", what, program,
                unit, floor, unit, ratio, goal, ratio <= goal ? "" : ", missed");
}

int drive(int argc, char** argv) {
    int runs = 5;
    QString only;
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
        if (QByteArray(argv[i]) == "--fixture") only = QDir(QFile::decodeName(argv[i + 1])).absolutePath();
    }
    QTemporaryDir temp(QDir::tempPath() + QStringLiteral("/zelnori-startbench-XXXXXX"));
    const QDir root(only.isEmpty() ? temp.path() : only);
    const QByteArray r = QFile::encodeName(root.path());
    // The children inherit a data home and desktop settings of their own.
    setenv("XDG_DATA_HOME", r + "/data", 1);
    setenv("XDG_CONFIG_HOME", r + "/config", 1);
    setenv("XDG_STATE_HOME", r + "/state", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QDir().mkpath(root.path() + QStringLiteral("/config"));
    QApplication app(argc, argv);
    buildFixture(root.path());
    saveFixtureFiles(root.path());
    if (!only.isEmpty()) return 0;
    std::vector<double> fs, ps, fm, pm, fc, pc;
    for (int i = 0; i < runs; ++i) {
        const QMap<QString, double> f = runChild(root.path(), QStringLiteral("floor-start"));
        const QMap<QString, double> p = runChild(root.path(), QStringLiteral("program-start"));
        if (!f.contains(QStringLiteral("start_ms")) || !p.contains(QStringLiteral("start_ms"))) return 1;
        fs.push_back(f[QStringLiteral("start_ms")]);
        ps.push_back(p[QStringLiteral("start_ms")]);
        fm.push_back(f[QStringLiteral("peak_rss_kb")]);
        fc.push_back(f[QStringLiteral("start_cpu_ms")]);
        pc.push_back(p[QStringLiteral("start_cpu_ms")]);
        pm.push_back(p[QStringLiteral("peak_rss_kb")]);
    }
    // The switches and saves of each side, measured as often as the starts, turn about, so that
    // a busy moment of the machine falls on both sides alike; the medians of the runs count.
    QMap<QString, std::vector<double>> fsws, psws;
    for (int i = 0; i < runs; ++i) {
        const QMap<QString, double> f = runChild(root.path(), QStringLiteral("floor-switch"));
        const QMap<QString, double> p = runChild(root.path(), QStringLiteral("program-session"));
        if (!f.contains(QStringLiteral("switch_ms")) || !p.contains(QStringLiteral("switch_ms"))) return 1;
        for (auto it = f.begin(); it != f.end(); ++it)
            fsws[it.key()].push_back(it.value());
        for (auto it = p.begin(); it != p.end(); ++it)
            psws[it.key()].push_back(it.value());
    }
    QMap<QString, double> fsw, psw;
    for (auto it = fsws.begin(); it != fsws.end(); ++it)
        fsw.insert(it.key(), median(it.value()));
    for (auto it = psws.begin(); it != psws.end(); ++it)
        psw.insert(it.key(), median(it.value()));
    std::printf(
        "\nStart, page switch and save: %d buttons of mixed targets, platform %s, medians of %d starts, "
        "and of %d runs of %d switches and saves\n",
        kButtons, qgetenv("QT_QPA_PLATFORM").constData(), runs, runs, kSwitchRounds);
    line("start (main to panel painted)", median(ps), median(fs), "ms", 1.3);
    line("page switch (shown panel)", psw[QStringLiteral("switch_ms")], fsw[QStringLiteral("switch_ms")],
         "ms", 1.3);
    line("  processor time of the start", median(pc), median(fc), "ms", 1.3);
    line("  processor time of the switch", psw[QStringLiteral("switch_cpu_ms")],
         fsw[QStringLiteral("switch_cpu_ms")], "ms", 1.3);
    line("peak memory of the start", median(pm) / 1024, median(fm) / 1024, "MB", 1.2);
    std::printf("%-34s program %9.1f %-3s  plain %9.1f %-3s  ratio %5.2fx  (goal 2.0x%s)  %.0f bytes\n",
                "save (settings + page)", psw[QStringLiteral("save_ms")], "ms",
                psw[QStringLiteral("plain_save_ms")], "ms",
                psw[QStringLiteral("save_ms")] / psw[QStringLiteral("plain_save_ms")],
                psw[QStringLiteral("save_ms")] <= 2 * psw[QStringLiteral("plain_save_ms")] ? "" : ", missed",
                psw[QStringLiteral("saved_bytes")]);
    std::printf("starts (ms), program:");
    for (double v : ps)
        std::printf(" %.1f", v);
    std::printf("; floor:");
    for (double v : fs)
        std::printf(" %.1f", v);
    std::printf("\n");
    return 0;
}

} // namespace
} // namespace startbench

int main(int argc, char** argv) {
    const double t0 = startbench::nowMs();
    using namespace startbench;
    if (argc >= 4 && QByteArray(argv[1]) == "--child") {
        const QByteArray mode = argv[2];
        const QString root = QFile::decodeName(argv[3]);
        const int rounds = argc >= 5 ? std::max(1, std::atoi(argv[4])) : kSwitchRounds;
        // The program sees no arguments of ours.
        int childArgc = 1;
        if (mode == "floor-start") return floorStart(childArgc, argv, t0);
        if (mode == "floor-switch") return floorSwitch(childArgc, argv, rounds);
        if (mode == "program-start") return programStart(childArgc, argv, t0);
        if (mode == "program-session") return programSession(childArgc, argv, root, rounds);
        return 2;
    }
    return drive(argc, argv);
}
