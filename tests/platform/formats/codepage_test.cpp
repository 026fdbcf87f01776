// Text in the code page and the data files' text form, on real temporary folders.
#include "platform/filesystem/drives.h"
#include "platform/filesystem/errors.h"
#include "platform/formats/codepage.h"
#include "support/testenv.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <random>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using testenv::EnvTest;

using testenv::errorOf;

using testenv::enc;

// encodeLines puts this mark in front of files it writes as UTF-8, and decodeLines takes a leading
// one as the sign of such a file.
const QByteArray kBom("\xEF\xBB\xBF");

TEST(CodePage, TextThatFitsTravelsBothWays) {
    // Each text must convert to exactly these bytes with ok set, fitsAnsi must agree, and the
    // bytes must convert back. The cases hold characters that take one byte and characters that
    // take two, and the empty string gives empty bytes.
    struct Case {
        const char* text;
        QByteArray bytes;
    } cases[] = {
        {"ページ１", "\x83y\x81[\x83W\x82P"},
        {"C:\\WINDOWS\\zns14.ini", "C:\\WINDOWS\\zns14.ini"},
        {"a,b \"c\" ~", "a,b \"c\" ~"},
        {"ﾊﾝｶｸ", "\xCA\xDD\xB6\xB8"},
        {"①", "\x87\x40"},
        {"ぬもメニュ", "\x82\xca\x82\xe0\x83\x81\x83j\x83\x85"},
        {"", ""},
    };
    for (const Case& k : cases) {
        const QString text = QString::fromUtf8(k.text);
        // ok starts false, so the check shows that toAnsi itself set it true.
        bool ok = false;
        EXPECT_EQ(plat::toAnsi(text, &ok), k.bytes) << k.text;
        EXPECT_TRUE(ok) << k.text;
        EXPECT_TRUE(plat::fitsAnsi(text)) << k.text;
        EXPECT_EQ(plat::fromAnsi(k.bytes), text) << k.text;
    }
}

TEST(CodePage, TextWithoutACodePageFormIsReportedNotBentToLookAlikes) {
    // "¥" and "〜" have best-fit forms ("\" and "～") that would change a path or a name.
    const char* texts[] = {"café", "😀.txt", "¥100", "波〜線", "ü", "Ä"};
    for (const char* t : texts) {
        const QString text = QString::fromUtf8(t);
        // ok starts true, so only toAnsi can clear it. Each character without a form is written as
        // '?'.
        bool ok = true;
        const QByteArray bytes = plat::toAnsi(text, &ok);
        EXPECT_FALSE(ok) << t;
        EXPECT_FALSE(plat::fitsAnsi(text)) << t;
        EXPECT_TRUE(bytes.contains('?')) << t;
    }
    bool ok = true;
    // A character beyond 16 bits is two QChars, and it must become one '?', not two.
    EXPECT_EQ(plat::toAnsi(QString::fromUtf8("a😀b"), &ok), "a?b"); // one "?" for the pair
}

TEST(CodePage, AKeptByteThatWouldJoinItsNeighbourDoesNotFit) {
    // A lead byte kept alone, then "\\": written out, the two bytes read back as one character.
    const QString joined = QString(QChar(0xDC81)) + "\\a";
    EXPECT_FALSE(plat::fitsAnsi(joined));
    EXPECT_NE(plat::fromAnsi(plat::toAnsi(joined)), joined);
    // Text that came from fromAnsi always fits: whatever the decoder made of the bytes, writing it
    // out gives the same bytes back.
    EXPECT_TRUE(plat::fitsAnsi(plat::fromAnsi("\x81")));
    EXPECT_TRUE(plat::fitsAnsi(plat::fromAnsi("C:\\\x81\\a")));
}

TEST(CodePage, InvalidBytesSurviveDecodeAndEncode) {
    const QByteArray samples[] = {
        "\x80",
        "\xA0",
        "\xFD\xFE\xFF",
        "end\x82", // lead byte without its trail
        "abc\x81\x20"
        "def",
        "\x82\xa0\x85",
        "\xEF\xBB",
    };
    for (const QByteArray& b : samples) {
        // Invalid bytes decode to kept characters. Encoding turns them back into the same bytes
        // with ok true, so kept bytes count as fitting.
        const QString text = plat::fromAnsi(b);
        bool ok = false;
        EXPECT_EQ(plat::toAnsi(text, &ok), b) << b.toHex().toStdString();
        EXPECT_TRUE(ok) << b.toHex().toStdString();
    }
    // The kept byte 0x80 is held as 0xDC00 + 0x80 = 0xDC80, after the ordinary "a".
    EXPECT_EQ(plat::fromAnsi("a\x80"), QString("a") + QChar(0xDC80));
    EXPECT_EQ(plat::fromAnsi("\x82"), QString(QChar(0xDC82)));
}

// Bytes that were read are written back unchanged, however they pair up: characters the code
// page has in several forms (NEC and IBM rows), lead bytes without a fitting trail byte, bytes
// that are no character at all.
TEST(CodePage, AnyBytesComeBackExactlyThroughReadAndWrite) {
    const QByteArray known[] = {
        "\xEE\xEE\x65",     "\xEE\xF9",         "\xFA\x54",     "\x81\xCA",
        "\x87\x90\x81\xE0", "\xED\x40\xFA\x5C", "\x82\x41",     "\x82\x82\x41\x41",
        "\xFC\xFC",         "\xF0\x40",         "\x81\x7F\x81", "\xA0\x80\xFD\xFE\xFF",
    };
    // The CRLF makes each sample exactly one line. One pass must restore the file, a second pass
    // must not change it again, and the toAnsi/fromAnsi pair is checked on the bare bytes too.
    auto roundTrip = [](const QByteArray& bytes) {
        const QByteArray file = bytes + "\r\n";
        const QByteArray once = plat::encodeLines(plat::decodeLines(file));
        const QByteArray twice = plat::encodeLines(plat::decodeLines(once));
        EXPECT_EQ(once, file) << bytes.toHex().toStdString();
        EXPECT_EQ(twice, file) << bytes.toHex().toStdString();
        EXPECT_EQ(plat::toAnsi(plat::fromAnsi(bytes)), bytes) << bytes.toHex().toStdString();
    };
    for (const QByteArray& b : known)
        roundTrip(b);
    // Random strings, mostly from the high half where lead and trail bytes live.
    std::mt19937 rng(20261212);
    for (int n = 0; n < 20000; ++n) {
        QByteArray bytes;
        // Lengths run from 0 to 23 bytes.
        const int length = int(rng() % 24);
        for (int i = 0; i < length; ++i) {
            // About one byte in four comes from 0x00–0x7F, the rest from 0x80–0xFF.
            char c = char(rng() % 4 == 0 ? rng() % 0x80 : 0x80 + rng() % 0x80);
            // CR or LF would split the value into several lines, which are written back with CRLF
            // and so no longer match the input.
            if (c == '\r' || c == '\n') c = 'x';
            bytes += c;
        }
        if (bytes.startsWith("\xEF\xBB\xBF")) continue; // that would mark a UTF-8 file
        roundTrip(bytes);
        // Stops at the first failure, so one fault does not flood the output with thousands of
        // messages.
        if (HasFailure()) break;
    }
}

TEST(CodePage, CharactersBeyondSixteenBitsAreNoKeptBytes) {
    // U+32CB2 is held as two 16-bit halves; the lower one lies where kept bytes travel.
    const QByteArray file = QByteArray("\xEF\xBB\xBF") + "a\xF0\xB2\xB2\xB2\xB2\xFF b\xC3\x9F\r\n";
    const QStringList lines = plat::decodeLines(file);
    ASSERT_EQ(lines.size(), 1);
    // toUcs4 joins the two halves back into one code point, found just after the "a".
    EXPECT_EQ(lines[0].toUcs4().value(1), 0x32CB2u);
    EXPECT_EQ(plat::encodeLines(lines), file);
    EXPECT_EQ(plat::decodeLines(plat::encodeLines(lines)), lines);
}

TEST(CodePage, UnicodeFilesKeepEveryCharacterAndEveryStrayByte) {
    const QByteArray samples[] = {
        "\xEF\xBB\xBF",                  // a byte-order mark at the start of a value is a character
        "\xEF\xBB\xBF\xEF\xBB\xBFx",     // and so are two
        "\xC0\x80 \xE0\x80\x80",         // overlong forms are stray bytes
        "\xED\xA0\x80 \xF4\x90\x80\x80", // halves of pairs and code points past U+10FFFF too
        "\xE3\x81 \xF0\x9F\x98",         // so are sequences cut short
        "caf\xC3\xA9 \xF0\x9F\x98\x80",  // well-formed text
    };
    for (const QByteArray& value : samples) {
        // The first line holds a character beyond 16 bits, so each file is UTF-8 whatever the
        // sample holds. The sample must survive decoding and encoding byte for byte as the second
        // line.
        const QByteArray file = QByteArray("\xEF\xBB\xBF") + "\xF0\x9F\x98\x80\r\n" + value + "\r\n";
        const QStringList lines = plat::decodeLines(file);
        ASSERT_EQ(lines.size(), 2) << value.toHex().toStdString();
        EXPECT_EQ(plat::encodeLines(lines), file) << value.toHex().toStdString();
    }
    // Only the file's first mark is taken as the file's mark; a second one right after it is
    // content, a line holding U+FEFF.
    EXPECT_EQ(plat::decodeLines(QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF\r\n")),
              QStringList{QString(QChar(0xFEFF))});
}

TEST(CodePage, LinesAreSplitByAnyCommonEnding) {
    using L = QStringList;
    struct Case {
        QByteArray content;
        L lines;
    } cases[] = {
        {"a\r\nb\r\n", L{"a", "b"}},
        {"a\nb\n", L{"a", "b"}},
        {"a\r\nb", L{"a", "b"}},
        {"a\nb\r\nc", L{"a", "b", "c"}},
        {"", L{}},
        {"\r\n", L{""}},
        {"a\r\n\r\n\r\nb", L{"a", "", "", "b"}},
        {"999\r\n\x83y\x81[\x83W\x82P\r\n", L{"999", "ページ１"}},
        {"a\rb\r\n", L{"a", "b"}},
        {"a\r\rb\r", L{"a", "", "b"}},
        {"a\n\rb", L{"a", "", "b"}},
        {kBom + "caf\xC3\xA9\r\n\xE3\x81\xAC", L{"café", "ぬ"}},
        {kBom, L{}},
    };
    // CR, LF and CRLF each end a line, and "\n\r" counts as two endings with an empty line between
    // them. A final ending adds no empty last line, and an empty file or a lone mark gives no
    // lines.
    for (const Case& k : cases)
        EXPECT_EQ(plat::decodeLines(k.content), k.lines) << k.content.toHex().toStdString();
}

TEST(CodePage, EncodingPicksTheCodePageAndFallsBackToUtf8PerFile) {
    // Code page files get no mark, and every line ends in CRLF, the last one included.
    EXPECT_EQ(plat::encodeLines({"999", "ページ１"}), QByteArray("999\r\n\x83y\x81[\x83W\x82P\r\n"));
    EXPECT_EQ(plat::encodeLines({}), QByteArray());
    EXPECT_EQ(plat::encodeLines({""}), QByteArray("\r\n"));

    const QStringList mixed = {" 0", "ページ", "/home/u/café.txt", "😀"};
    // One line without a code page form makes the whole file UTF-8 with the mark, even the lines
    // that would fit.
    const QByteArray utf8 = plat::encodeLines(mixed);
    EXPECT_EQ(utf8, kBom + QString(" 0\r\nページ\r\n/home/u/café.txt\r\n😀\r\n").toUtf8());
    EXPECT_EQ(plat::decodeLines(utf8), mixed);

    // Bytes kept from a code page file stay bytes when the file turns UTF-8.
    const QString kept = plat::fromAnsi("x\x80y");
    const QStringList both = {kept, "é"};
    const QByteArray out = plat::encodeLines(both);
    EXPECT_EQ(out, kBom + QByteArray("x\x80y\r\n\xC3\xA9\r\n"));
    EXPECT_EQ(plat::decodeLines(out), both);
}

using testenv::ReadOnlyFolder;

// Sets plat's injected write failure for the scope and resets it to -1 on leaving, even if an
// expectation fails or an exception passes through, so later tests write normally.
struct FailureAfter {
    explicit FailureAfter(qint64 n) { plat::setWriteFailureAfter(n); }
    ~FailureAfter() { plat::setWriteFailureAfter(-1); }
};

class TextFileTest : public EnvTest {
  protected:
    // Maps a name into the host folder behind C:\WINDOWS. folderEntries includes hidden entries,
    // so a leftover dot-named temporary would show up.
    QString win(const QString& name) const { return env->windowsHost() + "/" + name; }
    QStringList folderEntries() const {
        return QDir(env->windowsHost()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

TEST_F(TextFileTest, WritesCodePageWithCrLfAndReadsItBack) {
    const QStringList page = {" 1",        "ページ１",       "C:\\Program Files\\a,b \"c\"\\x.exe",
                              "C:\\x.exe", "名前, \"引用\"", " 0",
                              "D:\\y",     "D:\\y",          "",
                              "-1"};
    plat::writeTextFile("C:\\WINDOWS\\znP1.ini", page);
    const QByteArray bytes = testenv::readFile(win("znP1.ini"));
    EXPECT_TRUE(bytes.startsWith(" 1\r\n\x83y\x81[\x83W\x82P\r\n"));
    // The empty line survives as a bare CRLF, and the last line is ended too.
    EXPECT_TRUE(bytes.endsWith("\r\n\r\n-1\r\n"));
    EXPECT_FALSE(bytes.startsWith(kBom));
    // Reading through a differently cased path finds the same file.
    EXPECT_EQ(plat::readTextFile("c:\\windows\\ZNP1.INI"), page);
    EXPECT_EQ(folderEntries(), QStringList({"SYSTEM", "znP1.ini"})); // no temporary left
}

TEST_F(TextFileTest, RelativeNamesUseTheCurrentFolderAndExistingSpelling) {
    testenv::writeFile(win("ZNS14.INI"), "0\r\n");
    plat::ChDrive("C");
    plat::ChDir("C:\\WINDOWS");
    // The relative name resolves against the current drive and folder set just above, and it
    // matches the existing upper-case file regardless of case.
    EXPECT_EQ(plat::readTextFile("zns14.ini"), QStringList({"0"}));
    plat::writeTextFile("zns14.ini", {" 1", " 0"});
    // The write goes to the existing "ZNS14.INI" spelling instead of creating a second file.
    EXPECT_EQ(testenv::readFile(win("ZNS14.INI")), " 1\r\n 0\r\n");
    EXPECT_EQ(folderEntries(), QStringList({"SYSTEM", "ZNS14.INI"}));
}

TEST_F(TextFileTest, InvalidBytesAreWrittenBackByteForByte) {
    // The last line ends in a lone lead byte and has no line end. Reading gives four lines, and
    // the only change on writing back is the CRLF added at the end.
    const QByteArray original = " 0\r\nname\x80\xFF\r\nC:\\a\x82\r\nlast\x81";
    testenv::writeFile(win("znP2.ini"), original);
    const QStringList lines = plat::readTextFile("C:\\WINDOWS\\znP2.ini");
    ASSERT_EQ(lines.size(), 4);
    plat::writeTextFile("C:\\WINDOWS\\znP2.ini", lines);
    EXPECT_EQ(testenv::readFile(win("znP2.ini")), original + "\r\n");
}

TEST_F(TextFileTest, TextBeyondTheCodePageMakesThatFileUtf8) {
    const QStringList page = {" 0",     "ページ", "Z:\\home\\u\\résumé.txt", "Z:\\home\\u\\résumé.txt",
                              "résumé", " 0"};
    plat::writeTextFile("C:\\WINDOWS\\znP3.ini", page);
    // The choice of form is made per file, so this one stays code page text.
    plat::writeTextFile("C:\\WINDOWS\\znP4.ini", {"999", "ページ４"});
    EXPECT_TRUE(testenv::readFile(win("znP3.ini")).startsWith(kBom + " 0\r\n"));
    // Text without a code page form is written as UTF-8, never replaced by '?'.
    EXPECT_FALSE(testenv::readFile(win("znP3.ini")).contains('?'));
    EXPECT_FALSE(testenv::readFile(win("znP4.ini")).startsWith(kBom));
    EXPECT_EQ(plat::readTextFile("C:\\WINDOWS\\znP3.ini"), page);
    // Once the odd text is gone, the file is code page text again.
    plat::writeTextFile("C:\\WINDOWS\\znP3.ini", {"999", "ページ"});
    EXPECT_EQ(testenv::readFile(win("znP3.ini")), "999\r\n\x83y\x81[\x83W\r\n");
}

TEST_F(TextFileTest, LfOnlyAndMissingLastLineEnd) {
    testenv::writeFile(win("lf.ini"), " 1\n\x83y\x81[\x83W\n0");
    EXPECT_EQ(plat::readTextFile("C:\\WINDOWS\\lf.ini"), QStringList({" 1", "ページ", "0"}));
}

TEST_F(TextFileTest, AnInterruptedWriteLeavesTheOldFile) {
    const QByteArray old = "999\r\nold\r\n";
    testenv::writeFile(win("znP1.ini"), old);
    {
        // The limit is small enough that both writes below fail.
        FailureAfter full(5);
        EXPECT_EQ(errorOf([] {
                      plat::writeTextFile("C:\\WINDOWS\\znP1.ini", {" 0", "new page", "a", "b", "c", " 0"});
                  }),
                  plat::ErrDiskFull);
        // A new file whose write fails must not be left behind either.
        EXPECT_EQ(errorOf([] { plat::writeTextFile("C:\\WINDOWS\\new.ini", {"0123456789"}); }),
                  plat::ErrDiskFull);
    }
    EXPECT_EQ(testenv::readFile(win("znP1.ini")), old);
    EXPECT_EQ(folderEntries(), QStringList({"SYSTEM", "znP1.ini"}));
    // Once the scope ends, writes succeed again.
    plat::writeTextFile("C:\\WINDOWS\\znP1.ini", {"999", "new"});
    EXPECT_EQ(testenv::readFile(win("znP1.ini")), "999\r\nnew\r\n");
}

// A file that already holds the bytes is not replaced: it keeps its identity, and a full disk
// loses nothing; bytes that differ in any place, or a file of another length, are written.
TEST_F(TextFileTest, AFileThatAlreadyHoldsTheBytesIsLeftAsItIs) {
    const QByteArray held = "999\r\nold\r\n";
    // Gives 0 if stat fails, so a missing file also differs from a real inode.
    const auto inode = [&] {
        struct stat st {};
        return ::stat(enc(win("znP1.ini")).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    testenv::writeFile(win("znP1.ini"), held);
    const ino_t first = inode();
    {
        // With this limit any actual write would fail. Success, an unchanged inode and unchanged
        // content show that no write took place.
        FailureAfter full(0);
        plat::writeFileAtomic("C:\\WINDOWS\\znP1.ini", held);
    }
    EXPECT_EQ(inode(), first);
    EXPECT_EQ(testenv::readFile(win("znP1.ini")), held);
    // These differ by one changed byte, by an earlier byte, by being longer and by being shorter.
    // Each must be written, and the new inode shows the file was replaced rather than rewritten in
    // place.
    const QByteArray others[] = {"999\r\nolD\r\n", "899\r\nold\r\n", "999\r\nold\r\n\r\n", "999\r\nold\r"};
    for (const QByteArray& other : others) {
        testenv::writeFile(win("znP1.ini"), held);
        const ino_t before = inode();
        plat::writeFileAtomic("C:\\WINDOWS\\znP1.ini", other);
        EXPECT_EQ(testenv::readFile(win("znP1.ini")), other);
        EXPECT_NE(inode(), before) << other.constData();
    }
    // The checks come first: a read-only file still says it may not be written.
    testenv::writeFile(win("znP1.ini"), held);
    ::chmod(enc(win("znP1.ini")).constData(), 0444);
    // The content matches and nothing would need writing, yet the read-only file is still refused.
    EXPECT_EQ(errorOf([&] { plat::writeFileAtomic("C:\\WINDOWS\\znP1.ini", held); }),
              plat::ErrPermissionDenied);
    ::chmod(enc(win("znP1.ini")).constData(), 0644);
    EXPECT_EQ(folderEntries(), QStringList({"SYSTEM", "znP1.ini"}));
}

// Files written side by side within a batch are all in place when it ends, batches nested or not.
TEST_F(TextFileTest, WritesInABatchAreInPlaceWhenItEnds) {
    {
        // Batches are scoped objects. The inner one ends first, and all three files, the one in
        // SYSTEM included, are checked only after the outer one ends.
        const plat::WriteBatch outer;
        plat::writeTextFile("C:\\WINDOWS\\zns14.ini", {" 1"});
        {
            const plat::WriteBatch inner;
            plat::writeTextFile("C:\\WINDOWS\\znP1.ini", {"999", "P"});
        }
        plat::writeTextFile("C:\\WINDOWS\\SYSTEM\\x.ini", {"x"});
    }
    EXPECT_EQ(testenv::readFile(win("zns14.ini")), " 1\r\n");
    EXPECT_EQ(testenv::readFile(win("znP1.ini")), "999\r\nP\r\n");
    EXPECT_EQ(testenv::readFile(win("SYSTEM/x.ini")), "x\r\n");
    // Nothing besides the two files may be left in the folder once the batch ends.
    EXPECT_EQ(folderEntries(), QStringList({"SYSTEM", "znP1.ini", "zns14.ini"}));
}

// A write killed half-way leaves its new file beside the old one; the next write of the same
// file removes it, and only what is plainly such a file.
TEST_F(TextFileTest, TheNextWriteRemovesWhatAKilledWriteOfTheSameFileLeft) {
    QDir().mkpath(win("docs"));
    // Stale files are "." + the file's name, matched regardless of case, + ".zelnori~" + six
    // characters. The kept ones break one rule each: wrong suffix, no marker, suffix too long,
    // another file's name, no leading dot.
    const char* stale[] = {".memo.rtf.zelnori~a1B2c3", ".MEMO.RTF.zelnori~000000"};
    const char* kept[] = {".memo.rtf.backup", ".memo.rtf.a1B2c3", ".memo.rtf.zelnori~toolong",
                          ".other.rtf.zelnori~a1B2c3", "memo.rtf.zelnori~a1B2c3"};
    for (const char* n : stale)
        testenv::writeFile(win("docs/") + n, "half");
    for (const char* n : kept)
        testenv::writeFile(win("docs/") + n, "mine");
    plat::writeFileAtomic("C:\\WINDOWS\\docs\\memo.rtf", "{\\rtf1 new}");
    EXPECT_EQ(testenv::readFile(win("docs/memo.rtf")), "{\\rtf1 new}");
    for (const char* n : stale)
        EXPECT_FALSE(QFileInfo::exists(win("docs/") + n)) << n;
    for (const char* n : kept)
        EXPECT_EQ(testenv::readFile(win("docs/") + n), "mine") << n;
}

TEST_F(TextFileTest, ReadOnlyFileOrFolderIsRefusedAndKept) {
    const QByteArray old = "0\r\n";
    testenv::writeFile(win("zns14.ini"), old);
    ::chmod(enc(win("zns14.ini")).constData(), 0444);
    EXPECT_EQ(errorOf([] { plat::writeTextFile("C:\\WINDOWS\\zns14.ini", {" 2"}); }),
              plat::ErrPermissionDenied);
    EXPECT_EQ(testenv::readFile(win("zns14.ini")), old);
    ::chmod(enc(win("zns14.ini")).constData(), 0644);

    QDir().mkpath(win("locked"));
    testenv::writeFile(win("locked/znP1.ini"), old);
    // effective() tells whether the folder could be made unwritable; if not, the rest of the test
    // cannot run.
    ReadOnlyFolder locked(win("locked"));
    if (!locked.effective())
        GTEST_SKIP()
            << "cannot make a folder unwritable here: not by its mode for this user, nor (as root) "
               "by the immutable flag, which needs CAP_LINUX_IMMUTABLE and a file system that keeps it";
    const int number = errorOf([] { plat::writeTextFile("C:\\WINDOWS\\locked\\znP1.ini", {"999", "x"}); });
    // Either error is accepted for a folder that cannot be written.
    EXPECT_TRUE(number == plat::ErrPermissionDenied || number == plat::ErrPathFileAccess) << number;
    EXPECT_EQ(testenv::readFile(win("locked/znP1.ini")), old);
}

TEST_F(TextFileTest, ReplacingKeepsModeAndStoredAttributes) {
    testenv::writeFile(win("keep.ini"), "x\r\n");
    ::chmod(enc(win("keep.ini")).constData(), 0640);
    // setxattr fails where the file system keeps no user attributes, and the attribute check is
    // then skipped.
    const bool xattrs = ::setxattr(enc(win("keep.ini")).constData(), "user.DOSATTRIB", "0x22", 4, 0) == 0;
    plat::writeTextFile("C:\\WINDOWS\\keep.ini", {"y"});
    struct stat st {};
    ASSERT_EQ(::stat(enc(win("keep.ini")).constData(), &st), 0);
    // The replacement keeps the old file's permission bits instead of taking a default mode.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (xattrs) {
        char buf[16];
        const ssize_t n = ::getxattr(enc(win("keep.ini")).constData(), "user.DOSATTRIB", buf, sizeof buf);
        EXPECT_EQ(QByteArray(buf, int(qMax<ssize_t>(n, 0))), "0x22");
    }
}

// The head of a file is what the whole file's first lines are, whatever ends its lines and
// wherever a line or a character falls against the steps in which the file is read.
TEST_F(TextFileTest, TheHeadIsTheFirstLinesOfTheWholeFile) {
    // A 5000-byte name is longer than one read step, so the head reader must join a line across
    // steps.
    const QByteArray longName = QByteArray(5000, 'n');
    const QByteArray cp932 = "\x83y\x81[\x83W"; // ページ
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"CR LF", " 1\r\n" + cp932 + "\r\nC:\\a\r\nC:\\a\r\na\r\n 0\r\n"},
        {"LF only", " 1\n" + cp932 + "\nC:\\a\n"},
        {"CR only", " 1\r" + cp932 + "\rC:\\a\r"},
        {"empty-page marker alone", "999\r\n"},
        {"no line end after the name", "999\r\n" + cp932},
        {"empty file", ""},
        {"empty lines", "\r\n\r\n\r\n"},
        {"UTF-8 with its mark", kBom + " 0\r\nr\xC3\xA9sum\xC3\xA9\r\nZ:\\r\xC3\xA9\r\n"},
        {"a name longer than a step", " 0\r\n" + longName + "\r\nC:\\a\r\n"},
        {"CR LF split between two steps", QByteArray(4095, 'x') + "\r\n" + cp932 + "\r\nrest\r\n"},
        {"a character split between two steps", " 0\r\n" + QByteArray(4091, 'y') + cp932 + "\r\nrest\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testenv::writeFile(win("znP5.ini"), c.bytes);
        const QStringList whole = plat::readTextFile("C:\\WINDOWS\\znP5.ini");
        // When the file has fewer lines than asked for, mid clips, so the head must return just
        // the lines there are.
        for (int count : {1, 2, 3})
            EXPECT_EQ(plat::readTextFileHead("C:\\WINDOWS\\znP5.ini", count), whole.mid(0, count)) << count;
    }
    EXPECT_EQ(errorOf([] { plat::readTextFileHead("C:\\WINDOWS\\none.ini", 2); }), plat::ErrFileNotFound);
    EXPECT_EQ(errorOf([] { plat::readTextFileHead("C:\\WINDOWS\\SYSTEM", 2); }), plat::ErrPathFileAccess);
}

// A page file grown past any page (a sparse file here, as a damaged disk or a stray copy may
// leave) is refused without being read, whole or its head; one at the limit is read.
TEST_F(TextFileTest, OverLargeFilesAreRefusedWholeAndByTheirHead) {
    const struct {
        const char* what;
        QByteArray start;
        qint64 size;
    } cases[] = {
        {"no line end at all", "", plat::MaxReadFileBytes + 1},
        {"a name without end", "999\r\n", plat::MaxReadFileBytes + 1},
        {"short lines first", " 0\r\nP\r\nC:\\a\r\n", plat::MaxReadFileBytes + 1},
        {"the last byte the limit allows", " 0\r\nP\r\n", plat::MaxReadFileBytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            QFile f(win("znP5.ini"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(f.write(c.start), c.start.size());
            // resize extends the file with a hole, so it reaches the size without the bytes being
            // written.
            ASSERT_TRUE(f.resize(c.size));
        }
        const std::function<void()> reads[] = {
            [] { plat::readTextFile("C:\\WINDOWS\\znP5.ini"); },
            [] { plat::readTextFileHead("C:\\WINDOWS\\znP5.ini", 2); },
        };
        for (const auto& read : reads) {
            // At the limit, both the whole read and the head read must succeed.
            if (c.size <= plat::MaxReadFileBytes) {
                EXPECT_NO_THROW(read());
                continue;
            }
            try {
                read();
                ADD_FAILURE() << "an over-large file was read";
            } catch (const plat::RuntimeError& e) {
                EXPECT_EQ(e.number(), plat::ErrPathFileAccess);
                EXPECT_TRUE(e.text().contains(QStringLiteral("大きすぎます"))) << e.text().toStdString();
            }
        }
    }
    // After the loop the file is the one at the limit, and its head is its first two short lines.
    EXPECT_EQ(plat::readTextFileHead("C:\\WINDOWS\\znP5.ini", 2), QStringList({" 0", "P"}));
}

TEST_F(TextFileTest, MissingFilesFoldersAndDrives) {
    struct Case {
        const char* what;
        std::function<void()> call;
        int number;
    } cases[] = {
        {"read a missing file", [] { plat::readTextFile("C:\\WINDOWS\\none.ini"); }, plat::ErrFileNotFound},
        {"read in a missing folder", [] { plat::readTextFile("C:\\NOPE\\a.ini"); }, plat::ErrPathNotFound},
        {"read a folder", [] { plat::readTextFile("C:\\WINDOWS\\SYSTEM"); }, plat::ErrPathFileAccess},
        {"read on no drive", [] { plat::readTextFile("Q:\\a.ini"); }, plat::ErrDeviceUnavailable},
        {"write in a missing folder", [] { plat::writeTextFile("C:\\NOPE\\a.ini", {"x"}); },
         plat::ErrPathNotFound},
        {"write over a folder", [] { plat::writeTextFile("C:\\WINDOWS\\SYSTEM", {"x"}); },
         plat::ErrPathFileAccess},
        {"write on no drive", [] { plat::writeTextFile("Q:\\a.ini", {"x"}); }, plat::ErrDeviceUnavailable},
    };
    for (const Case& k : cases)
        EXPECT_EQ(errorOf(k.call), k.number) << k.what;
}

} // namespace
