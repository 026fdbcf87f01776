#pragma once
// One running copy per data home. A copy that crashed does not block the next start.
//
// The running copy also listens for later starts on a local socket in the runtime folder
// ($XDG_RUNTIME_DIR), named after the data home: a later start asks it to show itself (or to
// take imported data files) and ends.
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace plat {

enum class InstanceLock {
    Acquired,  // this process now holds the lock (or held it already)
    OtherCopy, // another live copy holds it
    Failed,    // the lock could not be made: the data home cannot be written
};

// On Failed, why says what is wrong (the folder and the reason).
InstanceLock acquireSingleInstance(QString* why = nullptr);
void releaseSingleInstance();

// A request of a later start, one line, and the answer to it, one line.
using RequestHandler = std::function<QByteArray(const QByteArray& request)>;
// The running copy answers later starts with handler, in the event loop, from now until
// stopListening(). False (with why) when the socket cannot be made; the panel runs on then.
bool listenForLaterStarts(RequestHandler handler, QString* why = nullptr);
void stopListening();
// Sends one request to the running copy and waits at most timeoutMs for its answer; nullopt
// (with why) when no copy answers in that time. Blocks: only for a copy that shows no window.
std::optional<QByteArray> askRunningCopy(const QByteArray& request, int timeoutMs, QString* why = nullptr);
// The socket's path for the data home in use.
QString laterStartSocket();

} // namespace plat
