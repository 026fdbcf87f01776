#pragma once
// Text in the system code page (Shift-JIS, CP932) and the data files' text form.
//
// Reading: CR LF, LF alone, CR alone and a missing last line end are accepted. Bytes that are not
// valid Shift-JIS survive a read and a write unchanged (they travel as U+DC80 + byte).
// Writing: CP932 with CR LF; a text that CP932 cannot hold makes that one file UTF-8 with
// a byte-order mark (read back as such), never "?".
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace plat {

// Decodes CP932 bytes; bytes that are no character, or a form of one that would be written back
// differently, become U+DC80 + byte. toAnsi(fromAnsi(b)) == b for every byte string.
QString fromAnsi(const QByteArray& bytes);
// Encodes to CP932; U+DC80..U+DCFF become their byte again. ok = false when some character
// has no CP932 form (then that character is written as "?", so callers that must not lose
// text check ok).
QByteArray toAnsi(const QString& text, bool* ok = nullptr);
// Whether the text's CP932 bytes read back as the very same text.
bool fitsAnsi(const QString& text);
// Decodes bytes of any encoding iconv knows ("CP1252", "MACINTOSH"); invalid bytes become
// U+DC80 + byte as above. Throws RuntimeError 5 for an encoding iconv does not know.
QString fromEncoding(const QByteArray& bytes, const char* encoding);

// Splits file content into lines by the rules above (a UTF-8 BOM selects UTF-8).
QStringList decodeLines(const QByteArray& content);
// Joins lines with CR LF, each line ended; CP932 or, if needed, UTF-8 with BOM.
QByteArray encodeLines(const QStringList& lines);

// A whole text (lines separated by LF or CR LF) as file content: CP932 with CR LF, or UTF-8
// with a byte-order mark when CP932 cannot hold it. No line end is added after the last line.
QByteArray encodeText(const QString& text);
// The reverse: LF between lines, a final line end kept as LF.
QString decodeText(const QByteArray& content);

// Reads a whole text file (Windows path). Throws RuntimeError (53 and the like; 75 for a
// folder, a pipe or a device, which are never opened for reading in a way that could wait).
QStringList readTextFile(const QString& winPath);
// Only the first count lines of a text file (fewer when it has fewer), read no further than
// they reach. The same errors: a file the whole read refuses, its head is refused too.
QStringList readTextFileHead(const QString& winPath, int count);
// The most a file read by the program may hold (a page of 999 buttons is well under 1 MB).
constexpr qint64 MaxReadFileBytes = qint64(64) << 20;
// The bytes of a whole file, with the same errors; one that holds more than MaxReadFileBytes is
// refused (75) without being read further.
QByteArray readFileBytes(const QString& winPath);
// The same (MaxReadFileBytes included), reading no further once enough says the bytes read so far (given
// chunk by chunk, in order) suffice.
QByteArray readFileBytes(const QString& winPath, const std::function<bool(const char*, qsizetype)>& enough);
// The same for a host path already resolved (winPath names it in the errors). With a limit of
// zero or more, a file that holds more bytes than that is refused (75) without being read
// further, whatever size it claims.
QByteArray readHostFileBytes(const QString& hostPath, const QString& winPath,
                             const std::function<bool(const char*, qsizetype)>& enough = nullptr,
                             qint64 limit = -1);
// Writes a whole text file atomically: a new file beside it, flushed, then renamed over the
// old one. On failure the old file is untouched and RuntimeError is thrown (61 disk full,
// 70 permission denied, 76 path not found).
void writeTextFile(const QString& winPath, const QStringList& lines);
// The same for any content: written whole under the final name, or not at all. The new file is
// ".<name>.zelnori~" and six letters or digits; what a killed earlier write of the same file
// left under such a name is removed first. A file that already holds exactly these bytes is
// left as it is (after the same checks, so a file that may not be written still says so).
// A symbolic link under the name is replaced itself, never what it points to (a name the user
// typed may be a link into another user's files); the program's data files follow their links
// on purpose (LinkUse::Follow).
enum class LinkUse { Replace, Follow };
// A folder, a pipe or a device under the name is refused (75), never replaced.
void writeFileAtomic(const QString& winPath, const QByteArray& content, LinkUse links = LinkUse::Replace);
// The same for a host path already resolved (a file named on the command line); winPath is the
// name the errors give.
void writeHostFileAtomic(QString hostPath, const QString& winPath, const QByteArray& content,
                         LinkUse links = LinkUse::Replace);
// Writes content as writeFileAtomic does, keeping what was under the name beside it under
// keptWinPath (in the same folder), whatever it is: a folder, a pipe, a device, a link (the link
// itself, never what it leads to). The original and the new file are there at every moment: a
// second name of the original first, then the new file renamed over the name; a folder swaps
// names with the new file, then takes the kept name. Only a file system that can do neither
// (no hard links, no swap of names) moves the original aside before the write. RuntimeError 58
// when something is under the kept name already (it is never replaced); when nothing is under
// the name, only the write.
// A second name of the original under keptWinPath, as a replacement cut short by a kill leaves
// it, is taken as kept already: the next replacement goes on from there.
void replaceKeepingOriginal(const QString& winPath, const QString& keptWinPath, const QByteArray& content);
// The same for host paths already resolved (a file of the program's own under the config home);
// winPath and keptWinPath are the names the errors give.
void replaceHostKeepingOriginal(const QString& host, const QString& keptHost, const QString& winPath,
                                const QString& keptWinPath, const QByteArray& content);
// Whether keptWinPath is a second name of the very entry under winPath (links not followed, a
// folder never), as replaceKeepingOriginal makes it first.
bool keptAlready(const QString& winPath, const QString& keptWinPath);
// A folder that replaceKeepingOriginal was moving to the kept name when a kill cut it short is
// under the new file's name (".<name>.zelnori~" and six letters) while the new file has the
// name: it takes the kept name now, where nothing is under that name yet. For the next start.
void finishKeepingOriginal(const QString& winPath, const QString& keptWinPath);

// While one lives, the atomic writes leave the flush of their folders to its end: files written
// side by side cost one flush of their folder between them. The writes are durable when the
// outermost batch ends.
class WriteBatch {
  public:
    WriteBatch();
    ~WriteBatch();
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;
};

// Removes the new files that writes of this file left behind when the program was killed
// half-way (only regular files named as writeFileAtomic names them, or as earlier versions
// did: ".<name>." and six letters or digits).
void removeStaleSaves(const QString& winPath);

// Tests: makes the next writes fail after n bytes (simulated full disk), -1 switches off.
void setWriteFailureAfter(qint64 n);

} // namespace plat
