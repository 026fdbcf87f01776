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
#include <utility>

namespace plat {

enum class InstanceLock {
    Acquired,  // this process now holds the lock (or held it already)
    OtherCopy, // another live copy holds it
    Failed,    // the lock could not be made: the data home cannot be written
};

// On Failed, why says what is wrong (the folder and the reason).
InstanceLock acquireSingleInstance(QString* why = nullptr);
void releaseSingleInstance();

// A request of a later start: one line, with bytes that come with it (an import's text), and
// the answer to it, one line. Requests are taken only from processes of the same user.
using RequestHandler = std::function<QByteArray(const QByteArray& request, const QByteArray& payload)>;
// The most bytes a request may bring along.
constexpr qint64 MaxRequestPayload = qint64(64) << 20;
// The longest request line, its line end included.
constexpr qint64 MaxRequestLine = 64 * 1024;

// What a later start sends: the request line, " +N" when N bytes come with it, the line end,
// then the bytes. A line that would otherwise read as another (it ends in a blank, or in a word
// that looks like " +N") announces its bytes even when there are none.
QByteArray requestBytes(const QByteArray& request, const QByteArray& payload = QByteArray());

// Reads a request as the running copy receives it, in pieces of any size: the line (blanks
// around it dropped), then the bytes its last word " +N" announces. A line longer than
// MaxRequestLine, or one that announces more than MaxRequestPayload or no number, is refused.
// What follows the announced bytes is not part of the request.
class RequestReader {
  public:
    enum State { Reading, Whole, Refused };
    // The most bytes it takes next: what is read from the sender is never more.
    qint64 room() const;
    // Takes the next bytes received (at most room() of them); the state after them.
    State take(const QByteArray& bytes);
    State state() const { return state_; }
    // The request line, once Whole.
    const QByteArray& line() const { return line_; }
    // The bytes that came with it, once Whole.
    QByteArray takePayload() { return std::exchange(payload_, {}); }

  private:
    State state_ = Reading;
    bool lineRead_ = false;
    QByteArray line_;
    qint64 expected_ = 0;
    QByteArray payload_;
};
// The running copy answers later starts with handler, in the event loop, from now until
// stopListening(). A request whose sender has closed its end before it was read whole is not
// handed on: the sender has given up on it. False (with why) when the socket cannot be made; the panel runs
// on then.
bool listenForLaterStarts(RequestHandler handler, QString* why = nullptr);
void stopListening();
// Sends one request (and its payload) to the running copy and waits at most timeoutMs for its
// answer; nullopt (with why) when no copy answers in that time. Blocks: only for a copy that
// shows no window.
std::optional<QByteArray> askRunningCopy(const QByteArray& request, int timeoutMs, QString* why = nullptr,
                                         const QByteArray& payload = QByteArray());
// The socket's path for the data home in use: in the runtime folder ($XDG_RUNTIME_DIR) where
// that is the user's own and the path fits a socket's address, else in a folder of the user's
// own under /tmp (mode 0700). Empty (with why) when neither can be had.
QString laterStartSocket(QString* why = nullptr);

// A point in time that another process on this machine reads the same way (monotonic
// milliseconds), for a request that must not be carried out after its sender gave up.
qint64 machineMilliseconds();

} // namespace plat
