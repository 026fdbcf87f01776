#pragma once
// Notices that must not wait for anyone: when the program ends from outside (a signal, the end
// of the session, a shutdown) a failure is written to standard error and, where the desktop
// session is still there, shown as a desktop notification that asks nothing.
#include <QString>
#include <vector>

namespace plat {

class Notifier {
  public:
    virtual ~Notifier() = default;
    // Shows a notification and returns without waiting for the user.
    virtual void notify(const QString& title, const QString& text) = 0;
};

Notifier& notifier();
void setNotifier(Notifier* n); // not owned; nullptr restores the real one

class RecordingNotifier : public Notifier {
  public:
    struct Note {
        QString title, text;
    };
    std::vector<Note> notes;
    void notify(const QString& title, const QString& text) override;
};

// Standard error, then the notifier.
void reportWithoutWaiting(const QString& title, const QString& text);

// A backup that could not be made, told without waiting (the reporter of the command-line modes
// and of the time without a panel).
void backupFailureNotice(const QString& text);

} // namespace plat
