// The properties dialog opened from the button menu.
#include "../buttons/panelfixture.h"
#include "pages/propet.h"
#include "platform/filesystem/files.h"
#include <QFile>
#include <sys/xattr.h>

using namespace btntest;

namespace {

using testenv::u;

// opened stays false when the properties dialog never appears, so callers can tell a missing
// dialog from empty texts.
struct Shown {
    bool opened = false;
    QString title, name, path, assoc, icon, date, size, attr;
    bool picture = false;
};

class PropetTest : public PanelTest {
  protected:
    // Opens the properties of button k from the menu item and reads the dialog.
    Shown show(int k) {
        Shown s;
        env->dialogs.onModal = [&](QDialog* d) {
            auto* p = qobject_cast<pages::propet*>(d);
            ASSERT_NE(p, nullptr);
            // The texts are copied while the dialog is open because it is gone once show returns;
            // the values follow Shown's field order.
            s = {true,
                 p->windowTitle(),
                 p->Pname->text(),
                 p->Pfname->text(),
                 p->Pkanname->text(),
                 p->Piconame->text(),
                 p->Pdate->text(),
                 p->Psize->text(),
                 p->Pzoksei->text(),
                 !p->Picture1->pixmap().isNull()};
            p->ok->click();
            EXPECT_FALSE(p->isVisible());
        };
        // selBtn chooses the button the menu item acts on.
        w->selBtn = k;
        w->prop->trigger();
        // The handler is cleared because it refers to the local s, which ends when show returns.
        env->dialogs.onModal = nullptr;
        return s;
    }
    // Sets the modification time of the host file behind a Windows path.
    void setTime(const QString& win, const QDateTime& t) {
        QFile f(env->host(win));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(t, QFileDevice::FileModificationTime));
    }
};

TEST_F(PropetTest, AReadOnlyFileShowsItsFacts) {
    const QString path = makeFile("C:\\DATA\\memo.txt", QByteArray(1536, 'x'));
    setTime(path, QDateTime(QDate(1998, 4, 1), QTime(9, 5, 0)));
    // Read-only plus archive gives two attribute words joined by ・.
    plat::SetAttr(path, plat::vbReadOnly | plat::vbArchive);
    putButton(path, u("メモ"));
    QPixmap pic(32, 32);
    pic.fill(Qt::red);
    // A picture on the button is what makes Picture1 non-empty.
    w->btn[0]->setPicture(pic);

    const Shown s = show(0);
    ASSERT_TRUE(s.opened);
    EXPECT_EQ(s.title, u("メモのプロパティ"));
    EXPECT_EQ(s.name, u("メモ"));
    EXPECT_EQ(s.path, path);
    EXPECT_EQ(s.assoc, fixtureEditor().scriptWin());
    EXPECT_EQ(s.icon, shellLibrary());
    EXPECT_EQ(s.date, "1998/04/01 9:05:00");
    // 1536 bytes is exactly 1.5 KB, shown without a trailing zero.
    EXPECT_EQ(s.size, u(" 1.5KB ( 1536ﾊﾞｲﾄ)"));
    EXPECT_EQ(s.attr, u("読み取り専用・アーカイブファイル"));
    EXPECT_TRUE(s.picture);
    EXPECT_EQ(env->dialogs.modalForms, std::vector<QString>{"propet"});
}

// A plain folder shows フォルダ as its title stem, name and attribute instead of its button caption.
TEST_F(PropetTest, APlainFolderIsTitledFolder) {
    const QString path = makeFolder("C:\\DATA\\Work");
    putButton(path, u("仕事"));
    const Shown s = show(0);
    EXPECT_EQ(s.title, u("フォルダのプロパティ"));
    EXPECT_EQ(s.name, u("フォルダ"));
    EXPECT_EQ(s.attr, u("フォルダ"));
    EXPECT_EQ(s.assoc, "");
    EXPECT_EQ(s.path, path);
}

TEST_F(PropetTest, AFolderWithMoreThanTheFolderBitKeepsItsCaption) {
    const QString path = makeFolder("C:\\DATA\\Arc");
    const QByteArray host = QFile::encodeName(env->host(path));
    // The extended attribute adds the archive bit, so GetAttr gives 48, folder 16 plus archive 32;
    // where such attributes are not supported, the test is skipped.
    if (::setxattr(host.constData(), "user.DOSATTRIB", "0x20", 4, 0) != 0)
        GTEST_SKIP() << "no user extended attributes here";
    ASSERT_EQ(plat::GetAttr(path), 48);
    putButton(path, u("書庫"));
    const Shown s = show(0);
    EXPECT_EQ(s.title, u("書庫のプロパティ"));
    EXPECT_EQ(s.name, u("書庫"));
    // With more than the folder bit set, the attribute text is empty and the caption is kept.
    EXPECT_EQ(s.attr, "");
}

TEST_F(PropetTest, AVanishedTargetShowsNothingOfTheTargetShownBefore) {
    putButton(makeFile("C:\\DATA\\big.txt", QByteArray(2097152, 'x')), "big");
    putButton("C:\\DATA\\gone.txt", "gone");
    // A large file is shown first so that the checks below prove none of its values carry over to
    // the missing target.
    const Shown before = show(0);
    EXPECT_EQ(before.size, u(" 2MB ( 2097152ﾊﾞｲﾄ)"));

    const Shown s = show(1);
    ASSERT_TRUE(s.opened);
    EXPECT_EQ(s.title, u("goneのプロパティ"));
    EXPECT_EQ(s.name, "gone");
    EXPECT_EQ(s.path, "C:\\DATA\\gone.txt");
    EXPECT_EQ(s.icon, shellLibrary());
    EXPECT_EQ(s.assoc, "");
    EXPECT_EQ(s.date, "");
    EXPECT_EQ(s.size, "");
    EXPECT_EQ(s.attr, "");
    // A missing target shows empty facts but raises no message box.
    EXPECT_TRUE(messages().empty());
}

} // namespace
