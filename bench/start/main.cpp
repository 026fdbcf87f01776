// The start benchmark's driver. Builds data homes with pages of mixed targets in a temporary
// folder, then runs, each in a process of its own and in alternating pairs, the program and the
// toolkit's floor (bare Qt drawing the same splash, clock, menu button and column of distinct
// faces): the start from main() to the first paint of the panel with its buttons (the splash's
// waits run on a virtual clock), its processor time and peak memory; the page switch and the save;
// and what the idle panel costs. Every ratio is the median of the ratios of the pairs.
//
//   zelnori_startbench [--runs N] [--idle-seconds S] [--idle-pairs M]
//       N pairs of starts of each kind (default and least for a report: 11), N/3 runs of the
//       switches and saves, M pairs (default 3) of S seconds (default 20) of idling.
//       The starts: the program's later start (the face cache of the start before) and first
//       start (no cache) with 999 buttons beside the floor making all 999 and beside the floor
//       making only the buttons that fit the screen; the program with 30 buttons beside a floor
//       of 30. The idle: wake-ups (context switches of all threads) and processor time per
//       second of the started panel beside bare Qt showing a clock of seconds, with the threads
//       and the shared libraries each has mapped.
//   zelnori_startbench --fixture DIR  only builds the data home of 999 buttons in DIR (for
//       profiling a child: XDG_DATA_HOME=DIR/data XDG_CONFIG_HOME=DIR/config
//       XDG_CACHE_HOME=DIR/cache zelnori_startbench --child MODE DIR, MODE one of program-start,
//       program-session, program-keep (a start that runs on until it has written its face
//       cache), program-idle; a number after DIR sets the rounds of the switch and the save; the
//       floor's children likewise with zelnori_startfloor, see bench/start/floor/main.cpp;
//       ZELNORI_BENCH_SMAPS=FILE writes the memory map at the first paint to FILE)
#include "startbench.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace startbench {

namespace {

constexpr int kSwitchRounds = 15;
constexpr int kSmallButtons = 30;

// A data home of its own, and the environment that points a child into it.
struct Fixture {
    QString root;
    int buttons = kButtons;
    QProcessEnvironment env;
};

// Without a platform chosen, the children draw offscreen on a screen of 1366 x 768, a common
// laptop's, where about two dozen buttons of the column are in view.
QString offscreenPlatform(const QString& folder) {
    const QString config = folder + QStringLiteral("/screen.json");
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QStringLiteral("offscreen");
    f.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1366, "height": 768,
                "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    return QStringLiteral("offscreen:configfile=") + config;
}

Fixture makeFixture(const QString& root, int buttons) {
    Fixture f;
    f.root = root;
    f.buttons = buttons;
    f.env = QProcessEnvironment::systemEnvironment();
    const QString r = root;
    f.env.insert(QStringLiteral("XDG_DATA_HOME"), r + QStringLiteral("/data"));
    f.env.insert(QStringLiteral("XDG_CONFIG_HOME"), r + QStringLiteral("/config"));
    f.env.insert(QStringLiteral("XDG_STATE_HOME"), r + QStringLiteral("/state"));
    f.env.insert(QStringLiteral("XDG_CACHE_HOME"), r + QStringLiteral("/cache"));
    QDir().mkpath(root + QStringLiteral("/config"));
    if (!f.env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        f.env.insert(QStringLiteral("QT_QPA_PLATFORM"), offscreenPlatform(root + QStringLiteral("/config")));
    return f;
}

QString faceCache(const QString& root) {
    return root + QStringLiteral("/cache/zelnori/faces");
}

QString keptFaces(const QString& root) {
    return root + QStringLiteral("/kept-faces");
}

// The floor's children run in a program of their own, beside this one, that links Qt alone.
QString childProgram(const QString& mode) {
    return mode.startsWith(QStringLiteral("floor-"))
               ? QCoreApplication::applicationDirPath() + QStringLiteral("/zelnori_startfloor")
               : QCoreApplication::applicationFilePath();
}

void startChild(QProcess& p, const Fixture& f, const QString& mode, const QStringList& more = {}) {
    restoreFixtureFiles(f.root);
    QFile::remove(f.root + QStringLiteral("/data/zelnori/zelnori.lock"));
    p.setProcessEnvironment(f.env);
    p.start(childProgram(mode), QStringList{QStringLiteral("--child"), mode, f.root} + more);
}

// Runs a child; its figures, and "whole_ms": from just before the child was started to its
// first paint (the whole process: its loading, its libraries' set-up and its own work).
QMap<QString, double> runChild(const Fixture& f, const QString& mode, const QStringList& more = {}) {
    QProcess p;
    const double started = nowMs();
    startChild(p, f, mode, more);
    QMap<QString, double> values;
    const bool finished = p.waitForFinished(180000);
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

// The program's start with no face cache (the first start) or with the one a start before
// wrote (every later start whose icons are unchanged).
QMap<QString, double> runProgramStart(const Fixture& f, bool warm) {
    QFile::remove(faceCache(f.root));
    if (warm && !QFile::copy(keptFaces(f.root), faceCache(f.root))) return {};
    return runChild(f, QStringLiteral("program-start"));
}

// A start that runs on until it has written the face cache; the cache is kept for later starts.
bool keepFaces(const Fixture& f) {
    QFile::remove(faceCache(f.root));
    if (runChild(f, QStringLiteral("program-keep")).isEmpty() && !QFileInfo::exists(faceCache(f.root))) {
        std::fprintf(stderr, "startbench: the program wrote no face cache\n");
        return false;
    }
    QFile::remove(keptFaces(f.root));
    return QFile::copy(faceCache(f.root), keptFaces(f.root));
}

QString loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().trimmed()) : QString();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    if (v.empty()) return 0;
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// ---- the idle children, watched from outside ----------------------------------------------

QByteArray readProc(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct ProcSample {
    double switches = 0; // voluntary and involuntary context switches of all threads
    double cpuMs = 0;    // user and system time of the process
    double at = 0;       // nowMs()
    int threads = 0;
};

ProcSample sampleProcess(qint64 pid) {
    ProcSample s;
    s.at = nowMs();
    const QString base = QStringLiteral("/proc/%1").arg(pid);
    const QStringList tasks =
        QDir(base + QStringLiteral("/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    s.threads = int(tasks.size());
    for (const QString& t : tasks)
        for (const QByteArray& line :
             readProc(base + QStringLiteral("/task/") + t + QStringLiteral("/status")).split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                s.switches += line.mid(line.indexOf(':') + 1).trimmed().toDouble();
    const QByteArray stat = readProc(base + QStringLiteral("/stat"));
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 12)
        s.cpuMs = (fields[11].toDouble() + fields[12].toDouble()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
    return s;
}

// The shared libraries the process has mapped, by path.
QStringList mappedLibraries(qint64 pid) {
    QStringList libs;
    for (const QByteArray& line : readProc(QStringLiteral("/proc/%1/maps").arg(pid)).split('\n')) {
        const int slash = line.indexOf('/');
        if (slash < 0) continue;
        const QString path = QString::fromLocal8Bit(line.mid(slash));
        if (path.contains(QStringLiteral(".so")) && !libs.contains(path)) libs << path;
    }
    libs.sort();
    return libs;
}

struct IdleFigures {
    double wakeups = 0; // per second
    double cpu = 0;     // ms per second
    double threads = 0;
    QStringList libraries;
    double extractions = 0; // icons extracted by the whole start, up to "ready"
    bool ok = false;
};

IdleFigures runIdle(const Fixture& f, const QString& mode, int seconds) {
    IdleFigures out;
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    startChild(p, f, mode);
    QElapsedTimer waited;
    waited.start();
    QByteArray said;
    while (!said.contains("ready\n") && waited.elapsed() < 60000 && p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(1000);
        said += p.readAllStandardOutput();
    }
    if (!said.contains("ready\n")) {
        std::fprintf(stderr, "startbench: the %s run never became ready\n", qPrintable(mode));
        p.kill();
        p.waitForFinished();
        return out;
    }
    for (const QByteArray& line : said.split('\n'))
        if (line.startsWith("icons_extracted ")) out.extractions = line.mid(16).toDouble();
    // A second to settle (the first paints, a notice's timer), then the idle window.
    ::usleep(1000000);
    out.libraries = mappedLibraries(p.processId());
    const ProcSample a = sampleProcess(p.processId());
    ::usleep(useconds_t(seconds) * 1000000u);
    const ProcSample b = sampleProcess(p.processId());
    const double span = (b.at - a.at) / 1000.0;
    out.wakeups = (b.switches - a.switches) / span;
    out.cpu = (b.cpuMs - a.cpuMs) / span;
    out.threads = b.threads;
    out.ok = p.state() == QProcess::Running;
    p.kill();
    p.waitForFinished();
    return out;
}

// ---- the table ------------------------------------------------------------------------------

// Figures of pairs: each pair's program and floor, and the medians of each side and of the
// pairs' ratios.
struct Paired {
    std::vector<double> program, floor;
    void add(double p, double f) {
        program.push_back(p);
        floor.push_back(f);
    }
    double ratio() const {
        std::vector<double> r;
        for (size_t i = 0; i < program.size(); ++i)
            if (floor[i] > 0) r.push_back(program[i] / floor[i]);
        return median(r);
    }
};

void row(const char* figure, const Paired& p, const char* unit, double scale, double goal) {
    const double ratio = p.ratio();
    char goalText[48] = "-";
    if (goal > 0)
        std::snprintf(goalText, sizeof goalText, "<= %.1fx%s", goal, ratio <= goal ? "" : "  MISSED");
    std::printf("%-44s %9.1f %-4s %9.1f %-4s %7.2fx   %s\n", figure, median(p.program) * scale, unit,
                median(p.floor) * scale, unit, ratio, goalText);
}

void absoluteRow(const char* figure, const Paired& p, const char* unit, double goal) {
    const double program = median(p.program);
    char goalText[48] = "-";
    if (goal > 0)
        std::snprintf(goalText, sizeof goalText, "<= %g %s (program)%s", goal, unit,
                      program <= goal ? "" : "  MISSED");
    std::printf("%-44s %9.1f %-4s %9.1f %-4s %7.2fx   %s\n", figure, program, unit, median(p.floor), unit,
                p.ratio(), goalText);
}

int buildIn(const Fixture& f) {
    QProcess p;
    p.setProcessEnvironment(f.env);
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--child"), QStringLiteral("build"), f.root, QString::number(f.buttons)});
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "startbench: the data home of %d buttons could not be built\n%s", f.buttons,
                     p.readAllStandardError().constData());
        return 1;
    }
    saveFixtureFiles(f.root);
    return 0;
}

int drive(int argc, char** argv) {
    int runs = 11, idleSeconds = 20, idlePairs = 3;
    QString only;
    for (int i = 1; i + 1 < argc; ++i) {
        const QByteArray a = argv[i];
        if (a == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
        if (a == "--idle-seconds") idleSeconds = std::max(1, std::atoi(argv[i + 1]));
        if (a == "--idle-pairs") idlePairs = std::max(0, std::atoi(argv[i + 1]));
        if (a == "--fixture") only = QDir(QFile::decodeName(argv[i + 1])).absolutePath();
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir temp(QDir::tempPath() + QStringLiteral("/zelnori-startbench-XXXXXX"));
    if (!only.isEmpty()) return buildIn(makeFixture(only, kButtons));
    const Fixture big = makeFixture(temp.path() + QStringLiteral("/big"), kButtons);
    const Fixture small = makeFixture(temp.path() + QStringLiteral("/small"), kSmallButtons);
    if (buildIn(big) || buildIn(small) || !keepFaces(big) || !keepFaces(small)) return 1;
    if (runs < 11) std::fprintf(stderr, "startbench: %d pairs only; a report wants at least 11\n", runs);

    // The starts, in pairs: the program's and the floor's of each kind back to back, which side
    // first alternating, so that a busy moment of the machine falls on both sides alike.
    Paired warmWall, warmCpu, warmRss, coldWall, coldCpu, coldRss, visWall, visCpu, visRss, smallWall,
        smallCpu, smallRss;
    double visibleButtons = 0;
    std::vector<double> warmExtractions, coldExtractions;
    for (int i = 0; i < runs; ++i) {
        const bool programFirst = i % 2;
        QMap<QString, double> warm, cold, full, visible, p30, f30;
        const auto programs = [&] {
            warm = runProgramStart(big, true);
            cold = runProgramStart(big, false);
            p30 = runProgramStart(small, true);
        };
        const auto floors = [&] {
            full = runChild(big, QStringLiteral("floor-start"), {QString::number(kButtons)});
            visible = runChild(big, QStringLiteral("floor-visible"), {QString::number(kButtons)});
            f30 = runChild(small, QStringLiteral("floor-start"), {QString::number(kSmallButtons)});
        };
        if (programFirst) {
            programs();
            floors();
        } else {
            floors();
            programs();
        }
        for (const auto* m : {&warm, &cold, &full, &visible, &p30, &f30})
            if (!m->contains(QStringLiteral("whole_ms"))) return 1;
        visibleButtons = visible.value(QStringLiteral("buttons_made"));
        warmExtractions.push_back(warm.value(QStringLiteral("icons_extracted")));
        coldExtractions.push_back(cold.value(QStringLiteral("icons_extracted")));
        const auto pair = [](Paired& wall, Paired& cpu, Paired& rss, const QMap<QString, double>& p,
                             const QMap<QString, double>& f) {
            wall.add(p[QStringLiteral("whole_ms")], f[QStringLiteral("whole_ms")]);
            cpu.add(p[QStringLiteral("start_cpu_ms")], f[QStringLiteral("start_cpu_ms")]);
            rss.add(p[QStringLiteral("peak_rss_kb")], f[QStringLiteral("peak_rss_kb")]);
        };
        pair(warmWall, warmCpu, warmRss, warm, full);
        pair(coldWall, coldCpu, coldRss, cold, full);
        pair(visWall, visCpu, visRss, warm, visible);
        pair(smallWall, smallCpu, smallRss, p30, f30);
    }
    // The switches and saves, in pairs likewise.
    Paired switchWall, switchCpu, save;
    const int sessions = std::max(1, runs / 3);
    for (int i = 0; i < sessions; ++i) {
        const QMap<QString, double> f = runChild(big, QStringLiteral("floor-switch"));
        const QMap<QString, double> p = runChild(big, QStringLiteral("program-session"));
        if (!f.contains(QStringLiteral("switch_ms")) || !p.contains(QStringLiteral("switch_ms"))) return 1;
        switchWall.add(p[QStringLiteral("switch_ms")], f[QStringLiteral("switch_ms")]);
        switchCpu.add(p[QStringLiteral("switch_cpu_ms")], f[QStringLiteral("switch_cpu_ms")]);
        save.add(p[QStringLiteral("save_ms")], p[QStringLiteral("plain_save_ms")]);
    }
    // The idle panel with its 999 buttons beside bare Qt with a clock of seconds.
    Paired wakeups, idleCpu, threads, libraries;
    QStringList programLibs, floorLibs;
    std::vector<double> wholeStartExtractions;
    for (int i = 0; i < idlePairs; ++i) {
        IdleFigures p, f;
        if (i % 2) {
            p = runIdle(big, QStringLiteral("program-idle"), idleSeconds);
            f = runIdle(big, QStringLiteral("floor-idle"), idleSeconds);
        } else {
            f = runIdle(big, QStringLiteral("floor-idle"), idleSeconds);
            p = runIdle(big, QStringLiteral("program-idle"), idleSeconds);
        }
        if (!p.ok || !f.ok) return 1;
        wakeups.add(p.wakeups, f.wakeups);
        idleCpu.add(p.cpu, f.cpu);
        threads.add(p.threads, f.threads);
        libraries.add(p.libraries.size(), f.libraries.size());
        programLibs = p.libraries;
        wholeStartExtractions.push_back(p.extractions);
        floorLibs = f.libraries;
    }

    std::printf(
        "\nStart, switch, save and idle: platform %s; medians of %d pairs of starts, %d pairs of %d "
        "switches and saves, %d pairs of %d s idle\n",
        qPrintable(big.env.value(QStringLiteral("QT_QPA_PLATFORM")).startsWith(QStringLiteral("offscreen:"))
                       ? QStringLiteral("offscreen, 1366 x 768")
                       : big.env.value(QStringLiteral("QT_QPA_PLATFORM"))),
        runs, sessions, kSwitchRounds, idlePairs, idleSeconds);
    std::printf("%-44s %14s %14s %8s   %s\n", "figure", "program", "floor", "ratio", "goal");
    row("warm start 999 vs visible floor: cpu", visCpu, "ms", 1, 1.3);
    row("warm start 999 vs visible floor: peak RSS", visRss, "MiB", 1.0 / 1024, 1.2);
    row("warm start 999 vs visible floor: wall", visWall, "ms", 1, 0);
    row("warm start 999 vs 999-button floor: cpu", warmCpu, "ms", 1, 0);
    row("warm start 999 vs 999-button floor: RSS", warmRss, "MiB", 1.0 / 1024, 0);
    row("warm start 999 vs 999-button floor: wall", warmWall, "ms", 1, 0);
    row("first start 999 vs 999-button floor: cpu", coldCpu, "ms", 1, 0);
    row("first start 999 vs 999-button floor: RSS", coldRss, "MiB", 1.0 / 1024, 0);
    row("first start 999 vs 999-button floor: wall", coldWall, "ms", 1, 0);
    row("warm start 30 vs 30-button floor: cpu", smallCpu, "ms", 1, 0);
    row("warm start 30 vs 30-button floor: RSS", smallRss, "MiB", 1.0 / 1024, 0);
    row("warm start 30 vs 30-button floor: wall", smallWall, "ms", 1, 0);
    row("page switch 999 (shown panel): wall", switchWall, "ms", 1, 0);
    row("page switch 999 (shown panel): cpu", switchCpu, "ms", 1, 0);
    row("save (settings + page) vs plain durable write", save, "ms", 1, 2.0);
    if (idlePairs > 0) {
        absoluteRow("idle: wake-ups per second", wakeups, "/s", 4);
        absoluteRow("idle: processor time per second", idleCpu, "ms/s", 1);
        absoluteRow("idle: threads", threads, "", 0);
        absoluteRow("idle: shared libraries mapped", libraries, "", 0);
        std::printf("libraries the program maps beyond the floor's:");
        for (const QString& lib : programLibs)
            if (!floorLibs.contains(lib)) std::printf(" %s", qPrintable(lib.section(QLatin1Char('/'), -1)));
        std::printf("\n");
    }
    std::printf(
        "icons extracted by a start of 999 buttons to its first paint: later %.0f (goal 0), first %.0f",
        median(warmExtractions), median(coldExtractions));
    if (!wholeStartExtractions.empty())
        std::printf("; by a whole later start, to the panel taking input: %.0f (goal 0)",
                    median(wholeStartExtractions));
    std::printf("\n");
    std::printf("the visible floor made %.0f buttons; load average at the end: %s\n", visibleButtons,
                qPrintable(loadAverage()));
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
        const int buttons = argc >= 5 ? std::max(1, std::atoi(argv[4])) : kButtons;
        if (mode == "build") {
            QApplication app(childArgc, argv);
            buildFixture(root, buttons);
            return 0;
        }
        if (mode == "program-idle") return programIdle(childArgc, argv);
        if (mode == "program-start") return programStart(childArgc, argv, t0);
        if (mode == "program-session") return programSession(childArgc, argv, root, rounds);
        if (mode == "program-keep") return programKeep(childArgc, argv);
        return 2;
    }
    return drive(argc, argv);
}
