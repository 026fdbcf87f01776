#pragma once
// Drives and paths, as Wine lays them out.
//
// The data home ($XDG_DATA_HOME/zelnori, by default ~/.local/share/zelnori) holds
//   dosdevices/c:  -> ../drive_c
//   dosdevices/z:  -> /
//   drive_c/WINDOWS, drive_c/WINDOWS/SYSTEM
// Windows paths (C:\WINDOWS\zns14.ini) map to host paths through dosdevices/; a component
// missing with its exact case is found case-insensitively. Host paths map back by the
// longest matching drive. The current drive and each drive's current folder are kept here.
#include <QString>
#include <QStringList>

struct stat;

namespace plat {

// Host path of the data home. Honours a value set by setDataHome (tests), else the XDG rule.
QString dataHome();
void setDataHome(const QString& hostDir);
// Creates the data home layout if it is missing (idempotent). Throws RuntimeError on failure.
void ensureDataHome();

// "C:\WINDOWS" and "C:\WINDOWS\SYSTEM".
QString GetWindowsDirectory();
QString GetSystemDirectory();
// Folder of the running program, in Windows form (Z:\...\build).
QString AppPath();

// Letters with a dosdevices entry, lower case, sorted ("c", "z").
QStringList driveLetters();
// Host root of a drive letter ("c" -> /home/u/.local/share/zelnori/drive_c), empty if none.
QString driveRoot(QChar letter);
// The drive's medium is there: its letter has an entry that leads to a folder (a stick that is
// not plugged in or a share not mounted leaves the link leading nowhere). A medium that comes
// or goes while the program runs is seen by the next look-up (outside a LookupScope, or in the
// next one); without its medium a drive has no root.
bool driveReady(QChar letter);
// An entry of that name is there, whatever it is: a link that leads nowhere or round in a
// circle counts too.
bool entryExists(const QString& winPath);

// Completes a Windows path against the current drive and folder (".", ".." folded,
// "/" accepted as "\"). "CALC.EXE" -> "C:\WINDOWS\CALC.EXE" when C:\WINDOWS is current.
QString fullPath(const QString& winPath);
// Host path for a Windows path (relative ones against the current folder). Existing
// components are matched case-insensitively; the rest is kept as written. Empty when the
// drive does not exist.
QString hostPath(const QString& winPath);
// Windows form of a host path (absolute or relative to the process's folder).
QString windowsPath(const QString& hostPath);

// While a LookupScope is open, what the look-ups above find is remembered: the drive table is
// checked once, each path is resolved once, each folder is listed at most once and each entry's
// state (statEntry) is read once. A page load opens one around its hundreds of paths. Scopes
// nest; everything remembered is forgotten when the outermost one closes, so that outside a
// scope every answer is fresh. The program's own changes (file writes, copies, renames,
// attributes) forget it at once, so that not even within a scope is a stale answer given.
class LookupScope {
  public:
    LookupScope();
    ~LookupScope();
    LookupScope(const LookupScope&) = delete;
    LookupScope& operator=(const LookupScope&) = delete;
    // Identifies the open scope (0 when none is open): what is checked only once per scope
    // keys on it. Each scope gets a number of its own.
    static quint64 current();
};
// The state of a host path's entry: the file or folder a link leads to, or the link itself
// when its target is gone. False when there is no entry.
bool statEntry(const QString& hostPath, struct ::stat* st);
// Reads an open file from where it stands until limit bytes or its end: what was read (less
// when a read fails).
QByteArray readUpTo(int fd, qsizetype limit);
// Drops whatever the open scope remembers (the program has just changed the disk).
void forgetLookups();
// Made by an operation that changes the disk: what the open scope remembers is forgotten once
// the change is made (or has failed half-way).
struct ChangingDisk {
    ChangingDisk() = default;
    ChangingDisk(const ChangingDisk&) = delete;
    ChangingDisk& operator=(const ChangingDisk&) = delete;
    ~ChangingDisk() { forgetLookups(); }
};

// The runtime's ChDrive, ChDir and CurDir. ChDrive takes "C", "c:" or a path; ChDir does
// not change the current drive. Both throw RuntimeError (68 / 76) for a missing drive or folder.
void ChDrive(const QString& drive);
void ChDir(const QString& winPath);
QString CurDir(const QString& drive = QString());

// Resets the current drive/folders to C:\ (tests).
void resetCurrentDirs();

} // namespace plat
