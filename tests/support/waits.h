#pragma once
// Waiting in tests. A test waits for an event, never for a length of time that is meant to be
// "long enough": on a loaded machine any such length is too short, and where it stands for
// "nothing happens" the test then passes without having looked.
//   waitUntil     polls a condition, with a bound that only a failure reaches
//   drainEvents   runs what is already due on the event loop (posted events, ready sockets,
//                 expired timers), without waiting for anything new
//   deleteClosedWidgets   deletes the widgets that closed with deleteLater
//   runEventsFor  keeps the event loop running for a time: only for pacing an outside program
//                 (see the end-to-end tests), never as a stand-in for a condition
#include <functional>

namespace testenv {

// Polls done() on the event loop until it holds or timeoutMs have passed; the last answer.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 20000, int pollMs = 20);

// Runs the events that are due now, until none is left (bounded).
void drainEvents();

// A dialog that closed with deleteLater is gone after this.
void deleteClosedWidgets();

// Processes events for ms milliseconds.
void runEventsFor(int ms);

} // namespace testenv
