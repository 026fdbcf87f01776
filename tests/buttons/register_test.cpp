// Making buttons: the open-file dialog, the folder dialog and dropped files.
#include "app/controllers.h"
#include "buttons/buttoncontroller.h"
#include "buttons/infold.h"
#include "fileops/filecontroller.h"
#include "pages/toolcontroller.h"
#include "panelfixture.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/dragdrop.h"
#include "platform/desktop/filelists.h"
#include "platform/desktop/tools.h"
#include "platform/filesystem/drives.h"
#include "platform/filesystem/files.h"
#include "support/storeedit.h"
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

using namespace btntest;

namespace {

// Adds the two ways in that take more than one call: a drop through the window-message handler,
// and the folder dialog driven from inside its modal run.
class RegisterTest : public PanelTest {
  protected:
    // Drops items and checks the handle is released.
    void drop(const QStringList& items) {
        // The live-drop count must be back at its earlier value afterwards, so every handled drop,
        // registered or refused, has to release its handle.
        const int before = plat::liveDropCount();
        // 0x233 is the message number the handler registers from; DropMessageTest shows that other
        // numbers leave the drop alone.
        buttons::buttonsOf(*w).WinMsg1_Message(0x233, plat::makeDrop(items));
        EXPECT_EQ(plat::liveDropCount(), before);
    }
    // Runs the folder dialog; act types into it and clicks its buttons.
    void folderDialog(const std::function<void(buttons::InFold*)>& act) {
        // Set before the click, because the dialog runs modally and act can reach it only through
        // this hook while it is open.
        env->dialogs.onModal = [act](QDialog* d) {
            auto* f = qobject_cast<buttons::InFold*>(d);
            // An ASSERT inside the lambda returns from the lambda only, so act is skipped when the
            // modal form is not an InFold.
            ASSERT_NE(f, nullptr);
            act(f);
        };
        buttons::buttonsOf(*w).foldin_Click();
    }
};

// Registers ten kinds of target in order, then compares path, caption, icon file and icon index of
// each entry and checks that every button got a picture.
TEST_F(RegisterTest, IconAndCaptionFollowTheKindOfTarget) {
    const QString own = makeFile("C:\\TOOLS\\EDIT.ICO", icoBytes());
    const QString text = makeFile("C:\\DATA\\MEMO.TXT", "memo\n");
    const QString blob = makeFile("C:\\DATA\\RAW.ZQ9", QByteArray("\x00\x01\x02\xff", 4));
    // lnk, lnk2 and lnk3 differ only in the case of their names; the table expects index 29 for
    // .LNK and .lnk but 0 for .Lnk.
    const QString lnk = makeFile("C:\\DATA\\APP.LNK", QByteArray("\x00\x01\x02\xff", 4));
    const QString lnk2 = makeFile("C:\\DATA\\app2.lnk", QByteArray("\x00\x01\x02\xff", 4));
    const QString lnk3 = makeFile("C:\\DATA\\app3.Lnk", QByteArray("\x00\x01\x02\xff", 4));
    const QString program = makeFile("C:\\TOOLS\\RUNME", "#!/bin/sh\nexit 0\n");
    const auto executable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    // Owner execute bit only; with it this file is expected to show itself as its icon.
    QFile::setPermissions(env->host(program), executable);
    // On vfat, NTFS and SMB mounts every file carries the execute bit; a document stays one.
    const QString xText = makeFile("C:\\DATA\\MOUNTED.TXT", "memo\n");
    const QString xBlob = makeFile("C:\\DATA\\MOUNTED.ZQ9", QByteArray("\x00\x01\x02\xff", 4));
    // Same mode as the program, yet the table keeps the editor entry's icon for the text and the
    // library icon for the blob, so the execute bit alone does not turn these into programs.
    QFile::setPermissions(env->host(xText), executable);
    QFile::setPermissions(env->host(xBlob), executable);
    // The stand-in of a Windows tool: a script named calc.exe.
    QTemporaryDir counterparts;
    testenv::writeFile(counterparts.path() + "/gnome-calculator", "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(counterparts.path() + "/gnome-calculator", executable);
    plat::installToolStandIns(counterparts.path());
    const QString calc = QStringLiteral("C:\\WINDOWS\\calc.exe");
    // The tool must be found under C:\WINDOWS once the folder holding the executable script has
    // been installed; otherwise the last table row cannot be checked.
    ASSERT_TRUE(exists(calc));
    const Entry expected[] = {
        {own, "EDIT.ICO", own, 0},
        {text, "MEMO.TXT", fixtureEditor().entryWin(), 0}, // the icon of the program's entry
        {blob, "RAW.ZQ9", shellLibrary(), 0},
        {lnk, "APP.LNK", shellLibrary(), 29},
        {lnk2, "app2.lnk", shellLibrary(), 29},
        {lnk3, "app3.Lnk", shellLibrary(), 0},
        {program, "RUNME", program, 0}, // a program shows its own icon
        {xText, "MOUNTED.TXT", fixtureEditor().entryWin(), 0},
        {xBlob, "MOUNTED.ZQ9", shellLibrary(), 0},
        {calc, "calc.exe", calc, 0},
    };
    for (const Entry& e : expected)
        buttons::buttonsOf(*w).RegisterFile(e.path);
    EXPECT_TRUE(messages().empty());
    // One entry per registration, so none of the ten was refused.
    ASSERT_EQ(w->store.page().count(), int(std::size(expected)));
    for (int i = 0; i < w->store.page().count(); ++i) {
        EXPECT_EQ(entry(i), expected[i]) << i;
        ASSERT_LT(size_t(i), w->btn.size());
        EXPECT_FALSE(w->btn[size_t(i)]->picture().isNull()) << i;
    }
    // The faces: the editor's red icon for both texts, and a program icon, not the document
    // icon of the blob, for the stand-in.
    auto face = [&](int k) { return w->btn[size_t(k)]->picture().toImage(); };
    EXPECT_EQ(face(1).pixelColor(16, 16), QColor(200, 40, 40));
    EXPECT_EQ(face(7).pixelColor(16, 16), QColor(200, 40, 40));
    EXPECT_EQ(face(8), face(2));
    EXPECT_NE(face(9), face(2));
}

// The duplicate check compares paths exactly. A second identical call gives one system-modal
// message with an empty title and no new button, while a lower-case spelling of the same file is
// accepted as a second entry.
TEST_F(RegisterTest, SamePathTwiceIsRefusedCaseSensitively) {
    const QString a = makeFile("C:\\TOOLS\\EDIT.EXE", "MZ");
    buttons::buttonsOf(*w).RegisterFile(a);
    buttons::buttonsOf(*w).RegisterFile(a);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, QStringLiteral("既にボタンは存在します"));
    EXPECT_EQ(messages()[0].style, plat::vbSystemModal);
    EXPECT_EQ(messages()[0].title, QString());
    EXPECT_EQ(w->store.page().count(), 1);
    // w->btn grows with the page, so its size follows the count.
    EXPECT_EQ(w->btn.size(), 1u);

    // Another spelling of the same file is another button.
    buttons::buttonsOf(*w).RegisterFile("c:\\tools\\edit.exe");
    EXPECT_EQ(w->store.page().count(), 2);
    EXPECT_EQ(w->store.page().path(1), QStringLiteral("c:\\tools\\edit.exe"));
    EXPECT_EQ(messages().size(), 1u);
}

// Seeds a file by RegisterFile and a folder by drop, then offers each again on every way in; the
// table records the message style each way uses.
TEST_F(RegisterTest, DuplicatesAreRefusedOnEveryWayIn) {
    const QString file = makeFile("C:\\DATA\\MEMO.TXT");
    const QString folder = makeFolder("C:\\DATA\\SUB");
    buttons::buttonsOf(*w).RegisterFile(file);
    drop({folder});
    ASSERT_EQ(w->store.page().count(), 2);
    struct Case {
        const char* what;
        std::function<void()> act;
        int style;
    };
    const Case cases[] = {
        {"register", [&] { buttons::buttonsOf(*w).RegisterFile(file); }, plat::vbSystemModal},
        {"drop file", [&] { drop({file}); }, plat::vbSystemModal},
        {"drop folder", [&] { drop({folder}); }, plat::vbSystemModal},
        {"folder dialog",
         [&] {
             // On a duplicate the folder dialog stays open and empties its text box, and its
             // message has style 0, unlike the system-modal style of the other three ways.
             folderDialog([&](buttons::InFold* f) {
                 f->Text1->setText(folder);
                 f->ok_Click();
                 EXPECT_TRUE(f->isVisible());
                 EXPECT_EQ(f->Text1->text(), QString());
             });
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so the one-message check counts only this case's message.
        env->dialogs.messages.clear();
        c.act();
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0].text, QStringLiteral("既にボタンは存在します"));
        EXPECT_EQ(messages()[0].style, c.style);
        EXPECT_EQ(w->store.page().count(), 2);
        EXPECT_EQ(w->btn.size(), 2u);
    }
}

// SetUp leaves element 0 hidden; the first registration shows that element without adding one, so
// btn.size stays 1.
TEST_F(RegisterTest, FirstButtonShowsElementZeroAndLaterOnesStackBelow) {
    ASSERT_TRUE(w->btn[0]->isHidden());
    buttons::buttonsOf(*w).RegisterFile(makeFile("C:\\DATA\\A.TXT"));
    EXPECT_EQ(w->btn.size(), 1u);
    EXPECT_FALSE(w->btn[0]->isHidden());
    buttons::buttonsOf(*w).RegisterFile(makeFile("C:\\DATA\\B.TXT"));
    buttons::buttonsOf(*w).RegisterFile(makeFile("C:\\DATA\\C.TXT"));
    ASSERT_EQ(w->btn.size(), 3u);
    for (int k = 1; k < 3; ++k) {
        EXPECT_FALSE(w->btn[size_t(k)]->isHidden());
        EXPECT_EQ(w->btn[size_t(k)]->x(), w->btn[0]->x());
        // Each later button keeps button 0's x and lies k rows of height H below it; with H = 30,
        // button 2 would sit 60 pixels lower.
        EXPECT_EQ(w->btn[size_t(k)]->y(), w->btn[0]->y() + k * w->H());
    }
}

// The table implies a height of max(minimum, (count + 1) rows): buttons 1 to 4 stay at 5h, button
// 5 gives 6h and button 6 gives 7h, and the scroll maximum is the excess over the minimum, 6h - 5h
// = h.
TEST_F(RegisterTest, PanelGrowsFromTheButtonThatReachesTheMinimumHeight) {
    const int h = w->H();
    w->panelMinHeight = 5 * h;
    w->back->resize(50, 5 * h);
    w->table->resize(40, 5 * h);
    struct Step {
        int backHeight;
        int maximum;
        bool scrollShown;
    };
    const Step steps[] = {
        {5 * h, 0, false}, {5 * h, 0, false}, {5 * h, 0, false},
        {5 * h, 0, false}, {6 * h, h, true},  {7 * h, 2 * h, true},
    };
    for (int i = 0; i < int(std::size(steps)); ++i) {
        SCOPED_TRACE(i + 1);
        buttons::buttonsOf(*w).RegisterFile(makeFile(QStringLiteral("C:\\DATA\\F%1.TXT").arg(i)));
        ASSERT_EQ(w->store.page().count(), i + 1);
        EXPECT_EQ(w->back->height(), steps[i].backHeight);
        EXPECT_EQ(w->table->height(), steps[i].backHeight);
        EXPECT_EQ(w->VScroll1->maximum(), steps[i].maximum);
        EXPECT_EQ(!w->VScroll1->isHidden(), steps[i].scrollShown);
        // At every step the scroll bar ends at its maximum and the table's y is its negative, so
        // the newest button is in view.
        EXPECT_EQ(w->VScroll1->value(), w->VScroll1->maximum());
        EXPECT_EQ(w->table->y(), -w->VScroll1->value());
        // Width rule: back is the button's width plus 13, table is 9 narrower than back, and the
        // scroll bar starts at back's right edge.
        EXPECT_EQ(w->back->width(), w->btn[0]->width() + 13);
        EXPECT_EQ(w->table->width(), w->back->width() - 9);
        EXPECT_EQ(w->VScroll1->x(), w->back->width());
    }
}

// With a one-row minimum, four buttons from four different ways give (4 + 1) rows = 5h and a
// maximum of 5h - h = 4h, which the value also reaches.
TEST_F(RegisterTest, EveryWayInGrowsThePanelAndScrollsToTheEnd) {
    const int h = w->H();
    w->panelMinHeight = h;
    w->back->resize(50, h);
    w->table->resize(40, h);
    buttons::buttonsOf(*w).RegisterFile(makeFile("C:\\DATA\\A.TXT"));
    drop({makeFile("C:\\DATA\\B.TXT")});
    drop({makeFolder("C:\\DATA\\C")});
    folderDialog([&](buttons::InFold* f) {
        f->Text1->setText(makeFolder("C:\\DATA\\D"));
        f->ok_Click();
    });
    ASSERT_EQ(w->store.page().count(), 4);
    EXPECT_EQ(w->back->height(), 5 * h);
    EXPECT_EQ(w->VScroll1->maximum(), 4 * h);
    EXPECT_EQ(w->VScroll1->value(), 4 * h);
}

// The first click has no answer queued and acts as a cancel: the request is still logged with its
// filter and index 2, the all-file entry, but nothing is added or said.
TEST_F(RegisterTest, OpenFileDialogOffersAllFilesAndACancelChangesNothing) {
    buttons::buttonsOf(*w).filein_Click();
    ASSERT_EQ(env->dialogs.openRequests.size(), 1u);
    EXPECT_EQ(env->dialogs.openRequests[0].filter, QStringLiteral("exe file(*.exe)|*.exe|all file(*.*)|*.*"));
    EXPECT_EQ(env->dialogs.openRequests[0].filterIndex, 2);
    EXPECT_EQ(w->store.page().count(), 0);
    EXPECT_TRUE(messages().empty());

    const QString file = makeFile("C:\\DATA\\MEMO.TXT");
    // The next open dialog returns this path, which then registers with its file name as caption.
    env->dialogs.openAnswers = {file};
    buttons::buttonsOf(*w).filein_Click();
    ASSERT_EQ(w->store.page().count(), 1);
    EXPECT_EQ(w->store.page().path(0), file);
    EXPECT_EQ(w->store.page().caption(0), QStringLiteral("MEMO.TXT"));
}

// filein/filein3 and foldin/foldin3 come in pairs from the two menus, and each trigger opens its
// dialog once.
TEST_F(RegisterTest, MenuItemsOfBothMenusOpenTheSameDialogs) {
    for (QAction* a : {w->filein, w->filein3})
        a->trigger();
    EXPECT_EQ(env->dialogs.openRequests.size(), 2u);
    for (QAction* a : {w->foldin, w->foldin3})
        a->trigger();
    // The folder dialog is counted as a modal form, so two InFold names mean both folder items
    // opened it.
    EXPECT_EQ(env->dialogs.modalForms, std::vector<QString>({"InFold", "InFold"}));
}

// Unlike a file, a folder takes its whole path as caption. The dialog starts with Text1 holding
// Dir1's path and closes as Accepted after ok.
TEST_F(RegisterTest, FolderDialogRegistersTheWholePathAsCaption) {
    const QString folder = makeFolder("C:\\DATA\\PROJECTS");
    bool closed = false;
    folderDialog([&](buttons::InFold* f) {
        EXPECT_EQ(f->windowTitle(), QStringLiteral("ボタンの登録（フォルダ）"));
        EXPECT_EQ(f->ok->text(), QStringLiteral("追加"));
        EXPECT_EQ(f->no->text(), QStringLiteral("取消"));
        EXPECT_EQ(f->Label2->text(), QStringLiteral("追加するフォルダ名："));
        EXPECT_EQ(f->Label1->text(), QStringLiteral("フォルダ先パス："));
        EXPECT_EQ(f->Text1->text(), f->Dir1->path());
        f->Text1->setText(folder);
        f->ok_Click();
        closed = !f->isVisible() && f->result() == QDialog::Accepted;
    });
    EXPECT_TRUE(closed);
    ASSERT_EQ(w->store.page().count(), 1);
    EXPECT_EQ(entry(0), (Entry{folder, folder, shellLibrary(), 3}));
    EXPECT_FALSE(w->btn[0]->isHidden());
    EXPECT_FALSE(w->btn[0]->picture().isNull());
    EXPECT_TRUE(messages().empty());
}

TEST_F(RegisterTest, FolderDialogTakesATypedLinuxPathInItsWindowsForm) {
    QTemporaryDir outside;
    ASSERT_TRUE(QDir().mkpath(outside.path() + "/Documents"));
    const QString inData = makeFolder("C:\\DATA\\LINUX");
    const struct {
        const char* what;
        QString typed;
        QString registered;
    } cases[] = {
        {"outside the data home", outside.path() + "/Documents",
         plat::windowsPath(outside.path() + "/Documents")},
        {"with a trailing slash", outside.path() + "/Documents/",
         plat::windowsPath(outside.path() + "/Documents")},
        {"inside drive C", env->host(inData), inData},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset between cases, so each case's button is entry 0 and the earlier folder does not
        // count as a duplicate.
        testenv::setButtonCount(w->store, 0);
        folderDialog([&](buttons::InFold* f) {
            f->Text1->setText(c.typed);
            f->ok_Click();
            EXPECT_FALSE(f->isVisible());
        });
        EXPECT_TRUE(messages().empty());
        ASSERT_EQ(w->store.page().count(), 1);
        EXPECT_EQ(w->store.page().path(0), c.registered);
        EXPECT_TRUE(plat::FolderExists(w->store.page().path(0)));
    }
    EXPECT_TRUE(plat::windowsPath(outside.path()).startsWith("Z:\\"));
}

// Four texts keep the dialog open with no button. A drive root or a trailing separator is left as
// typed with no message; a missing folder or a file empties the text and shows the error. An empty
// text closes the dialog silently.
TEST_F(RegisterTest, FolderDialogKeepsItselfOpenForTextsItCannotUse) {
    makeFolder("C:\\DATA");
    struct Case {
        const char* what;
        QString text;
        bool staysOpen;
        QString textAfter;
        QString message;
    };
    const Case cases[] = {
        {"drive root", "C:\\", true, "C:\\", QString()},
        {"trailing separator", "C:\\DATA\\", true, "C:\\DATA\\", QString()},
        {"missing folder", "C:\\NOWHERE", true, QString(),
         QStringLiteral("指定されたフォルダは存在しません")},
        {"a file, not a folder", makeFile("C:\\DATA\\X.TXT"), true, QString(),
         QStringLiteral("指定されたフォルダは存在しません")},
        {"empty", QString(), false, QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        env->dialogs.messages.clear();
        folderDialog([&](buttons::InFold* f) {
            f->Text1->setText(c.text);
            f->ok_Click();
            EXPECT_EQ(f->isVisible(), c.staysOpen);
            EXPECT_EQ(f->Text1->text(), c.textAfter);
        });
        if (c.message.isEmpty()) {
            EXPECT_TRUE(messages().empty());
        } else {
            ASSERT_EQ(messages().size(), 1u);
            EXPECT_EQ(messages()[0].text, c.message);
            EXPECT_EQ(messages()[0].title, QStringLiteral("ファイルエラー"));
            EXPECT_EQ(messages()[0].style, 0);
        }
        EXPECT_EQ(w->store.page().count(), 0);
        // Element 0 stays hidden, so no case showed a button.
        EXPECT_TRUE(w->btn[0]->isHidden());
    }
}

// Dir1's index chooses the text: 0 and up pick subfolders in list order, -1 the current folder and
// -2 its parent, and each pick is copied into Text1 by Dir1_Click.
TEST_F(RegisterTest, FolderDialogListPicksAndCancel) {
    makeFolder("C:\\PICK\\ONE");
    makeFolder("C:\\PICK\\TWO");
    folderDialog([&](buttons::InFold* f) {
        f->Dir1->setPath("C:\\PICK");
        ASSERT_EQ(f->Dir1->listCount(), 2);
        struct Pick {
            int index;
            QString text;
        };
        const Pick picks[] = {
            {1, "C:\\PICK\\TWO"},
            {0, "C:\\PICK\\ONE"},
            {-1, "C:\\PICK"},
            {-2, "C:\\"},
        };
        for (const Pick& p : picks) {
            SCOPED_TRACE(p.index);
            f->Dir1->setListIndex(p.index);
            f->Dir1_Click();
            EXPECT_EQ(f->Text1->text(), p.text);
        }
        // Cancel closes the dialog with no registration and no message.
        f->no_Click();
        EXPECT_FALSE(f->isVisible());
    });
    EXPECT_EQ(w->store.page().count(), 0);
    EXPECT_TRUE(messages().empty());
}

// Changing Drive1 moves Dir1 onto that drive; the letter is typed in lower case, so the prefix is
// compared without case.
TEST_F(RegisterTest, FolderDialogDriveChangeOpensThatDrive) {
    folderDialog([&](buttons::InFold* f) {
        f->Drive1->setDrive("z:");
        EXPECT_TRUE(f->Dir1->path().startsWith("Z:\\", Qt::CaseInsensitive)) << f->Dir1->path().toStdString();
        f->Drive1->setDrive("c:");
        EXPECT_TRUE(f->Dir1->path().startsWith("C:\\", Qt::CaseInsensitive)) << f->Dir1->path().toStdString();
    });
    EXPECT_TRUE(messages().empty());
}

// Of three dropped names only the last gets a button; the earlier ones are neither registered nor
// reported.
TEST_F(RegisterTest, DroppingSeveralItemsRegistersTheLastOnly) {
    const QString a = makeFile("C:\\DATA\\A.TXT");
    const QString b = makeFile("C:\\DATA\\B.TXT");
    const QString c = makeFile("C:\\DATA\\C.TXT");
    drop({a, b, c});
    ASSERT_EQ(w->store.page().count(), 1);
    EXPECT_EQ(w->store.page().path(0), c);
    EXPECT_TRUE(messages().empty());
}

// A dropped folder normally gets index 3 and its full path as caption, but the read-only one gets
// index 0 and only its last name as caption.
TEST_F(RegisterTest, DroppedItemsTakeTheirButtonByKind) {
    const QString folder = makeFolder("C:\\DATA\\PLAIN");
    const QString locked = makeFolder("C:\\DATA\\LOCKED");
    // All write bits removed, so GetAttr reports read-only alongside directory.
    QFile::setPermissions(env->host(locked), QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                 QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                                 QFileDevice::ReadOther | QFileDevice::ExeOther);
    ASSERT_EQ(plat::GetAttr(locked), plat::vbDirectory | plat::vbReadOnly);
    const QString own = makeFile("C:\\DATA\\APP.ICO", icoBytes());
    const QString text = makeFile("C:\\DATA\\NOTE.TXT");
    const QString lnk = makeFile("C:\\DATA\\GO.LNK", QByteArray("\x00\x01", 2));
    const Entry expected[] = {
        {folder, folder, shellLibrary(), 3},
        {locked, "LOCKED", shellLibrary(), 0},
        {own, "APP.ICO", own, 0},
        {text, "NOTE.TXT", fixtureEditor().entryWin(), 0},
        {lnk, "GO.LNK", shellLibrary(), 29},
    };
    for (const Entry& e : expected)
        drop({e.path});
    // Owner write access is given back after the drops, since a folder without it blocks removing
    // anything inside it later.
    QFile::setPermissions(env->host(locked),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(messages().empty());
    ASSERT_EQ(w->store.page().count(), int(std::size(expected)));
    for (int i = 0; i < w->store.page().count(); ++i)
        EXPECT_EQ(entry(i), expected[i]) << i;
}

// Missing targets, whether a file, a file in a missing folder or a path on drive Q:, end silently
// with no entry, while drop still checks each handle is released.
TEST_F(RegisterTest, DroppedNamesThatDoNotExistEndWithoutAButtonOrAWord) {
    const QString kept = makeFile("C:\\DATA\\KEEP.TXT");
    drop({kept});
    const char* gone[] = {"C:\\DATA\\GONE.TXT", "C:\\NOWHERE\\X.EXE", "C:\\DATA\\GONE.LZH",
                          "Q:\\NO DRIVE.TXT"};
    for (const char* p : gone)
        drop({QString::fromLatin1(p)}); // released every time (checked by drop)
    EXPECT_TRUE(messages().empty());
    ASSERT_EQ(w->store.page().count(), 1);
    EXPECT_EQ(w->store.page().path(0), kept);
}

// Host names holding \n or \r map to Windows paths that keep the character. Each of the four ways
// must then add nothing and show exactly one message.
TEST_F(RegisterTest, NamesWithALineBreakAreRefusedOnEveryWayIn) {
    QTemporaryDir outside;
    const QString hostFile = outside.path() + "/two\nlines.txt";
    const QString hostFolder = outside.path() + "/folder\rname";
    testenv::writeFile(hostFile, "x");
    ASSERT_TRUE(QDir().mkpath(hostFolder));
    const QString file = plat::windowsPath(hostFile);
    const QString folder = plat::windowsPath(hostFolder);
    ASSERT_TRUE(file.contains('\n'));
    const struct {
        const char* what;
        std::function<void()> act;
    } ways[] = {
        {"dropped file", [&] { drop({file}); }},
        {"dropped folder", [&] { drop({folder}); }},
        {"open-file dialog",
         [&] {
             env->dialogs.openAnswers = {file};
             buttons::buttonsOf(*w).filein_Click();
         }},
        {"handed over", [&] { buttons::buttonsOf(*w).RegisterFile(file); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        env->dialogs.messages.clear();
        way.act();
        EXPECT_EQ(w->store.page().count(), 0);
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0].title, QStringLiteral("ボタンの登録"));
        // Only the bits under mask 0xF0 are compared, so other flags in the style may vary.
        EXPECT_EQ(messages()[0].style & 0xF0, plat::vbCritical);
    }
}

// The page is filled to MaxButtons with distinct paths straight in the store, so the refusal comes
// from the page being full and not from a duplicate; only the folder dialog's message lacks the
// system-modal flag.
TEST_F(RegisterTest, FullPageRefusesEveryWayIn) {
    const QString file = makeFile("C:\\DATA\\A.TXT");
    const QString own = makeFile("C:\\DATA\\B.ICO", icoBytes());
    const QString folder = makeFolder("C:\\DATA\\SUB");
    testenv::setButtonCount(w->store, core::MaxButtons);
    for (int i = 0; i < core::MaxButtons; ++i)
        testenv::setButtonField(w->store, i, &core::ButtonEntry::path,
                                QString(QStringLiteral("C:\\P%1").arg(i)));
    struct Case {
        const char* what;
        std::function<void()> act;
        bool systemModal;
    };
    const Case cases[] = {
        {"register", [&] { buttons::buttonsOf(*w).RegisterFile(file); }, true},
        {"register own icon", [&] { buttons::buttonsOf(*w).RegisterFile(own); }, true},
        {"drop file", [&] { drop({file}); }, true},
        {"drop folder", [&] { drop({folder}); }, true},
        {"folder dialog",
         [&] {
             folderDialog([&](buttons::InFold* f) {
                 f->Text1->setText(folder);
                 f->ok_Click();
             });
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        env->dialogs.messages.clear();
        c.act();
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_FALSE(messages()[0].text.isEmpty());
        EXPECT_EQ((messages()[0].style & plat::vbSystemModal) != 0, c.systemModal);
        EXPECT_EQ(w->store.page().count(), core::MaxButtons);
        // setButtonCount makes no controls, so btn stays at its single hidden element, and a
        // refused registration must not add one.
        EXPECT_EQ(w->btn.size(), 1u);
        // The slot one past the last must still be empty, so nothing was written beyond the full
        // page.
        EXPECT_EQ(w->store.page().path(core::MaxButtons), QString());
    }
}

} // namespace

namespace {

class DropMessageTest : public RegisterTest {};

// The same handle is offered with four other message numbers first; they neither register nor
// release it. Only the drop message does both, lowering the live count by one.
TEST_F(DropMessageTest, OnlyTheDropMessageIsHandled) {
    const QString file = makeFile("C:\\DATA\\A.TXT");
    const plat::HDROP h = plat::makeDrop({file});
    const int live = plat::liveDropCount();
    for (unsigned msg : {0x0200u, 0x0232u, 0x0234u, 0x0111u})
        buttons::buttonsOf(*w).WinMsg1_Message(msg, h);
    EXPECT_EQ(w->store.page().count(), 0);
    EXPECT_EQ(plat::liveDropCount(), live); // not handled, so not released either
    buttons::buttonsOf(*w).WinMsg1_Message(0x233, h);
    EXPECT_EQ(w->store.page().count(), 1);
    EXPECT_EQ(plat::liveDropCount(), live - 1);
}

} // namespace

namespace {

class ShellDropTest : public RegisterTest {};

// A drag from the desktop is accepted on enter. Of its three URLs, the last local file B is
// registered in its Windows form with its file name as caption.
TEST_F(ShellDropTest, FilesDraggedFromTheDesktopArriveInWindowsForm) {
    const QString a = makeFile("C:\\DATA\\A.TXT");
    const QString b = makeFile("C:\\DATA\\B.TXT");
    auto* mime = new QMimeData;
    mime->setUrls({QUrl("https://example.org/x.txt"), QUrl::fromLocalFile(env->host(a)),
                   QUrl::fromLocalFile(env->host(b))});
    const int live = plat::liveDropCount();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent ev(QPointF(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.get(), &ev);
    ASSERT_EQ(w->store.page().count(), 1);
    EXPECT_EQ(w->store.page().path(0), b);
    EXPECT_EQ(w->store.page().caption(0), QStringLiteral("B.TXT"));
    // The handle made for this drop has been released by the time the event returns.
    EXPECT_EQ(plat::liveDropCount(), live);
    // The events do not take ownership of the mime data, so it is deleted here after both have
    // been sent.
    delete mime;
}

} // namespace
