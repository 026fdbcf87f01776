// The export text: every set of data files comes back byte for byte, and a text that is
// damaged or cut short gives no files, naming the line.
#include "core/datafiles.h"
#include "core/exchange.h"
#include "platform/formats/codepage.h"
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

using core::DataFileBytes;

// Turns a UTF-8 literal into a QString; every Japanese word and expected text below goes through
// it.
QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A random line of the kinds data files hold: paths and captions in Japanese, numbers, and now
// and then bytes that are no Shift-JIS, control characters, spaces at the end, a lone CR or LF.
QByteArray randomLine(QRandomGenerator& rng) {
    // Static, so the list is built once and shared by every call; the default case below turns a
    // word into ANSI bytes with plat::toAnsi.
    static const QStringList words = {
        u("C:\\WINDOWS\\NOTEPAD.EXE"), u("メモ帳"), u("ページ１"), u(" 0"),   u("999"),
        u("D:\\データ\\表 計算.xls"),  u("ｶﾀｶﾅ"),   u("①②"),       u("髙﨑"), u("~!@#$%^&*()")};
    QByteArray line;
    // From 0 to 3 parts, so a line can be empty.
    const int parts = int(rng.bounded(4));
    for (int i = 0; i < parts; ++i) {
        // Values 0 to 7: cases 0, 1 and 2 each come one time in eight, and a word comes the other
        // five times in eight.
        switch (rng.bounded(8)) {
        case 0: // raw bytes, valid or not
            // From 1 to 5 bytes of any value, so the line may hold bytes that plat::fromAnsi or a
            // Shift-JIS reader cannot take.
            for (int n = int(rng.bounded(1, 6)); n > 0; --n)
                line += char(rng.bounded(256));
            break;
        case 1:
            line += rng.bounded(2) ? "\t" : " ";
            break;
        case 2:
            // A lone CR or LF inside a line; the lines are later joined with CRLF, so the export
            // must carry these bytes back exactly.
            line += rng.bounded(2) ? "\r" : "\n";
            break;
        default:
            line += plat::toAnsi(words[int(rng.bounded(qsizetype(words.size())))]);
        }
    }
    return line;
}

// Each name except zns14.ini is left out one time in three; zns14.ini is always kept, since
// importText refuses a text without it (the "no settings" case).
std::vector<DataFileBytes> randomFiles(QRandomGenerator& rng) {
    std::vector<DataFileBytes> files;
    for (const QString& name : core::dataFileNames()) {
        // Skips this file one time in three, unless it is zns14.ini.
        if (name != u("zns14.ini") && rng.bounded(3) == 0) continue;
        QByteArray bytes;
        // Form 0 is empty, 1 a fixed page, 2 a formatted page, and 3 to 9 random lines; form 3
        // also gets a byte-order mark.
        const int form = int(rng.bounded(10));
        if (form == 0) {
            // empty file
        } else if (form == 1) {
            // a page as the program writes it, Japanese in UTF-8 with a byte-order mark
            bytes = plat::encodeLines(
                {u("2"), u("ページ２ ✓"), u("C:\\A.TXT"), u("Ａ"), u("C:\\A.TXT"), u(" 0")});
        } else if (form == 2) {
            // a page as the program writes it
            std::vector<core::ButtonEntry> entries;
            // From 0 to 4 entries, each with three random lines and a number from 0 to 9.
            for (int k = int(rng.bounded(5)); k > 0; --k)
                entries.push_back({plat::fromAnsi(randomLine(rng)), plat::fromAnsi(randomLine(rng)),
                                   plat::fromAnsi(randomLine(rng)), int(rng.bounded(10))});
            bytes = plat::encodeLines(core::formatPage(plat::fromAnsi(randomLine(rng)), entries));
        } else {
            // With 0 lines and no final CRLF the file is empty, like form 0.
            const int lines = int(rng.bounded(12));
            for (int i = 0; i < lines; ++i) {
                if (i) bytes += "\r\n";
                bytes += randomLine(rng);
            }
            // Half the time the file ends in CRLF, so files with and without a last line end are
            // both tried.
            if (rng.bounded(2)) bytes += "\r\n";
            if (form == 3) bytes.prepend("\xEF\xBB\xBF");
        }
        // Files stay in the order of dataFileNames; the ASSERT_EQ on the vectors below needs
        // importText to give them back in that order.
        files.push_back({name, bytes});
    }
    return files;
}

TEST(ExchangeText, EverySetOfDataFilesComesBackByteForByte) {
    // A fixed seed, so a failing round comes out the same on every run.
    QRandomGenerator rng(20261213);
    for (int round = 0; round < 3000; ++round) {
        const std::vector<DataFileBytes> files = randomFiles(rng);
        const QByteArray text = core::exportText(files);
        // A trip through QString gives the same bytes only if the text is valid UTF-8.
        ASSERT_EQ(QString::fromUtf8(text).toUtf8(), text) << "the text is UTF-8";
        const core::ImportedText back = core::importText(text);
        ASSERT_TRUE(back.ok()) << "round " << round << ", line " << back.errorLine << ": "
                               << back.error.toStdString() << "\n"
                               << text.toStdString();
        ASSERT_EQ(back.files, files) << "round " << round << "\n" << text.toStdString();
        // A text that went through an editor on Windows comes back the same.
        QByteArray crlf = text;
        // Each LF becomes CRLF, so importText must read CRLF as a line end and still give back the
        // same bytes.
        crlf.replace("\n", "\r\n");
        ASSERT_EQ(core::importText(crlf).files, files) << "round " << round;
    }
}

TEST(ExchangeText, ReadsAsTheFilesAre) {
    const std::vector<DataFileBytes> files = {
        {u("zns14.ini"), plat::encodeLines({u("2"), u("0"), u("1000")})},
        {u("znP1.ini"), plat::encodeLines({u("1"), u("ページ１"), u("C:\\メモ.TXT"), u("メモ"),
                                           u("C:\\メモ.TXT"), u(" 0")})},
        {u("znP2.ini"), QByteArray("999\r\nname \r\n\x81")},
        {u("znP3.ini"), QByteArray()},
    };
    // Lines are written after "| ". A line with a trailing space or a byte like 0x81 is written
    // after "% " as hex: "name " becomes 6E 61 6D 65 20. A missing last line end and an empty file
    // are marked by a word after the file name.
    const QByteArray expected =
        u("ぬもZelnori data 1\n"
          "[zns14.ini]\n| 2\n| 0\n| 1000\n"
          "[znP1.ini]\n| 1\n| ページ１\n| C:\\メモ.TXT\n| メモ\n| C:\\メモ.TXT\n|  0\n"
          "[znP2.ini no-final-line-end]\n| 999\n% 6E 61 6D 65 20\n% 81\n"
          "[znP3.ini empty]\n"
          "[end]\n")
            .toUtf8();
    EXPECT_EQ(core::exportText(files), expected);
}

TEST(ExchangeText, ADamagedOrPartTextGivesNoFilesAndNamesTheLine) {
    const QByteArray head = u("ぬもZelnori data 1\n").toUtf8();
    struct Case {
        const char* what;
        QByteArray text;
        int line;
    };
    const Case cases[] = {
        {"empty", QByteArray(), 1},
        {"another file", "[zns14.ini]\n| 1\n[end]\n", 1},
        {"future version", u("ぬもZelnori data 2\n[zns14.ini]\n| 1\n[end]\n").toUtf8(), 1},
        {"cut after a line", head + "[zns14.ini]\n| 1\n", 4},
        {"cut inside a line", head + "[zns14.ini]\n| 1\n[en", 4},
        {"cut inside a name", head + "[zns14", 2},
        {"no settings", head + "[znP1.ini]\n| 1\n[end]\n", 4},
        {"unknown file", head + "[zns14.ini]\n| 1\n[znP10.ini]\n| 1\n[end]\n", 4},
        {"file twice", head + "[zns14.ini]\n| 1\n[zns14.ini]\n| 1\n[end]\n", 4},
        {"unknown word", head + "[zns14.ini crlf]\n| 1\n[end]\n", 2},
        {"empty with lines", head + "[zns14.ini empty]\n| 1\n[end]\n", 3},
        {"no lines, not empty", head + "[zns14.ini]\n[end]\n", 3},
        {"line before a file", head + "| 1\n[zns14.ini]\n| 1\n[end]\n", 2},
        {"odd hex", head + "[zns14.ini]\n% 4\n[end]\n", 3},
        {"not hex", head + "[zns14.ini]\n% ZZ\n[end]\n", 3},
        {"a line end inside a line", head + "[zns14.ini]\n% 31 0D 0A 32\n[end]\n", 3},
        {"no marker", head + "[zns14.ini]\n1000\n[end]\n", 3},
        {"control character", head + "[zns14.ini]\n| a\tb\n[end]\n", 3},
        {"not Shift-JIS", head + "[zns14.ini]\n| " + u("✓").toUtf8() + "\n[end]\n", 3},
        {"not UTF-8", head + "[zns14.ini]\n| \xff\n[end]\n", 3},
        {"after the end", head + "[zns14.ini]\n| 1\n[end]\n| 2\n", 5},
        {"unclosed name", head + "[zns14.ini\n| 1\n[end]\n", 2},
    };
    // Each bad text must fail, name its line, give a message and return no files at all, not even
    // some of them.
    for (const Case& c : cases) {
        const core::ImportedText r = core::importText(c.text);
        EXPECT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.errorLine, c.line) << c.what << ": " << r.error.toStdString();
        EXPECT_FALSE(r.error.isEmpty()) << c.what;
        EXPECT_TRUE(r.files.empty()) << c.what;
    }
}

TEST(ExchangeText, EveryCutOfAWholeTextIsRefused) {
    QRandomGenerator rng(7);
    const QByteArray text = core::exportText(randomFiles(rng));
    // The text ends in "\n", so the loop stops before text.size() - 1, the length that drops only
    // that last line end; every shorter prefix must be refused.
    ASSERT_TRUE(core::importText(text).ok());
    // Only the whole text, with or without its last line end, is whole.
    for (qsizetype n = 0; n < text.size() - 1; ++n)
        EXPECT_FALSE(core::importText(text.left(n)).ok()) << "cut at " << n;
}

} // namespace
