#include "platform/formats/codepage.h"
#include "platform/filesystem/drives.h"
#include "platform/filesystem/errors.h"
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace plat {

namespace {

// A byte that is no character travels as U+DC00 + byte (always U+DC80..U+DCFF: every byte
// below 0x80 is a character).
constexpr char16_t kEscapeBase = 0xDC00;
const QByteArray kUtf8Bom("\xEF\xBB\xBF");

qint64 g_failAfter = -1;

// One conversion descriptor per direction, opened on first use and kept.
class Converter {
  public:
    Converter(const char* to, const char* from) : to_(to), from_(from) {}
    ~Converter() {
        if (cd_ != iconv_t(-1)) iconv_close(cd_);
    }
    iconv_t get() {
        if (cd_ == iconv_t(-1)) {
            cd_ = iconv_open(to_, from_);
            if (cd_ == iconv_t(-1)) throw makeError(ErrInvalidCall, QStringLiteral("iconv %1").arg(from_));
        }
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        return cd_;
    }

  private:
    const char* to_;
    const char* from_;
    iconv_t cd_ = iconv_t(-1);
};

Converter& ansiToUtf8() {
    static Converter c("UTF-8", "CP932");
    return c;
}
Converter& utf8ToAnsi() {
    static Converter c("CP932", "UTF-8");
    return c;
}
// UTF-8 read by hand: every well-formed sequence is its character (a byte-order mark inside the
// text too, which a converter might drop), any other byte travels as U+DC80 + byte.
QString decodeUtf8Escaped(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const quint8 b = quint8(bytes[i]);
        if (b < 0x80) {
            out += QChar(char16_t(b));
            ++i;
            continue;
        }
        int length = 0;
        char32_t cp = 0, min = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2, cp = b & 0x1F, min = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3, cp = b & 0x0F, min = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4, cp = b & 0x07, min = 0x10000;
        }
        bool ok = length > 0 && i + length <= n;
        for (int k = 1; ok && k < length; ++k) {
            const quint8 c = quint8(bytes[i + k]);
            ok = (c & 0xC0) == 0x80;
            cp = (cp << 6) | (c & 0x3F);
        }
        ok = ok && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (!ok) {
            out += QChar(char16_t(kEscapeBase + b));
            ++i;
            continue;
        }
        if (cp < 0x10000) {
            out += QChar(char16_t(cp));
        } else {
            out += QChar(QChar::highSurrogate(cp));
            out += QChar(QChar::lowSurrogate(cp));
        }
        i += length;
    }
    return out;
}

// Converts bytes to text through cd (which yields UTF-8); bytes it refuses, and an
// incomplete sequence at the end, become U+DC80 + byte.
QString decodeEscaped(Converter& conv, const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    iconv_t cd = conv.get();
    const char* in = bytes.constData();
    size_t inLeft = size_t(bytes.size());
    QByteArray buf(qMax<qsizetype>(64, bytes.size() * 4), Qt::Uninitialized);
    while (inLeft > 0) {
        char* outp = buf.data();
        size_t outLeft = size_t(buf.size());
        char* inp = const_cast<char*>(in);
        const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
        const int err = errno;
        out += QString::fromUtf8(buf.constData(), outp - buf.constData());
        in = inp;
        if (r != size_t(-1)) break;
        if (err == E2BIG) continue;
        // EILSEQ or EINVAL: keep the byte, go on after it.
        out += QChar(char16_t(kEscapeBase + quint8(*in)));
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

bool isEscape(char16_t c) {
    return c >= 0xDC80 && c <= 0xDCFF;
}

// One conversion of a few bytes or one character, without the escapes.
QString rawDecode(const char* bytes, size_t n) {
    iconv_t cd = ansiToUtf8().get();
    char outBuf[16];
    char* inp = const_cast<char*>(bytes);
    size_t inLeft = n;
    char* outp = outBuf;
    size_t outLeft = sizeof outBuf;
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == size_t(-1) || inLeft != 0) return {};
    return QString::fromUtf8(outBuf, outp - outBuf);
}

QByteArray rawEncode(char32_t cp) {
    if (QChar::isSurrogate(cp) || cp == 0xFFFD) return {};
    const QByteArray utf8 = QString::fromUcs4(&cp, 1).toUtf8();
    iconv_t cd = utf8ToAnsi().get();
    char outBuf[16];
    char* inp = const_cast<char*>(utf8.constData());
    size_t inLeft = size_t(utf8.size());
    char* outp = outBuf;
    size_t outLeft = sizeof outBuf;
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == size_t(-1) || inLeft != 0) return {};
    return QByteArray(outBuf, outp - outBuf);
}

// The character that one unit of the code page (a single byte, or a lead byte and its trail)
// stands for, or 0 when it is none. A unit counts only when that character is written back as
// the very same bytes: the code page has several forms of some characters, and a form that
// would come back as another one is kept as bytes instead.
char32_t unitChar(const char* bytes, size_t n) {
    const QString s = rawDecode(bytes, n);
    const QList<uint> cps = s.toUcs4();
    if (cps.size() != 1) return 0;
    const QByteArray back = rawEncode(cps[0]);
    return back == QByteArray(bytes, qsizetype(n)) ? char32_t(cps[0]) : 0;
}

bool isLeadByte(quint8 b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
bool isTrailByte(quint8 b) {
    return b >= 0x40 && b <= 0xFC && b != 0x7F;
}

// Units looked up once: single bytes and byte pairs (lead * 256 + trail); ~0 = not looked up.
char32_t singleUnit(quint8 b) {
    static std::array<char32_t, 256> table = [] {
        std::array<char32_t, 256> t;
        t.fill(~char32_t(0));
        return t;
    }();
    char32_t& c = table[b];
    if (c == ~char32_t(0)) {
        const char byte = char(b);
        c = unitChar(&byte, 1);
    }
    return c;
}
char32_t pairUnit(quint8 lead, quint8 trail) {
    static std::vector<char32_t> table(65536, ~char32_t(0));
    char32_t& c = table[size_t(lead) * 256 + trail];
    if (c == ~char32_t(0)) {
        const char pair[2] = {char(lead), char(trail)};
        c = unitChar(pair, 2);
    }
    return c;
}

// CP932 form of one character, empty when it has none that reads back as the same character.
QByteArray ansiOf(char32_t cp) {
    static QHash<char32_t, QByteArray> cache;
    const auto it = cache.constFind(cp);
    if (it != cache.constEnd()) return *it;
    QByteArray result = rawEncode(cp);
    if (result.size() == 1 ? singleUnit(quint8(result[0])) != cp
                           : result.size() != 2 || pairUnit(quint8(result[0]), quint8(result[1])) != cp)
        result.clear();
    cache.insert(cp, result);
    return result;
}

bool checkedWrite(int fd, const QByteArray& data, qint64& budget) {
    const char* p = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        qint64 chunk = left;
        if (budget >= 0) {
            if (budget == 0) {
                errno = ENOSPC;
                return false;
            }
            chunk = qMin(chunk, budget);
        }
        const ssize_t n = ::write(fd, p, size_t(chunk));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= n;
        if (budget >= 0) budget -= n;
    }
    return true;
}

QByteArray encodeUtf8Escaped(const QString& text) {
    QByteArray out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The low half of a character beyond the 16-bit range is no kept byte.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (!isEscape(text[i].unicode())) continue;
        out += QStringView(text).mid(start, i - start).toUtf8();
        out += char(text[i].unicode() - kEscapeBase);
        start = i + 1;
    }
    out += QStringView(text).mid(start).toUtf8();
    return out;
}

QStringList splitLines(const QByteArray& content, bool utf8) {
    QStringList lines;
    qsizetype pos = 0;
    const qsizetype n = content.size();
    // CR LF, LF alone and CR alone each end a line (neither byte is ever part of a character).
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && content[end] != '\n' && content[end] != '\r')
            ++end;
        const QByteArray line = content.mid(pos, end - pos);
        lines << (utf8 ? decodeUtf8Escaped(line) : fromAnsi(line));
        if (end == n) break;
        pos = end + 1;
        if (content[end] == '\r' && pos < n && content[pos] == '\n') ++pos;
    }
    return lines;
}

bool hasEscapes(const QStringList& lines) {
    for (const QString& l : lines)
        for (qsizetype i = 0; i < l.size(); ++i) {
            if (l[i].isHighSurrogate() && i + 1 < l.size() && l[i + 1].isLowSurrogate()) {
                ++i;
                continue;
            }
            if (isEscape(l[i].unicode())) return true;
        }
    return false;
}

} // namespace

QString fromAnsi(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    const qsizetype n = bytes.size();
    auto append = [&out](char32_t cp) {
        if (cp < 0x10000) {
            out += QChar(char16_t(cp));
        } else {
            out += QChar(QChar::highSurrogate(cp));
            out += QChar(QChar::lowSurrogate(cp));
        }
    };
    for (qsizetype i = 0; i < n; ++i) {
        const quint8 b = quint8(bytes[i]);
        if (b < 0x80) {
            // A run of ASCII in one go.
            qsizetype end = i + 1;
            while (end < n && quint8(bytes[end]) < 0x80)
                ++end;
            out.append(QLatin1StringView(bytes.constData() + i, end - i));
            i = end - 1;
            continue;
        }
        if (isLeadByte(b) && i + 1 < n && isTrailByte(quint8(bytes[i + 1]))) {
            if (const char32_t cp = pairUnit(b, quint8(bytes[i + 1]))) {
                append(cp);
                ++i;
                continue;
            }
        } else if (const char32_t cp = singleUnit(b)) {
            append(cp);
            continue;
        }
        // Not a character: the byte travels as itself, and the next byte starts afresh.
        out += QChar(char16_t(kEscapeBase + b));
    }
    return out;
}

QString fromEncoding(const QByteArray& bytes, const char* encoding) {
    Converter conv("UTF-8", encoding);
    return decodeEscaped(conv, bytes);
}

namespace {

// Appends text in the code page to out; false when a character has no form in it (written
// as '?').
bool appendAnsi(QByteArray& out, const QString& text) {
    bool fits = true;
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = units[i];
        if (u < 0x80) {
            // A run of ASCII, copied in one go: most of a page file is paths.
            qsizetype end = i + 1;
            while (end < text.size() && units[end] < 0x80)
                ++end;
            const qsizetype at = out.size();
            out.resize(at + (end - i));
            char* to = out.data() + at;
            for (qsizetype k = i; k < end; ++k)
                *to++ = char(units[k]);
            i = end - 1;
            continue;
        }
        if (isEscape(u)) {
            out += char(u - kEscapeBase);
            continue;
        }
        char32_t cp = u;
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(u, text[i + 1].unicode());
            ++i;
        }
        const QByteArray bytes = ansiOf(cp);
        if (bytes.isEmpty()) {
            fits = false;
            out += '?';
        } else {
            out += bytes;
        }
    }
    return fits;
}

} // namespace

QByteArray toAnsi(const QString& text, bool* ok) {
    QByteArray out;
    out.reserve(text.size() * 2);
    const bool fits = appendAnsi(out, text);
    if (ok) *ok = fits;
    return out;
}

bool fitsAnsi(const QString& text) {
    bool ok = true;
    const QByteArray bytes = toAnsi(text, &ok);
    // A byte kept alone (U+DC80 + byte) can join its neighbour into another character.
    return ok && fromAnsi(bytes) == text;
}

QStringList decodeLines(const QByteArray& content) {
    if (content.startsWith(kUtf8Bom)) return splitLines(content.mid(kUtf8Bom.size()), true);
    return splitLines(content, false);
}

QByteArray encodeLines(const QStringList& lines) {
    QByteArray out;
    qsizetype room = 0;
    for (const QString& line : lines)
        room += line.size() + 2;
    out.reserve(room + room / 4);
    bool fits = true;
    for (const QString& line : lines) {
        const bool ok = appendAnsi(out, line);
        out += "\r\n";
        if (!ok) {
            fits = false;
            break;
        }
    }
    // Bytes kept from a file that was not in the code page can pair up with their neighbours
    // once written in it; such a text keeps the form that reads back unchanged.
    if (fits && (!hasEscapes(lines) || decodeLines(out) == lines)) return out;
    // This text needs more than the code page holds: the whole file goes UTF-8.
    QByteArray utf8 = kUtf8Bom;
    for (const QString& l : lines)
        utf8 += encodeUtf8Escaped(l) + "\r\n";
    return utf8;
}

QStringList readTextFile(const QString& winPath) {
    return decodeLines(readFileBytes(winPath));
}

QStringList readTextFileHead(const QString& winPath, int count) {
    // Enough bytes for count lines: a CR LF pair ends one line, a lone CR or LF ends one too.
    int ends = 0;
    bool afterCr = false;
    QStringList lines = decodeLines(readFileBytes(winPath, [&](const char* chunk, qsizetype n) {
        for (qsizetype i = 0; i < n; ++i) {
            const char c = chunk[i];
            if (c == '\r' || (c == '\n' && !afterCr)) ++ends;
            afterCr = c == '\r';
        }
        return ends >= count;
    }));
    if (lines.size() > count) lines.erase(lines.begin() + count, lines.end());
    return lines;
}

QByteArray readFileBytes(const QString& winPath) {
    return readFileBytes(winPath, nullptr);
}

QByteArray readFileBytes(const QString& winPath, const std::function<bool(const char*, qsizetype)>& enough) {
    const QString host = hostPath(winPath);
    if (host.isEmpty()) throw makeError(ErrDeviceUnavailable, winPath);
    return readHostFileBytes(host, winPath, enough, MaxReadFileBytes);
}

QByteArray readHostFileBytes(const QString& host, const QString& winPath,
                             const std::function<bool(const char*, qsizetype)>& enough, qint64 limit) {
    const QByteArray name = QFile::encodeName(host);
    // Opening does not wait: a pipe or a device under a data file's name must not hold the
    // program up. Only a regular file is read.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT && !QFileInfo(QFileInfo(host).absolutePath()).isDir())
            throw makeError(ErrPathNotFound, winPath);
        raiseFromErrno(err, winPath);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool folder = S_ISDIR(st.st_mode);
        ::close(fd);
        throw RuntimeError(ErrPathFileAccess, (folder ? QStringLiteral("ファイルではなくフォルダです（%1）")
                                                      : QStringLiteral("通常のファイルではありません（%1）"))
                                                  .arg(winPath));
    }
    const auto tooLarge = [&] {
        ::close(fd);
        return RuntimeError(ErrPathFileAccess, QStringLiteral("ファイルが大きすぎます（%1）").arg(winPath));
    };
    // The size a file claims is checked first; what it gives is counted all the same, since a
    // file of the kernel's may claim none and give without end.
    if (limit >= 0 && st.st_size > limit) throw tooLarge();
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    QByteArray content;
    char buf[65536];
    while (true) {
        // A reader that stops early takes small steps: it wants the head of the file only.
        const ssize_t n = ::read(fd, buf, enough ? 4096 : sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            raiseFromErrno(err, winPath);
        }
        if (n == 0) break;
        if (limit >= 0 && content.size() + n > limit) throw tooLarge();
        content.append(buf, n);
        if (enough && enough(buf, n)) break;
    }
    ::close(fd);
    return content;
}

void writeTextFile(const QString& winPath, const QStringList& lines) {
    writeFileAtomic(winPath, encodeLines(lines), LinkUse::Follow);
}

QByteArray encodeText(const QString& text) {
    QString unified = text;
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QByteArray out = encodeLines(unified.split(u'\n'));
    out.chop(2); // the last line keeps no line end of its own
    return out;
}

QString decodeText(const QByteArray& content) {
    QString text = decodeLines(content).join(u'\n');
    if (content.endsWith('\n')) text += u'\n';
    return text;
}

namespace {

// The new file of a write: a dot, the file's name, ".zelnori~" and six letters or digits.
const QString kSaveMark = QStringLiteral("zelnori~");

// Whether name is a new file that a write of the file `prefix` names (".name.") made: ours
// always; with legacy also the shorter form of earlier versions (the six letters straight
// after the prefix), which only the data files of the Windows folder ever had.
bool isSaveName(const QString& name, const QString& prefix, bool legacy) {
    if (!name.startsWith(prefix, Qt::CaseInsensitive)) return false;
    QStringView rest = QStringView(name).mid(prefix.size());
    if (rest.startsWith(kSaveMark))
        rest = rest.mid(kSaveMark.size());
    else if (!legacy)
        return false;
    if (rest.size() != 6) return false;
    for (QChar c : rest)
        if (c.unicode() >= 128 || !c.isLetterOrNumber()) return false;
    return true;
}

// Removes, beside the host file host, the new files that writes of it cut short left behind.
void removeStaleSavesOf(const QString& host, bool legacy) {
    const QFileInfo info(host);
    const QString prefix = QStringLiteral(".") + info.fileName() + QStringLiteral(".");
    const QDir folder(info.absolutePath());
    const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& e : entries) {
        if (!isSaveName(e, prefix, legacy)) continue;
        const QByteArray path = QFile::encodeName(folder.filePath(e));
        struct stat st {};
        if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.constData());
    }
}

// Whether the regular file at path holds exactly content (size already known to agree).
bool holdsExactly(const QByteArray& path, const QByteArray& content) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    // One byte beyond: a file that has grown since it was looked at holds more.
    const QByteArray held = readUpTo(fd, content.size() + 1);
    ::close(fd);
    return held == content;
}

struct PendingFlushes {
    int depth = 0;
    QStringList folders;
};

PendingFlushes& pendingFlushes() {
    static PendingFlushes p;
    return p;
}

void flushFolder(const QString& folder) {
    const int dirfd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd >= 0) {
        ::fsync(dirfd);
        ::close(dirfd);
    }
}

} // namespace

WriteBatch::WriteBatch() {
    ++pendingFlushes().depth;
}

WriteBatch::~WriteBatch() {
    PendingFlushes& p = pendingFlushes();
    if (--p.depth > 0) return;
    const QStringList folders = std::exchange(p.folders, {});
    for (const QString& folder : folders)
        flushFolder(folder);
}

namespace {

// Writes content to a new file beside host, named as the writes of host name theirs, flushed to
// the disk and closed. It takes the mode and the DOS attributes of the file host when `like`
// (that file's status) is given, else those of a new file. Returns its path; RuntimeError (for
// winPath) when it cannot be made.
QByteArray writeNewFile(const QString& host, const QString& winPath, const QByteArray& content,
                        const struct stat* like) {
    QByteArray tmpl =
        QFile::encodeName(QFileInfo(host).absolutePath() + QStringLiteral("/.") + QFileInfo(host).fileName() +
                          QStringLiteral(".") + kSaveMark + QStringLiteral("XXXXXX"));
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR) throw makeError(ErrPathNotFound, winPath);
        raiseFromErrno(err, winPath);
    }
    auto fail = [&](int err) {
        ::close(fd);
        ::unlink(tmpl.constData());
        raiseFromErrno(err, winPath);
    };
    qint64 budget = g_failAfter;
    if (!checkedWrite(fd, content, budget)) fail(errno);
    if (::fsync(fd) != 0) fail(errno);
    if (like) {
        ::fchmod(fd, like->st_mode & 07777);
        // The hidden, system and archive bits travel with the file.
        char attr[256];
        const ssize_t n =
            ::getxattr(QFile::encodeName(host).constData(), "user.DOSATTRIB", attr, sizeof attr);
        if (n > 0) ::fsetxattr(fd, "user.DOSATTRIB", attr, size_t(n), 0);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmpl.constData());
        raiseFromErrno(err, winPath);
    }
    return tmpl;
}

// A rename in folder lasts once the folder is flushed: now, or at the end of the batch.
void flushAfterRename(const QString& folder) {
    PendingFlushes& pending = pendingFlushes();
    if (pending.depth == 0)
        flushFolder(folder);
    else if (!pending.folders.contains(folder))
        pending.folders << folder;
}

} // namespace

void writeFileAtomic(const QString& winPath, const QByteArray& content, LinkUse links) {
    const QString host = hostPath(winPath);
    if (host.isEmpty()) throw makeError(ErrDeviceUnavailable, winPath);
    writeHostFileAtomic(host, winPath, content, links);
}

void writeHostFileAtomic(QString host, const QString& winPath, const QByteArray& content, LinkUse links) {
    const ChangingDisk changing;
    // A followed link: the file it names is the one replaced.
    const QFileInfo info(host);
    if (links == LinkUse::Follow && info.isSymLink() && !info.canonicalFilePath().isEmpty())
        host = info.canonicalFilePath();

    const QString folder = QFileInfo(host).absolutePath();
    if (!QFileInfo(folder).isDir()) throw makeError(ErrPathNotFound, winPath);
    const QByteArray target = QFile::encodeName(host);
    struct stat old {};
    const bool exists = ::lstat(target.constData(), &old) == 0;
    // A link replaced itself: the new file is made as any new one, its target left alone.
    const bool link = exists && S_ISLNK(old.st_mode);
    if (exists && !link) {
        if (S_ISDIR(old.st_mode)) throw makeError(ErrPathFileAccess, winPath);
        // A pipe or a device under the name is somebody's, not a file of ours to replace.
        if (!S_ISREG(old.st_mode))
            throw RuntimeError(
                ErrPathFileAccess,
                QStringLiteral("通常のファイルではないため、書き込みません（%1）").arg(winPath));
        if (!(old.st_mode & S_IWUSR)) throw makeError(ErrPermissionDenied, winPath);
    }

    // What an earlier write of this file, killed half-way, left beside it goes first.
    removeStaleSavesOf(host, false);
    // Nothing to change: the file keeps its bytes, its time and its links.
    if (exists && S_ISREG(old.st_mode) && old.st_size == content.size() && holdsExactly(target, content))
        return;
    const QByteArray tmp = writeNewFile(host, winPath, content, exists && !link ? &old : nullptr);
    if (::rename(tmp.constData(), target.constData()) != 0) {
        const int err = errno;
        ::unlink(tmp.constData());
        raiseFromErrno(err, winPath);
    }
    flushAfterRename(folder);
}

void replaceKeepingOriginal(const QString& winPath, const QString& keptWinPath, const QByteArray& content) {
    const QString host = hostPath(winPath);
    if (host.isEmpty()) throw makeError(ErrDeviceUnavailable, winPath);
    const QString keptHost = hostPath(keptWinPath);
    if (keptHost.isEmpty()) throw makeError(ErrDeviceUnavailable, keptWinPath);
    replaceHostKeepingOriginal(host, keptHost, winPath, keptWinPath, content);
}

void replaceHostKeepingOriginal(const QString& host, const QString& keptHost, const QString& winPath,
                                const QString& keptWinPath, const QByteArray& content) {
    const ChangingDisk changing;
    const QString folder = QFileInfo(host).absolutePath();
    if (!QFileInfo(folder).isDir()) throw makeError(ErrPathNotFound, winPath);
    const QByteArray target = QFile::encodeName(host);
    const QByteArray kept = QFile::encodeName(keptHost);
    struct stat old {};
    if (::lstat(target.constData(), &old) != 0) {
        // Nothing there to keep.
        writeHostFileAtomic(host, winPath, content, LinkUse::Replace);
        return;
    }
    struct stat keptThere {};
    // A second name of the entry itself is what a replacement cut short by a kill left: it goes
    // on from there. Anything else under the kept name is never replaced.
    const bool secondName = ::lstat(kept.constData(), &keptThere) == 0;
    if (secondName &&
        (S_ISDIR(old.st_mode) || keptThere.st_dev != old.st_dev || keptThere.st_ino != old.st_ino))
        throw makeError(ErrFileAlreadyExists, keptWinPath);
    removeStaleSavesOf(host, false);
    if (S_ISREG(old.st_mode) && old.st_size == content.size() && holdsExactly(target, content)) return;

    if (!S_ISDIR(old.st_mode)) {
        // The entry itself (a link as it is, never what it leads to) gets the kept name as a
        // second name; then the new file takes the first name from it in one rename.
        if (secondName || ::linkat(AT_FDCWD, target.constData(), AT_FDCWD, kept.constData(), 0) == 0) {
            QByteArray tmp;
            try {
                tmp = writeNewFile(host, winPath, content, nullptr);
            } catch (...) {
                ::unlink(kept.constData()); // a second name only: the original keeps its own
                throw;
            }
            if (::rename(tmp.constData(), target.constData()) != 0) {
                const int err = errno;
                ::unlink(tmp.constData());
                ::unlink(kept.constData());
                raiseFromErrno(err, winPath);
            }
            flushAfterRename(folder);
            return;
        }
        const int err = errno;
        // EPERM: a file system without hard links (FAT, some network ones).
        if (err != EPERM && err != EOPNOTSUPP && err != EMLINK) raiseFromErrno(err, keptWinPath);
    } else {
        // A folder has one name only: the new file and the folder swap names in one step, and the
        // folder then takes the kept name. A kill between the two leaves the folder whole under
        // the new file's name (".znP1.ini.zelnori~…", which a later write never removes), and
        // finishKeepingOriginal at the next start gives it the kept name.
        const QByteArray tmp = writeNewFile(host, winPath, content, nullptr);
        if (::renameat2(AT_FDCWD, tmp.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) == 0) {
            if (::renameat2(AT_FDCWD, tmp.constData(), AT_FDCWD, kept.constData(), RENAME_NOREPLACE) != 0 &&
                (errno != EINVAL || ::rename(tmp.constData(), kept.constData()) != 0)) {
                const int err = errno;
                // The folder goes back to its name, as if nothing had been done.
                if (::renameat2(AT_FDCWD, tmp.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) ==
                    0)
                    ::unlink(tmp.constData());
                raiseFromErrno(err, keptWinPath);
            }
            flushAfterRename(folder);
            return;
        }
        const int err = errno;
        ::unlink(tmp.constData());
        // EINVAL: a file system that cannot swap two names (FAT, some network ones).
        if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP) raiseFromErrno(err, winPath);
    }
    // Where the file system can do neither, the two steps one after the other: the original
    // moves aside, then the page is written. Nothing is lost, but a kill or a failed write in
    // between leaves no file under the page's name.
    if (::rename(target.constData(), kept.constData()) != 0) raiseFromErrno(errno, keptWinPath);
    writeHostFileAtomic(host, winPath, content, LinkUse::Replace);
}

bool keptAlready(const QString& winPath, const QString& keptWinPath) {
    const QString host = hostPath(winPath), keptHost = hostPath(keptWinPath);
    if (host.isEmpty() || keptHost.isEmpty()) return false;
    struct stat a {
    }, b{};
    return ::lstat(QFile::encodeName(host).constData(), &a) == 0 &&
           ::lstat(QFile::encodeName(keptHost).constData(), &b) == 0 && !S_ISDIR(a.st_mode) &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void finishKeepingOriginal(const QString& winPath, const QString& keptWinPath) {
    const QString host = hostPath(winPath), keptHost = hostPath(keptWinPath);
    if (host.isEmpty() || keptHost.isEmpty()) return;
    const QByteArray kept = QFile::encodeName(keptHost);
    struct stat st {};
    if (::lstat(kept.constData(), &st) == 0 || ::lstat(QFile::encodeName(host).constData(), &st) != 0) return;
    const QFileInfo info(host);
    const QString prefix = QStringLiteral(".") + info.fileName() + QStringLiteral(".");
    const QDir folder(info.absolutePath());
    for (const QString& e :
         folder.entryList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!isSaveName(e, prefix, false)) continue;
        const QByteArray path = QFile::encodeName(folder.filePath(e));
        if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        if (::renameat2(AT_FDCWD, path.constData(), AT_FDCWD, kept.constData(), RENAME_NOREPLACE) != 0 &&
            (errno != EINVAL || ::rename(path.constData(), kept.constData()) != 0))
            return;
        flushAfterRename(info.absolutePath());
        return;
    }
}

void removeStaleSaves(const QString& winPath) {
    const QString host = hostPath(winPath);
    if (!host.isEmpty()) removeStaleSavesOf(host, true);
}

void setWriteFailureAfter(qint64 n) {
    g_failAfter = n;
}

} // namespace plat
