#pragma once
// Shutting the computer down and restarting it (ExitWindowsEx).
//
// The real service asks logind on the system bus (PowerOff or Reboot, allowing it to ask the
// user for a password). Tests install RecordingPower, which only records the request.
#include <QString>
#include <functional>
#include <vector>

namespace plat {

enum ExitWindowsFlags {
    EWX_LOGOFF = 0,
    EWX_SHUTDOWN = 1,
    EWX_REBOOT = 2,
    EWX_FORCE = 4,
    EWX_POWEROFF = 8,
    EWX_FORCEIFHUNG = 16,
    EWX_RESTARTAPPS = 64,
};

// The system's answer: accepted, or why not in a sentence.
using PowerAnswer = std::function<void(bool accepted, const QString& why)>;

class Power {
  public:
    virtual ~Power() = default;
    // Asks the system and returns at once: the answer comes later, from the event loop (the
    // system may first ask the user for a password). A request refused before it is sent is
    // answered at once.
    virtual void exitWindowsEx(unsigned flags, unsigned reserved, PowerAnswer answer) = 0;
};

Power& power();
void setPower(Power* p); // not owned; nullptr restores the real one
// After this call the real service refuses every request without reaching the system (test
// programs).
void disableRealPower();

// What the real service asks logind for: "PowerOff", "Reboot", or "" for a request it does not
// carry out (logging off alone).
QString logindMethodFor(unsigned flags);

class RecordingPower : public Power {
  public:
    struct Call {
        unsigned flags, reserved;
    };
    std::vector<Call> calls;
    bool accept = true;
    QString refusal = QStringLiteral("テストで拒否されました。");
    // hold: the answer waits until answerHeld(), as while the system asks for a password.
    bool hold = false;
    PowerAnswer held;
    void exitWindowsEx(unsigned flags, unsigned reserved, PowerAnswer answer) override;
    void answerHeld();
};

} // namespace plat
