// The archive library: every fixture archive against its expected listing, hand-made hostile
// archives, merging into a folder that has content, and the command line.
#include "platform/filesystem/drives.h"
#include "platform/formats/archive.h"
#include "support/testenv.h"
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <cctype>
#include <clocale>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

QByteArray sha256(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QString fileLine(const QString& path, const QByteArray& content) {
    return QStringLiteral("%1 %2 %3").arg(path).arg(content.size()).arg(QString::fromLatin1(sha256(content)));
}

// Everything under root, one line each: "a/b/" for folders, "a/l -> target" for links,
// "a/f <size> <sha256>" for files. Sorted.
QStringList listing(const QString& root) {
    QStringList lines;
    // The walk includes hidden and system entries so that dot-named staging folders or stray
    // temporaries appear and make a comparison fail. Without QDirIterator::FollowSymlinks it lists
    // a link to a folder as a link and does not descend into it, so a tree reached through a link
    // is listed only once, at its real place.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        // Paths are made relative to root, so two sandboxes holding the same tree give equal
        // listings.
        const QString rel = QDir(root).relativeFilePath(fi.filePath());
        // The link test must come first: QFileInfo::isDir follows links, so a link to a folder
        // would otherwise be listed as a folder.
        if (fi.isSymLink()) {
            char target[4096];
            // readlink writes no terminating NUL, so the returned length n sizes the QByteArray; a
            // failed call (-1) gives an empty target rather than a negative size.
            const ssize_t n = ::readlink(QFile::encodeName(fi.filePath()).constData(), target, sizeof target);
            lines << rel + QStringLiteral(" -> ") + QFile::decodeName(QByteArray(target, n < 0 ? 0 : int(n)));
        } else if (fi.isDir()) {
            lines << rel + u'/';
        } else {
            lines << fileLine(rel, testenv::readFile(fi.filePath()));
        }
    }
    // The iterator's order depends on the file system; sorting makes listings comparable as text.
    lines.sort();
    return lines;
}

// Listings compare as text, one entry a line, so that a failure shows the difference.
std::string sorted(QStringList l) {
    // sorted() sorts a copy and is used for the expected side; text() keeps the given order and is
    // used for listing(), which is already sorted.
    l.sort();
    return l.join(u'\n').toStdString();
}
std::string text(const QStringList& l) {
    return l.join(u'\n').toStdString();
}

// A sandbox: dest/ (with a file that was there before) and, beside it, outside/ where an
// escaping member would land.
struct Sandbox {
    // QTemporaryDir removes the whole tree when the Sandbox goes out of scope, so each test starts
    // from a fresh, separate folder.
    QTemporaryDir dir;
    QString root() const { return dir.path(); }
    QString dest() const { return dir.path() + QStringLiteral("/dest"); }
    Sandbox() {
        testenv::writeFile(dest() + QStringLiteral("/keep.txt"), "keep");
        testenv::writeFile(root() + QStringLiteral("/outside/secret.txt"), "secret");
    }
    // The listing before any extraction.
    static QStringList base() {
        return {QStringLiteral("dest/"), fileLine(QStringLiteral("dest/keep.txt"), "keep"),
                QStringLiteral("outside/"), fileLine(QStringLiteral("outside/secret.txt"), "secret")};
    }
};

// ---------------------------------------------------------------------------------------------
// The fixture archives, read from expected.tsv at run time.

struct FixtureArchive {
    std::string archive;  // relative to the lzh fixture folder
    QStringList expected; // listing lines relative to dest, or {"!error"}
};

// The first row of expected.tsv is a header and is skipped. Every other row needs four
// tab-separated fields: archive, path, size, and a hash or a kind. A new table entry starts
// whenever the archive name changes, so the rows of one archive must be consecutive; if they are
// split, the archive appears twice. If the file cannot be opened the table is empty.
std::vector<FixtureArchive> fixtureTable() {
    std::vector<FixtureArchive> table;
    QFile tsv(testenv::fixture(QStringLiteral("lzh/expected.tsv")));
    if (!tsv.open(QIODevice::ReadOnly)) return table;
    // SkipEmptyParts drops blank lines and the empty piece after the final newline.
    const QStringList rows = QString::fromUtf8(tsv.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& row : rows.mid(1)) {
        const QStringList f = row.split(u'\t');
        // Rows without exactly four fields are skipped without notice.
        if (f.size() != 4) continue;
        const std::string archive = f[0].toStdString();
        if (table.empty() || table.back().archive != archive) table.push_back({archive, {}});
        QString line;
        // A path of "!error" turns the whole expected list into {"!error"}. A "dir" row keeps the
        // path as written, so the TSV must give folders with the trailing "/" that listing()
        // prints. "symlink:target" becomes "path -> target". Any other row becomes "path size
        // hash".
        if (f[1] == u"!error")
            line = f[1];
        else if (f[3] == u"dir")
            line = f[1];
        else if (f[3].startsWith(u"symlink:"))
            line = f[1] + QStringLiteral(" -> ") + f[3].mid(8);
        else
            line = QStringLiteral("%1 %2 %3").arg(f[1], f[2], f[3]);
        table.back().expected << line;
    }
    return table;
}

// Lets gtest name a failing parameter by its archive path instead of printing the struct's bytes.
void PrintTo(const FixtureArchive& f, std::ostream* os) {
    *os << f.archive;
}

class FixtureArchives : public ::testing::TestWithParam<FixtureArchive> {};

TEST_P(FixtureArchives, ExtractToTheExpectedTreeOrFailWithoutATrace) {
    const FixtureArchive& fx = GetParam();
    Sandbox box;
    QString error;
    // The archive is read straight from the fixture tree, so the only thing inside the sandbox is
    // what extraction itself writes.
    const int status = plat::extractLzh(
        testenv::fixture(QStringLiteral("lzh/") + QString::fromStdString(fx.archive)), box.dest(), &error);

    // The expectation starts from the untouched sandbox. A failure may add nothing anywhere, and a
    // success adds exactly the expected lines under "dest/".
    QStringList want = Sandbox::base();
    // Only a list made of the single line "!error" counts as an expected failure.
    if (fx.expected == QStringList{QStringLiteral("!error")}) {
        EXPECT_NE(status, plat::UnlhaOk);
        EXPECT_FALSE(error.isEmpty());
    } else {
        EXPECT_EQ(status, plat::UnlhaOk) << error.toStdString();
        for (const QString& line : fx.expected)
            want << QStringLiteral("dest/") + line;
    }
    // Nothing else anywhere in the sandbox: no stray work folder, nothing beside dest.
    EXPECT_EQ(text(listing(box.root())), sorted(want));
}

// Drops everything up to the first '/' and replaces each non-alphanumeric byte with '_'. For
// example, "lhasa/lha213/lh5.lzh" becomes "lha213_lh5_lzh". With no '/', find gives npos, npos + 1
// wraps to 0, and the whole path is used.
std::string fixtureName(const ::testing::TestParamInfo<FixtureArchive>& info) {
    std::string name;
    for (char c : info.param.archive.substr(info.param.archive.find('/') + 1))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Lzh, FixtureArchives, ::testing::ValuesIn(fixtureTable()), fixtureName);

// An unreadable expected.tsv would leave the parameterized suite with no cases, which passes
// silently; this test makes that visible.
TEST(FixtureArchiveTable, IsFound) {
    EXPECT_FALSE(fixtureTable().empty());
}

// ---------------------------------------------------------------------------------------------
// Hand-made archives.

quint16 crc16(const QByteArray& data) {
    // LHA's CRC-16, computed one bit at a time. It starts at 0, XORs each byte into the low end,
    // then shifts right eight times, XORing 0xA001 whenever the bit shifted out was 1. Empty data
    // gives 0. It must agree with what both decoders compute, or every stored member would be
    // rejected as damaged.
    quint16 crc = 0;
    for (char ch : data) {
        // Without the cast, a byte above 0x7F would be sign-extended and set the high bits of crc.
        crc ^= static_cast<unsigned char>(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

// Only the low 16 bits of v are kept; anything larger is cut off by the cast.
QByteArray le16(unsigned v) {
    QByteArray b(2, '\0');
    qToLittleEndian<quint16>(static_cast<quint16>(v), b.data());
    return b;
}
QByteArray le32(quint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(v, b.data());
    return b;
}

// An empty link means a regular file. The table fills the fields in order by aggregate
// initialization: {"d\\l", "", "../f.txt"} is a link named d\l with no data.
struct Member {
    QByteArray name = {}; // stored bytes (CP932, "\" separators)
    QByteArray data = {}; // file content
    QByteArray link = {}; // non-empty: a Unix symbolic link to this target
    // The stored CRC is XORed with 0x5555, so it can never equal the real CRC while the data
    // itself stays intact.
    bool badCrc = false;
};

// Level 0 header + stored data for a file; level 1 header with a Unix mode for a link.
QByteArray memberBytes(const Member& m, const QByteArray& method) {
    const quint32 dosTime = (20u << 25) | (1u << 21) | (1u << 16); // 2000-01-01 00:00
    QByteArray body;
    if (m.link.isEmpty()) {
        const quint16 crc = crc16(m.data) ^ (m.badCrc ? 0x5555 : 0);
        // Level 0 body: the five-byte method, packed and original size (equal, since the data is
        // stored), time, attribute, level 0, name length, name, CRC. That is 22 + name length
        // bytes, so "a.txt" gives 27. A one-byte length caps names at 255 bytes.
        body = method + le32(m.data.size()) + le32(m.data.size()) + le32(dosTime) + char(0x20) + char(0) +
               char(m.name.size()) + m.name + le16(crc);
        // The first byte is the body size and the second a checksum placeholder that withChecksums
        // fills in. The stored data follows the header directly.
        return QByteArray(1, char(body.size())) + char(0) + body + m.data;
    }
    // The link target travels in the name after a '|'; the decoders must split it back off.
    const QByteArray name = m.name + '|' + m.link;
    // 0120777 is the octal stat mode for a symbolic link with all permission bits. The trailing
    // le16(0) is the next-extended-header size, which ends the chain, so this extended header is
    // five bytes long.
    const QByteArray mode = char(0x50) + le16(0120777) + le16(0); // Unix mode header, then the end
    // Level 1 body: packed size is the five extended-header bytes, original size 0, level byte 1,
    // CRC 0 (there is no data), OS byte 'U', then the size of the first extended header. The
    // method is always "-lhd-", whatever method lzh() was given.
    body = QByteArray("-lhd-") + le32(mode.size()) + le32(0) + le32(dosTime) + char(0x20) + char(1) +
           char(name.size()) + name + le16(0) + 'U' + le16(mode.size());
    return QByteArray(1, char(body.size())) + char(0) + body + mode;
}

// The header checksum (byte 1) is the sum of the header bytes after the first two.
QByteArray withChecksums(QByteArray bytes) {
    int pos = 0;
    while (pos < bytes.size() && bytes[pos] != 0) {
        const int size = static_cast<unsigned char>(bytes[pos]);
        unsigned sum = 0;
        for (int i = pos + 2; i < pos + 2 + size; ++i)
            sum += static_cast<unsigned char>(bytes[i]);
        bytes[pos + 1] = char(sum & 0xFF);
        // Level 1 counts its extended headers in the packed size: the next member follows.
        const quint32 packed = qFromLittleEndian<quint32>(bytes.constData() + pos + 7);
        pos += size + 2 + static_cast<int>(packed);
    }
    return bytes;
}

// Checksums are filled on the intact archive; cutting and adding a tail happen afterwards, so a
// damaged archive still has correct checksums in the headers that survive.
QByteArray lzh(const QList<Member>& members, const QByteArray& method) {
    QByteArray out;
    for (const Member& m : members)
        out += memberBytes(m, method);
    // The appended zero byte is the archive's end mark and also what stops the checksum walk.
    return withChecksums(out + '\0');
}

// Most rows give only the first four fields; cut defaults to 0 and tail to empty.
struct HandMade {
    const char* label;
    QList<Member> members;
    int status;
    QStringList created;  // listing lines under dest/ besides keep.txt (when ok)
    int cut = 0;          // bytes cut off the end of the archive
    QByteArray tail = {}; // bytes added at the end (after cutting)
};

const QByteArray kSjisHyo("\x95\x5c", 2); // 表: its second byte is "\"

// created lists only what should appear under dest/ besides keep.txt. Rows that expect failure
// leave it empty, because the test then demands the whole sandbox unchanged apart from the archive
// file.
std::vector<HandMade> handMadeTable() {
    // Worked cuts: "second member" is 13 stored bytes, so chopping 6 removes the end mark and five
    // data bytes. For "b.txt" the header is 29 bytes, its data 3 and the end mark 1, so chopping
    // 20 ends 16 bytes into that header. Chopping 1 and adding "JUNKJUNK" puts 'J' where a zero
    // end mark belongs, so it is read as a header size.
    return {
        {"drive letters and leading separators are dropped",
         {{"C:\\evil.txt", "1"}, {"c:evil2.txt", "2"}, {"\\abs\\x.txt", "3"}, {"/root.txt", "4"}},
         plat::UnlhaOk,
         {fileLine("evil.txt", "1"), fileLine("evil2.txt", "2"), "abs/", fileLine("abs/x.txt", "3"),
          fileLine("root.txt", "4")}},
        {"Shift-JIS names whose second byte is a backslash stay whole",
         {{"sub\\" + kSjisHyo + ".txt", "a"}, {kSjisHyo + "\\x.txt", "b"}},
         plat::UnlhaOk,
         {"sub/", fileLine("sub/表.txt", "a"), "表/", fileLine("表/x.txt", "b")}},
        {"upper-case DOS names keep their case",
         {{"README.TXT", "r"}},
         plat::UnlhaOk,
         {fileLine("README.TXT", "r")}},
        {"a later member replaces an earlier one that differs only in case",
         {{"a.txt", "one"}, {"A.TXT", "two"}},
         plat::UnlhaOk,
         {fileLine("A.TXT", "two")}},
        {"folders that differ only in case are one folder",
         {{"Docs\\a.txt", "a"}, {"DOCS\\b.txt", "b"}},
         plat::UnlhaOk,
         {"Docs/", fileLine("Docs/a.txt", "a"), fileLine("Docs/b.txt", "b")}},
        {"a link inside the folder is made",
         {{"f.txt", "f"}, {"d\\l", "", "../f.txt"}},
         plat::UnlhaOk,
         {fileLine("f.txt", "f"), "d/", "d/l -> ../f.txt"}},
        {"a parent-folder step refuses the archive",
         {{"ok.txt", "ok"}, {"..\\evil.txt", "x"}},
         plat::UnlhaRefused,
         {}},
        {"a parent-folder step inside a name refuses the archive",
         {{"a\\..\\..\\evil.txt", "x"}},
         plat::UnlhaRefused,
         {}},
        {"a link out of the folder refuses the archive",
         {{"ok.txt", "ok"}, {"evil", "", "../outside"}},
         plat::UnlhaRefused,
         {}},
        {"an absolute link refuses the archive",
         {{"ok.txt", "ok"}, {"evil", "", "/etc"}},
         plat::UnlhaRefused,
         {}},
        {"a link that climbs after a name refuses the archive",
         {{"ok.txt", "ok"}, {"d\\evil", "", "x/../../outside"}},
         plat::UnlhaRefused,
         {}},
        {"a file below a link refuses the archive",
         {{"l", "", "."}, {"l\\x.txt", "x"}},
         plat::UnlhaRefused,
         {}},
        {"a link in place of a folder refuses the archive",
         {{"l\\x.txt", "x"}, {"l", "", "."}},
         plat::UnlhaRefused,
         {}},
        {"a file and a folder of the same name refuse the archive",
         {{"x", "1"}, {"x\\y.txt", "2"}},
         plat::UnlhaRefused,
         {}},
        {"a CRC error refuses the archive",
         {{"good.txt", "good"}, {"bad.txt", "bad data", {}, true}},
         plat::UnlhaDamaged,
         {}},
        {"an archive cut inside the data fails",
         {{"a.txt", "first"}, {"b.txt", "second member"}},
         plat::UnlhaDamaged,
         {},
         6},
        {"an archive cut inside the second header fails",
         {{"a.txt", "first"}, {"b.txt", "abc"}},
         plat::UnlhaDamaged,
         {},
         20},
        {"junk instead of the end mark fails", {{"a.txt", "first"}}, plat::UnlhaDamaged, {}, 1, "JUNKJUNK"},
        {"junk after the end mark is ignored",
         {{"a.txt", "first"}},
         plat::UnlhaOk,
         {fileLine("a.txt", "first")},
         0,
         "JUNKJUNK"},
    };
}

// Each hand-made archive goes through both decoders: stored as -lh0- it is read by
// libarchive, as -pm0- (a method only liblhasa knows) by liblhasa.
struct HandMadeCase {
    HandMade archive;
    QByteArray method;
};

// Shows the method next to the label, since each label occurs once per method.
void PrintTo(const HandMadeCase& c, std::ostream* os) {
    *os << c.method.constData() << ' ' << c.archive.label;
}

class HandMadeArchives : public ::testing::TestWithParam<HandMadeCase> {};

TEST_P(HandMadeArchives, WriteOnlyInsideTheDestination) {
    const HandMade& hm = GetParam().archive;
    // Parameter names are mangled, so the readable label is attached to every failure message.
    SCOPED_TRACE(hm.label);
    Sandbox box;
    // The cut is applied before the tail, so a row can replace the end of the archive, as the
    // junk-instead-of-the-end-mark row does.
    QByteArray bytes = lzh(hm.members, GetParam().method);
    bytes.chop(hm.cut);
    bytes += hm.tail;
    // The archive sits in outside/, so the expected listing must include it. A member that escaped
    // dest would land beside it and show up as an extra line.
    const QString archive = box.root() + QStringLiteral("/outside/test.lzh");
    testenv::writeFile(archive, bytes);

    QString error;
    const int status = plat::extractLzh(archive, box.dest(), &error);
    QStringList want = Sandbox::base() << fileLine(QStringLiteral("outside/test.lzh"), bytes);
    EXPECT_EQ(status, hm.status) << error.toStdString();
    // On failure, created is ignored: dest must still hold only keep.txt, and the error text must
    // say why.
    if (hm.status == plat::UnlhaOk)
        for (const QString& line : hm.created)
            want << QStringLiteral("dest/") + line;
    else
        EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(text(listing(box.root())), sorted(want));
}

// Every table row appears twice, first with "-lh0-" and then with "-pm0-", so each case is checked
// against both decoders.
std::vector<HandMadeCase> handMadeCases() {
    std::vector<HandMadeCase> cases;
    for (const QByteArray& method : {QByteArray("-lh0-"), QByteArray("-pm0-")})
        for (const HandMade& hm : handMadeTable())
            cases.push_back({hm, method});
    return cases;
}

std::string handMadeName(const ::testing::TestParamInfo<HandMadeCase>& info) {
    // Any method other than "-lh0-" gets the "lhasa_" prefix. Labels must stay distinct after
    // mangling, or gtest would see two parameters with the same name.
    std::string name = info.param.method == "-lh0-" ? "libarchive_" : "lhasa_";
    for (const char* p = info.param.archive.label; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Lzh, HandMadeArchives, ::testing::ValuesIn(handMadeCases()), handMadeName);

// ---------------------------------------------------------------------------------------------
// Unpacking into a folder that already has content.

QString fixtureArchive(const char* name) {
    return testenv::fixture(QStringLiteral("lzh/archives/") + name);
}

const char* const kLha213 = "lhasa/lha213/lh5.lzh";                 // GPL-2
const char* const kX68kSubdir = "lhasa/lha_x68k_213/h0_subdir.lzh"; // subdir/subdir2/HELLO.TXT
const char* const kWithJunk = "libarchive/test_read_format_lha_withjunk.lzh";
// The digest the GPL-2 member of kLha213 must have; listing lines pair it with the size 18092.
const QByteArray kGplSha("8177f97513213526df2cf6184d8ff986c675afb514d4e68a404010521b880643");

TEST(ArchiveMerge, ReplacesFilesAndMeetsNamesThatDifferOnlyInCase) {
    Sandbox box;
    // An existing "gpl-2" differs from the archive's "GPL-2" only in case. Afterwards the old
    // content must be gone and the archive's content present under "GPL-2".
    testenv::writeFile(box.dest() + "/gpl-2", "old text");
    // An existing "SUBDIR" must take in the archive's "subdir" members under its own spelling. Its
    // other file stays, and no second "subdir/" appears.
    testenv::writeFile(box.dest() + "/SUBDIR/other.txt", "other");
    // ASSERT stops here, so the checks below never run against a failed extraction.
    ASSERT_EQ(plat::extractLzh(fixtureArchive(kLha213), box.dest()), plat::UnlhaOk);
    ASSERT_EQ(plat::extractLzh(fixtureArchive(kX68kSubdir), box.dest()), plat::UnlhaOk);

    const QStringList dest = listing(box.dest());
    EXPECT_TRUE(dest.contains(QStringLiteral("GPL-2 18092 ") + kGplSha)) << dest.join(u'\n').toStdString();
    EXPECT_FALSE(dest.contains(fileLine("gpl-2", "old text")));
    EXPECT_TRUE(dest.contains(fileLine("SUBDIR/other.txt", "other")));
    EXPECT_TRUE(dest.contains(fileLine("SUBDIR/subdir2/HELLO.TXT", "hello world\n")));
    EXPECT_FALSE(dest.contains(QStringLiteral("subdir/")));
}

// A link under a member's name is replaced itself, never the file it points to; a named pipe
// given as the archive is no archive and is not waited on.
TEST(ArchiveMerge, ALinkUnderAMembersNameIsReplacedAndAPipeIsNoArchive) {
    Sandbox box;
    testenv::writeFile(box.root() + "/outside/victim", "victim's own");
    // dest/GPL-2 is a link to a file in outside/. Success means the link itself was replaced by a
    // regular file and its target was left alone.
    ASSERT_TRUE(QFile::link(box.root() + "/outside/victim", box.dest() + "/GPL-2"));
    ASSERT_EQ(plat::extractLzh(fixtureArchive(kLha213), box.dest()), plat::UnlhaOk);
    EXPECT_EQ(testenv::readFile(box.root() + "/outside/victim"), "victim's own");
    EXPECT_FALSE(QFileInfo(box.dest() + "/GPL-2").isSymLink());
    EXPECT_TRUE(listing(box.dest()).contains(QStringLiteral("GPL-2 18092 ") + kGplSha));

    const QString pipe = box.root() + "/outside/pipe.lzh";
    // Opening a FIFO for reading blocks until a writer appears, so if extraction opened it in the
    // usual way this test would hang instead of getting UnlhaNoArchive.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    EXPECT_EQ(plat::extractLzh(pipe, box.dest()), plat::UnlhaNoArchive);
}

// A member that meets a folder (or a folder that meets a file or a link) cannot be placed:
// the whole archive fails, whatever was already moved goes back.
TEST(ArchiveMerge, AClashLeavesTheDestinationAsItWas) {
    // Each case gets its own Sandbox, prepared by the lambda before extraction, so the clashes do
    // not affect one another.
    struct Clash {
        const char* label;
        const char* archive;
        std::function<void(const Sandbox&)> prepare;
    };
    const std::vector<Clash> clashes = {
        {"folder where a file goes", kLha213,
         [](const Sandbox& b) { testenv::writeFile(b.dest() + "/GPL-2/inside.txt", "in"); }},
        {"file where a folder goes", kX68kSubdir,
         [](const Sandbox& b) { testenv::writeFile(b.dest() + "/subdir", "f"); }},
        {"link to a folder outside where a folder goes", kX68kSubdir,
         [](const Sandbox& b) { QFile::link(b.root() + "/outside", b.dest() + "/subdir"); }},
        // Several members, one clash deep inside: the others are moved back out again.
        {"clash after other members were moved", kWithJunk,
         [](const Sandbox& b) {
             // file1 holds old content the archive would replace. A folder at dir2/symlink2 then
             // blocks a later member. Refusing means file1's old content must come back too, which
             // the hash in the listing checks.
             testenv::writeFile(b.dest() + "/file1", "old file1");
             testenv::writeFile(b.dest() + "/dir2/symlink2/x", "a folder");
         }},
    };
    for (const Clash& c : clashes) {
        SCOPED_TRACE(c.label);
        Sandbox box;
        c.prepare(box);
        // The snapshot is taken after prepare and over the whole root, so both dest and outside
        // must come back exactly.
        const std::string before = text(listing(box.root()));
        QString error;
        EXPECT_EQ(plat::extractLzh(fixtureArchive(c.archive), box.dest(), &error), plat::UnlhaRefused);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(text(listing(box.root())), before);
    }
}

TEST(ArchiveDestination, MustBeAnExistingFolder) {
    Sandbox box;
    // A missing folder and a path that names a file are both reported as no destination, before
    // the archive is looked at.
    EXPECT_EQ(plat::extractLzh(fixtureArchive(kLha213), box.dest() + "/missing"), plat::UnlhaNoDestination);
    EXPECT_EQ(plat::extractLzh(fixtureArchive(kLha213), box.dest() + "/keep.txt"), plat::UnlhaNoDestination);
    // A missing archive and a folder given as the archive are no archive. An empty file or a text
    // file does exist but does not parse, so it counts as damaged.
    EXPECT_EQ(plat::extractLzh(box.root() + "/none.lzh", box.dest()), plat::UnlhaNoArchive);
    EXPECT_EQ(plat::extractLzh(box.root() + "/outside", box.dest()), plat::UnlhaNoArchive);
    testenv::writeFile(box.root() + "/outside/empty.lzh", "");
    testenv::writeFile(box.root() + "/outside/text.lzh", "This is not an archive.\n");
    EXPECT_EQ(plat::extractLzh(box.root() + "/outside/empty.lzh", box.dest()), plat::UnlhaDamaged);
    EXPECT_EQ(plat::extractLzh(box.root() + "/outside/text.lzh", box.dest()), plat::UnlhaDamaged);
    // None of these failures may leave anything in dest.
    EXPECT_EQ(text(listing(box.dest())), text({fileLine("keep.txt", "keep")}));
}

TEST(ArchiveDestination, ReachedThroughALinkGetsTheMembers) {
    Sandbox box;
    // The destination is a link in outside/ that points to dest.
    ASSERT_TRUE(QFile::link(box.dest(), box.root() + "/outside/to-dest"));
    ASSERT_EQ(plat::extractLzh(fixtureArchive(kLha213), box.root() + "/outside/to-dest"), plat::UnlhaOk);
    // Members land in the real dest, and the link stays a link. Because listing() does not follow
    // links, GPL-2 appears only once, under dest/.
    EXPECT_EQ(text(listing(box.root())),
              sorted(Sandbox::base() << "outside/to-dest -> " + box.dest()
                                     << QStringLiteral("dest/GPL-2 18092 ") + kGplSha));
}

// Shift-JIS names need a UTF-8 character type inside libarchive, even when the program
// runs in the C locale.
TEST(ArchiveNames, ShiftJisNamesDecodeInTheCLocale) {
    // A copy is kept because the pointer setlocale returns may be overwritten by the next
    // setlocale call.
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "C");
    Sandbox box;
    const int status =
        plat::extractLzh(fixtureArchive("libarchive/test_read_format_lha_filename_cp932.lzh"), box.dest());
    // The locale is restored right after the call, before any check, so later tests run in the
    // original one.
    std::setlocale(LC_CTYPE, saved.c_str());
    EXPECT_EQ(status, plat::UnlhaOk);
    const QStringList dest = listing(box.dest());
    // filter matches substrings. The trailing space ties the match to a file line, where the name
    // is followed by the size, and exactly one such line must exist.
    EXPECT_TRUE(dest.filter(QStringLiteral("漢字.txt ")).size() == 1) << dest.join(u'\n').toStdString();
    EXPECT_TRUE(dest.filter(QStringLiteral("表.txt ")).size() == 1) << dest.join(u'\n').toStdString();
}

// ---------------------------------------------------------------------------------------------
// The command line.

TEST(UnlhaCommandLine, ParsesQuotedPaths) {
    struct Row {
        const char* line;
        const char* archive; // nullptr: malformed
        const char* destination;
    };
    // The accepted rows show that a leading space is optional, the command letter may be upper
    // case, options such as -a1 and -c are passed over, and tabs and trailing spaces separate
    // fields. Both paths must be quoted and non-empty, and the destination must end in "\".
    const Row rows[] = {
        {" x -a1 \"C:\\DL\\TOOL.LZH\" \"C:\\DL\\TOOL\\\"", "C:\\DL\\TOOL.LZH", "C:\\DL\\TOOL\\"},
        {" x -a1 \"C:\\My Files\\A B.LZH\" \"C:\\My Files\\A B\\\"", "C:\\My Files\\A B.LZH",
         "C:\\My Files\\A B\\"},
        {"x \"Z:\\tmp\\x\\A.LZH\"\t\"Z:\\tmp\\x\\\"  ", "Z:\\tmp\\x\\A.LZH", "Z:\\tmp\\x\\"},
        {" X -a1 -c \"C:\\漢字.LZH\" \"C:\\\"", "C:\\漢字.LZH", "C:\\"},
        {" x -a1 C:\\DL\\TOOL.LZH \"C:\\DL\\TOOL\\\"", nullptr, nullptr},     // archive not quoted
        {" x -a1 \"C:\\DL\\TOOL.LZH\" C:\\DL\\TOOL\\", nullptr, nullptr},     // destination not quoted
        {" x -a1 \"C:\\DL\\TOOL.LZH \"C:\\DL\\TOOL\\\"", nullptr, nullptr},   // quotes out of step
        {" x -a1 \"C:\\DL\\TOOL.LZH\" \"C:\\DL\\TOOL\\", nullptr, nullptr},   // no closing quote
        {" x -a1 \"C:\\DL\\TOOL.LZH\" \"C:\\DL\\TOOL\"", nullptr, nullptr},   // no "\" at the end
        {" x -a1 \"C:\\DL\\TOOL.LZH\"", nullptr, nullptr},                    // no destination
        {" x -a1 \"\" \"C:\\DL\\\"", nullptr, nullptr},                       // empty archive
        {" x -a1 \"A.LZH\" \"C:\\\" \"C:\\X\\\"", nullptr, nullptr},          // one path too many
        {" a -a1 \"C:\\DL\\TOOL.LZH\" \"C:\\DL\\TOOL\\\"", nullptr, nullptr}, // not the extract command
        {"", nullptr, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        QString error;
        // On failure no command comes back, and the error must say why.
        const auto command = plat::parseUnlhaCommand(QString::fromUtf8(row.line), &error);
        if (!row.archive) {
            EXPECT_FALSE(command.has_value());
            EXPECT_FALSE(error.isEmpty());
            continue;
        }
        // ASSERT, because the lines below dereference the optional.
        ASSERT_TRUE(command.has_value()) << error.toStdString();
        EXPECT_EQ(command->archive, QString::fromUtf8(row.archive));
        EXPECT_EQ(command->destination, QString::fromUtf8(row.destination));
    }
}

// Each line the writer produces must also be parsed back into the same two paths, so writer and
// parser cannot drift apart.
TEST(UnlhaCommandLine, IsWrittenAsTheLibraryReadsIt) {
    const struct {
        const char* archive;
        const char* destination;
        const char* line;
    } rows[] = {
        {"C:\\DL\\TOOL.LZH", "C:\\DL\\TOOL\\", " x -a1 \"C:\\DL\\TOOL.LZH\" \"C:\\DL\\TOOL\\\""},
        {"C:\\My Files\\A B.LZH", "C:\\My Files\\A B\\",
         " x -a1 \"C:\\My Files\\A B.LZH\" \"C:\\My Files\\A B\\\""},
        {"Z:\\home\\u\\漢字.lzh", "C:\\", " x -a1 \"Z:\\home\\u\\漢字.lzh\" \"C:\\\""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.line);
        const QString line =
            plat::unlhaCommandLine(QString::fromUtf8(r.archive), QString::fromUtf8(r.destination));
        EXPECT_EQ(line, QString::fromUtf8(r.line));
        const auto parsed = plat::parseUnlhaCommand(line);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->archive, QString::fromUtf8(r.archive));
        EXPECT_EQ(parsed->destination, QString::fromUtf8(r.destination));
    }
}

// A killed extraction leaves its staging folder beside the destination; the next one there
// clears it, and nothing else.
TEST(ArchiveStaging, LeftoversOfKilledExtractionsGoOthersStay) {
    Sandbox box;
    const QString parent = box.root();
    // A staging folder with new/ and old/ but no lock file is the leftover of a killed run and
    // must go.
    testenv::writeFile(parent + "/.unlha-Ab12Cd/new/GPL-2", "half");
    testenv::writeFile(parent + "/.unlha-Ab12Cd/old/1", "replaced");
    QDir().mkpath(parent + "/.unlha-Ef34Gh/new"); // an older one, without a lock file
    // This one has a .lock that the test holds below, so it counts as running and must stay.
    testenv::writeFile(parent + "/.unlha-Ij56Kl/new/x", "running");
    testenv::writeFile(parent + "/.unlha-Ij56Kl/.lock", "");
    // A ".unlha-" name alone is not enough: this folder holds only a user's file and must stay.
    testenv::writeFile(parent + "/.unlha-Mn78Op/notes.txt", "the user's own");
    // A leftover inside the destination itself is cleared as well; afterwards dest holds only
    // GPL-2 and keep.txt.
    testenv::writeFile(box.dest() + "/.unlha-Qr90St/new/y", "inside the destination");
    // An extraction still running holds its lock.
    const int running = ::open(QFile::encodeName(parent + "/.unlha-Ij56Kl/.lock").constData(), O_RDWR);
    ASSERT_GE(running, 0);
    ASSERT_EQ(::flock(running, LOCK_EX), 0);

    ASSERT_EQ(plat::extractLzh(fixtureArchive(kLha213), box.dest()), plat::UnlhaOk);
    ::close(running);

    // QDir::Name sorts dot-names before letters, which gives the order of the expected list.
    QStringList left =
        QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    EXPECT_EQ(left, QStringList({".unlha-Ij56Kl", ".unlha-Mn78Op", "dest", "outside"}));
    EXPECT_EQ(QDir(box.dest()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              QStringList({"GPL-2", "keep.txt"}));
}

class UnlhaTest : public testenv::EnvTest {};

TEST_F(UnlhaTest, UnpacksAWindowsPathIntoAWindowsFolder) {
    // env->host maps a drive root to the host folder behind it, so Windows paths given to Unlha
    // resolve into this test's tree.
    const QString dl = env->host(QStringLiteral("C:\\")) + QStringLiteral("/My Files");
    testenv::writeFile(dl + "/TOOL.LZH", testenv::readFile(fixtureArchive(kX68kSubdir)));
    // The destination folder must already exist; a missing one is UnlhaNoDestination.
    QDir().mkpath(dl + "/TOOL");
    // Names are matched without regard to case, as on Windows.
    EXPECT_EQ(plat::Unlha(QStringLiteral(" x -a1 \"c:\\my files\\tool.lzh\" \"C:\\MY FILES\\Tool\\\"")),
              plat::UnlhaOk)
        << plat::lastUnlhaError().toStdString();
    // A success must also clear any error left by an earlier call.
    EXPECT_TRUE(plat::lastUnlhaError().isEmpty());
    // The members land in the existing "TOOL" folder even though the command spells it "Tool".
    EXPECT_EQ(text(listing(dl + "/TOOL")),
              sorted({"subdir/", "subdir/subdir2/", fileLine("subdir/subdir2/HELLO.TXT", "hello world\n")}));
}

TEST_F(UnlhaTest, ReportsFailures) {
    const QString c = env->host(QStringLiteral("C:\\"));
    // A truncated archive copied onto the emulated C: drive, with an existing destination beside
    // it.
    testenv::writeFile(c + "/DL/TRUNC.LZH",
                       testenv::readFile(fixtureArchive("lhasa/regression/truncated.lzh")));
    QDir().mkpath(c + "/DL/TRUNC");
    struct Row {
        const char* line;
        int status;
    };
    // An unquoted archive is a bad command; the truncated archive is damaged; a missing archive,
    // or one on a drive with no mapping, is no archive; a missing destination folder is no
    // destination.
    const Row rows[] = {
        {" x -a1 C:\\DL\\TRUNC.LZH \"C:\\DL\\TRUNC\\\"", plat::UnlhaBadCommand},
        {" x -a1 \"C:\\DL\\TRUNC.LZH\" \"C:\\DL\\TRUNC\\\"", plat::UnlhaDamaged},
        {" x -a1 \"C:\\DL\\NONE.LZH\" \"C:\\DL\\TRUNC\\\"", plat::UnlhaNoArchive},
        {" x -a1 \"C:\\DL\\TRUNC.LZH\" \"C:\\DL\\NEW\\\"", plat::UnlhaNoDestination},
        {" x -a1 \"Q:\\TRUNC.LZH\" \"C:\\DL\\TRUNC\\\"", plat::UnlhaNoArchive},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(plat::Unlha(QString::fromUtf8(row.line)), row.status);
        // Every failing call sets the last error text.
        EXPECT_FALSE(plat::lastUnlhaError().isEmpty());
    }
    // Afterwards DL still holds only the empty TRUNC folder and the untouched archive: the damaged
    // run left nothing, and no NEW folder was created.
    EXPECT_EQ(text(listing(c + "/DL")),
              sorted({"TRUNC/", fileLine("TRUNC.LZH", testenv::readFile(c + "/DL/TRUNC.LZH"))}));
}

} // namespace
