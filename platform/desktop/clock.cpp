/*
 * Chooses the time source the program reads: a process-wide pointer, when set, wins over a
 * built-in real clock read from the system time of day. The virtual clock counts seconds since
 * midnight and wraps at 86400.
 */
#include "platform/desktop/clock.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

namespace plat {

namespace {

class RealClock : public Clock {
  public:
    double timer() override { return QTime::currentTime().msecsSinceStartOfDay() / 1000.0; }
    QTime timeOfDay() override { return QTime::currentTime(); }
    void idle() override { QThread::msleep(10); }
};

RealClock g_real;
Clock* g_clock = nullptr;

} // namespace

QTime VirtualClock::timeOfDay() {
    // set() skips the wrap in advance(), so the modulo keeps the result within one day: 90000 s
    // gives 3600000 ms, 01:00.
    return QTime::fromMSecsSinceStartOfDay(int(now_ * 1000) % 86400000);
}

void VirtualClock::idle() {
    advance(step_);
    if (onIdle) onIdle();
}

void VirtualClock::advance(double seconds) {
    now_ += seconds;
    while (now_ >= 86400.0)
        now_ -= 86400.0;
}

Clock& clock() {
    return g_clock ? *g_clock : g_real;
}
void setClock(Clock* c) {
    g_clock = c;
}

} // namespace plat
