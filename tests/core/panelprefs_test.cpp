// The panel's own choices in their own file, and the lock of the buttons in the store.
#include "core/panelprefs.h"
#include "core/store.h"
#include "corefixture.h"
#include "platform/filesystem/xdg.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

namespace {

using coretest::sjis;

class PrefsTest : public coretest::CoreTest {
  protected:
    core::Store store;
    QString prefsFile() const { return plat::configFilePath(core::PrefsFileName); }
    void SetUp() override {
        CoreTest::SetUp();
        store.setPrefsFile(prefsFile());
    }
};

// The expected path is built from XDG_CONFIG_HOME as the test process sees it, so this passes only
// while plat::configFilePath reads that variable and places the file in a folder of the same name.
TEST_F(PrefsTest, TheFileIsTheProgramsOwnUnderTheConfigurationHome) {
    EXPECT_EQ(prefsFile(), QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + "/zelnori/zelnori.ini");
}

// Each step changes one choice on top of the previous steps, so the expected prefs add up. The
// first step shows the defaults: choosing "HDMI-1" from PanelPrefs{} gives {"HDMI-1", true,
// false}, so the default keeps the edge free and is unlocked.
TEST_F(PrefsTest, EachChoiceIsWrittenThroughWholeAndTold) {
    int told = 0;
    store.observe(
        [&](const core::StoreChange& c) { told += c.kind == core::StoreChange::Kind::PrefsChanged; });
    // readPrefs returns an empty string on success and an error text otherwise; a file that is
    // absent counts as success and leaves the defaults.
    EXPECT_EQ(store.readPrefs(), QString()) << "a missing file is no fault";
    EXPECT_EQ(store.prefs(), core::PanelPrefs{});
    EXPECT_FALSE(QFileInfo::exists(prefsFile())) << "reading writes nothing";
    const struct {
        const char* what;
        std::function<core::Outcome()> change;
        core::PanelPrefs after;
    } steps[] = {
        {"a monitor chosen", [&] { return store.choosePanelMonitor("HDMI-1"); }, {"HDMI-1", true, false}},
        {"the edge no longer kept free",
         [&] { return store.setKeepEdgeFree(false); },
         {"HDMI-1", false, false}},
        {"locked", [&] { return store.setLocked(true); }, {"HDMI-1", false, true}},
        {"automatic again", [&] { return store.choosePanelMonitor(""); }, {"", false, true}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        told = 0;
        // Each change must be saved, be told to observers exactly once, and be on disk before the
        // call returns.
        EXPECT_TRUE(s.change().saved());
        EXPECT_EQ(told, 1);
        EXPECT_EQ(store.prefs(), s.after);
        EXPECT_EQ(testenv::readFile(prefsFile()), core::formatPrefs(s.after)) << "on disk at once";
        // A second Store on the same file stands in for the next start of the program and must
        // read back exactly what was written.
        core::Store later;
        later.setPrefsFile(prefsFile());
        EXPECT_EQ(later.readPrefs(), QString());
        EXPECT_EQ(later.prefs(), s.after) << "a later start reads it back";
    }
    // Nothing but the file itself is left in its folder.
    EXPECT_EQ(QDir(QFileInfo(prefsFile()).absolutePath())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"zelnori.ini"});
}

TEST_F(PrefsTest, ADamagedFileGivesTheDefaultsIsToldAndIsKeptAsideWhenAChoiceChanges) {
    const struct {
        const char* what;
        QByteArray bytes;
        int line;
    } cases[] = {
        {"a value that is no yes or no", "[panel]\nmonitor=DP-2\nlocked=perhaps\n", 3},
        {"a line that is no setting", "[panel]\nmonitor=DP-2\ngarbage\n", 3},
        {"a heading cut short", "[panel\nlocked=true\n", 1},
        {"bytes that are no UTF-8", "[panel]\nmonitor=\xff\xfe\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An existing ".damaged" file is never replaced, as the end of this test shows, so each
        // case first removes the one left by the case before.
        QFile::remove(prefsFile() + ".damaged");
        testenv::writeFile(prefsFile(), c.bytes);
        // The damaged state is remembered by the store from this read until the next successful
        // write.
        const QString why = store.readPrefs();
        EXPECT_TRUE(why.contains(prefsFile())) << why.toStdString();
        EXPECT_TRUE(why.contains(QStringLiteral("%1 行目").arg(c.line))) << why.toStdString();
        EXPECT_EQ(store.prefs(), core::PanelPrefs{});
        EXPECT_EQ(testenv::readFile(prefsFile()), c.bytes) << "not written over by reading";
        // The first save after a damaged read moves the unreadable bytes aside before writing; the
        // result is the defaults {"", true, false} with locked set.
        EXPECT_TRUE(store.setLocked(true).saved());
        EXPECT_EQ(testenv::readFile(prefsFile()), core::formatPrefs({"", true, true}))
            << "replaced by a choice";
        EXPECT_EQ(testenv::readFile(prefsFile() + ".damaged"), c.bytes) << "what could not be read is kept";
        // Written again, the sound file is no longer set aside.
        EXPECT_TRUE(store.setLocked(false).saved());
        EXPECT_EQ(testenv::readFile(prefsFile() + ".damaged"), c.bytes);
    }
    // A file kept from an earlier damage is never replaced, and the newly damaged one is not
    // written over either: the choice is told as not saved.
    testenv::writeFile(prefsFile() + ".damaged", "kept before\n");
    testenv::writeFile(prefsFile(), "[panel]\nlocked=perhaps\n");
    // A non-empty result means the store is in the damaged state again, so the next save would try
    // to set the file aside.
    EXPECT_FALSE(store.readPrefs().isEmpty());
    // Setting aside fails because ".damaged" already exists, so the save is refused as a whole and
    // both files keep their bytes.
    EXPECT_FALSE(store.setLocked(true).saved());
    EXPECT_EQ(testenv::readFile(prefsFile()), QByteArray("[panel]\nlocked=perhaps\n"));
    EXPECT_EQ(testenv::readFile(prefsFile() + ".damaged"), QByteArray("kept before\n"));
}

// parsePrefs works on bytes alone. It skips comment and blank lines and trims spaces around keys
// and values. It ignores unknown keys and any section other than [panel], so monitor=X under
// [later] is not taken. Settings that are absent keep their defaults.
TEST_F(PrefsTest, TheFileReadsAsAnotherProgramOrAnEditorLeftIt) {
    const struct {
        const char* what;
        QByteArray bytes;
        core::PanelPrefs read;
    } cases[] = {
        {"as written", core::formatPrefs({"HDMI-1", false, true}), {"HDMI-1", false, true}},
        {"line feeds, spaces and comments",
         "# mine\n[panel]\n monitor = DP-1 \n\nlocked=true\n",
         {"DP-1", true, true}},
        {"keys and sections of a later program",
         "[panel]\ncolour=red\nlocked=true\n[later]\nmonitor=X\n",
         {"", true, true}},
        {"an empty file", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const core::PrefsRead r = core::parsePrefs(c.bytes);
        EXPECT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(r.prefs, c.read);
    }
}

// A folder at the file's path makes the write fail. The Outcome still counts the change as made,
// and its one failure entry names the file. The new value stays in memory for the rest of the run.
TEST_F(PrefsTest, AChoiceThatCannotBeWrittenIsToldAndHoldsForTheRun) {
    // A folder under the file's name: no file can take its place.
    QDir().mkpath(prefsFile());
    const core::Outcome out = store.setLocked(true);
    EXPECT_TRUE(out.made());
    ASSERT_EQ(out.failures.size(), 1u);
    EXPECT_EQ(out.failures[0].file, prefsFile());
    EXPECT_TRUE(store.prefs().locked);
    EXPECT_TRUE(QFileInfo(prefsFile()).isDir());
}

// While locked, each of the six edits returns Refusal::Locked. None of them notifies observers,
// changes the page in memory or changes the page file's bytes. Only moveTarget, which follows a
// target that a file operation moved, still goes through.
TEST_F(PrefsTest, LockedButtonsAreNeitherAddedRemovedNorChangedButTheirTargetsMayMove) {
    // The page holds only a and b, so c is free to be added, to be retargeted to and to be moved
    // to.
    const QString a = makeTarget("C:\\DATA\\A.TXT"), b = makeTarget("C:\\DATA\\B.TXT"),
                  c = makeTarget("C:\\DATA\\C.TXT");
    const std::vector<core::ButtonEntry> page{{a, a, "A", 0}, {b, b, "B", 0}};
    const struct {
        const char* what;
        std::function<core::Outcome()> change;
    } refused[] = {
        {"add",
         [&] {
             return store.addButton({c, c, "C", 0});
         }},
        {"remove", [&] { return store.removeButton(0); }},
        {"swap", [&] { return store.swapButtons(0, 1); }},
        {"new target",
         [&] {
             return store.retarget(1, {c, c, "C", 0});
         }},
        {"rename", [&] { return store.renameButton(0, "新しい名前"); }},
        {"new icon", [&] { return store.changeIcon(0, "C:\\ICONS\\X.ICO", 2); }},
    };
    // The page is written, read and shown before the lock is set, so the refusals act on a page
    // that already has two buttons.
    writeWindowsFile("znP1.ini", sjis(core::formatPage("P", page)));
    store.showPage(store.readPage(1));
    ASSERT_TRUE(store.setLocked(true).saved());
    int told = 0;
    // This observer counts every kind of change, so a refused edit must send no notice of any
    // kind.
    store.observe([&](const core::StoreChange&) { ++told; });
    const QByteArray before = windowsFileBytes("znP1.ini");
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        told = 0;
        EXPECT_EQ(r.change().refused, core::Refusal::Locked);
        EXPECT_EQ(told, 0);
        EXPECT_EQ(store.page().entries(), page);
        EXPECT_EQ(windowsFileBytes("znP1.ini"), before);
    }
    // refusalFor gives the answer before a new button is registered; with the lock on it refuses
    // even a target that is not yet on the page.
    EXPECT_EQ(store.refusalFor(c), core::Refusal::Locked) << "the check before a registration";
    EXPECT_EQ(store.buttonChangeRefusal(), core::Refusal::Locked);
    // A file operation moved the target: the button follows it.
    EXPECT_TRUE(store.moveTarget(0, c).saved());
    EXPECT_EQ(store.page().path(0), c);
    // Unlocked, the same changes go through again.
    ASSERT_TRUE(store.setLocked(false).saved());
    EXPECT_EQ(store.refusalFor("C:\\DATA\\NEW.TXT"), core::Refusal::None);
    // Index 1 still holds b, because moveTarget changed only button 0.
    EXPECT_TRUE(store.removeButton(1).saved());
}

} // namespace
