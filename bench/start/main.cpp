// The start benchmark's driver. Builds a data home with pages of 999 buttons of mixed targets in
// a temporary folder, then runs, each in a process of its own, the toolkit's floor and the
// program: the start from main() to the first paint of the panel with its buttons (the splash's
// waits run on a virtual clock), the page switch on the shown panel, the peak memory of the
// start, and the save against a plain durable write of the same bytes. Prints every figure and
// the ratios.
//
//   zelnori_startbench [--runs N]     N starts of each kind (default 15) and N/3 runs of the
//       switches and saves, medians. The start is timed from main() and also as a whole
//       process, from just before it is started to its first paint, for the floor, the program's
//       first start (no face cache) and a later one (the cache of the start before).
//   zelnori_startbench --fixture DIR  only builds the data home in DIR (for profiling a child:
//       XDG_DATA_HOME=DIR/data XDG_CONFIG_HOME=DIR/config XDG_CACHE_HOME=DIR/cache
//       zelnori_startbench --child MODE DIR, MODE one of floor-start, floor-switch, program-start,
//       program-session, program-keep (a start that runs on until it has written its face cache);
//       a number after DIR sets the rounds of the switch and the save, for a profile of them
//       alone; ZELNORI_BENCH_SMAPS=FILE writes the memory map at the first paint to FILE)
#include "startbench.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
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
    // VmHWM, the high-water mark of this process's own memory map. (getrusage's ru_maxrss would
    // be wrong here: Linux carries the parent's peak across fork and exec, so a child of a large
    // driver reports the driver's size.)
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void dumpMemoryMap() {
    // ZELNORI_BENCH_SMAPS=file: the memory map as it stands, for the study of what the peak holds.
    const QByteArray to = qgetenv("ZELNORI_BENCH_SMAPS");
    if (to.isEmpty()) return;
    QFile in(QStringLiteral("/proc/self/smaps")), out(QFile::decodeName(to));
    if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(in.readAll());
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

QString faceCache(const QString& root) {
    return root + QStringLiteral("/cache/zelnori/faces");
}

// Runs a child; its figures, and "whole_ms": from just before the child was started to its
// first paint (the whole process: its loading, its libraries' set-up and its own work).
QMap<QString, double> runChild(const QString& root, const QString& mode) {
    restoreFixtureFiles(root);
    QFile::remove(root + QStringLiteral("/data/zelnori/zelnori.lock"));
    QProcess p;
    const double started = nowMs();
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
    if (values.contains(QStringLiteral("painted_at_ms")))
        values.insert(QStringLiteral("whole_ms"), values[QStringLiteral("painted_at_ms")] - started);
    return values;
}

// The program's start with no face cache (the first start) or with the one the start before
// wrote (every later start whose icons are unchanged).
QMap<QString, double> runProgramStart(const QString& root, bool warm) {
    QFile::remove(faceCache(root));
    if (warm && !runChild(root, QStringLiteral("program-keep")).isEmpty()) return {};
    if (warm && !QFileInfo::exists(faceCache(root))) {
        std::fprintf(stderr, "startbench: the program wrote no face cache\n");
        return {};
    }
    return runChild(root, QStringLiteral("program-start"));
}

QString loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().trimmed()) : QString();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

std::vector<double> column(const std::vector<QMap<QString, double>>& runs, const char* name) {
    std::vector<double> v;
    for (const auto& r : runs)
        v.push_back(r.value(QString::fromLatin1(name)));
    return v;
}

void line(const char* what, double program, double floor, const char* unit, double goal) {
    const double ratio = floor > 0 ? program / floor : 0;
    std::printf("%-34s program %9.1f %-3s  floor %9.1f %-3s  ratio %5.2fx  (goal %.1fx%s)\n", what, program,
                unit, floor, unit, ratio, goal, ratio <= goal ? "" : ", missed");
}

int drive(int argc, char** argv) {
    int runs = 15;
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
    setenv("XDG_CACHE_HOME", r + "/cache", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QDir().mkpath(root.path() + QStringLiteral("/config"));
    QApplication app(argc, argv);
    buildFixture(root.path());
    saveFixtureFiles(root.path());
    if (!only.isEmpty()) return 0;
    // The starts of each side in turn: the floor, the program's first start (no face cache), the
    // floor again, a later start (the cache the start before wrote).
    std::vector<QMap<QString, double>> floors, colds, warms;
    for (int i = 0; i < runs; ++i) {
        const QMap<QString, double> f1 = runChild(root.path(), QStringLiteral("floor-start"));
        const QMap<QString, double> cold = runProgramStart(root.path(), false);
        const QMap<QString, double> f2 = runChild(root.path(), QStringLiteral("floor-start"));
        const QMap<QString, double> warm = runProgramStart(root.path(), true);
        for (const auto* m : {&f1, &cold, &f2, &warm})
            if (!m->contains(QStringLiteral("whole_ms"))) return 1;
        floors.push_back(f1);
        floors.push_back(f2);
        colds.push_back(cold);
        warms.push_back(warm);
    }
    // The switches and saves of each side, measured as often as the starts, turn about, so that
    // a busy moment of the machine falls on both sides alike; the medians of the runs count.
    QMap<QString, std::vector<double>> fsws, psws;
    const int sessions = std::max(1, runs / 3);
    for (int i = 0; i < sessions; ++i) {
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
        "\nStart, page switch and save: %d buttons of mixed targets, platform %s, medians of %d starts of "
        "each kind (%d of the floor), and of %d runs of %d switches and saves\n",
        kButtons, qgetenv("QT_QPA_PLATFORM").constData(), runs, 2 * runs, sessions, kSwitchRounds);
    const auto med = [](const std::vector<QMap<QString, double>>& runs, const char* name) {
        return median(column(runs, name));
    };
    line("start, whole process, later starts", med(warms, "whole_ms"), med(floors, "whole_ms"), "ms", 1.3);
    line("start, whole process, first start", med(colds, "whole_ms"), med(floors, "whole_ms"), "ms", 2.0);
    line("  main to panel painted, later", med(warms, "start_ms"), med(floors, "start_ms"), "ms", 1.3);
    line("  main to panel painted, first", med(colds, "start_ms"), med(floors, "start_ms"), "ms", 2.0);
    line("  processor time, later starts", med(warms, "start_cpu_ms"), med(floors, "start_cpu_ms"), "ms",
         1.3);
    line("  processor time, first start", med(colds, "start_cpu_ms"), med(floors, "start_cpu_ms"), "ms", 2.0);
    line("page switch (shown panel)", psw[QStringLiteral("switch_ms")], fsw[QStringLiteral("switch_ms")],
         "ms", 1.3);
    line("  processor time of the switch", psw[QStringLiteral("switch_cpu_ms")],
         fsw[QStringLiteral("switch_cpu_ms")], "ms", 1.3);
    line("peak memory, later starts", med(warms, "peak_rss_kb") / 1024, med(floors, "peak_rss_kb") / 1024,
         "MiB", 1.2);
    line("peak memory, first start", med(colds, "peak_rss_kb") / 1024, med(floors, "peak_rss_kb") / 1024,
         "MiB", 1.2);
    std::printf("%-34s program %9.1f %-3s  plain %9.1f %-3s  ratio %5.2fx  (goal 2.0x%s)  %.0f bytes\n",
                "save (settings + page)", psw[QStringLiteral("save_ms")], "ms",
                psw[QStringLiteral("plain_save_ms")], "ms",
                psw[QStringLiteral("save_ms")] / psw[QStringLiteral("plain_save_ms")],
                psw[QStringLiteral("save_ms")] <= 2 * psw[QStringLiteral("plain_save_ms")] ? "" : ", missed",
                psw[QStringLiteral("saved_bytes")]);
    const auto list = [](const char* what, const std::vector<double>& v) {
        std::printf("  %s:", what);
        for (double x : v)
            std::printf(" %.0f", x);
        std::printf("\n");
    };
    std::printf("whole-process starts (ms), in the order run\n");
    list("floor", column(floors, "whole_ms"));
    list("first", column(colds, "whole_ms"));
    list("later", column(warms, "whole_ms"));
    std::printf("load average at the end: %s\n", qPrintable(loadAverage()));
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
        if (mode == "program-keep") return programKeep(childArgc, argv);
        return 2;
    }
    return drive(argc, argv);
}
