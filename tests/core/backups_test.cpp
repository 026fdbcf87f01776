// The day's copy of the data files: made before the first write of a day, as the files were;
// the newest fourteen days kept; a copy that cannot be made stops no save and is told once a day.
#include "corefixture.h"
#include "platform/filesystem/backups.h"
#include "platform/formats/codepage.h"
#include "support/storeedit.h"
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using coretest::CoreTest;
using testenv::readFile;

namespace {

class BackupsTest : public CoreTest {
  protected:
    QString backups() const { return plat::backupsHome(); }
    QStringList dayFolders() const {
        return QDir(backups()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
    void rename(const QString& name) { ASSERT_TRUE(w->store.renamePage(name).saved()); }
};

TEST_F(BackupsTest, TheFirstWriteOfADayKeepsTheFilesAsTheyWereBeforeIt) {
    writeSettings(settings(2));
    writePage(1, "仕事", targets(2));
    writePage(2, "遊び", targets(1));
    const QByteArray settingsBefore = windowsFileBytes("zns14.ini");
    const QByteArray page1Before = windowsFileBytes("znP1.ini");
    const QByteArray page2Before = windowsFileBytes("znP2.ini");
    plat::setBackupDay(QDate(2026, 12, 13));
    ASSERT_TRUE(start());
    rename("一日目");
    const QString day1 = backups() + "/2026-12-13/";
    EXPECT_EQ(readFile(day1 + "zns14.ini"), settingsBefore);
    EXPECT_EQ(readFile(day1 + "znP1.ini"), page1Before);
    EXPECT_EQ(readFile(day1 + "znP2.ini"), page2Before);
    const QByteArray page1Day1 = windowsFileBytes("znP1.ini");
    ASSERT_NE(page1Day1, page1Before);

    // Later writes of the same day leave the day's copy alone.
    rename("一日目の二");
    EXPECT_EQ(readFile(day1 + "znP1.ini"), page1Before);

    // The next day's first write keeps the files as the day before left them.
    const QByteArray page1Evening = windowsFileBytes("znP1.ini");
    plat::setBackupDay(QDate(2026, 12, 14));
    rename("二日目");
    EXPECT_EQ(readFile(backups() + "/2026-12-14/znP1.ini"), page1Evening);
    EXPECT_EQ(dayFolders(), (QStringList{"2026-12-13", "2026-12-14"}));
    EXPECT_FALSE(QDir(backups())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                     .join(' ')
                     .contains(".part"))
        << "no half-made folder stays";
}

TEST_F(BackupsTest, TheNewestFourteenDaysStay) {
    writeSettings(settings(1));
    writePage(1, "仕事", targets(1));
    ASSERT_TRUE(start());
    QDir().mkpath(backups() + "/notes"); // the user's own: never touched
    for (int d = 1; d <= 20; ++d)
        QDir().mkpath(backups() + QDate(2026, 11, d).toString("/yyyy-MM-dd"));
    plat::setBackupDay(QDate(2026, 12, 13));
    rename("変更");
    QStringList expected;
    for (int d = 8; d <= 20; ++d)
        expected << QDate(2026, 11, d).toString("yyyy-MM-dd");
    expected << "2026-12-13"
             << "notes";
    EXPECT_EQ(dayFolders(), expected);
}

// A kill while the oldest day was being removed leaves it under a hidden ".….part" name (never
// half of it under its own); a kill right after the day's copy leaves one day too many. The next
// start's first write removes both, and a copy cut short, even where the day's backup is there.
TEST_F(BackupsTest, WhatAKilledBackupLeftIsRemovedByTheNextStartsFirstWrite) {
    writeSettings(settings(1));
    writePage(1, "仕事", targets(1));
    plat::setBackupDay(QDate(2026, 12, 13));
    QStringList expected;
    for (int d = 16; d <= 30; ++d)
        QDir().mkpath(backups() + QDate(2026, 11, d).toString("/yyyy-MM-dd"));
    for (int d = 18; d <= 30; ++d) // with the day's own, the newest fourteen
        expected << QDate(2026, 11, d).toString("yyyy-MM-dd");
    testenv::writeFile(backups() + "/2026-12-13/znP1.ini", "made this morning");
    testenv::writeFile(backups() + "/.2026-11-01.part/znP1.ini", "half removed");
    testenv::writeFile(backups() + "/.2026-12-13_101500.part/zns14.ini", "half made");
    ASSERT_TRUE(start());
    rename("変更");
    EXPECT_EQ(QDir(backups()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              expected + QStringList{"2026-12-13"});
    EXPECT_EQ(readFile(backups() + "/2026-12-13/znP1.ini"), "made this morning");
}

// The rule alone: counted by day, whatever order the folder lists the names in; a day's second
// copies (made by imports) stay and go with their day.
TEST(BackupsRule, TheNewestDaysStayWithAllTheirCopies) {
    QStringList twelveDays; // 2026-11-01 … 2026-11-12
    for (int d = 1; d <= 12; ++d)
        twelveDays << QDate(2026, 11, d).toString("yyyy-MM-dd");
    const QStringList fiveImports{"2026-12-13_101500", "2026-12-13_101512", "2026-12-13_101524",
                                  "2026-12-13_101536", "2026-12-13_101548"};
    const struct {
        const char* what;
        QStringList names;
        int keep;
        QStringList removed;
    } cases[] = {
        {"the oldest day goes with its second copy, in any order",
         {"2026-12-02", "2026-12-01_120000", "2026-12-01", "x", "2026-12-03"},
         2,
         {"2026-12-01", "2026-12-01_120000"}},
        {"fewer days than kept", {"2026-12-01", "2026-12-02"}, 14, {}},
        {"five imports within a minute beside twelve older days",
         twelveDays + QStringList{"2026-12-13"} + fiveImports,
         14,
         {}},
        {"the same with a fifteenth day: only the oldest day goes",
         QStringList{"2026-10-31", "2026-10-31_235959"} + twelveDays +
             QStringList{"2026-12-12", "2026-12-13"} + fiveImports,
         14,
         {"2026-10-31", "2026-10-31_235959"}},
        {"a second copy without its day's first counts as its day",
         {"2026-12-01_120000", "2026-12-02", "2026-12-03_080000", "2026-12-03"},
         2,
         {"2026-12-01_120000"}},
        {"names that are no day folder are never touched",
         {"2026-12-1", "2026-12-01.old", ".2026-12-01.part", "notes", "2026-12-02", "2026-12-03"},
         1,
         {"2026-12-02"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(plat::backupsToRemove(c.names, c.keep).join(' ').toStdString(),
                  c.removed.join(' ').toStdString());
    }
}

TEST_F(BackupsTest, WhatACopyCutShortByAKillLeftGoesWithTheNextCopy) {
    writeSettings(settings(1));
    writePage(1, "仕事", targets(1));
    ASSERT_TRUE(start());
    // Killed while it copied, on other days: their half-made folders, with what they held.
    for (const char* part : {".2026-12-01.part", ".2026-12-12_093000.part"})
        testenv::writeFile(backups() + '/' + QString::fromLatin1(part) + "/znP1.ini", "half");
    QDir().mkpath(backups() + "/.notes.part"); // the user's own: never touched
    plat::setBackupDay(QDate(2026, 12, 13));
    rename("変更");
    EXPECT_EQ(QDir(backups())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)
                  .join(' ')
                  .toStdString(),
              ".notes.part 2026-12-13");
}

// A data file grown past any data file (sparse here) is not read into the copy: the day's
// copy is not made, says why, and leaves nothing half made.
TEST_F(BackupsTest, AnOverLargeDataFileIsNotCopied) {
    writeSettings(settings(2));
    writePage(1, "仕事", targets(1));
    {
        QFile f(env->windowsHost() + "/znP2.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(plat::MaxReadFileBytes + 1));
    }
    QString why;
    EXPECT_FALSE(plat::backupDataFilesNow(QDate(2026, 12, 13), &why));
    EXPECT_TRUE(why.contains(testenv::u("大きすぎます"))) << why.toStdString();
    EXPECT_TRUE(why.contains("znP2.ini")) << why.toStdString();
    EXPECT_TRUE(QDir(backups()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(BackupsTest, ACopyThatCannotBeMadeStopsNoSaveAndIsToldOnceADay) {
    writeSettings(settings(1));
    writePage(1, "仕事", targets(1));
    ASSERT_TRUE(start());
    // The backups folder's place holds a file: nothing can be made there.
    testenv::writeFile(backups(), "not a folder");
    testing::internal::CaptureStderr();
    plat::setBackupDay(QDate(2026, 12, 13));
    rename("変更一");
    rename("変更二");
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(windowsFileBytes("znP1.ini").contains(coretest::sjis({testenv::u("変更二")}).chopped(2)))
        << "the save went on";
    const QString text = QString::fromStdString(told);
    EXPECT_EQ(text.count(testenv::u("バックアップを作れませんでした")), 1) << told;
    // Told where the user looks too, not only where nobody reads: in a box while the panel
    // runs, once the change is complete.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !env->dialogs.messages.empty(); }));
    ASSERT_EQ(env->dialogs.messages.size(), 1u);
    EXPECT_TRUE(env->dialogs.messages[0].text.contains(testenv::u("バックアップを作れませんでした")));
    EXPECT_TRUE(env->dialogs.messages[0].text.contains(backups())) << "what could not be made";
    EXPECT_TRUE(env->notifier.notes.empty());
    // The next day is told again, once; at the end, when nobody may be there to answer, as a
    // notification.
    plat::setBackupDay(QDate(2026, 12, 14));
    testenv::setOption(w->store, &core::Settings::width, w->store.settings().width + 15);
    testing::internal::CaptureStderr();
    w->Form_Unload(false);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(env->notifier.notes.size(), 1u);
    EXPECT_TRUE(env->notifier.notes[0].text.contains(testenv::u("バックアップを作れませんでした")));
    EXPECT_EQ(env->dialogs.messages.size(), 1u);
}

TEST_F(BackupsTest, WithoutAPanelAFailedCopyIsToldAsANotificationOrAsTheProgramSays) {
    writeSettings(settings(1));
    writePage(1, "仕事", targets(1));
    testenv::writeFile(backups(), "not a folder");
    // With no reporter at all (a library user), standard error.
    plat::setBackupDay(QDate(2026, 12, 12));
    testing::internal::CaptureStderr();
    plat::backupBeforeWrite();
    EXPECT_NE(testing::internal::GetCapturedStderr().find(backups().toStdString()), std::string::npos);
    EXPECT_TRUE(env->notifier.notes.empty());
    // The program's start installs the notice for the time without a panel.
    plat::setBackupFailureReporter(plat::backupFailureNotice);
    plat::setBackupDay(QDate(2026, 12, 13));
    testing::internal::CaptureStderr();
    plat::backupBeforeWrite();
    plat::backupBeforeWrite();
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(env->notifier.notes.size(), 1u);
    EXPECT_TRUE(env->notifier.notes[0].text.contains(backups())) << "what could not be made";
    QStringList reported;
    plat::setBackupFailureReporter([&reported](const QString& text) { reported << text; });
    plat::setBackupDay(QDate(2026, 12, 14));
    plat::backupBeforeWrite();
    plat::backupBeforeWrite();
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].contains(testenv::u("バックアップを作れませんでした")));
    EXPECT_EQ(env->notifier.notes.size(), 1u);
    plat::setBackupFailureReporter(nullptr);
}

} // namespace
