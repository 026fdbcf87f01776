// Export and import of the data files: an import replaces them whole, keeping today's files as
// a backup; a damaged text changes nothing; the running panel shows what it took.
#include "core/transfer.h"
#include "corefixture.h"
#include "platform/backups.h"
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using coretest::CoreTest;
using testenv::readFile;
using testenv::u;

namespace {

class TransferTest : public CoreTest {
  protected:
    std::map<QString, QByteArray> dataFiles() const {
        std::map<QString, QByteArray> files;
        for (const QString& name : core::dataFileNames())
            if (QFileInfo::exists(windowsFile(name))) files[name] = windowsFileBytes(name);
        return files;
    }
    QString textFile() const { return env->home() + "/export.txt"; }
};

TEST_F(TransferTest, ExportThenImportElsewhereGivesTheSameFiles) {
    writeSettings(settings(3));
    writePage(1, "仕事", targets(3));
    writeWindowsFile("znP2.ini",
                     QByteArray("1\r\n\x82\xa0\xff\r\nC:\\X\r\n")); // not Shift-JIS throughout
    writeWindowsFile("znP3.ini", QByteArray("\xEF\xBB\xBF"
                                            "999\r\n✓"));
    const auto before = dataFiles();
    ASSERT_EQ(core::exportDataFiles(textFile()), QString());
    const QByteArray text = readFile(textFile());

    freshHome();
    writeSettings(settings(5));
    for (int n = 1; n <= 5; ++n)
        writePage(n, QStringLiteral("旧%1").arg(n), targets(1));
    const auto old = dataFiles();
    testenv::writeFile(textFile(), text);
    const core::ImportRead read = core::readImportFile(textFile());
    ASSERT_EQ(read.error, QString());
    ASSERT_EQ(core::replaceDataFiles(read.files), QString());
    EXPECT_EQ(dataFiles(), before) << "pages the text has none of are gone";
    // Today's files are kept as they were.
    const QStringList days = QDir(plat::backupsHome()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(days.size(), 1);
    for (const auto& [name, bytes] : old)
        EXPECT_EQ(readFile(plat::backupsHome() + "/" + days[0] + "/" + name), bytes) << name.toStdString();
}

TEST_F(TransferTest, ADamagedTextChangesNothingAndNamesTheLine) {
    writeSettings(settings(1));
    writePage(1, "仕事", targets(2));
    ASSERT_EQ(core::exportDataFiles(textFile()), QString());
    QByteArray text = readFile(textFile());
    text.chop(QByteArray("[end]\n").size()); // cut short
    testenv::writeFile(textFile(), text);
    const auto before = dataFiles();
    ASSERT_TRUE(start());
    const QString error = w->importFromOutside(textFile());
    EXPECT_TRUE(error.contains(u("行目"))) << error.toStdString();
    EXPECT_TRUE(error.contains(u("何も変更していません"))) << error.toStdString();
    EXPECT_EQ(dataFiles(), before);
    EXPECT_FALSE(QFileInfo::exists(plat::backupsHome())) << "no backup for an import that did not happen";
    EXPECT_EQ(w->answerLaterStart("import " + env->home().toUtf8() + "/missing.txt").left(6), "error ");
}

TEST_F(TransferTest, TheRunningPanelShowsWhatItTook) {
    // The text: two pages, the second on screen after the import is the first.
    writeSettings(settings(2, 1500));
    writePage(1, "取り込んだ", {{makeTarget("C:\\NEW\\A.TXT"), "新しい", {}}});
    writePage(2, "二", targets(1));
    ASSERT_EQ(core::exportDataFiles(textFile()), QString());
    const auto imported = dataFiles();
    const QByteArray text = readFile(textFile());

    freshHome();
    testenv::writeFile(textFile(), text);
    makeTarget("C:\\NEW\\A.TXT");
    writeSettings(settings(1));
    writePage(1, "前の", targets(3));
    ASSERT_TRUE(start());
    const QByteArray answer = w->answerLaterStart("import " + textFile().toUtf8());
    ASSERT_EQ(answer, "ok") << answer.toStdString();
    EXPECT_EQ(w->store.pageName, u("取り込んだ"));
    EXPECT_EQ(w->store.page.btnCount, 1);
    EXPECT_EQ(w->store.page.btnCaption[0], u("新しい"));
    EXPECT_EQ(w->store.pageCount, 2);
    EXPECT_EQ(w->Width(), 1500);
    EXPECT_EQ(w->windowTitle(), u("取り込んだ"));
    EXPECT_TRUE(w->Pchange[2]->text() == u("二"));
    // What it shows is what the files hold; its own end writes none of the old back.
    w->Form_Unload(false);
    EXPECT_EQ(dataFiles(), imported);
}

} // namespace
