#pragma once
// Files and attributes in DOS terms.
//
// Attribute bits: 1 read-only (owner may not write), 2 hidden, 4 system, 16 folder,
// 32 archive. Hidden, system and archive live in the extended attribute user.DOSATTRIB
// as "0x%x" (the form Wine writes and Samba reads). With nothing stored, a file reads 32,
// a folder 16, and a name beginning with "." also reads hidden.
#include "platform/filesystem/drives.h"
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace plat {

enum FileAttribute {
    vbNormal = 0,
    vbReadOnly = 1,
    vbHidden = 2,
    vbSystem = 4,
    vbVolume = 8,
    vbDirectory = 16,
    vbArchive = 32,
};

// Each function that looks a path up has an overload taking a Location (drives.h) resolved by
// the caller for the operation at hand; the path is then not looked up again. Questions are
// answered from the location as it was resolved; changes look at its entry again first.

// GetAttr: throws RuntimeError 53 when the path does not exist.
int GetAttr(const QString& winPath);
int GetAttr(const Location& loc);
// GetAttr for callers that treat a missing or unreadable path alike: fallback instead of an error.
int GetAttrOr(const QString& winPath, int fallback);
int GetAttrOr(const Location& loc, int fallback);
// A folder of that name exists.
bool FolderExists(const QString& winPath);
bool FolderExists(const Location& loc);
// The name itself is a symbolic link (whether or not its target is there).
bool IsLink(const QString& winPath);
bool IsLink(const Location& loc);
// The question before a name the user chose is written over when that name is a symbolic link:
// the link is replaced by the new file, what it points to stays as it is.
QString replaceLinkQuestion(const QString& winPath);
// SetAttr: read-only through the permission bits, the rest through user.DOSATTRIB. A file
// system without user extended attributes gives a RuntimeError with a clear text.
void SetAttr(const QString& winPath, int attributes);

// The runtime's Dir: names (not paths) of the entries matching a Windows wildcard pattern
// ("C:\WINDOWS\*.ini", "znP1.ini"), in directory order sorted by name. Mask 0 lists normal
// files (read-only and archive included); hidden, system and folder entries appear only when
// their bit is in the mask. The volume bit is accepted and ignored. A missing drive or folder
// lists nothing; a pattern ending in "\" lists the folder's entries.
QStringList Dir(const QString& pattern, int mask = 0);
// Convenience: Dir(pattern, mask) is not empty.
bool DirExists(const QString& pattern, int mask = 0);
// DirExists for the location's path: the one entry it names, as Dir lists it.
bool DirExists(const Location& loc, int mask = 0);

// Windows wildcard match of one name ("*.*" matches names without a dot, "?" one character),
// case-insensitive.
bool wildcardMatch(const QString& pattern, const QString& name);

// A file list's pattern made ready once for many names: one or more wildcards separated by
// ";" (blanks around each ignored), each matched as wildcardMatch matches.
class FilePattern {
  public:
    explicit FilePattern(const QString& pattern);
    bool isEmpty() const { return parts_.empty(); }
    bool matches(const QString& name) const;
    // A name as the file system spells it (8-bit, as QFile::encodeName makes it); names in
    // plain ASCII are matched as they stand, without a conversion.
    bool matchesLocal(const char* name, std::size_t length) const;
    // The wildcards of a pattern, in order.
    static QStringList split(const QString& pattern);

    // One wildcard, case-folded. "name.*" also tries "name"; a trailing dot tries the stem.
    struct Wildcard {
        enum Kind { Plain, DotStar, TrailingDot };
        explicit Wildcard(const QString& pattern);
        QList<uint> full; // the whole wildcard
        QList<uint> alt;  // DotStar: without ".*"; TrailingDot: the stem without its dots
        Kind kind = Plain;
        bool stemHasDot = false;
    };

  private:
    std::vector<Wildcard> parts_;
};

// Hidden, system and archive bits stored for an open file or folder (user.DOSATTRIB), -1 when
// nothing usable is stored.
int storedDosBits(int fd);
// What an entry reads as while nothing is stored for it: archive for a file, hidden for a name
// beginning with ".".
int defaultDosBits(const QString& name, bool isDir);

qint64 FileLen(const QString& winPath);
QDateTime FileDateTime(const QString& winPath);
void FileCopy(const QString& from, const QString& to); // replaces an existing target
void Kill(const QString& winPath);                     // one file (no wildcards)
void Name(const QString& from, const QString& to);     // rename or move (to another drive as MoveFile)
void MkDir(const QString& winPath);                    // one level; 75 when it exists
void RmDir(const QString& winPath);
void Kill(const Location& loc);
void Name(const Location& from, const Location& to);

// Copies a file whole: the copy is made under a temporary name beside the target
// (".zelnori-copy-" and six letters or digits), flushed to the disk and takes the target's name
// only once it is complete, so a failure or a kill (a full disk, a read error) leaves neither a
// partial file nor a damaged old target. What a killed copy left in the target's folder is
// removed by the next copy or move into it. An existing target is replaced; a read-only one or a
// folder is refused (75). Times, mode and user extended attributes go with the copy.
void FileCopyWhole(const QString& from, const QString& to);
void FileCopyWhole(const Location& from, const Location& to);
// Moves a file, replacing an existing target as FileCopyWhole does: a rename within one file
// system, else a whole copy (as FileCopyWhole makes it) and then the deletion of the source, so
// that a kill leaves the file whole in one of its places at least. Throws, with the source
// untouched, when nothing was moved. When the copy is made but the source cannot be deleted,
// both stay and the reason is returned; "" when the file has moved.
QString MoveFile(const QString& from, const QString& to);
QString MoveFile(const Location& from, const Location& to);
// Both paths exist and are the same file or folder (however the drives reach it).
bool SameEntry(const QString& a, const QString& b);

// Takes the first of `chain` (names in one folder, in order) out of the row: each later file
// moves down into the place of the one before by renaming, so that the move needs no room on the
// disk and every step can be undone. The first file is parked under `parked` first (an empty
// marker stands in where it has none; one left from an earlier run is removed); the parked file
// is removed once `moved` has run. Every later file must exist, and each (the first where it
// exists) must be a plain writable file, else nothing moves. On a failure every file is put back
// and RuntimeError is thrown, *failedFile naming the file. Each name is resolved once.
void shiftFilesDown(const QStringList& chain, const QString& parked, const std::function<void()>& moved,
                    QString* failedFile);

} // namespace plat
