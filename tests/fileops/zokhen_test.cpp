// The attribute dialog opened from the button menu.
#include "../buttons/panelfixture.h"
#include "fileops/zokhen.h"
#include "platform/filesystem/files.h"
#include "support/storeedit.h"
#include <QFile>
#include <sys/stat.h>
#include <sys/xattr.h>

using namespace btntest;

namespace {

using testenv::u;

// SetUp finds out whether the test home folder accepts user extended attributes, because some
// tests need them to store attributes and skip without them.
class ZokhenTest : public PanelTest {
  protected:
    void SetUp() override {
        PanelTest::SetUp();
        // An empty probe file gets one user attribute. The result alone sets xattrs, and the probe
        // is removed either way.
        const QString probe = env->home() + "/xattr-probe";
        testenv::writeFile(probe, "");
        xattrs = ::setxattr(QFile::encodeName(probe).constData(), "user.probe", "1", 1, 0) == 0;
        QFile::remove(probe);
    }

    // Opens the dialog for button 0; act works in it. Returns the marks it opened with
    // ("rhsa" letters) and whether it was still open after act.
    std::pair<QString, bool> dialog(const std::function<void(fileops::zokhen*)>& act) {
        QString marks;
        bool open = false;
        // The hook runs while the dialog is modal. It reads the boxes in r, h, s, a order, so
        // marks always come out in "rhsa" order, and open is taken after act.
        env->dialogs.onModal = [&](QDialog* d) {
            auto* z = qobject_cast<fileops::zokhen*>(d);
            ASSERT_NE(z, nullptr);
            EXPECT_EQ(z->windowTitle(), u("属性の変更"));
            for (QCheckBox* c : {z->r, z->h, z->s, z->a})
                if (c->isChecked()) marks += c->objectName();
            act(z);
            open = z->isVisible();
        };
        w->selBtn = 0;
        w->Czoku->trigger();
        // The hook captures marks and open by reference, so it is dropped before they go out of
        // scope.
        env->dialogs.onModal = nullptr;
        return {marks, open};
    }

    bool xattrs = false;
};

TEST_F(ZokhenTest, MarksFromTheAttributesAndWritesExactlyTheMarkedBits) {
    if (!xattrs) GTEST_SKIP() << "no user extended attributes here";
    struct Case {
        const char* name;
        bool folder;
        int before;
        const char* marks; // marked when the dialog opens
        const char* click; // boxes clicked before OK
        int after;
    };
    // Worked from the table: h is 2 (0 → 2), a is 32 (4 → 36), and r plus s is 5 (39 → 34), so r
    // is 1. The folder bit 16 is never shown. Hidden folder 18 therefore opens unmarked, and OK
    // after clicking a writes 16 + 32 = 48, dropping the 2.
    const Case cases[] = {
        {"ra.txt", false, 33, "ra", "", 33},      {"none.txt", false, 0, "", "h", 2},
        {"all.txt", false, 39, "rhsa", "rs", 34}, {"sys.txt", false, 4, "s", "a", 36},
        {"plain", true, 16, "", "", 16},   // a folder: nothing marked, its folder bit stays
        {"hidden", true, 18, "", "a", 48}, // a hidden folder: unmarked, OK clears the hidden bit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QStringLiteral("C:\\DATA\\") + c.name;
        c.folder ? makeFolder(path) : makeFile(path);
        // The starting attributes are checked first, so a failed setup is not mistaken for a
        // dialog fault.
        plat::SetAttr(path, c.before);
        ASSERT_EQ(plat::GetAttr(path), c.before);
        testenv::setButtonCount(w->store, 0);
        w->btn[0]->hide();
        putButton(path);
        const auto [marks, open] = dialog([&](fileops::zokhen* z) {
            // Each letter in click names a box by its object name, and each click toggles that box
            // once.
            for (const char* k = c.click; *k; ++k)
                z->findChild<QCheckBox*>(QString(QChar(*k)))->click();
            z->ok->click();
        });
        EXPECT_EQ(marks, c.marks);
        EXPECT_FALSE(open);
        EXPECT_EQ(plat::GetAttr(path), c.after);
    }
    // No case, including the folders, may show any message.
    EXPECT_TRUE(messages().empty());
}

// Two boxes are toggled and then cancelled. The file must keep 33, and marks still reflect the
// state at opening.
TEST_F(ZokhenTest, CancelChangesNothing) {
    const QString path = makeFile("C:\\DATA\\ro.txt");
    plat::SetAttr(path, 33);
    putButton(path);
    const auto [marks, open] = dialog([](fileops::zokhen* z) {
        z->r->click();
        z->h->click();
        z->no->click();
    });
    EXPECT_EQ(marks, "ra");
    EXPECT_FALSE(open);
    EXPECT_EQ(plat::GetAttr(path), 33);
}

// A missing target gets an error box in place of the dialog, and the attempt must not create the
// file.
TEST_F(ZokhenTest, AVanishedTargetIsReportedWithoutADialog) {
    putButton("C:\\DATA\\gone.txt");
    w->selBtn = 0;
    w->Czoku->trigger();
    EXPECT_TRUE(env->dialogs.modalForms.empty());
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, u("C:\\DATA\\gone.txtが見つかりません。"));
    EXPECT_EQ(messages()[0].title, u("属性の変更"));
    EXPECT_EQ(messages()[0].style, plat::vbOKOnly | plat::vbCritical);
    EXPECT_FALSE(exists("C:\\DATA\\gone.txt"));
}

// The file vanishes after the dialog opened. OK then reports the failure, leaves the dialog open
// and does not recreate the file.
TEST_F(ZokhenTest, ATargetDeletedWhileTheDialogIsOpenIsReportedAndNotMade) {
    const QString path = makeFile("C:\\DATA\\brief.txt");
    putButton(path);
    const auto [marks, open] = dialog([&](fileops::zokhen* z) {
        QFile::remove(env->host(path));
        z->h->click();
        z->ok->click();
    });
    EXPECT_TRUE(open);
    ASSERT_EQ(messages().size(), 1u);
    // Only the start is fixed, because the reason after it comes from the file system.
    EXPECT_TRUE(messages()[0].text.startsWith(path + u("の属性を変更できませんでした。")));
    EXPECT_FALSE(exists(path));
}

TEST_F(ZokhenTest, AFileSystemWithoutExtendedAttributesRefusesHiddenAndChangesNothing) {
    // The process file system keeps no user extended attributes.
    struct stat st {};
    // The test needs /proc/self/comm to exist and be owner-writable, since the dialog writes to
    // it.
    if (::stat("/proc/self/comm", &st) != 0 || !(st.st_mode & S_IWUSR))
        GTEST_SKIP() << "no writable /proc/self/comm here";
    const QString comm = "Z:\\proc\\self\\comm";
    putButton(comm);
    const auto [marks, open] = dialog([](fileops::zokhen* z) {
        z->h->click();
        z->ok->click();
    });
    // Only a is marked at opening. After the refused hidden bit the attributes stay plain archive,
    // and the dialog stays open.
    EXPECT_EQ(marks, "a");
    EXPECT_TRUE(open); // the user may choose again or cancel
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].title, u("属性の変更"));
    EXPECT_TRUE(messages()[0].text.contains(u("隠しファイル"))) << messages()[0].text.toStdString();
    EXPECT_EQ(plat::GetAttr(comm), plat::vbArchive);
}

} // namespace
