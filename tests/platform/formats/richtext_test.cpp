// The rich-text box: its RTF writer and reader, and saving and loading files.
#include "platform/filesystem/errors.h"
#include "platform/formats/codepage.h"
#include "platform/formats/richtext.h"
#include "support/testenv.h"
#include <QFile>
#include <sys/stat.h>

using testenv::EnvTest;
using testenv::errorOf;

namespace {

using testenv::u;

// The text of a fixture file, CR LF as "\n".
QString fixtureText(const QString& name) {
    // Fixtures may be checked out with either line ending, so CR LF is folded to "\n" to compare
    // the same way on every host.
    return QString::fromUtf8(testenv::readFile(testenv::fixture("rtf/" + name))).replace("\r\n", "\n");
}

// Each case goes through the writer and back through the reader and must match exactly, including
// empty text, leading and trailing breaks, characters outside the BMP, and text that looks like
// RTF syntax.
TEST(RtfWriter, TextComesBackFromTheReaderExactly) {
    const QString cases[] = {
        QString(),
        u("plain ASCII"),
        u("日本語のメモです。"),
        u("記号: \\ { } と半角カナ ｱｲｳ と「ソ」「表」"),
        u("絵文字 😀 と互換文字 ①"),
        u("一行目\n二行目\n"),
        u("\n\nleading and trailing breaks\n\n"),
        u("tab\there"),
        u(" leading blank"),
        u("1\n2\n3"),                   // digits right after a paragraph mark
        u("\\par is text, not a word"), // what looks like a control word
        u("{\\rtf1 nested}"),
        u("?after?\u00e9?"),
    };
    for (const QString& text : cases) {
        SCOPED_TRACE(text.toStdString());
        // The writer must escape every non-ASCII character, since the loop below rejects any byte
        // of 0x80 or more.
        const QByteArray rtf = plat::rtfFromText(text, u("ＭＳ Ｐゴシック"));
        for (char c : rtf)
            ASSERT_LT(quint8(c), 0x80) << "the document is 7-bit";
        // An empty optional means the input was not taken as RTF at all, which would fail the
        // round trip.
        const std::optional<QString> back = plat::textFromRtf(rtf);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->toStdString(), text.toStdString());
    }
}

TEST(RtfWriter, WritesTheMinimalJapaneseDocument) {
    // The third argument is the font size and appears as \fs18; backslash and braces in the text
    // come out as \\, \{ and \}.
    const QByteArray rtf = plat::rtfFromText(u("日😀\\{}\nx"), u("ＭＳ Ｐゴシック"), 18);
    EXPECT_TRUE(
        rtf.startsWith("{\\rtf1\\ansi\\ansicpg932\\deff0\\deflang1041{\\fonttbl{\\f0\\fnil\\fcharset128 "
                       "\\'82\\'6c\\'82\\'72 \\'82\\'6f\\'83\\'53\\'83\\'56\\'83\\'62\\'83\\'4e;}}"))
        << rtf.toStdString();
    // Signed 16-bit units, a surrogate pair beyond the BMP, each with one fallback "?".
    EXPECT_TRUE(rtf.contains("\\uc1\\pard\\f0\\fs18 \\u26085?\\u-10179?\\u-8704?\\\\\\{\\}\\par\r\nx}"))
        << rtf.toStdString();
    // The closing brace is followed by CR LF, so the document ends with a line break.
    EXPECT_TRUE(rtf.endsWith("}\r\n"));
}

TEST(RtfReader, ReadsDocumentsOfOtherWriters) {
    // Both hold three paragraphs, each ended by \par.
    const QString expected = fixtureText("expected.txt");
    // An empty expected text would let an empty read pass, so the fixture must hold something.
    ASSERT_FALSE(expected.isEmpty());
    for (const char* name : {"ja-libreoffice.rtf", "ja-pandoc.rtf"}) {
        SCOPED_TRACE(name);
        const std::optional<QString> text =
            plat::textFromRtf(testenv::readFile(testenv::fixture(QString("rtf/") + name)));
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(text->toStdString(), expected.toStdString());
    }
}

TEST(RtfReader, CodePageBytesSkipCountsAndSkippedGroups) {
    struct Case {
        const char* what;
        QByteArray rtf;
        const char* text;
    };
    const Case cases[] = {
        {"document code page 932", "{\\rtf1\\ansi\\ansicpg932 \\'93\\'fa\\'96\\'7b}", "日本"},
        {"trail bytes that are \\ and {", "{\\rtf1\\ansi\\ansicpg932 \\'83\\'5c\\'95\\'5c\\'83\\'7b}",
         "ソ表ボ"},
        {"a trail byte written as a plain letter", "{\\rtf1\\ansi\\ansicpg932 \\'82l}", "Ｍ"},
        {"font character sets over the document's",
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\fnil\\fcharset128 B;}}"
         "\\f0 caf\\'e9 {\\f1 \\'82\\'a0}\\'e9}",
         "café あé"},
        {"default font without \\f", "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f1\\fcharset128 B;}}\\'82\\'a0}",
         "あ"},
        {"\\uc2 with code-page fallbacks",
         "{\\rtf1\\ansi\\ansicpg932\\uc2\\u26085\\'93\\'fa\\u26412\\'96\\'7b}", "日本"},
        {"\\uc0 without fallback", "{\\rtf1\\uc0\\u26085\\u26412 x}", "日本x"},
        {"a pair of negative units", "{\\rtf1\\u-10179?\\u-8704?}", "😀"},
        {"skipping ends with the group", "{\\rtf1\\uc3{\\u26085?}x}", "日x"},
        {"a control word counts as a fallback character", "{\\rtf1\\u26085\\'3f\\u26412\\par x}", "日本x"},
        {"skipped destinations and unknown words",
         "{\\rtf1{\\info{\\title T}{\\author A}}{\\colortbl;\\red0;}{\\stylesheet{\\s1 Normal;}}"
         "{\\*\\unknowndest hidden}\\foo123 a\\bar b{\\*\\generator G;}}",
         "ab"},
        {"field result kept, instruction skipped",
         "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}}", "link"},
        {"binary data is not text", "{\\rtf1 a{\\*\\blob\\bin3 }}}}b}", "ab"},
        {"hidden text", "{\\rtf1 a{\\v secret}b\\v c\\v0 d}", "abd"},
        {"breaks, tabs and symbols", "{\\rtf1 a\\line b\\tab c\\\r\nd\\~e\\-f\\emdash\\lquote\\rquote}",
         "a\nb\tc\nd\u00a0ef—‘’"},
        {"raw line ends are no text", "{\\rtf1 a\r\nb\nc}", "abc"},
        {"what follows the document is ignored", "{\\rtf1 a}trailing", "a"},
        {"lone surrogates", "{\\rtf1\\u-10179?x\\u-8704?}", "\xEF\xBF\xBDx\xEF\xBF\xBD"},
        {"a byte the code page lacks", "{\\rtf1\\ansi\\ansicpg1252 a\\'81b}",
         "a\xEF\xBF\xBD"
         "b"},
        {"a code page this system does not know", "{\\rtf1\\ansi\\ansicpg99999 caf\\'e9}", "café"},
        {"a byte order mark before the document", "\xEF\xBB\xBF{\\rtf1 a}", "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<QString> text = plat::textFromRtf(c.rtf);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(text->toStdString(), std::string(c.text));
    }
}

// Only input that starts as an RTF header is read; empty input, a plain word and a cut-off header
// all give no value.
TEST(RtfReader, DamagedInputEndsInTextOrNothing) {
    EXPECT_FALSE(plat::textFromRtf("").has_value());
    EXPECT_FALSE(plat::textFromRtf("hello").has_value());
    EXPECT_FALSE(plat::textFromRtf("{\\rt").has_value());
    struct Case {
        const char* what;
        QByteArray rtf;
        const char* text;
    };
    // Damaged documents that did open as RTF still give the text read so far. A \' followed by no
    // hex digits is dropped and the letters after it stay text.
    const Case cases[] = {
        {"unclosed groups", "{\\rtf1 a{b{c", "abc"},
        {"too many closing braces", "{\\rtf1 a}}}}", "a"},
        {"a backslash at the end", "{\\rtf1 a\\", "a"},
        {"half a hex byte", "{\\rtf1 a\\'9", "a"},
        {"a hex byte that is none", "{\\rtf1 a\\'zzb}", "azzb"},
        {"numbers out of range", "{\\rtf1\\u99999999999999 a\\f-99999999999 b\\uc99999999999 \\u65?cd}",
         "abA"},
        {"binary data longer than the file", "{\\rtf1 a\\bin999999999999 bcd}", "a"},
        {"an overlong control word", QByteArray("{\\rtf1 a\\") + QByteArray(100000, 'x') + " b}", "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<QString> text = plat::textFromRtf(c.rtf);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(text->toStdString(), std::string(c.text));
    }
    // Deep nesting is bounded: the text inside is still read.
    const QByteArray deep = "{\\rtf1 " + QByteArray(200000, '{') + "x" + QByteArray(200000, '}') + "y}";
    const std::optional<QString> text = plat::textFromRtf(deep);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->toStdString(), "xy");
}

class RichTextBoxTest : public EnvTest {
  protected:
    // Maps a drive-letter path used by the box to the real host path in the test environment, so
    // the saved bytes can be read directly.
    QString host(const char* win) const { return env->host(QString::fromLatin1(win)); }
};

TEST_F(RichTextBoxTest, PlainTextIsCodePageWithCrLfOrUtf8WhenItMustBe) {
    struct Case {
        QString text;
        QByteArray bytes;
    };
    // Text the code page can hold is saved in it with CR LF. 😀 is not in it, so that case is saved
    // as UTF-8 with a byte order mark, still with CR LF.
    const Case cases[] = {
        {u("ソ表\nabc"), plat::toAnsi(u("ソ表")) + "\r\nabc"},
        {u("line\n"), "line\r\n"},
        {u("①ｱ"), plat::toAnsi(u("①ｱ"))},
        {u("😀\nx"), "\xEF\xBB\xBF" + u("😀").toUtf8() + "\r\nx"},
    };
    plat::RichTextBox box;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        box.setText(c.text);
        // The format argument, not the ".doc" extension, makes this a plain-text save.
        box.SaveFile("C:\\memo.doc", plat::rtfText);
        EXPECT_EQ(testenv::readFile(host("C:\\memo.doc")).toHex().toStdString(),
                  c.bytes.toHex().toStdString());
        // A fresh box shows that loading decodes the bytes alone, with no state carried over from
        // the saving box.
        plat::RichTextBox again;
        again.LoadFile("C:\\memo.doc", plat::rtfText);
        EXPECT_EQ(again.Text().toStdString(), c.text.toStdString());
    }
}

TEST_F(RichTextBoxTest, RichTextSavesAndLoads) {
    plat::RichTextBox box;
    box.setText(u("記号 \\ { } と 😀\n二行目"));
    // With no format given the save writes RTF, as the header check below shows.
    box.SaveFile("C:\\memo.rtf");
    const QByteArray saved = testenv::readFile(host("C:\\memo.rtf"));
    EXPECT_TRUE(saved.startsWith("{\\rtf1\\ansi\\ansicpg932"));
    plat::RichTextBox again;
    again.LoadFile("C:\\memo.rtf");
    EXPECT_EQ(again.Text(), box.Text());

    testenv::writeFile(host("C:\\not.rtf"), "just text");
    // A default (RTF) load of a file that is not RTF is refused with ErrInvalidFileFormat.
    EXPECT_EQ(errorOf([&] { again.LoadFile("C:\\not.rtf"); }), plat::ErrInvalidFileFormat);
    EXPECT_EQ(again.Text(), box.Text()) << "a refused file leaves the content";
    EXPECT_EQ(errorOf([&] { again.LoadFile("C:\\missing.rtf"); }), plat::ErrFileNotFound);
}

TEST_F(RichTextBoxTest, AFailedSaveLeavesTheOldFile) {
    testenv::writeFile(host("C:\\keep.txt"), "old");
    ::chmod(QFile::encodeName(host("C:\\keep.txt")).constData(), 0444);
    plat::RichTextBox box;
    box.setText("new");
    EXPECT_EQ(errorOf([&] { box.SaveFile("C:\\keep.txt", plat::rtfText); }), plat::ErrPermissionDenied);
    EXPECT_EQ(testenv::readFile(host("C:\\keep.txt")), "old");
    ::chmod(QFile::encodeName(host("C:\\keep.txt")).constData(), 0644);

    // Forces the save's writes to fail partway, after the given count, to check that a
    // half-written save does not reach the target.
    plat::setWriteFailureAfter(3);
    EXPECT_EQ(errorOf([&] { box.SaveFile("C:\\keep.txt"); }), plat::ErrDiskFull);
    // -1 turns the forced failure off again, before the file is read back.
    plat::setWriteFailureAfter(-1);
    // The old content survives a save that failed partway, so the target is not cut short before
    // the new content is fully written.
    EXPECT_EQ(testenv::readFile(host("C:\\keep.txt")), "old");
    // A folder that does not exist is reported as ErrPathNotFound, not as ErrFileNotFound.
    EXPECT_EQ(errorOf([&] { box.SaveFile("C:\\NOWHERE\\x.txt"); }), plat::ErrPathNotFound);
}

} // namespace
