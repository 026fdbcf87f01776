// Deleting and renaming a button's target in place.
#include "../buttons/panelfixture.h"
#include "app/controllers.h"
#include "buttons/buttoncontroller.h"
#include "fileops/filecontroller.h"
#include "pages/toolcontroller.h"
#include "platform/filesystem/files.h"
#include "support/storeedit.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace btntest;

namespace {

// Fixture for the delete and rename commands. Each table row calls freshData first, so files left
// by an earlier row cannot change what a later row counts or finds.
class FilerTest : public PanelTest {
  protected:
    // A fresh window over an empty C:\DATA.
    void freshData() {
        // Removes the host folder behind C:\DATA, then rebuilds the window, so every row starts
        // without the previous row's files or buttons.
        QDir(env->host("C:\\DATA")).removeRecursively();
        fresh();
    }
};

TEST_F(FilerTest, DeleteAsksNamingThePathThenRemovesFileAndButton) {
    // One row per deletion. count buttons are made, the one at index selected is chosen, answer
    // goes to the confirmation, and left lists the original indexes of the buttons expected to
    // remain, in order.
    struct Case {
        const char* what;
        int count, selected, answer;
        std::vector<int> left;
    };
    // Middle row as a worked case: five buttons F0..F4, index 2 chosen, Yes answered. F2.TXT goes,
    // and positions 0..3 must hold F0, F1, F3 and F4.
    const Case cases[] = {
        {"answered No", 3, 1, plat::vbNo, {0, 1, 2}},
        {"the only button", 1, 0, plat::vbYes, {}},
        {"the middle one of five", 5, 2, plat::vbYes, {0, 1, 3, 4}},
        {"the last of three", 3, 2, plat::vbYes, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshData();
        facedPage(c.count);
        w->selBtn = c.selected;
        // Only one answer is queued because exactly one message box, the confirmation, is
        // expected.
        env->dialogs.msgAnswers = {c.answer};
        fileops::filesOf(*w).Cdelfile_Click();

        // The file is named after the chosen index, so selected 2 gives C:\DATA\F2.TXT.
        const QString target = QStringLiteral("C:\\DATA\\F%1.TXT").arg(c.selected);
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0].text, target + QStringLiteral("を削除します。よろしいですか？"));
        EXPECT_EQ(messages()[0].title, QStringLiteral("ファイルの削除"));
        EXPECT_EQ(messages()[0].style, plat::vbYesNo | plat::vbQuestion | plat::vbSystemModal);
        // The file survives only when the answer was not Yes, as in the "answered No" row.
        EXPECT_EQ(exists(target), c.answer != plat::vbYes);

        const int n = int(c.left.size());
        ASSERT_EQ(w->store.page().count(), n);
        QStringList targets;
        // Position k must hold the button that was originally at left[k], checked by caption, face
        // and an existing file. This shows the later buttons moved down rather than being renamed
        // in place.
        for (int k = 0; k < n; ++k) {
            const int was = c.left[size_t(k)];
            targets << QStringLiteral("C:\\DATA\\F%1.TXT").arg(was);
            EXPECT_EQ(w->store.page().caption(k), QStringLiteral("F%1").arg(was)) << k;
            EXPECT_TRUE(showsFace(k, was)) << k;
            EXPECT_TRUE(exists(targets.last())) << k;
        }
        // At least one button widget remains even on an empty page. That widget is hidden only
        // when n is 0, as in the "only button" row.
        EXPECT_EQ(int(w->btn.size()), std::max(n, 1));
        EXPECT_EQ(w->btn[0]->isHidden(), n == 0);
        // After a removal, the slot that was last before the delete must be blank in the store.
        // With five buttons, entry 4 is empty after deleting index 2.
        if (n < c.count) {
            EXPECT_EQ(entry(c.count - 1), (Entry{"", "", "", 0}));
        }
        // The saved targets must equal the list built above, so what is written out agrees with
        // what the page shows.
        EXPECT_EQ(savedTargets(), targets);
    }
}

TEST_F(FilerTest, ATargetThatCannotBeDeletedIsReportedAndTheButtonStays) {
    struct Case {
        const char* what;
        std::function<QString()> make; // the button's target
        const char* why;               // part of the message
    };
    // Each row builds a target the delete cannot remove and names a word the failure message must
    // contain.
    const Case cases[] = {
        {"read-only",
         [this] {
             const QString p = makeFile("C:\\DATA\\RO.TXT");
             plat::SetAttr(p, plat::vbReadOnly);
             return p;
         },
         "読み取り専用"},
        {"a folder",
         [this] {
             const QString p = makeFolder("C:\\DATA\\DIR");
             makeFile("C:\\DATA\\DIR\\IN.TXT");
             return p;
         },
         "フォルダ"},
        {"gone already", [] { return QStringLiteral("C:\\DATA\\GONE.TXT"); }, "見つかりません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshData();
        facedPage(2);
        testenv::setButtonField(w->store, 1, &core::ButtonEntry::path, QString(c.make()));
        // Records whether the target existed beforehand, so the check after the delete covers both
        // the present and the missing cases.
        const bool there = exists(w->store.page().path(1));
        w->selBtn = 1;
        env->dialogs.msgAnswers = {plat::vbYes};
        fileops::filesOf(*w).Cdelfile_Click();
        EXPECT_EQ(exists(w->store.page().path(1)), there);
        // Two messages are expected: the confirmation answered Yes, then the failure report.
        ASSERT_EQ(messages().size(), 2u);
        EXPECT_EQ(messages()[1].title, QStringLiteral("ファイルの削除"));
        EXPECT_TRUE(messages()[1].text.startsWith(w->store.page().path(1) +
                                                  QStringLiteral("を削除できませんでした。")));
        EXPECT_TRUE(messages()[1].text.contains(QString::fromUtf8(c.why)))
            << messages()[1].text.toStdString();
        // Count and face stay unchanged, so a failed delete never drops the button.
        EXPECT_EQ(w->store.page().count(), 2);
        EXPECT_TRUE(showsFace(1, 1));
    }
}

TEST_F(FilerTest, RenameAsksWithTheNamePartAndKeepsTheButtonOnTheFile) {
    struct Case {
        const char* what;
        // nullopt stands for a cancelled input box, and an empty QString for an empty answer. In
        // both of these rows the path must stay F1.TXT.
        std::optional<QString> answer;
        QString after; // the button's target afterwards
    };
    const Case cases[] = {
        {"another name", QStringLiteral("NEW.TXT"), QStringLiteral("C:\\DATA\\NEW.TXT")},
        {"without an extension", QStringLiteral("NEW"), QStringLiteral("C:\\DATA\\NEW")},
        {"only the case", QStringLiteral("f1.txt"), QStringLiteral("C:\\DATA\\f1.txt")},
        {"an empty answer", QString(), QStringLiteral("C:\\DATA\\F1.TXT")},
        {"cancelled", std::nullopt, QStringLiteral("C:\\DATA\\F1.TXT")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshData();
        facedPage(3);
        w->selBtn = 1;
        env->dialogs.inputAnswers = {c.answer};
        fileops::filesOf(*w).rnm_Click();
        // Exactly one input box opens. Its prompt names the full path, but its default text is
        // only the name part F1.TXT.
        ASSERT_EQ(env->dialogs.inputs.size(), 1u);
        EXPECT_EQ(env->dialogs.inputs[0].prompt,
                  QStringLiteral("C:\\DATA\\F1.TXTの変更名を入力してください"));
        EXPECT_EQ(env->dialogs.inputs[0].title, QStringLiteral("名前の変更"));
        EXPECT_EQ(env->dialogs.inputs[0].defaultText, QStringLiteral("F1.TXT"));
        EXPECT_TRUE(messages().empty());
        EXPECT_EQ(w->store.page().path(1), c.after);
        // The caption stays F1 whatever the new name is, so a rename changes only the target.
        EXPECT_EQ(w->store.page().caption(1), QStringLiteral("F1"));
        EXPECT_TRUE(showsFace(1, 1));
        // Three files remain in the folder, so the rename neither copied nor removed anything.
        EXPECT_EQ(QDir(env->host("C:\\DATA")).entryList(QDir::Files).count(), 3);
        // mid(8) drops "C:\DATA\" (eight characters), leaving for example "f1.txt". The host name
        // must match it exactly, including a change that touches only case.
        EXPECT_EQ(QFileInfo(env->host(c.after)).fileName(), c.after.mid(8)); // spelt as typed
        // The content "1" shows that the renamed file is button 1's own file.
        EXPECT_EQ(bytes(c.after), QByteArray("1"));

        // The launch log is cleared first, so the single recorded launch is this click's and must
        // open the new path.
        env->launcher.executed.clear();
        buttons::buttonsOf(*w).btn_Click(1);
        ASSERT_EQ(env->launcher.executed.size(), 1u);
        EXPECT_EQ(env->launcher.executed[0].file, c.after);
        EXPECT_EQ(savedTargets(), (QStringList{"C:\\DATA\\F0.TXT", c.after, "C:\\DATA\\F2.TXT"}));
    }
}

TEST_F(FilerTest, ANewNameWithALineBreakIsRefusedAndNothingIsRenamed) {
    facedPage(3);
    w->selBtn = 1;
    // The line break sits inside the name.
    env->dialogs.inputAnswers = {QStringLiteral("NEW\n.TXT")};
    fileops::filesOf(*w).rnm_Click();
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_TRUE(messages()[0].text.contains(QStringLiteral("改行")));
    EXPECT_EQ(w->store.page().path(1), QStringLiteral("C:\\DATA\\F1.TXT"));
    EXPECT_EQ(bytes("C:\\DATA\\F1.TXT"), QByteArray("1"));
    EXPECT_EQ(QDir(env->host("C:\\DATA")).entryList(QDir::Files).count(), 3);
}

TEST_F(FilerTest, AFailingRenameIsReportedAndLeavesFileAndButtonAsTheyWere) {
    struct Case {
        const char* what;
        QString answer;
        const char* why;
    };
    // The first two rows collide with F2.TXT, the second only by letter case. The others put a
    // separator or dots in the name.
    const Case cases[] = {
        {"a taken name", QStringLiteral("F2.TXT"), "既に同名のファイル"},
        {"a taken name in another case", QStringLiteral("f2.txt"), "既に同名のファイル"},
        {"a backslash", QStringLiteral("SUB\\X.TXT"), "使えません"},
        {"a slash", QStringLiteral("../X.TXT"), "使えません"},
        {"dots", QStringLiteral(".."), "使えません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshData();
        facedPage(3);
        // SUB exists so a name containing a backslash could land inside it. The last check
        // requires it to stay empty.
        makeFolder("C:\\DATA\\SUB");
        w->selBtn = 1;
        env->dialogs.inputAnswers = {c.answer};
        fileops::filesOf(*w).rnm_Click();
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0].title, QStringLiteral("名前の変更"));
        EXPECT_TRUE(messages()[0].text.contains(QString::fromUtf8(c.why)))
            << messages()[0].text.toStdString();
        EXPECT_EQ(w->store.page().path(1), QStringLiteral("C:\\DATA\\F1.TXT"));
        EXPECT_EQ(bytes("C:\\DATA\\F1.TXT"), QByteArray("1"));
        // F2.TXT keeps its "2", so a taken name never overwrites the other file.
        EXPECT_EQ(bytes("C:\\DATA\\F2.TXT"), QByteArray("2"));
        EXPECT_EQ(QDir(env->host("C:\\DATA")).entryList(QDir::Files).count(), 3);
        EXPECT_TRUE(QDir(env->host("C:\\DATA\\SUB")).isEmpty());
    }
}

TEST_F(FilerTest, RenameRenamesAFolderAndLeavesATargetWithoutANamePart) {
    facedPage(1);
    makeFile("C:\\DATA\\DIR\\IN.TXT", "in");
    // putButton adds this folder after facedPage's single button, which is why it is selected as
    // index 1.
    putButton("C:\\DATA\\DIR", "DIR");
    w->selBtn = 1;
    env->dialogs.inputAnswers = {QStringLiteral("FOLDER")};
    fileops::filesOf(*w).rnm_Click();
    EXPECT_EQ(w->store.page().path(1), QStringLiteral("C:\\DATA\\FOLDER"));
    // The folder's content survives under the new name.
    EXPECT_EQ(bytes("C:\\DATA\\FOLDER\\IN.TXT"), QByteArray("in"));

    // For the root C:\, whose name part is empty, and for the bare name NOFOLDER, the command must
    // stop before asking, show one message and keep the path.
    for (const QString& target : {QStringLiteral("C:\\"), QStringLiteral("NOFOLDER")}) {
        SCOPED_TRACE(target.toStdString());
        testenv::setButtonField(w->store, 1, &core::ButtonEntry::path, QString(target));
        // The logs are cleared so the counts below refer to this target only.
        env->dialogs.inputs.clear();
        env->dialogs.messages.clear();
        env->dialogs.inputAnswers = {QStringLiteral("X")};
        fileops::filesOf(*w).rnm_Click();
        EXPECT_TRUE(env->dialogs.inputs.empty());
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(w->store.page().path(1), target);
    }
    // After both refusals, the renamed folder's file is still untouched.
    EXPECT_EQ(bytes("C:\\DATA\\FOLDER\\IN.TXT"), QByteArray("in"));
}

} // namespace
