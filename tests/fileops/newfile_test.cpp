// The new-file dialog: documents, bitmaps and folders, and their buttons.
#include "../buttons/panelfixture.h"
#include "app/controllers.h"
#include "buttons/buttoncontroller.h"
#include "fileops/filecontroller.h"
#include "fileops/newfile.h"
#include "pages/toolcontroller.h"
#include "platform/desktop/filelists.h"
#include "platform/filesystem/drives.h"
#include "platform/filesystem/errors.h"
#include "platform/filesystem/files.h"
#include "platform/formats/codepage.h"
#include "platform/formats/richtext.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLayout>
#include <QTest>
#include <sys/stat.h>
#include <tuple>

using namespace btntest;

namespace {

using testenv::u;

// Each test in this fixture starts with C:\DATA existing and set as the current folder, so every
// default preview in the dialog begins with C:\DATA.
class NewFileTest : public PanelTest {
  protected:
    // The panel fixture has to be set up first; only then are the folder made and the current
    // folder changed. Every expected default path below depends on that current folder.
    void SetUp() override {
        PanelTest::SetUp();
        makeFolder("C:\\DATA");
        plat::ChDir("C:\\DATA");
    }

    // Opens the dialog from the menu item; act works in it while it is open. Returns whether
    // the dialog was still open when act ended.
    bool dialog(const std::function<void(fileops::newfile*)>& act) {
        // This flag is filled in from inside the hook. The dialog's modal run is replaced by the
        // hook, so the flag is the only way the result gets out.
        bool open = false;
        // The hook runs where the modal loop would have run. A failed cast ends only the hook
        // lambda through ASSERT_NE, so act is skipped and the test records the failure.
        env->dialogs.onModal = [&](QDialog* d) {
            auto* f = qobject_cast<fileops::newfile*>(d);
            ASSERT_NE(f, nullptr);
            act(f);
            // Visibility is read after act ends. A button that finishes its job hides the dialog,
            // so false means the dialog closed and true means it stayed open.
            open = f->isVisible();
        };
        fileops::filesOf(*w).Cnewfile_Click();
        // The hook is cleared so that a later modal form in the same test is not handed to this
        // act.
        env->dialogs.onModal = nullptr;
        return open;
    }

    // Types into a field as the user would: everything selected and replaced, key by key.
    static void type(QLineEdit* field, const QString& keys) {
        // Select-all plus Backspace empties the field. keyClicks then sends each character on its
        // own, so the field's input check accepts or rejects key by key, which setText would
        // bypass.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, keys);
    }
};

TEST_F(NewFileTest, CreatingAtOnceMakesAnEmptyTextFileAndItsButton) {
    const bool open = dialog([](fileops::newfile* f) {
        EXPECT_EQ(f->windowTitle(), u("新規作成"));
        EXPECT_EQ(f->Text1->text(), u("無題"));
        QStringList extensions;
        for (int i = 0; i < f->Combo1->count(); ++i)
            extensions << f->Combo1->itemText(i);
        // The list order fixes the index of each extension. Other tests pick .rtf as index 2 and
        // .ini as index 4.
        EXPECT_EQ(extensions, QStringList({".txt", ".doc", ".rtf", ".wri", ".ini"}));
        EXPECT_EQ(f->fullname->text(), u("C:\\DATA\\無題.txt"));
        EXPECT_EQ(f->fullname2->text(), u("C:\\DATA\\無題.bmp"));
        EXPECT_EQ(f->fullname3->text(), u("C:\\DATA\\無題"));
        // The default picture size of 33 by 30 appears both in the two fields and in the drawing
        // surface.
        EXPECT_EQ(f->wi->text(), "33");
        EXPECT_EQ(f->he->text(), "30");
        EXPECT_EQ(f->pic.size(), QSize(33, 30));
        f->txok->click();
    });
    // The Create button closed the dialog and no message box was shown.
    EXPECT_FALSE(open);
    EXPECT_TRUE(messages().empty());
    ASSERT_TRUE(exists(u("C:\\DATA\\無題.txt")));
    // A document made with nothing typed is zero bytes long.
    EXPECT_EQ(QFileInfo(env->host(u("C:\\DATA\\無題.txt"))).size(), 0);
    ASSERT_EQ(w->store.page().count(), 1);
    EXPECT_EQ(w->store.page().path(0), u("C:\\DATA\\無題.txt"));
    // The caption is the file name without its folder.
    EXPECT_EQ(w->store.page().caption(0), u("無題.txt"));
    EXPECT_FALSE(w->btn[0]->isHidden());
}

TEST_F(NewFileTest, OnlyRtfDocumentsReceiveRichText) {
    // The text mixes a newline, RTF's special characters backslash and braces, ソ and 表 (whose
    // Shift JIS second byte is the backslash byte), half-width kana and a circled digit. Both the
    // RTF and the code-page paths have to carry all of them.
    const QString text = u("日本語のメモです。\n記号: \\ { } と「ソ」「表」ｱｲｳ①");
    struct Case {
        int extension;
        const char* path;
        bool rich;
    };
    const Case cases[] = {
        {0, "C:\\DATA\\memo.txt", false}, {1, "C:\\DATA\\memo.doc", false}, {2, "C:\\DATA\\memo.rtf", true},
        {3, "C:\\DATA\\memo.wri", false}, {4, "C:\\DATA\\memo.ini", false},
    };
    // Each case opens a new dialog and makes another file. The buttons add up, so the count after
    // the loop is 5.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        dialog([&](fileops::newfile* f) {
            f->Text1->setText("memo");
            f->Combo1->setCurrentIndex(c.extension);
            // The extension is set by index and Combo1_Click is then called directly; the preview
            // is checked only after that call.
            f->Combo1_Click();
            EXPECT_EQ(f->fullname->text(), QString::fromLatin1(c.path));
            f->RichText1->setText(text);
            f->txok->click();
        });
        const QByteArray saved = bytes(QString::fromLatin1(c.path));
        if (c.rich) {
            EXPECT_TRUE(saved.startsWith("{\\rtf1"));
            // The RTF is read back with textFromRtf and has to give exactly the typed text,
            // newline included.
            const std::optional<QString> back = plat::textFromRtf(saved);
            ASSERT_TRUE(back.has_value());
            EXPECT_EQ(back->toStdString(), text.toStdString());
        } else {
            // A plain document holds the text with CRLF line ends, converted to the ANSI code
            // page. The bytes are compared as hex, so a mismatch shows exactly which bytes differ.
            QString crlf = text;
            crlf.replace("\n", "\r\n");
            EXPECT_EQ(saved.toHex().toStdString(), plat::toAnsi(crlf).toHex().toStdString());
        }
    }
    EXPECT_EQ(w->store.page().count(), 5);
    EXPECT_TRUE(messages().empty());

    // Text the code page cannot hold goes to a plain document as UTF-8, not as "?".
    dialog([&](fileops::newfile* f) {
        f->Text1->setText("emoji");
        f->RichText1->setText(u("絵文字 😀"));
        f->txok->click();
    });
    // The expected name is emoji.txt even though the previous case chose .ini, so a newly opened
    // dialog starts on the first extension again. The saved bytes are the UTF-8 byte order mark
    // followed by the text.
    EXPECT_EQ(bytes("C:\\DATA\\emoji.txt"), "\xEF\xBB\xBF" + u("絵文字 😀").toUtf8());
}

// Each case marks one tab's check box and presses that tab's button. The file or folder is made
// and the dialog closes, but no button is added.
TEST_F(NewFileTest, MarkedCheckBoxesMakeTheFileButNoButton) {
    struct Case {
        const char* what;
        std::function<void(fileops::newfile*)> act;
        const char* made;
    };
    const Case cases[] = {
        {"document",
         [](fileops::newfile* f) {
             f->Check1->setChecked(true);
             f->txok->click();
         },
         "C:\\DATA\\無題.txt"},
        {"bitmap",
         [](fileops::newfile* f) {
             f->Check2->setChecked(true);
             f->bmpok->click();
         },
         "C:\\DATA\\無題.bmp"},
        {"folder",
         [](fileops::newfile* f) {
             f->Check3->setChecked(true);
             f->foldok->click();
         },
         "C:\\DATA\\無題"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // False here means the dialog closed after the button was pressed.
        EXPECT_FALSE(dialog(c.act));
        EXPECT_TRUE(exists(u(c.made)));
        EXPECT_EQ(w->store.page().count(), 0);
        // Button 0 stays hidden because no entry was added to the page.
        EXPECT_TRUE(w->btn[0]->isHidden());
    }
    EXPECT_TRUE(messages().empty());
}

TEST_F(NewFileTest, NoToTheOverwriteQuestionKeepsFileAndDialog) {
    // These files exist before the dialog opens, so pressing Create on these names asks before
    // overwriting.
    makeFile("C:\\DATA\\old.txt", "old text");
    makeFile("C:\\DATA\\old.bmp", "old picture");
    // A hidden file counts as existing too.
    makeFile("C:\\DATA\\.hid.txt", "hidden text");
    struct Case {
        const char* name;
        bool bitmap;
        const char* path;
        const char* content;
    };
    const Case cases[] = {
        {"old", false, "C:\\DATA\\old.txt", "old text"},
        {"old", true, "C:\\DATA\\old.bmp", "old picture"},
        {".hid", false, "C:\\DATA\\.hid.txt", "hidden text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        env->dialogs.messages.clear();
        // The queued No answers the overwrite question for this case only.
        env->dialogs.msgAnswers = {plat::vbNo};
        const bool open = dialog([&](fileops::newfile* f) {
            QLineEdit* name = c.bitmap ? f->Text2 : f->Text1;
            name->setText(c.name);
            f->RichText1->setText("typed");
            (c.bitmap ? f->bmpok : f->txok)->click();
            // After No, the name field and the typed text keep what was entered, so the user can
            // change the name and try again.
            EXPECT_EQ(name->text(), QString::fromLatin1(c.name));
            EXPECT_EQ(f->RichText1->Text(), "typed");
        });
        EXPECT_TRUE(open);
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0].text, u("ファイルは既に存在します。上書きしますか"));
        EXPECT_EQ(messages()[0].title, u("上書き確認"));
        // The style combines Yes/No buttons, the question icon and system-modal.
        EXPECT_EQ(messages()[0].style, plat::vbYesNo | plat::vbQuestion | plat::vbSystemModal);
        // The existing file keeps its old content exactly.
        EXPECT_EQ(bytes(QString::fromLatin1(c.path)), QByteArray(c.content));
        EXPECT_EQ(w->store.page().count(), 0);
    }

    // Yes replaces the file.
    env->dialogs.msgAnswers = {plat::vbYes};
    // The document is written over the old file, the dialog closes and one button is added.
    EXPECT_FALSE(dialog([](fileops::newfile* f) {
        f->Text1->setText("old");
        f->RichText1->setText("new text");
        f->txok->click();
    }));
    EXPECT_EQ(bytes("C:\\DATA\\old.txt"), "new text");
    EXPECT_EQ(w->store.page().count(), 1);
}

// Each case types keys into the width field, and the shown text is what the field's input check
// let through.
TEST_F(NewFileTest, SizeFieldsTakeWholeNumbersFromOneTo4096) {
    dialog([this](fileops::newfile* f) {
        struct Case {
            const char* keys;
            const char* shown;
        };
        // Worked cases: "-5" gives "5" because the minus key is refused. "4097" gives "409"
        // because the 7 would go past 4096. "007" gives "7" because a leading zero is refused.
        // "99999" stops at "999" because a fourth 9 would make 9999.
        const Case cases[] = {
            {"abc", ""},     {"0", ""},        {"-5", "5"},  {"+7", "7"},   {"12a3", "123"},
            {"4097", "409"}, {"4096", "4096"}, {"007", "7"}, {"1.5", "15"}, {"99999", "999"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.keys);
            type(f->wi, u(c.keys));
            EXPECT_EQ(f->wi->text(), u(c.shown));
        }
        // The surface follows the fields; a cleared field keeps the size it had.
        type(f->wi, "40");
        // The surface takes each new value, so after the width 40 and height 25 are typed it
        // measures 40 by 25.
        type(f->he, "25");
        EXPECT_EQ(f->pic.size(), QSize(40, 25));
        type(f->wi, "");
        type(f->he, "");
        EXPECT_EQ(f->wi->text(), "");
        // Both fields are now empty, and the surface keeps the last size it had.
        EXPECT_EQ(f->pic.size(), QSize(40, 25));
        f->bmpok->click();
    });
    const QByteArray bmp = bytes(u("C:\\DATA\\無題.bmp"));
    // 54 bytes is the 14-byte file header plus the 40-byte info header of a BMP.
    ASSERT_GE(bmp.size(), 54);
    EXPECT_TRUE(bmp.startsWith("BM"));
    // Reads a little-endian 16-bit value. Offset 28 is the bits-per-pixel field; offset 30 is the
    // low half of the compression field, where 0 means uncompressed.
    auto le16 = [&](int at) { return quint8(bmp[at]) | quint8(bmp[at + 1]) << 8; };
    EXPECT_EQ(le16(28), 24) << "bits per pixel";
    EXPECT_EQ(le16(30), 0) << "no compression";
    QImage img;
    ASSERT_TRUE(img.loadFromData(bmp, "BMP"));
    EXPECT_EQ(img.size(), QSize(40, 25));
    // Every pixel must be white. The alpha byte is masked off, so only the colour is compared.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ASSERT_EQ(img.pixel(x, y) & 0xFFFFFF, 0xFFFFFFu) << x << "," << y;
    ASSERT_EQ(w->store.page().count(), 1);
    EXPECT_EQ(w->store.page().caption(0), u("無題.bmp"));
}

// An empty text is accepted, so a field can be cleared while typing. Only plain ASCII digits from
// 1 to 4096 pass. A leading zero, a sign, spaces, an exponent, a decimal point, full-width digits
// and Arabic-Indic digits are all refused.
TEST(PictureSide, DigitsFromOneTo4096Only) {
    EXPECT_TRUE(fileops::isPictureSideText(""));
    for (const char* yes : {"1", "9", "33", "4096", "1000"})
        EXPECT_TRUE(fileops::isPictureSideText(yes)) << yes;
    for (const char* no : {"0", "4097", "10000", "01", "-1", "+1", " 1", "1 ", "1e3", "3.0", "１２", "٣"})
        EXPECT_FALSE(fileops::isPictureSideText(u(no))) << no;
}

TEST_F(NewFileTest, NewFolderButtonHasTheFolderIconAndItsPathAndIsScrolledTo) {
    // Twelve buttons already exist, so the new folder's entry lands at index 12.
    for (int i = 0; i < 12; ++i)
        putButton(QStringLiteral("C:\\DATA\\f%1.txt").arg(i));
    // The panel's minimum height is set to three button heights. With 13 buttons the test then
    // expects the scroll bar to have a nonzero range.
    w->panelMinHeight = 3 * w->H();
    dialog([](fileops::newfile* f) {
        f->Text3->setText(u("新しいフォルダ"));
        EXPECT_EQ(f->fullname3->text(), u("C:\\DATA\\新しいフォルダ"));
        f->foldok->click();
    });
    EXPECT_TRUE(plat::FolderExists(u("C:\\DATA\\新しいフォルダ")));
    ASSERT_EQ(w->store.page().count(), 13);
    const size_t k = 12;
    EXPECT_EQ(w->store.page().path(k), u("C:\\DATA\\新しいフォルダ"));
    // Unlike a document's caption, which is only the file name, a folder's caption is its whole
    // path.
    EXPECT_EQ(w->store.page().caption(k), u("C:\\DATA\\新しいフォルダ"));
    EXPECT_EQ(w->store.page().iconFile(k), shellLibrary());
    EXPECT_EQ(w->store.page().iconIndex(k), 3);
    ASSERT_EQ(w->btn.size(), 13u);
    EXPECT_FALSE(w->btn[k]->picture().isNull());
    EXPECT_GT(w->VScroll1->maximum(), 0);
    // The panel is scrolled to the end, where the new button is.
    EXPECT_EQ(w->VScroll1->value(), w->VScroll1->maximum());
    EXPECT_TRUE(messages().empty());
}

TEST_F(NewFileTest, RefusedNamesAndFailuresKeepTheDialogAndItsFields) {
    makeFolder("C:\\DATA\\exists");
    // locked.txt is then made read-only on the host with mode 0444. The read-only case writes over
    // it, and the folder case finds a file where the folder should go.
    makeFile("C:\\DATA\\locked.txt", "keep");
    ::chmod(QFile::encodeName(env->host("C:\\DATA\\locked.txt")).constData(), 0444);
    struct Case {
        const char* what;
        int tab;
        const char* name;
        const char* text; // the message's first line
        std::function<void()> before;
    };
    // The read-only case answers Yes to the overwrite question, so the failure comes from the
    // write itself. The disk-full case makes writes fail through setWriteFailureAfter(10).
    const Case cases[] = {
        {"empty document name", 0, "", "ファイル名を入力してください。", {}},
        {"a slash", 0, "a/b", "ファイル名には次の文字は使えません。", {}},
        {"a wildcard", 1, "a*b", "ファイル名には次の文字は使えません。", {}},
        {"a path", 2, "..\\up", "フォルダ名には次の文字は使えません。", {}},
        {"folder exists", 2, "exists", "フォルダを作成できませんでした。", {}},
        {"file in the folder's place", 2, "locked.txt", "フォルダを作成できませんでした。", {}},
        {"read-only file", 0, "locked", "文書ファイルを作成できませんでした。",
         [this] { env->dialogs.msgAnswers = {plat::vbYes}; }},
        {"disk full", 1, "full", "画像ファイルを作成できませんでした。",
         [] { plat::setWriteFailureAfter(10); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        env->dialogs.messages.clear();
        if (c.before) c.before();
        const bool open = dialog([&](fileops::newfile* f) {
            QLineEdit* field = c.tab == 0 ? f->Text1 : c.tab == 1 ? f->Text2 : f->Text3;
            field->setText(u(c.name));
            QPushButton* make = c.tab == 0 ? f->txok : c.tab == 1 ? f->bmpok : f->foldok;
            make->click();
            EXPECT_EQ(field->text(), u(c.name));
        });
        // The write failure is turned off right after the dialog. A failing expectation inside the
        // dialog therefore cannot carry it into the next case.
        plat::setWriteFailureAfter(-1);
        EXPECT_TRUE(open);
        ASSERT_FALSE(messages().empty());
        // Only the first line of each message is fixed; the text may go on after it.
        EXPECT_TRUE(messages().back().text.startsWith(u(c.text))) << messages().back().text.toStdString();
        EXPECT_EQ(messages().back().title, u("新規作成"));
        EXPECT_EQ(w->store.page().count(), 0);
    }
    EXPECT_EQ(bytes("C:\\DATA\\locked.txt"), "keep");
    EXPECT_FALSE(exists("C:\\DATA\\full.bmp"));
    // "a/b" was refused before anything was made, so no folder "a" appears.
    EXPECT_FALSE(exists("C:\\DATA\\a"));
    // Hidden entries are listed too. Only the two entries made before the loop remain, so no
    // partly written bitmap or other file is left.
    EXPECT_EQ(QDir(env->host("C:\\DATA")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"exists", "locked.txt"}))
        << "nothing half made is left behind";
}

TEST_F(NewFileTest, AFolderWhoseParentWentAwayIsReported) {
    makeFolder("C:\\DATA\\gone");
    plat::ChDir("C:\\DATA\\gone");
    const bool open = dialog([this](fileops::newfile* f) {
        // The folder is removed after the dialog has opened in it, so the folder list still points
        // there when Create is pressed.
        QDir(env->host("C:\\DATA\\gone")).removeRecursively();
        f->Text3->setText("x");
        f->foldok->click();
    });
    EXPECT_TRUE(open);
    ASSERT_EQ(messages().size(), 1u);
    // The message has two lines: the failure, then that the target folder was not found.
    EXPECT_EQ(messages()[0].text, u("フォルダを作成できませんでした。\n作成先のフォルダが見つかりません。"));
    EXPECT_FALSE(exists("C:\\DATA\\gone"));
}

TEST_F(NewFileTest, PreviewsFollowNameFolderAndExtension) {
    makeFolder("C:\\DATA\\SUB");
    dialog([](fileops::newfile* f) {
        f->Dir1->setPath("C:\\DATA\\SUB");
        f->Text1->setText("a");
        f->Combo1->setCurrentIndex(2);
        f->Combo1_Click();
        EXPECT_EQ(f->fullname->text(), "C:\\DATA\\SUB\\a.rtf");
        f->Dir2->setPath("C:\\");
        f->Text2->setText("b");
        // Joining a root with a name adds no second backslash, so "C:\" and "b" give "C:\b.bmp".
        EXPECT_EQ(f->fullname2->text(), "C:\\b.bmp") << "a root gets no second separator";
        f->Dir3->setPath("C:\\DATA\\SUB");
        f->Text3->setText("c");
        EXPECT_EQ(f->fullname3->text(), "C:\\DATA\\SUB\\c");
        EXPECT_FALSE(f->Combo1->isEditable()) << "only the listed extensions";
        // The cancel button creates nothing on any tab.
        f->no->click();
    });
    EXPECT_FALSE(exists("C:\\DATA\\SUB\\a.rtf"));
    EXPECT_FALSE(exists("C:\\DATA\\SUB\\c"));
    EXPECT_EQ(w->store.page().count(), 0);
}

TEST_F(NewFileTest, ALongPathShowsItsEndAndTheDialogKeepsItsWidth) {
    dialog([](fileops::newfile* f) {
        const int width = f->width();
        // The name is 120 wide characters and then "END", so the full path is much wider than the
        // label.
        const QString name = QString(120, QChar(u'長')) + "END";
        int tab = 0;
        for (auto [box, preview, end] : {std::tuple{f->Text1, f->fullname, QStringLiteral("END.txt")},
                                         std::tuple{f->Text2, f->fullname2, QStringLiteral("END.bmp")},
                                         std::tuple{f->Text3, f->fullname3, QStringLiteral("END")}}) {
            SCOPED_TRACE(end.toStdString());
            f->SSTab1->setCurrentIndex(tab++);
            box->setText(name);
            // The layout is activated so the label has its final width before its shown text is
            // read.
            f->SSTab1->currentWidget()->layout()->activate();
            // The label's text keeps the whole path. Only shownText is shortened, with an ellipsis
            // in the middle, keeping the drive at the front and the name's end at the back, and it
            // fits the label's contents width.
            EXPECT_TRUE(preview->text().endsWith(name + end.mid(3))) << "the text keeps the whole path";
            const QString shown = preview->shownText();
            EXPECT_TRUE(shown.startsWith("C:\\")) << shown.toStdString();
            EXPECT_TRUE(shown.endsWith(end)) << shown.toStdString();
            EXPECT_TRUE(shown.contains(u'…')) << shown.toStdString();
            EXPECT_LE(preview->fontMetrics().horizontalAdvance(shown), preview->contentsRect().width());
            EXPECT_LE(preview->width(), width);
        }
        // The long text never widens the dialog.
        EXPECT_EQ(f->width(), width);
        f->no->click();
    });
}

TEST_F(NewFileTest, ADriveThatIsNotReadyIsReportedAndLeftAgain) {
    const QString eRoot = env->home() + "/drive_e";
    QDir().mkpath(eRoot);
    // The link under dosdevices makes e: a drive. Removing the link's target later leaves the
    // drive not ready.
    QFile::link(eRoot, env->home() + "/dosdevices/e:");
    dialog([&](fileops::newfile* f) {
        QDir(eRoot).removeRecursively(); // the medium goes away while the dialog is open
        const int e = f->Drive2->findData("e");
        ASSERT_GE(e, 0);
        f->Drive2->setCurrentIndex(e);
        // After the drive fails, the combo box goes back to c:, and the folder list and the
        // preview follow it.
        EXPECT_EQ(f->Drive2->drive(), "c:");
        EXPECT_TRUE(f->Dir2->path().startsWith("C:\\"));
        EXPECT_TRUE(f->fullname2->text().startsWith("C:\\"));
    });
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, u("デバイスが準備されていません"));
    EXPECT_EQ(messages()[0].style, plat::vbOKOnly);
    // The not-ready box has only an OK button and an empty title.
    EXPECT_EQ(messages()[0].title, QString());
}

// Each menu item is triggered on its own and has to open exactly one modal form, named newfile.
TEST_F(NewFileTest, BothMenuItemsOpenTheDialog) {
    for (QAction* item : {w->Cnewfile, w->Cnewfile3}) {
        env->dialogs.modalForms.clear();
        item->trigger();
        EXPECT_EQ(env->dialogs.modalForms, std::vector<QString>({"newfile"}));
    }
}

} // namespace
