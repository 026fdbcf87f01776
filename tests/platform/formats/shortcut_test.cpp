// Shortcuts: links made by Windows and by hand read back their targets; links this program
// writes are read back by its own reader and, where installed, by liblnk's lnkinfo.
#include "platform/filesystem/drives.h"
#include "platform/formats/codepage.h"
#include "platform/formats/shortcut.h"
#include "support/linkfixtures.h"
#include "support/testenv.h"
#include "support/tools.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

using linkfix::linkHeader;
using linkfix::linkWithLocalPath;
using linkfix::linkWithRelativePath;

class ShortcutTest : public testenv::EnvTest {};

TEST_F(ShortcutTest, ReadShortcutTakesLocalPathRelativePathOrNothing) {
    const QString dir = env->host("C:\\LINKS");
    QDir().mkpath(dir);
    testenv::writeFile(dir + "/full.lnk", linkWithLocalPath("C:\\DATA\\メモ 帳.txt", "/p \"x y\""));
    testenv::writeFile(dir + "/rel.lnk", linkWithRelativePath("..\\DATA\\表.txt"));
    testenv::writeFile(dir + "/junk.lnk", "this is no link at all, only a text that happens to end in lnk");
    testenv::writeFile(dir + "/short.lnk", linkHeader(0x2).left(0x50));
    QByteArray cut = linkWithLocalPath("C:\\DATA\\x.txt", "");
    cut.chop(30);
    testenv::writeFile(dir + "/cut.lnk", cut);

    plat::ShortcutTarget t = plat::readShortcut(dir + "/full.lnk");
    EXPECT_TRUE(t.ok);
    EXPECT_EQ(t.path, "C:\\DATA\\メモ 帳.txt");
    EXPECT_EQ(t.arguments, "/p \"x y\"");

    t = plat::readShortcut(dir + "/rel.lnk");
    EXPECT_TRUE(t.ok);
    EXPECT_EQ(t.path.toUpper(), QString("C:\\DATA\\表.txt").toUpper());

    for (const char* bad : {"junk.lnk", "short.lnk", "cut.lnk", "missing.lnk"}) {
        EXPECT_FALSE(plat::readShortcut(dir + "/" + bad).ok) << bad;
    }
}

// A counted string holding a NUL ends there, as for every reader that takes it as a C string:
// what follows is no part of the path or the words.
TEST_F(ShortcutTest, CountedStringsEndAtTheirFirstNul) {
    const QString junk = QStringLiteral("\0\x03\0junk");
    plat::ShortcutTarget t =
        plat::parseShellLink(linkWithRelativePath("..\\DATA\\a.txt" + junk), "C:\\LINKS");
    EXPECT_TRUE(t.ok);
    EXPECT_EQ(t.path, "C:\\DATA\\a.txt");

    t = plat::parseShellLink(linkWithLocalPath("C:\\DATA\\b.txt", "/p" + junk), "C:\\LINKS");
    EXPECT_EQ(t.path, "C:\\DATA\\b.txt");
    EXPECT_EQ(t.arguments, "/p");
}

// Paths read from other links may hold bytes kept alone (U+DC80 + byte); one before "\\" would
// join it into another character in the code page, so such a path goes in the Unicode fields.
TEST_F(ShortcutTest, APathWhoseBytesWouldJoinReadsBackTheSame) {
    const QString target = QString("C:\\DATA") + QChar(0xDC81) + "\\a.txt";
    const plat::ShortcutTarget t =
        plat::parseShellLink(plat::buildShellLink(target, "C:\\LINKS", {}), "C:\\LINKS");
    EXPECT_TRUE(t.ok);
    EXPECT_EQ(t.path, target);
}

TEST_F(ShortcutTest, LinksWrittenByWindowsReadBack) {
    const QString dir = testenv::fixture("lnk");
    const QString dirWin = plat::windowsPath(dir);
    struct Case {
        const char* file;
        QString path;
        QString arguments;
    } cases[] = {
        {"NeroInfoTool.lnk", "C:\\Program Files (x86)\\Nero\\Nero 9\\Nero InfoTool\\InfoTool.exe",
         "-ScParameter=30002  "},
        // No local path: the relative path is taken against the link's own folder.
        {"example.lnk", dirWin + "\\migwiz\\migwiz.exe", ""},
        // A lone surrogate in the name: the rest of the path survives it.
        {"unpaired_surrogate.lnk", "C:\\test\\unicode_U+0000d800_" + QString(QChar(0xD800)) + ".exe", ""},
    };
    for (const Case& c : cases) {
        const plat::ShortcutTarget t = plat::readShortcut(dir + "/" + c.file);
        EXPECT_TRUE(t.ok) << c.file;
        EXPECT_EQ(t.path.toUpper(), c.path.toUpper()) << c.file;
        EXPECT_EQ(t.arguments, c.arguments) << c.file;
    }
}

// Targets for the written links: plain, Japanese (code page), and beyond the code page.
struct Target {
    const char* what;
    QString path;
    bool folder;
    bool lnkinfoMisreads = false; // that version decodes characters beyond U+FFFF wrongly
};
const Target kTargets[] = {
    {"plain file", "C:\\TOOLS\\EDIT.EXE", false},
    {"Japanese name", "C:\\データ\\メモ 帳.txt", false},
    {"outside the code page", "C:\\DATA\\한국어 ✓ é.txt", false},
    {"beyond the basic plane", "C:\\DATA\\😀 x.txt", false, true},
    {"folder", "C:\\WINDOWS\\SYSTEM", true},
};

void makeTarget(testenv::Env& env, const Target& t) {
    if (t.folder)
        QDir().mkpath(env.host(t.path));
    else
        testenv::writeFile(env.host(t.path), "target");
}

TEST_F(ShortcutTest, WrittenLinksReadBackWithHeaderFacts) {
    QDir().mkpath(env->host("C:\\LINKS"));
    int n = 0;
    for (const Target& t : kTargets) {
        makeTarget(*env, t);
        const QString link = QStringLiteral("C:\\LINKS\\link%1.lnk").arg(++n);
        ASSERT_NE(plat::CreateShortcut(link, t.path, QString()), 0) << t.what;
        const QByteArray bytes = testenv::readFile(env->host(link));
        ASSERT_GE(bytes.size(), 0x4C) << t.what;
        EXPECT_EQ(bytes.left(20).toHex(), "4c0000000114020000000000c000000000000046") << t.what;
        auto u32 = [&](int at) {
            return quint32(uchar(bytes[at]) | uchar(bytes[at + 1]) << 8 | uchar(bytes[at + 2]) << 16 |
                           quint32(uchar(bytes[at + 3])) << 24);
        };
        EXPECT_EQ(u32(0x18), t.folder ? 0x10u : 0x20u) << t.what; // target attributes
        EXPECT_EQ(u32(0x3C), 1u) << t.what;                       // normal window
        EXPECT_EQ(u32(0x34), t.folder ? 0u : 6u) << t.what;       // target size
        EXPECT_EQ(bytes.right(4), QByteArray(4, '\0')) << t.what; // terminal block

        const plat::ShortcutTarget back = plat::readShortcut(env->host(link));
        EXPECT_TRUE(back.ok) << t.what;
        EXPECT_EQ(back.path, t.path) << t.what;
    }
}

TEST_F(ShortcutTest, OutsideTheCodePageTheRelativePathAloneAlsoFindsTheTarget) {
    const Target& t = kTargets[2];
    makeTarget(*env, t);
    QDir().mkpath(env->host("C:\\LINKS\\deep"));
    ASSERT_NE(plat::CreateShortcut("C:\\LINKS\\deep\\x.lnk", t.path, ""), 0);
    QByteArray bytes = testenv::readFile(env->host("C:\\LINKS\\deep\\x.lnk"));
    // Without LinkInfo (flag cleared), the reader falls back to the relative path.
    bytes[20] = char(bytes[20] & ~0x2);
    const quint32 liSize = quint32(uchar(bytes[0x4C]) | uchar(bytes[0x4D]) << 8);
    bytes.remove(0x4C, liSize);
    const plat::ShortcutTarget back = plat::parseShellLink(bytes, "C:\\LINKS\\deep");
    EXPECT_TRUE(back.ok);
    EXPECT_EQ(back.path, t.path);
}

TEST_F(ShortcutTest, NothingIsWrittenWhenTheLinkCannotBeMade) {
    testenv::writeFile(env->host("C:\\DATA\\a.txt"), "x");
    QDir().mkpath(env->host("C:\\LINKS"));
    struct Case {
        const char* what;
        QString link, target;
    } cases[] = {
        {"target missing", "C:\\LINKS\\gone.lnk", "C:\\DATA\\gone.txt"},
        {"folder missing", "C:\\NOFOLDER\\a.lnk", "C:\\DATA\\a.txt"},
        {"drive missing", "Q:\\a.lnk", "C:\\DATA\\a.txt"},
        {"name Windows cannot hold", "C:\\LINKS\\a?b.lnk", "C:\\DATA\\a.txt"},
        {"a folder in the way", "C:\\LINKS", "C:\\DATA\\a.txt"},
    };
    for (const Case& c : cases) {
        const QStringList before =
            QDir(env->host("C:\\LINKS")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        EXPECT_EQ(plat::CreateShortcut(c.link, c.target, ""), 0) << c.what;
        EXPECT_EQ(
            QDir(env->host("C:\\LINKS")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            before)
            << c.what;
        EXPECT_FALSE(QFileInfo::exists(env->host("C:\\NOFOLDER"))) << c.what;
    }
}

TEST_F(ShortcutTest, AnExistingFileIsReplacedWhole) {
    testenv::writeFile(env->host("C:\\DATA\\a.txt"), "x");
    testenv::writeFile(env->host("C:\\LINKS\\a.lnk"), QByteArray(5000, 'z'));
    ASSERT_NE(plat::CreateShortcut("C:\\LINKS\\a.lnk", "C:\\DATA\\a.txt", ""), 0);
    const QByteArray bytes = testenv::readFile(env->host("C:\\LINKS\\a.lnk"));
    EXPECT_LT(bytes.size(), 400);
    EXPECT_FALSE(bytes.contains("zzz"));
    EXPECT_EQ(plat::readShortcut(env->host("C:\\LINKS\\a.lnk")).path, "C:\\DATA\\a.txt");
    EXPECT_EQ(QDir(env->host("C:\\LINKS")).entryList(QDir::Files | QDir::Hidden), QStringList{"a.lnk"});
}

// liblnk's lnkinfo, an independent reader, finds the same target in the links written here.
TEST_F(ShortcutTest, LnkinfoReadsTheWrittenLinks) {
    ZEL_NEED_TOOLS({"lnkinfo", "liblnk-utils"});
    const QString lnkinfo = QStandardPaths::findExecutable("lnkinfo");
    QDir().mkpath(env->host("C:\\LINKS"));
    int n = 0;
    for (const Target& t : kTargets) {
        if (t.lnkinfoMisreads) continue;
        makeTarget(*env, t);
        const QString link = QStringLiteral("C:\\LINKS\\o%1.lnk").arg(++n);
        ASSERT_NE(plat::CreateShortcut(link, t.path, QString()), 0) << t.what;
        QProcess p;
        p.start(lnkinfo, {"-c", "windows-932", env->host(link)});
        ASSERT_TRUE(p.waitForFinished(30000)) << t.what;
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_EQ(p.exitCode(), 0) << t.what << out.toStdString();
        EXPECT_TRUE(out.contains(QRegularExpression("Drive type\\s*: Fixed"))) << t.what;
        const QRegularExpressionMatch local = QRegularExpression("Local path\\s*: ([^\\n]*)").match(out);
        EXPECT_EQ(local.captured(1), t.path) << t.what << out.toStdString();
        EXPECT_TRUE(out.contains(QRegularExpression(t.folder ? "File attribute flags\\s*: 0x00000010"
                                                             : "File attribute flags\\s*: 0x00000020")))
            << t.what;
    }
}

} // namespace
