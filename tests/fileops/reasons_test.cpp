// A change the file system refuses is told with its real reason, not as a bad name.
#include "../buttons/panelfixture.h"
#include "app/controllers.h"
#include "buttons/buttoncontroller.h"
#include "fileops/cifile.h"
#include "fileops/filecontroller.h"
#include "fileops/zokhen.h"
#include "pages/toolcontroller.h"
#include "platform/filesystem/errors.h"
#include "platform/filesystem/files.h"
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace btntest;
using testenv::u;

namespace {

// A file nobody may change, root included (the immutable flag), for as long as it lives.
class LockedFile {
  public:
    // Stores the path in the local 8-bit encoding that open() expects, then tries at once to set
    // the immutable flag; whether that worked is read from effective().
    explicit LockedFile(const QString& hostPath) : path_(QFile::encodeName(hostPath)) { set(true); }
    // Tries to clear the flag on destruction, so the test can delete the file afterwards; clearing
    // a flag that was never set changes nothing.
    ~LockedFile() { set(false); }
    // False when either flag change failed, for example when the process lacks the capability to
    // set immutable flags or the file system has no such flags.
    bool effective() const { return locked_; }

  private:
    // Toggles only the immutable bit; a failed open or ioctl leaves both the file and locked_ as
    // they were.
    void set(bool on) {
        const int fd = ::open(path_.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        int flags = 0;
        // The flags are read first and the new value is built from them, so any other attribute
        // flags the file already has are kept.
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            // locked_ follows the request only after the kernel accepted the change.
            if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0) locked_ = on;
        }
        ::close(fd);
    }
    QByteArray path_;
    bool locked_ = false;
};

// Each row gives an errno, how it is used, the reason expected and the error number; the text is
// the reason followed by the path in full-width parentheses, e.g. EROFS for a path gives
// "書き込みできません。（C:\A.TXT）" with ErrPathFileAccess.
TEST(ErrorReasons, PathErrorsNameWhatWentWrong) {
    using plat::ErrnoUse;
    const struct {
        int err;
        ErrnoUse use;
        const char* text;
        int number;
    } cases[] = {
        {EROFS, ErrnoUse::Path, "書き込みできません。", plat::ErrPathFileAccess},
        {EACCES, ErrnoUse::Path, "アクセスが拒否されました。", plat::ErrPathFileAccess},
        {EPERM, ErrnoUse::Path, "アクセスが拒否されました。", plat::ErrPathFileAccess},
        {EISDIR, ErrnoUse::Path, "同じ名前のフォルダがあります。", plat::ErrPathFileAccess},
        {ENOTEMPTY, ErrnoUse::Path, "同じ名前のフォルダがあります。", plat::ErrPathFileAccess},
        {EISDIR, ErrnoUse::File, "同じ名前のフォルダがあります。", plat::ErrPathFileAccess},
        // What the runtime's own text already says stays as it was.
        {EACCES, ErrnoUse::File, "書き込みできません。", plat::ErrPermissionDenied},
        {ENOENT, ErrnoUse::Path, "パスが見つかりません。", plat::ErrPathNotFound},
        {ENOSPC, ErrnoUse::Path, "ディスクの空き容量が不足しています。", plat::ErrDiskFull},
    };
    // Checks the number and the full text for every row; the same errno can yield different
    // numbers by use, as EACCES gives ErrPathFileAccess for a path but ErrPermissionDenied for a
    // file.
    for (const auto& c : cases) {
        // Labels any failure with the expected reason so the failing row can be found.
        SCOPED_TRACE(c.text);
        const plat::RuntimeError e = plat::errnoError(c.err, "C:\\A.TXT", c.use);
        EXPECT_EQ(e.number(), c.number);
        EXPECT_EQ(e.text(), u(c.text) + u("（C:\\A.TXT）"));
    }
}

// Named fixture over PanelTest for the real-file cases below.
class RealReasonTest : public PanelTest {};

// Each case sets up a refusal, runs one command on button 0 and checks that the last message
// starts with the command's own text, contains the real reason and never the invalid-name text.
TEST_F(RealReasonTest, RenameShredAttributesAndMoveSayWhyTheyFailed) {
    struct Case {
        const char* name;
        // The guard is held as shared_ptr<void> so guards of any type fit one field; null means
        // the refusal could not be set up here.
        std::function<std::shared_ptr<void>()> refuse; // what makes it fail
        std::function<void()> act;
        const char* told; // the start of the message
        const char* why;  // the reason in it
    };
    // Hands back the folder guard only if it took effect, so a file system that cannot be locked
    // shows as null.
    const auto lockFolder = [this]() -> std::shared_ptr<void> {
        auto lock = std::make_shared<testenv::ReadOnlyFolder>(env->host("C:\\DATA"));
        return lock->effective() ? lock : nullptr;
    };
    const auto lockFile = [this]() -> std::shared_ptr<void> {
        auto lock = std::make_shared<LockedFile>(env->host("C:\\DATA\\A.TXT"));
        return lock->effective() ? lock : nullptr;
    };
    // A folder named A.TXT in C:\DEST makes a copy or move of A.TXT there collide; the dummy int
    // only makes the result non-null, and the folder is removed with C:\DEST at the end of the
    // round.
    const auto sameNamedFolder = [this]() -> std::shared_ptr<void> {
        makeFolder("C:\\DEST\\A.TXT");
        return std::make_shared<int>(0);
    };
    // true builds a move and false a copy; both select button 0, type the destination into the
    // copy form and press its OK.
    const auto moveTo = [this](bool move) {
        return [this, move] {
            w->selBtn = 0;
            move ? fileops::filesOf(*w).Cidofile_Click() : fileops::filesOf(*w).Ccopyfile_Click();
            fileops::filesOf(*w).copyDialog()->SCopyName->setText("C:\\DEST\\");
            fileops::filesOf(*w).copyDialog()->ok_Click();
        };
    };
    const Case cases[] = {
        {"rename in a folder that may not change", lockFolder,
         [this] {
             // Queued so the rename prompt returns B.TXT.
             env->dialogs.inputAnswers = {QStringLiteral("B.TXT")};
             w->selBtn = 0;
             fileops::filesOf(*w).rnm_Click();
         },
         "C:\\DATA\\A.TXTの名前を変更できませんでした。", "アクセスが拒否されました。"},
        {"shredding in a folder that may not change", lockFolder,
         [this] {
             // Answers the delete confirmation with Yes so the delete is attempted.
             env->dialogs.msgAnswers = {plat::vbYes};
             w->selBtn = 0;
             fileops::filesOf(*w).Cdelfile_Click();
         },
         "C:\\DATA\\A.TXTを削除できませんでした。", "アクセスが拒否されました。"},
        {"attributes of a file that may not change", lockFile,
         [this] {
             // The attributes form is modal, so it is driven from the modal hook: click r, then
             // ok.
             env->dialogs.onModal = [](QDialog* d) {
                 auto* z = qobject_cast<fileops::zokhen*>(d);
                 ASSERT_NE(z, nullptr);
                 z->r->click();
                 z->ok->click();
             };
             w->selBtn = 0;
             fileops::filesOf(*w).Czoku_Click();
         },
         "C:\\DATA\\A.TXTの属性を変更できませんでした。", "アクセスが拒否されました。"},
        {"a move onto a folder of the same name", sameNamedFolder, moveTo(true),
         "ファイルの移動でエラーが発生しました。", "同じ名前のフォルダがあります。"},
        {"a copy onto a folder of the same name", sameNamedFolder, moveTo(false),
         "ファイルのコピーでエラーが発生しました。", "同じ名前のフォルダがあります。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A.TXT and C:\DEST are made again each round, because the end of each round deletes them.
        putButton(makeFile("C:\\DATA\\A.TXT", "a"));
        makeFolder("C:\\DEST");
        {
            // The guard lives only inside this block, so the lock is lifted before the checks and
            // before the cleanup that must delete the file.
            const std::shared_ptr<void> refusal = c.refuse();
            if (!refusal) {
                ADD_FAILURE() << "this file system cannot be locked here";
                // Skips the checks and cleanup of this case after recording the failure.
                continue;
            }
            c.act();
        }
        // Cleared so the attributes handler cannot fire in a later round.
        env->dialogs.onModal = nullptr;
        ASSERT_FALSE(messages().empty());
        const QString told = messages().back().text;
        EXPECT_TRUE(told.startsWith(u(c.told))) << told.toStdString();
        EXPECT_TRUE(told.contains(u(c.why))) << told.toStdString();
        EXPECT_FALSE(told.contains(u("パス名またはファイル名が無効です。"))) << told.toStdString();
        // The refused command must leave the file's content and button 0's path as they were.
        EXPECT_EQ(bytes("C:\\DATA\\A.TXT"), "a") << "the file stays";
        EXPECT_EQ(w->store.page().path(0), u("C:\\DATA\\A.TXT"));
        // A failed copy or move can leave the copy form open; it is closed so the next round
        // starts without it.
        if (fileops::filesOf(*w).copyDialog()) fileops::filesOf(*w).copyDialog()->close();
        QFile::remove(env->host("C:\\DATA\\A.TXT"));
        QDir(env->host("C:\\DEST")).removeRecursively();
        fresh();
    }
}

} // namespace
