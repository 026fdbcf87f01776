// Return in the program's forms: no button is pressed for being first; a single-line box presses
// the accepting button of its part of the form, a multi-line box takes a new line, a folder list
// opens its folder, a focused button is pressed, a form's named default answers the rest.
#include "../buttons/panelfixture.h"
#include "buttons/btnchange.h"
#include "buttons/buttoncontroller.h"
#include "buttons/infold.h"
#include "core/setkof.h"
#include "fileops/cifile.h"
#include "fileops/filecontroller.h"
#include "fileops/icfind.h"
#include "fileops/newfile.h"
#include "fileops/regsetform.h"
#include "fileops/skat.h"
#include "fileops/zokhen.h"
#include "platform/desktop/filelists.h"
#include "platform/filesystem/drives.h"
#include "platform/filesystem/files.h"
#include "platform/formats/richtext.h"
#include "support/storeedit.h"
#include <QComboBox>
#include <QPushButton>
#include <QTest>

using namespace btntest;
using testenv::u;

namespace {

// Every case starts with folders SUB and DEST, C:\DATA as current folder, buttons for a.txt and
// b.txt, and button 0 selected with an icon file at index 0 so the icon chooser has a choice.
class ReturnKeyTest : public PanelTest {
  protected:
    void SetUp() override {
        PanelTest::SetUp();
        makeFolder("C:\\DATA\\SUB");
        makeFolder("C:\\DEST");
        plat::ChDir("C:\\DATA");
        putButton(makeFile("C:\\DATA\\a.txt"));
        putButton(makeFile("C:\\DATA\\b.txt"));
        testenv::setButtonField(w->store, 0, &core::ButtonEntry::iconFile,
                                QString(makeFile("C:\\ICONS\\ONE.ICO", icoBytes())));
        testenv::setButtonField(w->store, 0, &core::ButtonEntry::iconIndex, int(0));
        w->selBtn = 0;
    }
};

// Casts the form; a wrong type records a failure naming the dialog's objectName and returns null.
template <typename F> F* as(QDialog* d) {
    auto* f = qobject_cast<F*>(d);
    EXPECT_NE(f, nullptr) << d->objectName().toStdString();
    return f;
}

// One row per form and field; open is used for modal forms, and opened additionally hands back a
// form the command leaves open.
struct ReturnCase {
    const char* name;
    std::function<void(core::FileZelnori&)> open;       // the menu command that opens the form
    std::function<QDialog*(core::FileZelnori&)> opened; // a form left open without waiting
    std::function<QWidget*(QDialog*)> focus;            // where Return is pressed (set up there)
    std::function<QAbstractButton*(QDialog*)> pressed;  // the button it must press, or null
    std::function<void(QDialog*)> after;                // what else it must have done
    bool named = false;                                 // the pressed button is the form's named default
};

// Used where Return must press no button at all.
QAbstractButton* none(QDialog*) {
    return nullptr;
}

// Presses Return in `at` and gives the push buttons of the form it pressed, in order.
std::vector<QAbstractButton*> pressReturn(QDialog* form, QWidget* at) {
    // Listens to pressed on every push button of the form before the key is sent, so each button
    // Return triggers is recorded in order.
    std::vector<QAbstractButton*> pressed;
    for (QPushButton* pb : form->findChildren<QPushButton*>())
        QObject::connect(pb, &QAbstractButton::pressed, form, [&pressed, pb] { pressed.push_back(pb); });
    // Makes the form active and gives `at` the focus, as when the user types there.
    form->activateWindow();
    at->setFocus();
    QTest::keyClick(at, Qt::Key_Return);
    return pressed;
}

// For each row the form is opened, Return is pressed in the given field, and the buttons pressed,
// the default flags and any further effects are checked.
TEST_F(ReturnKeyTest, ReturnPressesOnlyWhatTheFormMeansByIt) {
    using fileops::newfile;
    const std::vector<ReturnCase> cases = {
        {"name of a new document", [](auto& m) { fileops::filesOf(m).Cnewfile_Click(); }, nullptr,
         [](QDialog* d) {
             auto* f = as<newfile>(d);
             f->Text1->setText(u("メモ"));
             // Text is typed into the body first; Return in the name box must press txok, creating
             // C:\DATA\メモ.txt holding "first".
             QTest::keyClicks(f->RichText1, "first");
             return f->Text1;
         },
         [](QDialog* d) { return as<newfile>(d)->txok; },
         [this](QDialog* d) {
             EXPECT_FALSE(d->isVisible()) << "made and closed";
             EXPECT_EQ(bytes(u("C:\\DATA\\メモ.txt")), "first") << "with the name and text typed";
         }},
        {"text of a new document", [](auto& m) { fileops::filesOf(m).Cnewfile_Click(); }, nullptr,
         [](QDialog* d) {
             auto* f = as<newfile>(d);
             QTest::keyClicks(f->RichText1, "first");
             return f->RichText1;
         },
         none,
         [](QDialog* d) {
             EXPECT_TRUE(d->isVisible());
             // Return in the multi-line body adds one line break instead of pressing a button.
             EXPECT_EQ(as<newfile>(d)->RichText1->Text().count(u'\n'), 1) << "a new line";
         }},
        {"size of a new bitmap", [](auto& m) { fileops::filesOf(m).Cnewfile_Click(); }, nullptr,
         [](QDialog* d) {
             auto* f = as<newfile>(d);
             // Tab 1 holds the bitmap size, tab 2 the folder name.
             f->SSTab1->setCurrentIndex(1);
             return f->wi;
         },
         [](QDialog* d) { return as<newfile>(d)->bmpok; }, nullptr},
        {"name of a new folder", [](auto& m) { fileops::filesOf(m).Cnewfile_Click(); }, nullptr,
         [](QDialog* d) {
             auto* f = as<newfile>(d);
             f->SSTab1->setCurrentIndex(2);
             return f->Text3;
         },
         [](QDialog* d) { return as<newfile>(d)->foldok; }, nullptr},
        {"folder list of the new-file form", [](auto& m) { fileops::filesOf(m).Cnewfile_Click(); }, nullptr,
         [](QDialog* d) {
             auto* f = as<newfile>(d);
             // Selects the SUB entry; Return there must open that folder, updating the list path
             // and the full name to C:\DATA\SUB\無題.txt.
             const auto sub = f->Dir1->findItems("SUB", Qt::MatchEndsWith);
             EXPECT_EQ(sub.size(), 1);
             if (!sub.isEmpty()) f->Dir1->setCurrentItem(sub[0]);
             return f->Dir1;
         },
         none,
         [](QDialog* d) {
             EXPECT_TRUE(d->isVisible());
             EXPECT_EQ(as<newfile>(d)->Dir1->path(), u("C:\\DATA\\SUB"));
             EXPECT_EQ(as<newfile>(d)->fullname->text(), u("C:\\DATA\\SUB\\無題.txt"));
         }},
        {"destination of a copy", [](auto& m) { fileops::filesOf(m).Ccopyfile_Click(); },
         [](auto& m) -> QDialog* { return fileops::filesOf(m).copyDialog(); },
         [](QDialog* d) {
             auto* f = as<fileops::CIFile>(d);
             f->SCopyName->setText("C:\\DEST\\");
             return f->SCopyName;
         },
         [](QDialog* d) { return as<fileops::CIFile>(d)->ok; }, nullptr},
        {"a focused button of the copy form", [](auto& m) { fileops::filesOf(m).Ccopyfile_Click(); },
         [](auto& m) -> QDialog* { return fileops::filesOf(m).copyDialog(); },
         [](QDialog* d) { return as<fileops::CIFile>(d)->san; },
         [](QDialog* d) { return as<fileops::CIFile>(d)->san; }, nullptr},
        {"file name of the icon chooser after a pick", [](auto& m) { fileops::filesOf(m).chico_Click(); },
         nullptr,
         [](QDialog* d) {
             auto* f = as<fileops::icfind>(d);
             // Picks icon 0 before Return is pressed in the name box.
             f->pic_Click(0);
             return f->iname;
         },
         [](QDialog* d) { return as<fileops::icfind>(d)->ok; }, nullptr},
        {"name of a shortcut", [](auto& m) { fileops::filesOf(m).Cshortkat_Click(); }, nullptr,
         [](QDialog* d) { return as<fileops::Skat>(d)->Text2; },
         [](QDialog* d) { return as<fileops::Skat>(d)->ok; }, nullptr},
        {"folder to register", [](auto& m) { buttons::buttonsOf(m).foldin_Click(); }, nullptr,
         [](QDialog* d) { return as<buttons::InFold>(d)->Text1; },
         [](QDialog* d) { return as<buttons::InFold>(d)->ok; }, nullptr},
        {"panel width, the settings naming OK", [](auto& m) { m.skof_Click(); }, nullptr,
         [](QDialog* d) { return as<core::setkof>(d)->wds1; },
         [](QDialog* d) { return as<core::setkof>(d)->ok; }, nullptr, true},
        {"a box of the attributes, which name OK", [](auto& m) { fileops::filesOf(m).Czoku_Click(); },
         nullptr, [](QDialog* d) { return as<fileops::zokhen>(d)->h; },
         [](QDialog* d) { return as<fileops::zokhen>(d)->ok; }, nullptr, true},
        {"file type list of the association", [](auto& m) { fileops::filesOf(m).Kzuke_Click(); }, nullptr,
         [](QDialog* d) { return as<fileops::RegSetForm>(d)->Combo2; }, none,
         [](QDialog* d) { EXPECT_TRUE(d->isVisible()); }},
        {"button list of the swap", [](auto& m) { buttons::buttonsOf(m).Btchange_Click(); },
         [](auto& m) -> QDialog* { return buttons::buttonsOf(m).swapDialog(); },
         [](QDialog* d) {
             auto* f = as<buttons::btnchange>(d);
             f->List1->setCurrentRow(1);
             return f->List1;
         },
         none, [](QDialog* d) { EXPECT_TRUE(d->isVisible()); }},
    };
    for (const ReturnCase& c : cases) {
        SCOPED_TRACE(c.name);
        bool acted = false;
        const auto act = [&](QDialog* d) {
            acted = true;
            QWidget* at = c.focus(d);
            QAbstractButton* expected = c.pressed(d);
            const std::vector<QAbstractButton*> pressed = pressReturn(d, at);
            // With an expected button, exactly one press and that button; otherwise no press at
            // all.
            if (expected) {
                ASSERT_EQ(pressed.size(), 1u);
                EXPECT_EQ(pressed[0], expected) << pressed[0]->text().toStdString();
            } else {
                EXPECT_TRUE(pressed.empty()) << pressed[0]->text().toStdString();
            }
            // Only a form marked named may have a default button, and then only the expected one;
            // every other push button must not be default.
            for (QPushButton* pb : d->findChildren<QPushButton*>())
                EXPECT_EQ(pb->isDefault(), c.named && pb == expected) << pb->text().toStdString();
            if (c.after) c.after(d);
        };
        // The hook is set before the command so a modal form is handled while it is shown, and
        // cleared after.
        env->dialogs.onModal = act;
        c.open(*w);
        env->dialogs.onModal = nullptr;
        if (c.opened) {
            QDialog* d = c.opened(*w);
            ASSERT_NE(d, nullptr);
            act(d);
            // A form left open is closed after the checks so it does not carry into the next row.
            if (QDialog* still = c.opened(*w)) still->close();
        }
        // Fails the row if the form was never reached.
        EXPECT_TRUE(acted);
        fresh();
    }
}

} // namespace
