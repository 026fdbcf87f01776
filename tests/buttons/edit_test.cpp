// Editing buttons: deletion with its pictures and the panel, renaming, a new target, and the
// swap dialog.
#include "app/controllers.h"
#include "buttons/btnchange.h"
#include "buttons/buttoncontroller.h"
#include "fileops/filecontroller.h"
#include "pages/pagecontroller.h"
#include "pages/toolcontroller.h"
#include "panelfixture.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/dragdrop.h"
#include "platform/filesystem/drives.h"
#include "platform/filesystem/files.h"
#include "support/storeedit.h"
#include <QCoreApplication>
#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QTemporaryDir>

using namespace btntest;

namespace {

// Adds two helpers to PanelTest: a file drop onto the panel and the opening of the swap dialog.
class EditTest : public PanelTest {
  protected:
    // Feeds a one-item drop to the button controller's message handler, as a drop onto the panel
    // would arrive.
    void drop(const QString& item) { buttons::buttonsOf(*w).WinMsg1_Message(0x233, plat::makeDrop({item})); }
    // The swap dialog opened for button k.
    buttons::btnchange* openSwap(int k) {
        // The swap dialog opens for the selected button, so selBtn is set before the click.
        w->selBtn = k;
        buttons::buttonsOf(*w).Btchange_Click();
        return buttons::buttonsOf(*w).swapDialog();
    }
};

TEST_F(EditTest, DeleteAsksThenClosesTheGapWithThePictures) {
    struct Case {
        const char* what;
        int count, selected, answer;
        std::vector<int> left; // buttons left, in order
    };
    // Each case gives the starting count, the selected index, the answer to the question and the
    // original numbers of the buttons that remain; deleting index 2 of five leaves F0, F1, F3 and
    // F4 in places 0 to 3.
    const Case cases[] = {
        {"the only button", 1, 0, plat::vbYes, {}},
        {"the middle one of five", 5, 2, plat::vbYes, {0, 1, 3, 4}},
        {"the last of three", 3, 2, plat::vbYes, {0, 1}},
        {"answered No", 3, 1, plat::vbNo, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        facedPage(c.count);
        w->selBtn = c.selected;
        env->dialogs.messages.clear();
        // Only one answer is queued, and the question must be the only message shown.
        env->dialogs.msgAnswers = {c.answer};
        buttons::buttonsOf(*w).del_Click();

        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0].text,
                  QStringLiteral("F%1ボタンを削除します。よろしいですか").arg(c.selected));
        EXPECT_EQ(messages()[0].title, QStringLiteral("ボタンの削除"));
        EXPECT_EQ(messages()[0].style, plat::vbYesNo | plat::vbQuestion | plat::vbSystemModal);

        const int n = int(c.left.size());
        ASSERT_EQ(w->store.page().count(), n);
        for (int k = 0; k < n; ++k) {
            EXPECT_EQ(w->store.page().caption(k), QStringLiteral("F%1").arg(c.left[size_t(k)])) << k;
            // The pictures must move with the entries: place k shows the face of original button
            // left[k].
            EXPECT_TRUE(showsFace(k, c.left[size_t(k)])) << k;
            EXPECT_FALSE(w->btn[size_t(k)]->isHidden()) << k;
        }
        // The controls match the table: the last one went, btn(0) stays hidden on an empty page.
        EXPECT_EQ(w->btn.size(), size_t(std::max(n, 1)));
        EXPECT_EQ(w->btn[0]->isHidden(), n == 0);
        // After a deletion the slot past the new end of the stored page is blank, not a copy of
        // the old last entry.
        if (n < c.count) {
            EXPECT_EQ(entry(c.count - 1), (Entry{"", "", "", 0}));
        }
    }
}

TEST_F(EditTest, DeletingTheOnlyButtonSavesAnEmptyPage) {
    facedPage(1);
    w->store.renamePage(QStringLiteral("ページ１"));
    w->selBtn = 0;
    env->dialogs.msgAnswers = {plat::vbYes};
    buttons::buttonsOf(*w).del_Click();
    w->writeThrough();
    // The saved page keeps only its two heading lines with CRLF endings; no button lines follow.
    EXPECT_EQ(testenv::readFile(env->windowsHost() + "/znP1.ini"),
              QByteArray("999\r\n\x83y\x81[\x83W\x82P\r\n"));
}

TEST_F(EditTest, DeletionShrinksAnOverflowingColumnByOneButton) {
    // The panel is five button heights tall, and seven registered buttons leave it scrolled to the
    // end of a range of three heights.
    const int h = w->H();
    w->panelMinHeight = 5 * h;
    w->back->resize(50, 5 * h);
    w->table->resize(40, 5 * h);
    for (int i = 0; i < 7; ++i)
        buttons::buttonsOf(*w).RegisterFile(makeFile(QStringLiteral("C:\\DATA\\F%1.TXT").arg(i)));
    ASSERT_EQ(w->VScroll1->maximum(), 3 * h);
    ASSERT_EQ(w->VScroll1->value(), 3 * h);
    // Each deletion leaves the scroll range a registration of that many buttons would have.
    struct Step {
        int count; // buttons left
        int overflow;
    };
    // Overflow counts button heights: seven buttons gave three, each deletion down to four takes
    // one off, and from four down the bar hides and the back returns to its five heights.
    const Step steps[] = {{6, 2}, {5, 1}, {4, 0}, {3, 0}, {0, 0}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.count);
        // The first button is always deleted, several times in one step when the count jumps, as
        // from three to none.
        while (w->store.page().count() > s.count) {
            w->selBtn = 0;
            env->dialogs.msgAnswers = {plat::vbYes};
            buttons::buttonsOf(*w).del_Click();
        }
        EXPECT_EQ(w->VScroll1->maximum(), s.overflow * h);
        EXPECT_EQ(!w->VScroll1->isHidden(), s.overflow > 0);
        EXPECT_EQ(w->back->height(), (5 + s.overflow) * h);
        EXPECT_EQ(w->table->height(), w->back->height());
        // The value must be pulled back into the shrunk range, and the table is moved up by
        // exactly that value.
        EXPECT_LE(w->VScroll1->value(), w->VScroll1->maximum());
        EXPECT_EQ(w->table->y(), -w->VScroll1->value());
    }
}

TEST_F(EditTest, RenameTakesAnyTextButNothing) {
    facedPage(2);
    struct Case {
        std::optional<QString> answer;
        QString caption;
    };
    // A cancel is nullopt; line breaks are taken out before the empty check, so "\r\n" counts as
    // empty and F0 stays.
    const Case cases[] = {
        {std::nullopt, "F0"},                // cancelled
        {QString(""), "F0"},                 // emptied
        {QString("F1"), "F1"},               // another button's caption is fine
        {QString(" メモ 帳 "), " メモ 帳 "}, // as typed, blanks and all
        {QString("メモ\n帳\r\n"), "メモ帳"}, // pasted line breaks are left out
        {QString("\r\n"), "F0"},             // and nothing else is nothing
    };
    for (const Case& c : cases) {
        // The caption is reset to F0 each round, so every prompt and default text name F0.
        testenv::setButtonField(w->store, 0, &core::ButtonEntry::caption, QString("F0"));
        w->selBtn = 0;
        env->dialogs.inputs.clear();
        env->dialogs.inputAnswers = {c.answer};
        buttons::buttonsOf(*w).tch_Click();
        ASSERT_EQ(env->dialogs.inputs.size(), 1u);
        EXPECT_EQ(env->dialogs.inputs[0].prompt,
                  QStringLiteral("F0の変更名を入力してください\r\n(ぬもZelnoriで表示されるボタン名です)"));
        EXPECT_EQ(env->dialogs.inputs[0].title, QStringLiteral("名前の変更"));
        EXPECT_EQ(env->dialogs.inputs[0].defaultText, QStringLiteral("F0"));
        EXPECT_EQ(w->store.page().caption(0), c.caption);
        // Renaming never touches the target path.
        EXPECT_EQ(w->store.page().path(0), QStringLiteral("C:\\DATA\\F0.TXT"));
    }
    // No case shows a message, not even the cancelled or emptied ones.
    EXPECT_TRUE(messages().empty());
}

TEST_F(EditTest, NewTargetWhoseNameHoldsALineBreakIsRefused) {
    facedPage(2);
    QTemporaryDir outside;
    const QString host = outside.path() + "/two\nlines.txt";
    testenv::writeFile(host, "x");
    w->selBtn = 1;
    env->dialogs.openAnswers = {plat::windowsPath(host)};
    buttons::buttonsOf(*w).filechange_Click();
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].title, QStringLiteral("ボタンの登録"));
    // The refused choice leaves button 1 with its old target and caption.
    EXPECT_EQ(w->store.page().path(1), QStringLiteral("C:\\DATA\\F1.TXT"));
    EXPECT_EQ(w->store.page().caption(1), QStringLiteral("F1"));
}

TEST_F(EditTest, NewTargetKeepsThePlaceAndTakesTheIconRules) {
    const QString folder = makeFolder("C:\\TOOLS");
    const QString iconFile = makeFile("C:\\TOOLS\\EDIT.ICO", icoBytes());
    const QString program = makeFile("C:\\TOOLS\\RUNME", "#!/bin/sh\nexit 0\n");
    // Owner execute permission is what makes RUNME a program here, though its name has no .exe.
    QFile::setPermissions(env->host(program),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString text = makeFile("C:\\DATA\\MEMO.TXT", "memo\n");
    // Bytes that are not a readable shortcut, so no program is found behind it.
    const QString link = makeFile("C:\\DATA\\APP.LNK", QByteArray("\x00\x01\x02\xff", 4));
    struct Case {
        const char* what;
        QString chosen;
        Entry expected;
    };
    // Entry fields are path, caption, icon file and icon index; the shortcut falls back to the
    // shell library at index 29.
    const Case cases[] = {
        {"a program: its own icon", program, {program, "RUNME", program, 0}},
        {"an icon file: itself", iconFile, {iconFile, "EDIT.ICO", iconFile, 0}},
        {"a document: its program's icon", text, {text, "MEMO.TXT", fixtureEditor().entryWin(), 0}},
        {"a shortcut without a program", link, {link, "APP.LNK", shellLibrary(), 29}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        buttons::buttonsOf(*w).RegisterFile(makeFile("C:\\DATA\\FIRST.TXT"));
        // The middle button is a dropped folder with shell32 icon 3, so every change must replace
        // a face that none of the cases keeps.
        drop(folder);
        buttons::buttonsOf(*w).RegisterFile(makeFile("C:\\DATA\\LAST.TXT"));
        ASSERT_EQ(entry(1), (Entry{folder, folder, w->store.windowsDir() + "\\system\\shell32.dll", 3}));
        const QImage before = w->btn[1]->picture().toImage();
        w->selBtn = 1;
        env->dialogs.openAnswers = {c.chosen};
        buttons::buttonsOf(*w).filechange_Click();
        ASSERT_EQ(env->dialogs.openRequests.size(), 1u);
        EXPECT_EQ(env->dialogs.openRequests[0].filter,
                  QStringLiteral("exe file(*.exe)|*.exe|all file(*.*)|*.*"));
        // Index 2 preselects the second filter pair, all files.
        EXPECT_EQ(env->dialogs.openRequests[0].filterIndex, 2);
        EXPECT_TRUE(messages().empty());
        EXPECT_EQ(w->store.page().count(), 3);
        EXPECT_EQ(entry(1), c.expected);
        EXPECT_NE(w->btn[1]->picture().toImage(), before);
        // The neighbours keep their places and captions: the new target takes button 1's place.
        EXPECT_EQ(w->store.page().caption(0), QStringLiteral("FIRST.TXT"));
        EXPECT_EQ(w->store.page().caption(2), QStringLiteral("LAST.TXT"));
    }
}

TEST_F(EditTest, NewTargetThatIsAlreadyAButtonOrCancelledChangesNothing) {
    const QString own = makeFile("C:\\TOOLS\\EDIT.ICO", icoBytes());
    const QString other = makeFile("C:\\DATA\\MEMO.TXT");
    buttons::buttonsOf(*w).RegisterFile(own);
    buttons::buttonsOf(*w).RegisterFile(other);
    const Entry before = entry(0);
    const QImage face0 = w->btn[0]->picture().toImage();
    struct Case {
        const char* what;
        std::optional<QString> chosen;
        bool refused;
    };
    const Case cases[] = {
        {"its own target", own, true},
        {"another button's target", other, true},
        {"cancelled", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        env->dialogs.messages.clear();
        w->selBtn = 0;
        env->dialogs.openAnswers = {c.chosen};
        buttons::buttonsOf(*w).filechange_Click();
        if (c.refused) {
            ASSERT_EQ(messages().size(), 1u);
            EXPECT_EQ(messages()[0].text, QStringLiteral("既にボタンは存在します"));
            EXPECT_EQ(messages()[0].style, plat::vbOKOnly); // not system-modal here
        } else {
            EXPECT_TRUE(messages().empty());
        }
        // Refused or cancelled, button 0 keeps its entry and its face.
        EXPECT_EQ(entry(0), before);
        EXPECT_EQ(w->btn[0]->picture().toImage(), face0);
        EXPECT_EQ(w->store.page().count(), 2);
    }
}

TEST_F(EditTest, NewTargetThatIsAnArchiveIsExtractedInstead) {
    facedPage(2);
    const QString archive = copyArchive("lzh/archives/lhasa/explzh_723/h0_subdir.lzh", "C:\\DL\\TOOL.LZH");
    w->selBtn = 1;
    env->dialogs.openAnswers = {archive};
    // Yes to the extract question: the files land in a folder named after the archive beside it,
    // C:\DL\TOOL.
    env->dialogs.msgAnswers = {plat::vbYes};
    buttons::buttonsOf(*w).filechange_Click();
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].title, QStringLiteral("圧縮ファイルの解凍確認"));
    EXPECT_EQ(messages()[0].style, plat::vbYesNo | plat::vbQuestion); // not system-modal here
    EXPECT_EQ(testenv::readFile(env->host("C:\\DL\\TOOL\\subdir\\subdir2\\hello.txt")),
              QByteArray("hello world\n"));
    EXPECT_EQ(w->store.page().count(), 2);
    // Button 1 keeps its old target, because extracting takes the place of registering.
    EXPECT_EQ(entry(1), (Entry{"C:\\DATA\\F1.TXT", "F1", shellLibrary(), 0}));
    EXPECT_TRUE(showsFace(1, 1));
}

TEST_F(EditTest, SwapListsThePageAndEnablesOkOnlyForAnotherCaption) {
    facedPage(3);
    testenv::setButtonField(w->store, 2, &core::ButtonEntry::caption,
                            QString("F0")); // another button with the same caption
    buttons::btnchange* d = openSwap(0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(env->dialogs.modelessForms, std::vector<QString>{"btnchange"});
    EXPECT_TRUE(env->dialogs.modalForms.empty());
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->windowTitle(), QStringLiteral("ボタンの入れ替え"));
    EXPECT_EQ(d->bevel.BevelInner(), core::CBorder3D::BevelRaised);
    ASSERT_EQ(d->List1->count(), 3);
    EXPECT_EQ(d->List1->item(1)->text(), QStringLiteral("F1"));
    EXPECT_EQ(d->mir->text(), QStringLiteral("F0"));
    EXPECT_FALSE(d->ok->isEnabled());
    // A current row without a choice (the list taking the focus) chooses nothing.
    d->List1->setCurrentRow(1, QItemSelectionModel::NoUpdate);
    EXPECT_EQ(d->sir->text(), QString());
    EXPECT_FALSE(d->ok->isEnabled());
    // OK with nothing chosen does nothing, and the dialog stays open.
    d->ok_Click();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(w->store.page().caption(1), QStringLiteral("F1"));
    struct Click {
        int row;
        QString sir;
        bool ok;
    };
    // Row 2 was given the caption F0 of the opened button, so choosing it leaves OK disabled; only
    // another caption enables it.
    const Click clicks[] = {{1, "F1", true}, {2, "F0", false}, {0, "F0", false}, {1, "F1", true}};
    for (const Click& c : clicks) {
        SCOPED_TRACE(c.row);
        d->List1->setCurrentRow(c.row);
        EXPECT_EQ(d->sir->text(), c.sir);
        EXPECT_EQ(d->ok->isEnabled(), c.ok);
    }
    // Choosing the button itself: nothing to swap, the dialog stays.
    d->List1->setCurrentRow(0);
    d->ok_Click();
    EXPECT_EQ(d->sir->text(), QString());
    EXPECT_FALSE(d->ok->isEnabled());
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(w->store.page().path(0), QStringLiteral("C:\\DATA\\F0.TXT"));

    // Renamed while the dialog is open: the next choice compares the new name.
    env->dialogs.inputAnswers = {QStringLiteral("F1")};
    // Renames the selected button, still 0, to F1, so row 1 now has the same caption and cannot be
    // chosen.
    buttons::buttonsOf(*w).tch_Click();
    d->List1->setCurrentRow(1);
    EXPECT_EQ(d->mir->text(), QStringLiteral("F1"));
    EXPECT_FALSE(d->ok->isEnabled());
}

TEST_F(EditTest, SwapTradesEntriesAndPicturesOfTheButtonItWasOpenedFor) {
    facedPage(4);
    testenv::setButtonField(w->store, 3, &core::ButtonEntry::iconIndex, int(3));
    buttons::btnchange* d = openSwap(0);
    ASSERT_NE(d, nullptr);
    w->selBtn = 2; // another press while the dialog is open does not change its button
    d->List1->setCurrentRow(3);
    ASSERT_TRUE(d->ok->isEnabled());
    // Clicking the OK button goes through its signal rather than calling ok_Click directly.
    d->ok->click();
    // Whole entries trade places, icon index 3 included, while button 2 is untouched.
    EXPECT_EQ(entry(0), (Entry{"C:\\DATA\\F3.TXT", "F3", shellLibrary(), 3}));
    EXPECT_EQ(entry(3), (Entry{"C:\\DATA\\F0.TXT", "F0", shellLibrary(), 0}));
    EXPECT_EQ(entry(2).caption, QStringLiteral("F2"));
    EXPECT_TRUE(showsFace(0, 3));
    EXPECT_TRUE(showsFace(3, 0));
    EXPECT_TRUE(showsFace(2, 2));
    // The dialog is deleted later; flushing the deferred deletions lets swapDialog report null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(buttons::buttonsOf(*w).swapDialog(), nullptr); // closed and gone
}

TEST_F(EditTest, SwapDialogClosesWhenTheButtonsMoveUnderIt) {
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"no", [&] { buttons::buttonsOf(*w).swapDialog()->no->click(); }},
        {"a button deleted",
         [&] {
             w->selBtn = 1;
             env->dialogs.msgAnswers = {plat::vbYes};
             buttons::buttonsOf(*w).del_Click();
         }},
        {"another page", [&] { pages::pagesOf(*w).Pchange_Click(2); }},
        {"opened again", [&] { openSwap(1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        facedPage(3);
        // QPointer turns null once the dialog object is destroyed, which is how each case proves
        // the dialog is gone.
        QPointer<buttons::btnchange> d = openSwap(0);
        ASSERT_TRUE(d);
        d->List1->setCurrentRow(2);
        c.act();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(d); // closed and gone: its list can no longer be acted on
    }
}

// While the dialog is open, a button registered on the page and a button renamed show in its list,
// and the new one can be chosen for the swap.
TEST_F(EditTest, SwapListShowsButtonsAddedAndRenamedWhileItIsOpen) {
    facedPage(2);
    QPointer<buttons::btnchange> d = openSwap(0);
    ASSERT_TRUE(d);
    // A button registered while the dialog is open appears as a new last row.
    buttons::buttonsOf(*w).RegisterFile(makeFile("C:\\DATA\\NEW.TXT"));
    w->selBtn = 1;
    env->dialogs.inputAnswers = {QStringLiteral("改名")};
    buttons::buttonsOf(*w).tch_Click();
    ASSERT_TRUE(d);
    QStringList rows;
    for (int i = 0; i < d->List1->count(); ++i)
        rows << d->List1->item(i)->text();
    EXPECT_EQ(rows, (QStringList{"F0", QStringLiteral("改名"), "NEW.TXT"}));
    d->List1->setCurrentRow(2);
    EXPECT_EQ(d->sir->text(), "NEW.TXT");
    // Swapping with the new button moves its caption to place 0 and F0 to place 2.
    d->ok->click();
    EXPECT_EQ(w->store.page().caption(0), "NEW.TXT");
    EXPECT_EQ(w->store.page().caption(2), "F0");
}

} // namespace
