#pragma once
// HKEY_CLASSES_ROOT over the desktop's file types (the freedesktop shared MIME database).
//
//   ".ext"                      an extension the database knows; default value: its type
//                               ("text/plain"), which is the class
//   "text/plain"                a type; default value: its description in Japanese
//   "text/plain\shell\open\command"
//                               the command line of the type's default application, in
//                               Windows form ("Z:\usr\bin\gedit" "%1")
//
// Enumerating HKEY_CLASSES_ROOT lists the extension keys, then the classes, sorted without
// regard to case. Setting the default value of ".ext" makes that extension belong to another
// type for the whole desktop: a MIME package of our own in $XDG_DATA_HOME/mime/packages (one
// glob of weight 80 per reassigned extension) and a rebuilt user database. Lookups made here,
// and the launcher's and icons' type lookups, see the change at once. Every other key is
// read-only.
#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

namespace plat {

using HKEY = std::intptr_t;
inline constexpr HKEY HKEY_CLASSES_ROOT = HKEY(0x80000000);
inline constexpr int REG_SZ = 1;

enum RegError : long {
    ERROR_SUCCESS = 0,
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_ACCESS_DENIED = 5,
    ERROR_INVALID_HANDLE = 6,
    ERROR_INVALID_PARAMETER = 87,
    ERROR_MORE_DATA = 234,
    ERROR_NO_MORE_ITEMS = 259,
    ERROR_BADDB = 1009,    // our package file cannot be read: it is left as it is
    ERROR_CANTWRITE = 1013 // the package or the database could not be written
};

// RegOpenKeyA: a handle for an existing key (empty subKey: key itself). Enumeration through
// the handle sees the keys as they were when it was opened.
long RegOpenKey(HKEY key, const QString& subKey, HKEY* result);
// RegEnumKeyA: the name of subkey index into name; ERROR_MORE_DATA when the name does not fit
// bufferSize bytes (code page, with its null); ERROR_NO_MORE_ITEMS past the last.
long RegEnumKey(HKEY key, quint32 index, QString* name, int bufferSize);
// RegQueryValueA: the default value of subKey; ERROR_FILE_NOT_FOUND for a missing key,
// ERROR_MORE_DATA when the value does not fit bufferSize bytes. value is empty on failure.
long RegQueryValue(HKEY key, const QString& subKey, QString* value, int bufferSize);
// RegSetValueA with REG_SZ: only an extension key of HKEY_CLASSES_ROOT ("." and a name without
// "\", "/", wildcards or blanks) may be set, to a known type, or to "" to take back our own
// reassignment. ERROR_ACCESS_DENIED for other keys, ERROR_INVALID_PARAMETER for an unknown type.
long RegSetValue(HKEY key, const QString& subKey, int type, const QString& value);
// The same, the desktop's compiled type database rebuilt without waiting: the call returns once
// the reassignment is written, and `rebuilt` gets ERROR_SUCCESS when the database has taken it,
// or ERROR_CANTWRITE when the rebuild failed and the reassignment was taken back (on the
// interface thread, later). Lookups see the change once the rebuild is done.
long RegSetValue(HKEY key, const QString& subKey, int type, const QString& value,
                 const std::function<void(long result)>& rebuilt);
long RegCloseKey(HKEY key);
// At the start: a reassignment whose rebuild a kill or a power cut stopped is in our package but
// not in the compiled database. Where the user's packages folder changed after the database was
// last built, the rebuild starts again without waiting (`done` gets whether it worked, later);
// what a write of the package cut short left beside it goes. Returns whether a rebuild started.
bool catchUpTypeDatabase(const std::function<void(bool ok)>& done = {});
// Whether a rebuild that RegSetValue started is still running.
bool typeDatabaseRebuilding();

// The type of a file by its name as the database stands now (literal extension globs: the
// heaviest, then the longest); empty when no such glob decides it and the content must. The
// launcher and the icon lookup ask this first, so a reassignment counts at once.
QString typeForFileName(const QString& name);

// What a type's XML file of the database ("text/plain.xml") says of the type: its first
// Japanese comment (none when it has none) and its first plain comment that is not empty, each
// without the blanks around it. What follows an error in the XML is not read.
struct TypeComments {
    std::optional<QString> japanese;
    QString plain;
};
TypeComments readTypeComments(const QByteArray& xml);

// Our MIME package of reassigned extensions: extension (".txt", lower case) -> type (lower
// case). False when the bytes are no package of that form (an empty one is: it holds none).
bool readPackage(const QByteArray& bytes, QMap<QString, QString>* out);
QByteArray writePackage(const QMap<QString, QString>& map);

// The user's MIME database folder ($XDG_DATA_HOME/mime), where reassignments are written.
QString userMimeDir();
// Tests: the system database folders to read after the user's (a fixture database); empty
// restores the desktop's own ($XDG_DATA_DIRS/mime).
void setSystemMimeDirs(const QStringList& dirs);

} // namespace plat
