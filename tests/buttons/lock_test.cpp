// Locked buttons: the menu items that would change them are greyed, every way in is refused (the
// store refuses what a handler still asks), a drop is refused at the pointer; launching and the
// file operations on the targets go on.
#include "buttons/buttoncontroller.h"
#include "fileops/filecontroller.h"
#include "fileops/icfind.h"
#include "pages/screencontroller.h"
#include "panelfixture.h"
#include "platform/desktop/dragdrop.h"
#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QUrl>
#include <functional>

using namespace btntest;

namespace {

// Adds a page controller shortcut and the refusal text to PanelTest.
class LockTest : public PanelTest {
  protected:
    // Page controller that holds lockMain, lockButton and lock_Click.
    pages::ScreenController& screens() { return pages::screensOf(*w); }
    // Refusal text, compared with the last message box of each way that is told.
    const QString lockedText = QStringLiteral("ボタンが固定されているため、変更できません。\n"
                                              "「ボタンを固定」を外してから操作して下さい");
};

// Triggering either lock action must lock the store and check both actions. It must grey each item
// in changing and both registration submenus, while each item in going stays enabled. Triggering
// the same action again undoes all of it.
TEST_F(LockTest, TheItemsThatChangeButtonsAreGreyedWhileLockedFromEitherMenu) {
    const std::vector<QAction*> changing = {w->filein, w->foldin,   w->filein3, w->foldin3, w->filechange,
                                            w->del,    w->Btchange, w->tch,     w->chico};
    const std::vector<QAction*> going = {w->Gfilecaption, w->Ccopyfile, w->Cidofile, w->rnm,  w->prop,
                                         w->Cnewfile,     w->ken1,      w->pagein,   w->skof, w->end3};
    // Each action locks and then unlocks, so both actions must keep their check marks in step.
    for (QAction* lock : {screens().lockMain, screens().lockButton}) {
        SCOPED_TRACE(lock->objectName().toStdString());
        lock->trigger();
        ASSERT_TRUE(w->store.prefs().locked);
        EXPECT_TRUE(screens().lockMain->isChecked());
        EXPECT_TRUE(screens().lockButton->isChecked());
        for (QAction* a : changing)
            EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
        for (QAction* a : going)
            EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
        // The registration submenus hold nothing else: they are greyed whole.
        for (const char* name : {"Cbt", "Cbt3"}) {
            // Looked up by object name; a null result fails the check before menuAction is used.
            auto* menu = w->findChild<QMenu*>(QString::fromLatin1(name));
            ASSERT_NE(menu, nullptr) << name;
            EXPECT_FALSE(menu->menuAction()->isEnabled()) << name;
        }
        lock->trigger();
        ASSERT_FALSE(w->store.prefs().locked);
        EXPECT_FALSE(screens().lockMain->isChecked());
        EXPECT_FALSE(screens().lockButton->isChecked());
        for (QAction* a : changing)
            EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    }
}

// Each way is tried with the lock on. After each one, the page must hold the same three entries
// and faces and znP1.ini must be byte-identical. The refusal text must be the last message exactly
// for the ways marked told.
TEST_F(LockTest, EveryWayInThatChangesAButtonIsRefused) {
    facedPage(3);
    const QString other = makeFile("C:\\DATA\\OTHER.TXT");
    const QString folder = makeFolder("C:\\DATA\\SUB");
    const struct {
        const char* what;
        std::function<void()> act;
        bool told; // the lock is told (what arrives past the greyed items and the pointer is
                   // refused without a word)
    } ways[] = {
        {"register a file",
         [&] {
             // The file dialog answers with a real file, so only the lock stops the registration.
             env->dialogs.openAnswers.push_back(env->host(other));
             buttons::buttonsOf(*w).filein_Click();
         },
         true},
        {"register through RegisterFile", [&] { buttons::buttonsOf(*w).RegisterFile(other); }, true},
        {"a drop that arrives anyway",
         [&] {
             const int live = plat::liveDropCount();
             buttons::buttonsOf(*w).WinMsg1_Message(0x233, plat::makeDrop({folder}));
             EXPECT_EQ(plat::liveDropCount(), live) << "the drop is let go";
         },
         false},
        {"delete",
         [&] {
             // Yes is queued for the delete question, so only the lock keeps button 1 from being
             // removed.
             env->dialogs.msgAnswers.push_back(plat::vbYes);
             w->selBtn = 1;
             buttons::buttonsOf(*w).del_Click();
         },
         true},
        {"the swap window",
         [&] {
             w->selBtn = 0;
             buttons::buttonsOf(*w).Btchange_Click();
             EXPECT_EQ(buttons::buttonsOf(*w).swapDialog(), nullptr) << "no swap window opens";
         },
         true},
        {"a swap that arrives anyway", [&] { EXPECT_FALSE(w->SwapButtons(0, 2)); }, false},
        {"a removal that arrives anyway", [&] { EXPECT_FALSE(w->RemoveButton(1)); }, false},
        {"rename the button",
         [&] {
             env->dialogs.inputAnswers.push_back(QStringLiteral("別の名前"));
             w->selBtn = 0;
             buttons::buttonsOf(*w).tch_Click();
         },
         true},
        {"a new target",
         [&] {
             env->dialogs.openAnswers.push_back(env->host(other));
             w->selBtn = 2;
             buttons::buttonsOf(*w).filechange_Click();
         },
         true},
        {"a new icon",
         [&] {
             // Answers the icon dialog by choosing icon 3 and pressing OK; it is reset below so
             // later modal dialogs are not answered.
             env->dialogs.onModal = [](QDialog* d) {
                 auto* f = qobject_cast<fileops::icfind*>(d);
                 ASSERT_NE(f, nullptr);
                 f->iconSel = 3;
                 f->ok_Click();
             };
             w->selBtn = 0;
             fileops::filesOf(*w).chico_Click();
             env->dialogs.onModal = nullptr;
         },
         true},
    };
    // Snapshot taken before locking; a change to any field of an entry fails the comparison.
    const std::vector<Entry> before = {entry(0), entry(1), entry(2)};
    // Written out first so the byte snapshot matches the current entries and any later write shows
    // as a difference.
    w->writeThrough();
    const QByteArray file = bytes("C:\\WINDOWS\\znP1.ini");
    // Locked once for all the ways, which run in array order.
    screens().lock_Click();
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        // Cleared for each way so messages() holds only that way's boxes.
        env->dialogs.messages.clear();
        way.act();
        ASSERT_EQ(w->store.page().count(), 3);
        EXPECT_EQ(w->btn.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(entry(i), before[size_t(i)]);
            EXPECT_TRUE(showsFace(i, i)) << "button " << i << " shows another face";
        }
        EXPECT_EQ(bytes("C:\\WINDOWS\\znP1.ini"), file);
        if (way.told) {
            ASSERT_FALSE(messages().empty());
            EXPECT_EQ(messages().back().text, lockedText);
        } else {
            EXPECT_TRUE(messages().empty());
        }
    }
}

// The same drag enter event is sent to the window locked, then unlocked; it must be accepted only
// when unlocked.
TEST_F(LockTest, ADraggedFileIsNotAcceptedWhileLocked) {
    const QString a = makeFile("C:\\DATA\\A.TXT");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(env->host(a))});
    for (const bool locked : {true, false}) {
        SCOPED_TRACE(locked);
        // lock_Click switches the lock, so it is called only when the state differs from the one
        // wanted.
        if (w->store.prefs().locked != locked) screens().lock_Click();
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Starts rejected, so an accepted event can only come from the window.
        enter.setAccepted(false);
        QApplication::sendEvent(w.get(), &enter);
        EXPECT_EQ(enter.isAccepted(), !locked);
    }
}

// With two faced buttons and the lock on, launching and renaming a target still work.
TEST_F(LockTest, LaunchingAndTheFileOperationsOnTargetsGoOnWhileLocked) {
    facedPage(2);
    screens().lock_Click();
    ASSERT_TRUE(w->store.prefs().locked);
    // A click and the first item of the button menu launch.
    env->launcher.executed.clear();
    // Button 1 is launched by a click, then button 0 through the menu's first item; the launcher
    // records them in that order.
    buttons::buttonsOf(*w).btn_Click(1);
    w->selBtn = 0;
    buttons::buttonsOf(*w).Gfilecaption_Click();
    ASSERT_EQ(env->launcher.executed.size(), 2u);
    EXPECT_EQ(env->launcher.executed[0].file, QStringLiteral("C:\\DATA\\F1.TXT"));
    EXPECT_EQ(env->launcher.executed[1].file, QStringLiteral("C:\\DATA\\F0.TXT"));
    // Renaming the target file: the file takes the name, the button follows it.
    env->dialogs.inputAnswers.push_back(QStringLiteral("RENAMED.TXT"));
    w->selBtn = 1;
    fileops::filesOf(*w).rnm_Click();
    EXPECT_TRUE(exists("C:\\DATA\\RENAMED.TXT"));
    EXPECT_EQ(w->store.page().path(1), QStringLiteral("C:\\DATA\\RENAMED.TXT"));
    // Button 1 still shows its own face after its path changed.
    EXPECT_TRUE(showsFace(1, 1));
}

} // namespace
