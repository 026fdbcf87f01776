// The association dialog on a fixture MIME database: entry 0 and the list, the command shown,
// "変更" making files open with the new type's application and show its icon, "取消" and the
// refusal of names without an extension.
#include "fileops/regsetform.h"
#include "opsfixture.h"
#include "platform/desktop/registry.h"
#include "platform/desktop/screen.h"
#include "platform/desktop/shell.h"
#include "support/mimefixture.h"
#include "support/scoped.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

using fileops::RegSetForm;
using mimefix::fixture;

// The table shows the rule: the result runs through the first quote after the first character, or
// is the whole command when there is none, e.g. C:\WINDOWS\NOTEPAD.EXE "%1" is cut just after its
// first quote.
TEST(CutCommand, ProgramPartOfACommand) {
    const struct {
        const char* command;
        const char* cut;
    } cases[] = {
        {"\"Z:\\usr\\bin\\gedit\" \"%1\"", "\"Z:\\usr\\bin\\gedit\""},
        {"C:\\WINDOWS\\NOTEPAD.EXE \"%1\"", "C:\\WINDOWS\\NOTEPAD.EXE \""},
        {"C:\\WINDOWS\\NOTEPAD.EXE %1", "C:\\WINDOWS\\NOTEPAD.EXE %1"},
        {"\"\"", "\"\""},
        {"\"", "\""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fileops::cutCommand(QString::fromUtf8(c.command)), QString::fromUtf8(c.cut)) << c.command;
}

// extensionOf takes everything from the last dot to the end, even when that dot sits in a folder
// name, and gives the whole path when there is no dot; isExtension rejects a result holding a
// backslash, not starting with a dot, or a lone dot.
TEST(ExtensionOf, FromTheLastDot) {
    const struct {
        const char* path;
        const char* ext;
        bool usable;
    } cases[] = {
        {"C:\\DATA\\a.zdoc", ".zdoc", true},
        {"C:\\DATA\\a.tar.GZ", ".GZ", true},
        {"C:\\DATA\\.profile", ".profile", true},
        {"C:\\DATA.OLD\\readme", ".OLD\\readme", false},
        {"C:\\DATA\\README", "C:\\DATA\\README", false},
        {"C:\\DATA\\a.", ".", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fileops::extensionOf(QString::fromUtf8(c.path)), QString::fromUtf8(c.ext)) << c.path;
        EXPECT_EQ(fileops::isExtension(fileops::extensionOf(QString::fromUtf8(c.path))), c.usable) << c.path;
    }
}

// Each test runs on the fixture MIME database, installed after the base setup and dropped before
// the base teardown.
class AssocTest : public opstest::OpsTest {
  protected:
    void SetUp() override {
        OpsTest::SetUp();
        mimefix::useFixtureDatabase();
    }
    void TearDown() override {
        mimefix::dropFixtureDatabase();
        OpsTest::TearDown();
    }
    // The handler is registered before the menu action is triggered, because the modal form opens
    // inside trigger(); target is selected first so the form works on it.
    void open(const QString& target, const std::function<void(RegSetForm*)>& act) {
        choose(target);
        whileOpen<RegSetForm>(act);
        w->Kzuke->trigger();
    }
    // Gives the combo's texts in order, for comparison with List2.
    static QStringList items(QComboBox* c) {
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    }
};

// seen proves that the form really opened and the checks inside it ran.
TEST_F(AssocTest, ListStartsWithTheCurrentTypeAndHoldsEachTypeOnce) {
    bool seen = false;
    open(makeFile("C:\\DATA\\a.zd2"), [&](RegSetForm* f) {
        seen = true;
        EXPECT_EQ(f->windowTitle(), "関連付け");
        EXPECT_EQ(f->kakname->text(), ".zd2");
        // The doc type is entry 0 and is not repeated for its other extension; the type
        // without an extension is not offered.
        EXPECT_EQ(f->List1, QStringList({"application/x-zeltest-doc", "text/plain",
                                         "application/x-zeltest-bare", "application/x-zeltest-pic"}));
        EXPECT_EQ(f->List2,
                  QStringList({"ゼル文書", "平文テキストドキュメント", "Zel bare data", "ゼル画像"}));
        EXPECT_EQ(items(f->Combo2), f->List2);
        // List3 holds each type's open command: the doc type's script as a quoted Windows path,
        // empty for the bare type that has none.
        EXPECT_EQ(f->List3[0], "\"" + plat::windowsPath(fixture().doc.script) + "\"");
        EXPECT_EQ(f->List3[2], "");
        EXPECT_EQ(f->Combo2->currentIndex(), 0);
        // The label is the class, two spaces, then the command.
        EXPECT_EQ(f->Label1->text(), "application/x-zeltest-doc  " + f->List3[0]);
        EXPECT_FALSE(plat::busyCursor());

        // A type without an open command shows its class name alone.
        f->Combo2->setCurrentIndex(2);
        // A programmatic setCurrentIndex does not emit activated, so it is emitted by hand to run
        // the form's handler as a user's choice would.
        emit f->Combo2->activated(2);
        EXPECT_EQ(f->Label1->text(), "application/x-zeltest-bare  ");
        f->Combo2->setCurrentIndex(3);
        emit f->Combo2->activated(3);
        EXPECT_EQ(f->Label1->text(),
                  "application/x-zeltest-pic  \"" + plat::windowsPath(fixture().pic.script) + "\"");
    });
    EXPECT_TRUE(seen);
    EXPECT_EQ(env->dialogs.modalForms, std::vector<QString>{"RegSetForm"});
}

// Records the doc type's program and icon first, and keeps a copy of pic1 to show later that the
// icon changed.
TEST_F(AssocTest, ChangeMakesTheFileOpenWithTheNewTypeAndShowItsIcon) {
    const QString doc = makeFile("C:\\DATA\\report.zdoc");
    EXPECT_EQ(plat::launchPlan("", doc, "", "").program, fixture().doc.script);
    core::ButtonEntry e;
    w->SetButtonIcon(doc, e);
    const QImage before = w->pic1.copy();
    // A document's icon comes from its application's desktop entry.
    EXPECT_EQ(e.iconFile, plat::windowsPath(fixture().doc.desktopFile));

    open(doc, [&](RegSetForm* f) {
        // Greater than 0 because entry 0 is the current type itself.
        const int pic = int(f->List1.indexOf("application/x-zeltest-pic"));
        ASSERT_GT(pic, 0);
        f->Combo2->setCurrentIndex(pic);
        emit f->Combo2->activated(pic);
        f->ok->click();
        EXPECT_FALSE(f->isVisible());
    });
    // The type database is rebuilt in the background; lookups are only checked once that finishes,
    // waiting up to 60 seconds.
    EXPECT_TRUE(QTest::qWaitFor([] { return !plat::typeDatabaseRebuilding(); }, 60000));
    EXPECT_TRUE(env->dialogs.messages.empty());
    // A fresh lookup sees the new type at once: its application and its icon.
    EXPECT_EQ(plat::launchPlan("", makeFile("C:\\OTHER\\new.ZDOC"), "", "").program, fixture().pic.script);
    EXPECT_EQ(plat::FindExecutable(doc), plat::windowsPath(fixture().pic.script));
    w->SetButtonIcon(doc, e);
    EXPECT_EQ(e.iconFile, plat::windowsPath(fixture().pic.desktopFile));
    EXPECT_NE(w->pic1, before);
    // Only the extension's key was written.
    const QString pkg = QString::fromUtf8(testenv::readFile(plat::userMimeDir() + "/packages/zelnori.xml"));
    // Exactly one glob entry in the user package means only .zdoc was written.
    EXPECT_EQ(pkg.count("<glob "), 1) << pkg.toStdString();
    QString zd2;
    // .zd2, the doc type's other extension, still maps to the doc type.
    plat::RegQueryValue(plat::HKEY_CLASSES_ROOT, ".zd2", &zd2, 512);
    EXPECT_EQ(zd2, "application/x-zeltest-doc");
}

// With no type known for .qqq, entry 0 is empty in all three lists, so the label holds just the
// two-space separator.
TEST_F(AssocTest, AnUnknownExtensionStartsEmptyAndGetsItsKey) {
    open(makeFile("C:\\DATA\\notes.qqq"), [&](RegSetForm* f) {
        EXPECT_EQ(f->List1[0], "");
        EXPECT_EQ(f->List2[0], "");
        EXPECT_EQ(f->List3[0], "");
        EXPECT_EQ(f->Label1->text(), "  ");
        // The pic type appears once among the offered types after entry 0.
        EXPECT_EQ(f->List1.mid(1).count("application/x-zeltest-pic"), 1);
        const int pic = int(f->List1.indexOf("application/x-zeltest-pic"));
        f->Combo2->setCurrentIndex(pic);
        emit f->Combo2->activated(pic);
        f->ok->click();
    });
    EXPECT_TRUE(QTest::qWaitFor([] { return !plat::typeDatabaseRebuilding(); }, 60000));
    QString v;
    EXPECT_EQ(plat::RegQueryValue(plat::HKEY_CLASSES_ROOT, ".qqq", &v, 512), plat::ERROR_SUCCESS);
    EXPECT_EQ(v, "application/x-zeltest-pic");
    EXPECT_EQ(plat::launchPlan("", "C:\\DATA\\notes.qqq", "", "").program, fixture().pic.script);
}

// Cancel after choosing another type must not even create the user MIME folder.
TEST_F(AssocTest, CancelWritesNothing) {
    open(makeFile("C:\\DATA\\a.zdoc"), [&](RegSetForm* f) {
        f->Combo2->setCurrentIndex(1);
        emit f->Combo2->activated(1);
        f->no->click();
        EXPECT_FALSE(f->isVisible());
    });
    EXPECT_FALSE(QDir(plat::userMimeDir()).exists());
    EXPECT_EQ(plat::launchPlan("", "C:\\DATA\\a.zdoc", "", "").program, fixture().doc.script);
}

// The three names that isExtension rejects in the ExtensionOf table; they are passed as plain
// strings, and each gives one critical OK-only message with no form opened.
TEST_F(AssocTest, NamesWithoutAnExtensionAreRefused) {
    for (const char* path : {"C:\\DATA.OLD\\readme", "C:\\DATA\\README", "C:\\DATA\\a."}) {
        env->dialogs.messages.clear();
        open(QString::fromUtf8(path), [&](RegSetForm*) { ADD_FAILURE() << "dialog opened for " << path; });
        ASSERT_EQ(env->dialogs.messages.size(), 1u) << path;
        EXPECT_EQ(env->dialogs.messages[0].text, "このファイルには拡張子がないため、関連付けできません");
        EXPECT_EQ(env->dialogs.messages[0].style, plat::vbOKOnly | plat::vbCritical);
    }
    EXPECT_TRUE(env->dialogs.modalForms.empty());
    EXPECT_FALSE(QDir(plat::userMimeDir()).exists());
}

TEST_F(AssocTest, AFailedWriteIsReportedNotPassedOver) {
    // A damaged package file is put in place first; the write fails while the form is open and the
    // file is left untouched.
    testenv::writeFile(plat::userMimeDir() + "/packages/zelnori.xml", "damaged");
    open(makeFile("C:\\DATA\\a.zdoc"), [&](RegSetForm* f) {
        f->Combo2->setCurrentIndex(1);
        emit f->Combo2->activated(1);
        f->ok->click();
    });
    ASSERT_EQ(env->dialogs.messages.size(), 1u);
    EXPECT_TRUE(env->dialogs.messages[0].text.startsWith(".zdoc の関連付けを変更できませんでした。"));
    EXPECT_EQ(testenv::readFile(plat::userMimeDir() + "/packages/zelnori.xml"), "damaged");

    // The database tool failing after the dialog has closed: told then, and nothing changed.
    QFile::remove(plat::userMimeDir() + "/packages/zelnori.xml");
    env->dialogs.messages.clear();
    QTemporaryDir emptyBin;
    {
        const testenv::ScopedEnv path("PATH", emptyBin.path().toUtf8());
        open(makeFile("C:\\DATA\\a.zdoc"), [&](RegSetForm* f) {
            f->Combo2->setCurrentIndex(1);
            emit f->Combo2->activated(1);
            f->ok->click();
        });
    }
    // No message right after the form closes; the failure is reported only once the background
    // rebuild has ended.
    EXPECT_TRUE(env->dialogs.messages.empty()) << "the panel goes on meanwhile";
    EXPECT_TRUE(QTest::qWaitFor([] { return !plat::typeDatabaseRebuilding(); }, 60000));
    ASSERT_EQ(env->dialogs.messages.size(), 1u);
    EXPECT_EQ(env->dialogs.messages[0].text,
              ".zdoc の関連付けを変更できませんでした。\nファイルの種類のデータベースに書き込めません。");
    EXPECT_EQ(env->dialogs.messages[0].title, "関連付け");
    EXPECT_FALSE(QFile::exists(plat::userMimeDir() + "/packages/zelnori.xml"));
    EXPECT_EQ(plat::launchPlan("", "C:\\DATA\\a.zdoc", "", "").program, fixture().doc.script);
}

} // namespace
