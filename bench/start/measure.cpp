// What each child of the start benchmark measures and how it reports, shared by the program's
// side and the floor's.
#include "startbench.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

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

} // namespace startbench
