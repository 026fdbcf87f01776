#pragma once
// The start benchmark: the program's start, page switch and save beside the toolkit's floor.
// Every measurement that compares peaks runs in a process of its own; the driver starts them
// and prints the ratios.
#include <QString>
#include <functional>

class QObject;

namespace startbench {

constexpr int kButtons = 999;

// Milliseconds on the monotonic clock.
double nowMs();
// Processor time of this process so far (user and system, all threads), in milliseconds: on a
// busy machine it says what the work cost when the wall clock also counts the waits for a core.
double cpuMs();
// Peak resident set of this process, in KiB.
long peakRssKb();
// Writes /proc/self/smaps to the file ZELNORI_BENCH_SMAPS names, when it names one.
void dumpMemoryMap();
// One measurement line for the driver: "name value".
void report(const char* name, double value);

// Runs until pred is true or ten seconds have passed; false on the timeout.
bool processUntil(const std::function<bool()>& pred);

// The data home of the benchmark, built under root: settings and three pages of `buttons`
// buttons of mixed targets each (the first two with targets that vanished since). Needs an
// application object and XDG_DATA_HOME pointing into root.
void buildFixture(const QString& root, int buttons);
// The page files and the settings as built, put back before each child runs.
void saveFixtureFiles(const QString& root);
void restoreFixtureFiles(const QString& root);

// Children. Each writes its measurements with report() and returns the exit status. The floor's
// run in zelnori_startfloor, which links Qt alone; the program's in zelnori_startbench.
// The floor's start: the splash, then the panel with `buttons` buttons, all of them made or only
// those that fit the screen.
int floorStart(int argc, char** argv, double t0, int buttons, bool visibleOnly);
int floorSwitch(int argc, char** argv, int rounds);
int programStart(int argc, char** argv, double t0);
int programSession(int argc, char** argv, const QString& root, int rounds);
// The program's start run on until it has written its face cache (a warm cache for the next).
int programKeep(int argc, char** argv);
// Idle children: they print "ready" once started and run until they are killed. The program on
// the real clock; the floor a bare window with a clock of seconds.
int programIdle(int argc, char** argv);
int floorIdle(int argc, char** argv);

} // namespace startbench
