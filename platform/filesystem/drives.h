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
#include <QHash>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <sys/stat.h>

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

// A Windows path resolved once, for one operation: the path as the caller wrote it, its full
// form, its host path and what was found there when it was resolved. The operation passes it
// to the file functions instead of the path, so that the path is not looked up again.
//
// A location is a snapshot for one operation. What asks about the entry (GetAttr, DirExists,
// IsLink, ...) is answered from what was found then. A change made through a location (Kill,
// Name, FileCopyWhole, MoveFile) looks at the entry under its host path again before it acts,
// so that what came, went or changed meanwhile is refused or reported as for a fresh path,
// and nothing is written over or removed unseen (a name missing then that has come meanwhile
// in another spelling is found, as for a fresh path). The host path stays the place the
// operation means: a file moved onto a location is found there by the next change through it.
// Where the operation has freed a name and means that name afresh, it resolves the path again
// (a name missing is taken as written, as a fresh name is).
struct Location {
    QString given;      // as the caller wrote it: what messages name
    QString win;        // the full Windows form ("C:\WINDOWS\znP1.ini")
    QString host;       // empty when the drive does not exist
    bool found = false; // an entry is there (a link whose target is gone counts)
    bool link = false;  // the name itself is a symbolic link
    // The entry: what a link leads to, or the link itself when its target is gone.
    struct ::stat st {};
    // Where nothing was found: the folder it would be in is there (false where found).
    bool folderThere = false;
    // Where nothing was found: the drive has its medium (false where found).
    bool driveThere = false;

    bool isDir() const { return found && S_ISDIR(st.st_mode); }
};

// What one page load shares between the buttons it resolves: each drive is checked once, each
// folder is resolved and listed at most once. Made by the load and passed explicitly; it
// remembers nothing beyond its own life, and is only for look-ups that no change of the
// program's own interrupts.
class ResolveContext {
  public:
    ResolveContext() = default;
    ResolveContext(const ResolveContext&) = delete;
    ResolveContext& operator=(const ResolveContext&) = delete;

  private:
    friend Location resolve(const QString& winPath, ResolveContext& shared);
    struct Drive {
        QString root;
        bool ready = false;
    };
    std::map<QChar, Drive> drives_;
    QHash<QString, QString> folders_;                                 // full Windows folder -> host
    QHash<QString, std::optional<QHash<QString, QString>>> listings_; // host folder -> its entries
    QHash<QString, bool> isFolder_;                                   // host folder -> is one
};

// Resolves a Windows path (relative ones against the current folder) in one go: one walk when
// it does not exist as written, one look at the entry when it does.
Location resolve(const QString& winPath);
// The same answer, sharing drives, folders and listings with the other paths of one load.
Location resolve(const QString& winPath, ResolveContext& shared);
// The same location with its entry looked at again: the host path is kept as it was resolved,
// unless nothing is there and its folder now holds the name in another spelling.
Location refreshed(const Location& loc);
// Whatever entry is there (entryExists).
inline bool entryExists(const Location& loc) {
    return loc.found;
}

// A LookupScope marks a stretch of work (a page load) within which the drive table is checked
// once: a medium that comes or goes meanwhile is seen by the first look-up after it. Scopes
// nest; the program's own changes (ChangingDisk) let the next look-up check the table again.
// Other code that checks something once per load keys on current().
class LookupScope {
  public:
    LookupScope();
    ~LookupScope();
    LookupScope(const LookupScope&) = delete;
    LookupScope& operator=(const LookupScope&) = delete;
    // Identifies the open scope (0 when none is open). Each scope gets a number of its own.
    static quint64 current();
};
// The state of a host path's entry: the file or folder a link leads to, or the link itself
// when its target is gone. False when there is no entry.
bool statEntry(const QString& hostPath, struct ::stat* st);
// Reads an open file from where it stands until limit bytes or its end: what was read (less
// when a read fails).
QByteArray readUpTo(int fd, qsizetype limit);
// The program has just changed the disk: the next look-up checks the drive table again.
void forgetLookups();
// Made by an operation that changes the disk: the drive table is checked again once the change
// is made (or has failed half-way).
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
