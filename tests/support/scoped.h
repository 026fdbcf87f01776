#pragma once
// Scope guards for what a test changes outside itself: whatever way the test leaves the scope
// (a failed ASSERT returns early), the change is put back before the next test.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <utility>

namespace testenv {

// Runs a function when the scope ends.
class Finally {
  public:
    explicit Finally(std::function<void()> f) : f_(std::move(f)) {}
    ~Finally() {
        if (f_) f_();
    }
    Finally(const Finally&) = delete;
    Finally& operator=(const Finally&) = delete;

  private:
    std::function<void()> f_;
};

// An environment variable set (or removed, for std::nullopt) for as long as the object lives;
// then its former value comes back, or its absence.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::optional<QByteArray>& value) : name_(name) {
        if (qEnvironmentVariableIsSet(name)) saved_ = qgetenv(name);
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~ScopedEnv() {
        if (saved_)
            qputenv(name_.constData(), *saved_);
        else
            qunsetenv(name_.constData());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    QByteArray name_;
    std::optional<QByteArray> saved_;
};

// The permission bits of a file or folder changed for as long as the object lives; then the
// bits it had come back. ok() is false when the path could not be changed.
class ScopedMode {
  public:
    ScopedMode(const QString& hostPath, mode_t mode) : path_(QFile::encodeName(hostPath)) {
        struct stat st {};
        if (::stat(path_.constData(), &st) != 0) return;
        saved_ = st.st_mode & 07777;
        ok_ = ::chmod(path_.constData(), mode) == 0;
    }
    ~ScopedMode() {
        if (saved_) ::chmod(path_.constData(), *saved_);
    }
    bool ok() const { return ok_; }
    ScopedMode(const ScopedMode&) = delete;
    ScopedMode& operator=(const ScopedMode&) = delete;

  private:
    QByteArray path_;
    std::optional<mode_t> saved_;
    bool ok_ = false;
};

} // namespace testenv
