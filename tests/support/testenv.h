#pragma once
// Test environment: a temporary data home, the fakes for every service that reaches outside
// the program, a virtual clock, a fixed screen and pointer.
#include "platform/desktop/clock.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/notify.h"
#include "platform/desktop/power.h"
#include "platform/desktop/printer.h"
#include "platform/desktop/shell.h"
#include "platform/desktop/tray.h"
#include "platform/desktop/wallpaper.h"
#include "platform/desktop/windowing.h"
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace testenv {

// Folder of the hermetic XDG set-up made by the test main (data dirs, config, icon theme).
QString xdgRoot();

// Path of a fixture under ../shared/fixtures.
QString fixture(const QString& relative);

// The runtime error number f raises, 0 when it raises none.
int errorOf(const std::function<void()>& f);

// Runs f with no file allowed to grow past maxBytes, as on a disk that fills: the write that
// would pass the limit fails (EFBIG) instead of ending the test program.
void withFileSizeLimit(long maxBytes, const std::function<void()>& f);

// A text written in the source as UTF-8.
inline QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A host path as the system calls take it.
inline QByteArray enc(const QString& hostPath) {
    return QFile::encodeName(hostPath);
}

// Writes bytes to a host file, making folders.
void writeFile(const QString& hostPath, const QByteArray& bytes);
QByteArray readFile(const QString& hostPath);

class Env {
  public:
    Env();
    ~Env();
    QString home() const { return dir_.path(); } // host path of the data home
    QString windowsHost() const;                 // host path of C:\WINDOWS
    QString host(const QString& winPath) const;  // host path of a Windows path
    // A drive of its own: the folder <home>/<folder> is made and drive letter: stands for it, so
    // that nothing else of the data home is in the way. Returns the folder's host path, "" (with
    // a failure) when it cannot be made.
    QString folderDrive(char letter, const QString& folder);
    plat::FakeDialogs dialogs;
    plat::RecordingLauncher launcher;
    plat::FakeTray tray;
    plat::RecordingPower power;
    plat::VirtualClock clock;
    plat::RecordingNotifier notifier;
    plat::RecordingWallpaper wallpaper;
    plat::RecordingPrinter printer;
    plat::FakeWindowing windowing;

  private:
    QTemporaryDir dir_;
};

// A folder that this process may not write into, as root too (through the immutable flag), for
// as long as the object lives. effective() is false where neither works.
class ReadOnlyFolder {
  public:
    explicit ReadOnlyFolder(const QString& hostPath);
    ~ReadOnlyFolder();
    bool effective() const { return effective_; }

  private:
    void setImmutable(bool on);
    QByteArray path_;
    bool immutable_ = false;
    bool effective_ = false;
};

// gtest fixture that owns an Env.
class EnvTest : public ::testing::Test {
  protected:
    std::unique_ptr<Env> env = std::make_unique<Env>();
};

} // namespace testenv
