// The number form, the settings file and the page files: the plain functions, then the files
// as the window writes and reads them in C:\WINDOWS.
#include "core/datafiles.h"
#include "corefixture.h"
#include "pages/pagecontroller.h"
#include "platform/desktop/dialogs.h"
#include "platform/formats/codepage.h"
#include "support/storeedit.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace core;
using coretest::CoreTest;
using coretest::Entry;
using coretest::sjis;

namespace {

// Str writes a blank where a minus sign would stand, so 3 becomes " 3", 999 becomes " 999" and -1
// becomes "-1". The settings and page files are written in this form.
TEST(NumberForm, BlankStandsWhereTheMinusWould) {
    const struct {
        long long n;
        const char* text;
    } cases[] = {{3, " 3"}, {0, " 0"}, {-1, "-1"}, {8388608, " 8388608"}, {-32768, "-32768"}, {999, " 999"}};
    for (const auto& c : cases)
        EXPECT_EQ(Str(c.n), QString::fromLatin1(c.text)) << c.n;
}

TEST(NumberForm, ReadingIsLenientAndRoundsHalvesToEven) {
    const struct {
        const char* text;
        long long value;
    } cases[] = {
        {" 3", 3},     {"3", 3},
        {"-1", -1},    {"  12abc", 12},
        {"abc", 0},    {"", 0},
        {"   ", 0},    {"3.5", 4},
        {"2.5", 2},    {"-2.5", -2},
        {"1.5", 2},    {"0.5", 0},
        {"3.49", 3},   {"&H800000", 8388608},
        {"&h10", 16},  {"1e3", 1000},
        {"1E2x", 100}, {"1e", 1},
        {"+7", 7},     {"-", 0},
        {".", 0},      {"1.2.3", 1},
        {" 999", 999}, {"--1", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(roundVal(QString::fromLatin1(c.text)), c.value) << '"' << c.text << '"';
}

// intVal clamps decimal and hex values to the 32-bit range instead of wrapping. "99999999999"
// gives 2147483647 and "-99999999999" gives -2147483648. Hex far past 32 bits, such as
// "&HCCCCCCCCCCCCCCCC", also gives 2147483647. "1e400" and "-1e400" read as 0.
TEST(NumberForm, HugeValuesStayWithinThirtyTwoBits) {
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
        {"&HCCCCCCCCCCCCCCCC", 2147483647},
        {"&HFFFFFFFFFFFFFFFFFFFF", 2147483647},
        {"&H7FFFFFFF", 2147483647},
        {"1e400", 0},
        {"-1e400", 0},
        {"999999999999999999999999", 2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(intVal(QString::fromLatin1(c.text)), c.value) << c.text;
}

// The nine lines come in this order: page count, extract-dir option, width, left, colour, mouse
// icon, run style, auto-hide, no-tips. The colour line " 1193046" is the decimal form of 0x123456.
TEST(SettingsFile, NineLinesInTableOrder) {
    const Settings s = parseSettings({" 3", " 1", " 1200", " 300", " 1193046", " 2", " 3", " 1", " 1"});
    EXPECT_EQ(s.pageCount, 3);
    EXPECT_EQ(s.optExtractDir, 1);
    EXPECT_EQ(s.width, 1200);
    EXPECT_EQ(s.left, 300);
    EXPECT_EQ(s.backColor, 0x123456);
    EXPECT_EQ(s.optMouseIcon, 2);
    EXPECT_EQ(s.optRunStyle, 3);
    EXPECT_EQ(s.optAutoHide, 1);
    EXPECT_EQ(s.optNoTips, 1);
}

TEST(SettingsFile, MissingAndNonNumericLinesReadZero) {
    // Only three lines are given, and "yes" is not a number. The second line and every missing
    // line read as 0, and an empty file gives a page count of 0.
    const Settings s = parseSettings({" 2", "yes", ""});
    EXPECT_EQ(s.pageCount, 2);
    for (int v : {s.optExtractDir, s.width, s.left, int(s.backColor), s.optMouseIcon, s.optRunStyle,
                  s.optAutoHide, s.optNoTips})
        EXPECT_EQ(v, 0);
    EXPECT_EQ(parseSettings({}).pageCount, 0);
}

TEST(SettingsFile, WrittenInTheBlankSignedFormAndReadBack) {
    Settings s;
    s.pageCount = 4;
    s.optExtractDir = 1;
    s.width = 1500;
    s.left = -150;
    s.backColor = 0x800000;
    s.optMouseIcon = 3;
    s.optRunStyle = 2;
    s.optAutoHide = 1;
    s.optNoTips = 0;
    // Negative values take the minus sign in place of the blank ("-150"), and the colour is
    // written in decimal (" 8388608"). Reading the lines back and formatting them again gives the
    // same nine lines.
    const QStringList lines = formatSettings(s);
    EXPECT_EQ(lines, (QStringList{" 4", " 1", " 1500", "-150", " 8388608", " 3", " 2", " 1", " 0"}));
    const Settings back = parseSettings(lines);
    EXPECT_EQ(formatSettings(back), lines);
}

TEST(SettingsFile, FirstStartFilesHoldTheMarkers) {
    // On a first start, the settings file holds just "0", and a page file holds the "999" marker
    // and the name ページ１. pageFileName(n) gives znP<n>.ini.
    EXPECT_EQ(defaultSettingsLines(), QStringList{"0"});
    EXPECT_EQ(defaultPageLines(), (QStringList{"999", QStringLiteral("ページ１")}));
    EXPECT_EQ(pageFileName(1), "znP1.ini");
    EXPECT_EQ(pageFileName(9), "znP9.ini");
}

// After the "999" marker and the name, nothing more is read: the "left over" line yields no
// button.
TEST(PageFile, EmptyPageIsTheMarkerAndTheName) {
    EXPECT_EQ(formatPage(QStringLiteral("名前"), {}), (QStringList{"999", QStringLiteral("名前")}));
    const auto page = parsePage({"999", QStringLiteral("名前"), "left over"});
    EXPECT_EQ(page.name, QStringLiteral("名前"));
    EXPECT_TRUE(page.buttons.empty());
}

// The first line is the button count minus one: " 0" for one button and " 1" for two. Each button
// then takes four lines: path, icon file, caption and icon index.
TEST(PageFile, OneButtonPageStartsWithZeroAndFourLinesPerButton) {
    const std::vector<ButtonEntry> one{{"C:\\A.TXT", "C:\\WINDOWS\\NOTEPAD.EXE", "A", 3}};
    EXPECT_EQ(formatPage("P", one),
              (QStringList{" 0", "P", "C:\\A.TXT", "C:\\WINDOWS\\NOTEPAD.EXE", "A", " 3"}));
    const std::vector<ButtonEntry> two{{"C:\\A", "", "a", 0}, {"C:\\B", "i", "b", -1}};
    EXPECT_EQ(formatPage("P", two),
              (QStringList{" 1", "P", "C:\\A", "", "a", " 0", "C:\\B", "i", "b", "-1"}));
}

// Each value is a whole line with no quoting, so commas, quotes, leading and trailing blanks and
// full-width text all come back exactly as written.
TEST(PageFile, TextIsWrittenUnchangedAndReadBack) {
    const std::vector<ButtonEntry> buttons{
        {R"(C:\My Files\a,b "c".txt)", R"(C:\WINDOWS\x,y.exe)", R"(  "quoted", with commas  )", 7},
        {QStringLiteral("C:\\書類\\メモ.txt"), "", QStringLiteral("メモ帳　全角"), 0},
        {"C:\\", "C:\\", "", 12},
    };
    const QString name = QStringLiteral(" ページ,\"二\" ");
    const auto page = parsePage(formatPage(name, buttons));
    EXPECT_EQ(page.name, name);
    ASSERT_EQ(page.buttons.size(), buttons.size());
    for (size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_EQ(page.buttons[i].path, buttons[i].path);
        EXPECT_EQ(page.buttons[i].iconFile, buttons[i].iconFile);
        EXPECT_EQ(page.buttons[i].caption, buttons[i].caption);
        EXPECT_EQ(page.buttons[i].iconIndex, buttons[i].iconIndex);
    }
}

// The icon index line is read by the same lenient rule as numbers: "abc" and "" give 0, and " 4.5"
// gives 4 because a half rounds to even.
TEST(PageFile, IconIndexReadsLeniently) {
    const struct {
        const char* line;
        int index;
    } cases[] = {{" 3", 3}, {"3", 3}, {"-2", -2}, {"abc", 0}, {"", 0}, {" 4.5", 4}};
    for (const auto& c : cases) {
        const auto page = parsePage({" 0", "P", "C:\\A", "C:\\I", "cap", QString::fromLatin1(c.line)});
        ASSERT_EQ(page.buttons.size(), 1u);
        EXPECT_EQ(page.buttons[0].iconIndex, c.index) << '"' << c.line << '"';
    }
}

// The parser keeps the name and every complete four-line entry, whatever the count says. damaged
// is set whenever the count and the entries disagree, or lines are cut short. A lone "999" is a
// page never saved: it has no name and is not damaged. A count that is not a number reads 0, which
// agrees with one entry. So "abc" followed by one entry is clean, while "abc" followed by two
// entries is damaged.
TEST(PageFile, DamagedFilesKeepTheNameAndEveryCompleteEntry) {
    const QStringList one{"C:\\A", "C:\\I", "a", " 1"};
    const QStringList two{"C:\\B", "", "b", " 2"};
    const struct {
        const char* what;
        QStringList lines;
        const char* name;
        int buttons;
        bool damaged;
    } cases[] = {
        {"no lines", {}, "", 0, true},
        {"marker of a page not yet saved", {"999"}, "", 0, false},
        {"marker, name and entries after it", QStringList{"999", "P"} + one, "P", 1, true},
        {"marker, name and an entry cut short", QStringList{"999", "P"} + one.mid(0, 2), "P", 0, true},
        {"count and name only", {" 0", "P"}, "P", 0, true},
        {"count without a name", {" 0"}, "", 0, true},
        {"last line missing", QStringList{" 1", "P"} + one + two.mid(0, 3), "P", 1, true},
        {"count larger than the entries", QStringList{" 5", "P"} + one + two, "P", 2, true},
        {"more entries than counted", QStringList{" 0", "P"} + one + two, "P", 2, true},
        {"count not a number reads 0", QStringList{"abc", "P"} + one, "P", 1, false},
        {"count not a number before two entries", QStringList{"abc", "P"} + one + two, "P", 2, true},
        {"entries past the count and one cut short", QStringList{" 0", "P"} + one + two.mid(0, 1), "P", 1,
         true},
        {"count -1", QStringList{"-1", "P"} + one, "P", 1, true},
        {"count -5", QStringList{"-5", "P"} + one + two, "P", 2, true},
        {"count 1000", QStringList{" 1000", "P"} + one, "P", 1, true},
        {"count 999999999999", QStringList{"999999999999", "P"} + one + two, "P", 2, true},
        {"count 1e9", QStringList{"1e9", "P"} + one, "P", 1, true},
        {"count &H7FFFFFFF", QStringList{"&H7FFFFFFF", "P"} + one, "P", 1, true},
        {"count &HCCCCCCCCCCCCCCCC", QStringList{"&HCCCCCCCCCCCCCCCC", "P"} + one, "P", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PageData page = parsePage(c.lines);
        EXPECT_EQ(page.name, QString::fromLatin1(c.name));
        ASSERT_EQ(int(page.buttons.size()), c.buttons);
        // Whatever the case, its first kept entry is always "one" (path C:\A) and its second is
        // always "two" (icon index 2).
        if (c.buttons > 0) {
            EXPECT_EQ(page.buttons[0].path, "C:\\A");
        }
        if (c.buttons > 1) {
            EXPECT_EQ(page.buttons[1].iconIndex, 2);
        }
        EXPECT_EQ(page.damaged, c.damaged);
    }
}

TEST(PageFile, ABadCountNeverTakesMoreThanAPageHolds) {
    // With a count of -1 and MaxButtons + 5 complete entries, parsing stops at MaxButtons and
    // marks the page damaged.
    QStringList lines{"-1", "big"};
    for (int i = 0; i < MaxButtons + 5; ++i)
        lines << QStringLiteral("C:\\F%1").arg(i) << ""
              << ""
              << " 0";
    const PageData page = parsePage(lines);
    EXPECT_EQ(page.buttons.size(), size_t(MaxButtons));
    EXPECT_TRUE(page.damaged);
}

TEST(PageFile, LineBreaksInValuesNeverReachTheFile) {
    const std::vector<ButtonEntry> buttons{{"C:\\A\nB", "C:\\I\r\n", "cap\rtion\n", -3}};
    // CR and LF are stripped from every value before it is written, so "Pa\r\nge\n" becomes
    // "Page". Otherwise a value could split into extra lines and shift every entry after it.
    const QStringList lines = formatPage("Pa\r\nge\n", buttons);
    EXPECT_EQ(lines, (QStringList{" 0", "Page", "C:\\AB", "C:\\I", "caption", "-3"}));
    EXPECT_EQ(formatPage("a\nb", {}), (QStringList{"999", "ab"}));
}

TEST(PageFile, LargestPageHoldsNineHundredNinetyNineButtons) {
    std::vector<ButtonEntry> buttons;
    for (int i = 0; i < MaxButtons; ++i)
        buttons.push_back({QStringLiteral("C:\\F%1").arg(i), "", "", i % 5});
    const QStringList lines = formatPage("big", buttons);
    // The count line holds MaxButtons - 1. Reading the file back gives all MaxButtons entries, and
    // the last path is F998.
    EXPECT_EQ(lines[0], " 998");
    const auto page = parsePage(lines);
    ASSERT_EQ(page.buttons.size(), size_t(MaxButtons));
    EXPECT_EQ(page.buttons.back().path, "C:\\F998");
}

// ---- the files on disk ----

class DataFilesOnDisk : public CoreTest {};

TEST_F(DataFilesOnDisk, PageSurvivesLoadAndSaveByteForByte) {
    // The targets are made first, so their paths name existing files. The page mixes commas,
    // quotes, half-width katakana and padding blanks.
    const QString a = makeTarget(QStringLiteral("C:\\DATA\\メモ,一.txt"));
    const QString b = makeTarget(QStringLiteral("C:\\DATA\\Say \"hi\", Bob.txt"));
    const QString c = makeTarget(QStringLiteral("C:\\DATA\\plain.txt"));
    writeSettings(settings(1, 1200));
    const QByteArray page =
        sjis({" 2", QStringLiteral("仕事, \"その１\""), a, "C:\\WINDOWS\\NOTEPAD.EXE",
              QStringLiteral("メモ、一番"), " 3", b, "", QStringLiteral("\"quoted\", commas "), "-1", c, c,
              QStringLiteral("  ｶﾀｶﾅ半角  "), " 0"});
    writeWindowsFile("znP1.ini", page);
    ASSERT_TRUE(start());
    ASSERT_EQ(w->store.page().count(), 3);
    EXPECT_EQ(w->store.page().caption(1), QStringLiteral("\"quoted\", commas "));
    EXPECT_EQ(w->store.page().iconIndex(0), 3);
    EXPECT_EQ(w->store.page().iconIndex(1), -1);
    EXPECT_EQ(w->Caption(), QStringLiteral("仕事, \"その１\""));
    // The file is overwritten before writeThrough. The matching bytes afterwards must therefore
    // come from what the window holds in memory, not from the old file.
    writeWindowsFile("znP1.ini", "overwritten");
    w->writeThrough();
    EXPECT_EQ(windowsFileBytes("znP1.ini"), page);
    EXPECT_EQ(w->store.curPage(), 1);
}

TEST_F(DataFilesOnDisk, EmptyPageIsSavedAsTheMarkerAndItsName) {
    ASSERT_TRUE(start()); // first start: an empty page named ページ１
    // A rename saves at once: the file is read back without an explicit write.
    w->store.renamePage(QStringLiteral("空き, \"ページ\""));
    EXPECT_EQ(windowsFileBytes("znP1.ini"), sjis({"999", QStringLiteral("空き, \"ページ\"")}));
}

// A damaged or unreadable page file as page 1 at the start: what the panel shows, what the user
// is told, and what the file holds after the program has ended.
TEST_F(DataFilesOnDisk, DamagedAndUnreadablePageFilesLoseNothing) {
    // Bytes writes the given content into znP1.ini. Each other kind makes znP1.ini something that
    // cannot be read as a plain file: a link to itself, a pipe, a folder, or a file that is not
    // readable.
    enum Kind { Bytes, LinkLoop, Fifo, Folder, NoReadPermission };
    const QString a = "C:\\DATA\\A.TXT", b = "C:\\DATA\\B.TXT";
    const QStringList ea{a, "", "A", " 0"}, eb{b, "", "B", " 1"};
    // crOnly turns each CRLF line end into a lone CR.
    auto crOnly = [](const QStringList& lines) { return sjis(lines).replace("\r\n", "\r"); };
    // noise and noiseName are arbitrary bytes. noiseName becomes the shown caption through
    // plat::fromAnsi.
    const QByteArray noise = QByteArray::fromHex("8f3a00ff9a");
    const QByteArray noiseName = QByteArray::fromHex("8120fd7e5cc3a8e38181ee");
    const struct {
        const char* what;
        Kind kind;
        QByteArray bytes;
        QString caption; // shown
        int buttons;     // shown
        bool told;
        // A file read whole and not damaged, after the end: nullopt, the file as it was.
        std::optional<QByteArray> after;
    } cases[] = {
        {"count larger than the lines present", Bytes, sjis(QStringList{" 3", "P"} + ea + eb), "P", 2, true,
         sjis(QStringList{" 1", "P"} + ea + eb)},
        {"only the last line missing", Bytes, sjis(QStringList{" 1", "P"} + ea + eb.mid(0, 3)), "P", 1, true,
         sjis(QStringList{" 0", "P"} + ea)},
        {"count -5", Bytes, sjis(QStringList{"-5", "P"} + ea + eb), "P", 2, true,
         sjis(QStringList{" 1", "P"} + ea + eb)},
        {"count 999999999999", Bytes, sjis(QStringList{"999999999999", "P"} + ea), "P", 1, true,
         sjis(QStringList{" 0", "P"} + ea)},
        {"count 1e9", Bytes, sjis(QStringList{"1e9", "P"} + ea), "P", 1, true,
         sjis(QStringList{" 0", "P"} + ea)},
        {"count &H7FFFFFFF", Bytes, sjis(QStringList{"&H7FFFFFFF", "P"} + eb), "P", 1, true,
         sjis(QStringList{" 0", "P"} + eb)},
        {"count -1, name kept", Bytes, sjis({"-1", "Named"}), "Named", 0, true, sjis({"999", "Named"})},
        {"CR-only line ends", Bytes, crOnly(QStringList{" 1", "P"} + ea + eb), "P", 2, false,
         sjis(QStringList{" 1", "P"} + ea + eb)},
        {"LF-only line ends", Bytes, sjis(QStringList{" 1", "P"} + ea + eb).replace("\r\n", "\n"), "P", 2,
         false, sjis(QStringList{" 1", "P"} + ea + eb)},
        {"random bytes", Bytes, noise + "\n" + noiseName, plat::fromAnsi(noiseName), 0, true,
         QByteArray("999\r\n") + noiseName + "\r\n"},
        {"a link that loops", LinkLoop, {}, "", 0, true, std::nullopt},
        {"a pipe", Fifo, {}, "", 0, true, std::nullopt},
        {"a folder", Folder, {}, "", 0, true, std::nullopt},
        {"no read permission", NoReadPermission, sjis(QStringList{" 0", "P"} + ea), "", 0, true,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.kind == NoReadPermission && ::geteuid() == 0) continue; // root reads it anyway
        // Each case starts from a new data home and window, so files and messages left by one case
        // cannot reach the next.
        freshHome();
        makeTarget(a);
        makeTarget(b);
        writeSettings(settings(1));
        const QString file = windowsFile("znP1.ini");
        const QByteArray path = QFile::encodeName(file);
        switch (c.kind) {
        case Bytes:
            writeWindowsFile("znP1.ini", c.bytes);
            break;
        case LinkLoop:
            // The link is named znP1.ini and points at itself, so opening it can only loop.
            ASSERT_EQ(::symlink("znP1.ini", path.constData()), 0);
            break;
        case Fifo:
            ASSERT_EQ(::mkfifo(path.constData(), 0644), 0);
            break;
        case Folder:
            ASSERT_TRUE(QDir().mkpath(file));
            break;
        case NoReadPermission:
            writeWindowsFile("znP1.ini", c.bytes);
            ::chmod(path.constData(), 0200);
            break;
        }
        ASSERT_TRUE(start()); // a pipe would hold this up for ever if it were opened to wait
        EXPECT_EQ(w->Caption(), c.caption);
        EXPECT_EQ(w->store.page().count(), c.buttons);
        // A told case shows exactly one message. Its title is ページエラー, and it names the file by its
        // Windows path.
        ASSERT_EQ(env->dialogs.messages.size(), c.told ? 1u : 0u);
        if (c.told) {
            EXPECT_TRUE(env->dialogs.messages[0].text.contains("C:\\WINDOWS\\znP1.ini"))
                << env->dialogs.messages[0].text.toStdString();
            EXPECT_EQ(env->dialogs.messages[0].title, QStringLiteral("ページエラー"));
        }
        w->end_Click();
        EXPECT_EQ(ended, 1);
        // Ending adds no second message, because nothing more was found to report.
        EXPECT_EQ(env->dialogs.messages.size(), c.told ? 1u : 0u); // the end found nothing to report
        QFileInfo info(file);
        if (c.told && c.kind == Bytes) {
            // Damaged, and the user changed nothing: the file stays as it was, nothing kept.
            EXPECT_EQ(windowsFileBytes("znP1.ini"), c.bytes);
            EXPECT_FALSE(QFileInfo::exists(windowsFile("znP1.ini.damaged")));
        } else if (c.after) {
            EXPECT_EQ(windowsFileBytes("znP1.ini"), *c.after);
        } else if (c.kind == LinkLoop) {
            EXPECT_TRUE(info.isSymLink());
        } else if (c.kind == Fifo) {
            struct stat st {};
            ASSERT_EQ(::lstat(path.constData(), &st), 0);
            EXPECT_TRUE(S_ISFIFO(st.st_mode));
        } else if (c.kind == Folder) {
            EXPECT_TRUE(info.isDir());
        } else {
            ::chmod(path.constData(), 0644);
            EXPECT_EQ(windowsFileBytes("znP1.ini"), c.bytes);
        }
    }
}

// znP2.ini is a link to itself, and page 2 is read only when it is shown. Switching away without a
// change writes nothing and leaves the link in place. After a rename, switching away writes a
// fresh page file, and the unreadable one is kept as znP2.ini.damaged.
TEST_F(DataFilesOnDisk, AnUnreadablePageIsMovedAsideWhenTheUserChangesIt) {
    writeSettings(settings(2));
    writePage(1, "One", targets(1));
    const QByteArray path = QFile::encodeName(windowsFile("znP2.ini"));
    ASSERT_EQ(::symlink("znP2.ini", path.constData()), 0);
    ASSERT_TRUE(start());
    EXPECT_TRUE(env->dialogs.messages.empty()); // page 2 is not shown yet
    pages::pagesOf(*w).Pchange_Click(2);
    ASSERT_EQ(env->dialogs.messages.size(), 1u);
    EXPECT_TRUE(env->dialogs.messages[0].text.contains("znP2.ini"));
    EXPECT_EQ(w->store.page().count(), 0);
    pages::pagesOf(*w).Pchange_Click(1); // left unchanged: not written
    EXPECT_TRUE(QFileInfo(windowsFile("znP2.ini")).isSymLink());
    pages::pagesOf(*w).Pchange_Click(2);
    w->store.renamePage(QStringLiteral("新しい名前")); // a rename is a change
    pages::pagesOf(*w).Pchange_Click(1);
    EXPECT_EQ(windowsFileBytes("znP2.ini"), sjis({"999", QStringLiteral("新しい名前")}));
    // What could not be read is kept as it was, beside the page file.
    EXPECT_TRUE(QFileInfo(windowsFile("znP2.ini.damaged")).isSymLink());
}

// A file holding only the marker and a missing file are treated alike. Page 2's button shows no
// text, its page is empty with no buttons, and nothing is reported. Leaving the page writes the
// marker and an empty name.
TEST_F(DataFilesOnDisk, MissingOrNotYetSavedPagesShowEmptyWithoutAWord) {
    const struct {
        const char* what;
        std::optional<QByteArray> bytes; // nullopt: no file
    } cases[] = {
        {"marker only", QByteArray("999\r\n")},
        {"missing file", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshHome();
        writeSettings(settings(2));
        writePage(1, "One", targets(1));
        if (c.bytes) writeWindowsFile("znP2.ini", *c.bytes);
        ASSERT_TRUE(start());
        EXPECT_EQ(w->Pchange[2]->text(), QString());
        pages::pagesOf(*w).Pchange_Click(2); // the page switch
        EXPECT_EQ(w->store.curPage(), 2);
        EXPECT_EQ(w->Caption(), QString());
        EXPECT_EQ(w->store.page().count(), 0);
        EXPECT_TRUE(w->btn[0]->isHidden());
        EXPECT_TRUE(env->dialogs.messages.empty());
        pages::pagesOf(*w).Pchange_Click(1);
        EXPECT_EQ(windowsFileBytes("znP2.ini"), sjis({"999", ""}));
        w.reset();
    }
}

TEST_F(DataFilesOnDisk, ADamagedPageShownBySwitchingIsReportedThen) {
    writeSettings(settings(2));
    writePage(1, "One", targets(1));
    auto kept = targets(2);
    // The count " 1" promises two entries, but the second stops after its path. That makes the
    // page damaged, while one complete entry remains.
    writeWindowsFile("znP2.ini", sjis({" 1", "Short", kept[0].path, "", "a", " 0", "C:\\B"}));
    ASSERT_TRUE(start());
    // At the start, page 2 only lends its name to its page button, and nothing is reported. The
    // report comes when the page is shown by switching to it.
    EXPECT_EQ(w->Pchange[2]->text(), "Short");
    EXPECT_TRUE(env->dialogs.messages.empty());
    pages::pagesOf(*w).Pchange_Click(2);
    EXPECT_EQ(w->Caption(), "Short");
    EXPECT_EQ(w->store.page().count(), 1);
    ASSERT_EQ(env->dialogs.messages.size(), 1u);
    EXPECT_TRUE(env->dialogs.messages[0].text.contains("C:\\WINDOWS\\znP2.ini"));
}

TEST_F(DataFilesOnDisk, InvalidShiftJisBytesSurviveALoadAndASave) {
    const QString target = makeTarget("C:\\DATA\\A.TXT");
    // 0x81 0x20: a lead byte with a blank after it; 0xFD, 0xA0 and 0xFF are no characters.
    QByteArray page;
    page += " 0\r\nPage\x81\x20name\r\n";
    page += target.toLatin1() + "\r\n";
    page += "C:\\ICONS\\\xFD\xA0.ico\r\n";
    page += "cap\x82\xA0\x85\xFF\x82\r\n";
    page += " 0\r\n";
    writeSettings(settings(1));
    writeWindowsFile("znP1.ini", page);
    ASSERT_TRUE(start());
    ASSERT_EQ(w->store.page().count(), 1);
    // The invalid bytes decode to something in the middle of the caption. Only the readable ends
    // are checked; the round trip below checks the bytes.
    EXPECT_TRUE(w->Caption().startsWith("Page"));
    EXPECT_TRUE(w->Caption().endsWith("name"));
    w->writeThrough();
    EXPECT_EQ(windowsFileBytes("znP1.ini"), page);
}

// A caption that Shift JIS cannot hold makes only that page file UTF-8, with the EF BB BF mark in
// front. No character is replaced by '?', the settings file stays in Shift JIS, and the next start
// reads both captions back.
TEST_F(DataFilesOnDisk, CaptionShiftJisCannotHoldMakesThatFileUtf8AndReadsBack) {
    writeSettings(settings(1));
    writePage(1, QStringLiteral("ページ"), targets(2));
    ASSERT_TRUE(start());
    ASSERT_EQ(w->store.page().count(), 2);
    testenv::setButtonField(w->store, 1, &core::ButtonEntry::caption, QString(QStringLiteral("café 😀 メモ")));
    w->writeThrough();
    const QByteArray bytes = windowsFileBytes("znP1.ini");
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.contains(QStringLiteral("café 😀 メモ\r\n").toUtf8()));
    EXPECT_FALSE(bytes.contains('?'));
    EXPECT_FALSE(windowsFileBytes("zns14.ini").startsWith("\xEF\xBB\xBF")); // only that one file

    w.reset(); // the next start reads it back
    ASSERT_TRUE(start());
    ASSERT_EQ(w->store.page().count(), 2);
    EXPECT_EQ(w->Caption(), QStringLiteral("ページ"));
    EXPECT_EQ(w->store.page().caption(0), "F0");
    EXPECT_EQ(w->store.page().caption(1), QStringLiteral("café 😀 メモ"));
}

TEST_F(DataFilesOnDisk, SaveInterruptedHalfWayKeepsTheOldFilesAndIsReported) {
    writeSettings(settings(1, 1200));
    writePage(1, "P", targets(3));
    const QByteArray oldSettings = windowsFileBytes("zns14.ini");
    const QByteArray oldPage = windowsFileBytes("znP1.ini");
    ASSERT_TRUE(start());
    testenv::setButtonField(w->store, 0, &core::ButtonEntry::caption, QString("changed"));
    testenv::setOption(w->store, &core::Settings::width, 1300);
    // A write failure is set to come partway through the end's save. Both files still hold their
    // old bytes afterwards. The first message is a critical one naming zns14.ini.
    plat::setWriteFailureAfter(5);
    // The answers are used in order: two OKs for the failure messages, then Yes to ending without
    // the save.
    env->dialogs.msgAnswers = {plat::vbOK, plat::vbOK, plat::vbYes};
    w->end_Click();
    EXPECT_EQ(windowsFileBytes("zns14.ini"), oldSettings);
    EXPECT_EQ(windowsFileBytes("znP1.ini"), oldPage);
    ASSERT_GE(env->dialogs.messages.size(), 1u);
    const auto& report = env->dialogs.messages[0];
    EXPECT_TRUE(report.text.contains("zns14.ini")) << report.text.toStdString();
    EXPECT_EQ(report.style & plat::vbCritical, plat::vbCritical);
    EXPECT_EQ(ended, 1); // answered Yes: ends without the save
}

// Each case makes one data file read-only. The other file is still saved with the session's
// change. There are exactly two messages: one 保存エラー naming the locked file, then the question
// whether to end anyway, answered Yes.
TEST_F(DataFilesOnDisk, AFileThatCannotBeSavedDoesNotKeepTheOtherFromIt) {
    const struct {
        const char* locked;
        const char* saved;
        QByteArray change; // what the saved file holds of the session's changes
    } cases[] = {{"zns14.ini", "znP1.ini", plat::toAnsi(QStringLiteral("変えた\r\n"))},
                 {"znP1.ini", "zns14.ini", " 1300\r\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locked);
        freshHome();
        writeSettings(settings(1, 1200));
        writePage(1, "P", targets(2));
        ASSERT_TRUE(start());
        testenv::setButtonField(w->store, 1, &core::ButtonEntry::caption, QString(QStringLiteral("変えた")));
        testenv::setOption(w->store, &core::Settings::width, 1300);
        const QByteArray locked = windowsFileBytes(c.locked);
        QFile::setPermissions(windowsFile(c.locked), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        env->dialogs.msgAnswers = {plat::vbOK, plat::vbYes};
        w->end_Click();
        EXPECT_EQ(ended, 1);
        ASSERT_EQ(env->dialogs.messages.size(), 2u); // the one failure, then whether to end anyway
        EXPECT_TRUE(env->dialogs.messages[0].text.contains(QString::fromLatin1(c.locked)));
        EXPECT_EQ(env->dialogs.messages[0].title, QStringLiteral("保存エラー"));
        EXPECT_EQ(windowsFileBytes(c.locked), locked);
        EXPECT_TRUE(windowsFileBytes(c.saved).contains(c.change)) << c.saved;
        // Write permission is given back before the next case.
        QFile::setPermissions(windowsFile(c.locked), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

} // namespace
