// Names that are not plain files: a symbolic link under a name the user chose is replaced
// itself, never what it points to; a named pipe as a target is refused, not waited on.
#include "../buttons/panelfixture.h"
#include "app/controllers.h"
#include "buttons/buttoncontroller.h"
#include "fileops/cifile.h"
#include "fileops/filecontroller.h"
#include "fileops/newfile.h"
#include "fileops/skat.h"
#include "pages/toolcontroller.h"
#include "platform/filesystem/drives.h"
#include "platform/filesystem/files.h"
#include "platform/formats/richtext.h"
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <sys/stat.h>

using namespace btntest;
using testenv::u;

namespace {

// Fixture that makes C:\DATA the current folder and creates a victim file under C:\OTHER for links
// to point at. Tests require that the victim's bytes never change.
class LinkAndPipeTest : public PanelTest {
  protected:
    void SetUp() override {
        PanelTest::SetUp();
        makeFolder("C:\\DATA");
        plat::ChDir("C:\\DATA");
        victim = makeFile("C:\\OTHER\\dotfile", "victim's own\n");
    }
    // Makes the name a symbolic link to the victim, as another user might have left it.
    void linkToVictim(const QString& win) {
        const QString host = env->host(win);
        // Whatever is at the name is removed first, because symlink fails when the name already
        // exists. The relative target ../OTHER/dotfile resolves from the link's own folder, so it
        // reaches the victim only for names one level under the root, such as C:\DATA\....
        QFile::remove(host);
        ASSERT_EQ(::symlink("../OTHER/dotfile", QFile::encodeName(host).constData()), 0);
    }
    bool isLink(const QString& win) const {
        struct stat st {};
        // lstat does not follow the link, so this sees the link itself. It returns false when the
        // name is missing.
        return ::lstat(QFile::encodeName(env->host(win)).constData(), &st) == 0 && S_ISLNK(st.st_mode);
    }
    QString victim;
};

TEST_F(LinkAndPipeTest, ALinkUnderAChosenNameIsReplacedItselfAfterAQuestionThatSaysSo) {
    struct Case {
        const char* name;
        QString at;                // the name the user chooses
        std::function<void()> act; // makes the file there, answering Yes
    };
    // Drives the new-file dialog. Tab 0 types text into the rich text box and confirms the text
    // page; any other tab confirms the bitmap page.
    const auto newFile = [this](int tab) {
        env->dialogs.onModal = [tab](QDialog* d) {
            auto* f = qobject_cast<fileops::newfile*>(d);
            ASSERT_NE(f, nullptr);
            if (tab == 0) {
                QTest::keyClicks(f->RichText1, "typed");
                f->txok->click();
            } else {
                f->bmpok->click();
            }
        };
        fileops::filesOf(*w).Cnewfile_Click();
    };
    const Case cases[] = {
        {"a new document", u("C:\\DATA\\無題.txt"), [&] { newFile(0); }},
        {"a new bitmap", u("C:\\DATA\\無題.bmp"), [&] { newFile(1); }},
        {"a shortcut", u("C:\\DATA\\a.lnk"),
         [this] {
             env->dialogs.onModal = [](QDialog* d) {
                 auto* f = qobject_cast<fileops::Skat*>(d);
                 ASSERT_NE(f, nullptr);
                 f->Text1->setText("C:\\DATA");
                 f->Text2->setText("a.lnk");
                 f->ok->click();
             };
             w->selBtn = 0;
             fileops::filesOf(*w).Cshortkat_Click();
         }},
        {"the destination of a copy", u("C:\\DATA\\A.TXT"),
         [this] {
             w->selBtn = 0;
             fileops::filesOf(*w).Ccopyfile_Click();
             fileops::filesOf(*w).copyDialog()->SCopyName->setText("C:\\DATA\\");
             fileops::filesOf(*w).copyDialog()->ok_Click();
             fileops::filesOf(*w).copyDialog()->close();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        putButton(makeFile("C:\\SRC\\A.TXT", "source\n"));
        linkToVictim(c.at);
        // Yes answers the question about replacing the link. OK is queued for a further message
        // box the command may show.
        env->dialogs.msgAnswers = {plat::vbYes, plat::vbOK};
        c.act();
        env->dialogs.onModal = nullptr;
        ASSERT_FALSE(messages().empty());
        // The first message must be the link question, built by the same function for the chosen
        // name.
        EXPECT_EQ(messages()[0].text, plat::replaceLinkQuestion(c.at));
        EXPECT_EQ(bytes("C:\\OTHER\\dotfile"), "victim's own\n") << "what the link pointed to stays";
        // The name must now be a regular file with content rather than the link, and the victim is
        // unchanged.
        EXPECT_FALSE(isLink(c.at)) << "the link itself was replaced";
        EXPECT_TRUE(QFileInfo(env->host(c.at)).isFile());
        EXPECT_GT(QFileInfo(env->host(c.at)).size(), 0);

        // No to the question keeps the link and its target.
        linkToVictim(c.at);
        env->dialogs.messages.clear();
        env->dialogs.msgAnswers = {plat::vbNo};
        c.act();
        env->dialogs.onModal = nullptr;
        EXPECT_TRUE(isLink(c.at));
        EXPECT_EQ(bytes("C:\\OTHER\\dotfile"), "victim's own\n");
        // Removes the link and rebuilds the window before the next row.
        QFile::remove(env->host(c.at));
        fresh();
    }
}

TEST_F(LinkAndPipeTest, ANamedPipeAsATargetIsRefusedByTheCopyWithAMessage) {
    const QString pipe = "C:\\DATA\\pipe.lnk";
    // Opening a named pipe for reading blocks until a writer appears, so the commands must refuse
    // it rather than open it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(env->host(pipe)).constData(), 0644), 0);
    putButton(pipe);
    makeFolder("C:\\DEST");
    // The same refusal is required from copy and from move.
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        env->dialogs.messages.clear();
        w->selBtn = 0;
        move ? fileops::filesOf(*w).Cidofile_Click() : fileops::filesOf(*w).Ccopyfile_Click();
        fileops::filesOf(*w).copyDialog()->SCopyName->setText("C:\\DEST\\");
        fileops::filesOf(*w).copyDialog()->ok_Click();
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_TRUE(messages()[0].text.contains(u("通常のファイルではありません")))
            << messages()[0].text.toStdString();
        // Nothing arrives at the destination, and the button still points at the pipe.
        EXPECT_FALSE(exists("C:\\DEST\\pipe.lnk"));
        EXPECT_EQ(w->store.page().path(0), pipe);
    }
}

} // namespace
