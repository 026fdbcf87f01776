#pragma once
// The end of the program from outside: SIGTERM, SIGINT and SIGHUP, the end of the desktop
// session and a system shutdown started elsewhere all call one handler on the event loop.
#include <functional>

namespace plat {

// Installs the signal handlers and the session-manager hook.
// The handler runs once, on the user-interface thread. Once the end has begun, further end
// signals are held: the program saves and ends as it would after one. Only a signal that comes
// when the save has run for more than HungSaveSeconds (a hung disk) ends it at once.
void onExternalEnd(std::function<void()> handler);
// Takes logind's delay lock on shutdown (where a system bus and logind answer), so that a
// shutdown started elsewhere waits for the handler's save. Called once the start is over: the
// start neither waits for the system bus nor starts the thread that serves its connection.
void delayShutdownWhileRunning();
// The end signals are caught from here on, before anything else of the program runs; what
// comes before onExternalEnd() is carried out once it has been called.
void holdEndSignals();
// For a process that turns out to be no panel (a later start): the end signals act the default
// way again, and one that came while they were held is carried out now.
void releaseEndSignals();

constexpr int HungSaveSeconds = 10;
// The end's save begins now (from outside or not): from here the hung-save time counts.
void endSaveBegins();
// The end waits for the user (a failed save is shown and the user asked whether to end): the
// time spent answering is no hung save, and an end signal meanwhile is heard. The save that
// follows calls endSaveBegins() again.
void endWaitsForUser();
// The user chose not to end after all: the end is over, and the next end signal starts a new
// one (with a save) instead of counting as one during a hung save.
void endDeclined();
// How long the end's save has run, in whole seconds; -1 while no end saves.
int endSaveSeconds();

} // namespace plat
