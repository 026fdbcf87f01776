// Copying and moving a button's target into another folder.
#include "cifile.h"
#include "buttons/buttoncontroller.h"
#include "buttons/targets.h"
#include "core/filezelnori.h"
#include "fileops/filecontroller.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/filelists.h"
#include "platform/desktop/screen.h"
#include "platform/filesystem/drives.h"
#include "platform/filesystem/errors.h"
#include "platform/filesystem/files.h"

namespace fileops {

using namespace core;

namespace {

// Titles of the closing message boxes: kDone after a finished copy or move, kFailed for the
// message fail() shows.
const QString kDone = QStringLiteral("終了確認");
const QString kFailed = QStringLiteral("失敗確認");
// Compact, the dialog ends below the OK row (1440 + 420 = 1860 twips) and above the list captions
// at 2130, so the captions and lists are cut off until san_Click enlarges it.
constexpr int kWidth = 5964;         // client width, twips
constexpr int kCompactHeight = 2052; // client height while the lists are covered
constexpr int kDirTop = 2832;        // top of the folder list
// The expanded height is twice the folder list's top, frame included; the frame of a fixed
// dialog takes about this much of it.
constexpr int kFrame = 390;

// Places a control by twips.
void place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(plat::twipsToPx(left), plat::twipsToPx(top), plat::twipsToPx(width),
                   plat::twipsToPx(height));
}

// Both name one folder, as the drives resolve them.
bool sameFolder(const QString& a, const QString& b) {
    // The texts are compared first, case-insensitively after plat::fullPath; plat::SameEntry is
    // asked only when they differ, so two spellings of one folder still count as the same.
    return plat::fullPath(a).compare(plat::fullPath(b), Qt::CaseInsensitive) == 0 || plat::SameEntry(a, b);
}

} // namespace

// One backslash is added, and only when missing; an empty string becomes a lone backslash.
QString withBackslash(const QString& folder) {
    return folder.endsWith(u'\\') ? folder : folder + u'\\';
}

// Cuts the length of fileNameOf(path) off the end, so it depends on that name being the tail of
// path: C:\DATA\a.txt (13 characters) less a.txt (5) leaves C:\DATA\.
QString folderPartOf(const QString& path) {
    return path.left(path.size() - fileNameOf(path).size());
}

CIFile::CIFile(FileController* owner, QWidget* parent) : QDialog(parent), owner_(owner) {
    setObjectName("CIFile");
    setWindowTitle(QStringLiteral("ファイルの"));
    cap = new QLabel(QStringLiteral("コピー先のパスを入力して下さい"), this);
    MCopyCap = new QLabel(QStringLiteral("MCopyCap"), this);
    MCopyName = new QLabel(QStringLiteral("MCopyName"), this);
    MCopyName->setObjectName("MCopyName");
    SCopyCap = new QLabel(QStringLiteral("SCopyCap"), this);
    SCopyName = new QLineEdit(this);
    SCopyName->setObjectName("SCopyName");
    san = new QPushButton(QStringLiteral("参照"), this);
    san->setObjectName("san");
    ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName("ok");
    no = new QPushButton(QStringLiteral("CANCEL"), this);
    no->setObjectName("no");
    Label1 = new QLabel(QStringLiteral("フォルダ名："), this);
    Label2 = new QLabel(QStringLiteral("ファイル名："), this);
    Drive1 = new plat::DriveListBox(this);
    Drive1->setObjectName("Drive1");
    Dir1 = new plat::DirListBox(this);
    Dir1->setObjectName("Dir1");
    File1 = new plat::FileListBox(this);
    File1->setObjectName("File1");
    File1->setSelectionMode(QAbstractItemView::NoSelection); // only shows what the folder holds

    place(cap, 120, 90, 5700, 270);
    place(MCopyCap, 120, 450, 1900, 270);
    MCopyName->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    place(MCopyName, 2040, 420, 3800, 330);
    place(SCopyCap, 120, 870, 1900, 270);
    place(SCopyName, 2040, 840, 3800, 330);
    place(san, 2040, 1440, 1150, 420);
    place(ok, 3365, 1440, 1150, 420);
    place(no, 4690, 1440, 1150, 420);
    place(Label1, 120, 2130, 2700, 270);
    place(Label2, 3000, 2130, 2840, 270);
    place(Drive1, 120, 2430, 2760, 330);
    place(Dir1, 120, kDirTop, 2760, 2320);
    place(File1, 3000, 2430, 2840, 2722);

    // Starts compact; only san_Click gives it the expanded height, and nothing shrinks it back
    // while it lives.
    setFixedSize(plat::twipsToPx(kWidth), plat::twipsToPx(kCompactHeight));
    // close() then deletes the dialog and FileController's QPointer to it turns null, so the next
    // copy or move command builds a fresh one.
    setAttribute(Qt::WA_DeleteOnClose);
    const QSize s = plat::screenSizePx();
    // Centred vertically for the expanded height, 2 × 2832 − 390 = 5274 twips, so the dialog opens
    // above centre while compact and is centred once expanded.
    move((s.width() - width()) / 2, (s.height() - plat::twipsToPx(2 * kDirTop - kFrame)) / 2);

    connect(Drive1, &plat::DriveListBox::Change, this, [this] { Drive1_Change(); });
    connect(Dir1, &plat::DirListBox::Change, this, [this] { Dir1_Change(); });
    connect(san, &QPushButton::clicked, this, [this] { san_Click(); });
    connect(ok, &QPushButton::clicked, this, [this] { ok_Click(); });
    connect(no, &QPushButton::clicked, this, [this] { no_Click(); });
    plat::setReturnKeys(this, {{this, ok}});
    // Another page, or buttons that moved up: the button the dialog stands for is gone.
    connect(owner, &FileController::buttonsShifted, this, &QDialog::reject);
    Form_Load();
}

void CIFile::Form_Load() {
    // The destination starts as the list's current folder with a trailing backslash.
    SCopyName->setText(withBackslash(Dir1->path()));
    File1->setPath(Dir1->path());
}

bool CIFile::moving() const {
    // Read afresh on every call, so the title words and the operation in ok_Click follow the last
    // openCopyDialog.
    return owner_->moveMode;
}

QString CIFile::word() const {
    return moving() ? QStringLiteral("移動") : QStringLiteral("コピー");
}

void CIFile::Open() {
    // Runs on every open, also when the dialog is already showing: the button is taken from the
    // selection now, and an invalid one leaves the source label empty.
    copyBtn = owner_->column().selectedButton();
    setWindowTitle(QStringLiteral("ファイルの") + word());
    MCopyCap->setText(word() + QStringLiteral("するファイル名"));
    MCopyName->setText(owner_->store().page().valid(copyBtn) ? owner_->store().page().path(copyBtn)
                                                             : QString());
    SCopyCap->setText(word() + QStringLiteral("先フォルダ"));
    cap->setText(word() + QStringLiteral("先のパスを入力して下さい"));
}

void CIFile::Drive1_Change() {
    plat::followDrive(Drive1, Dir1);
}

void CIFile::Dir1_Change() {
    try {
        File1->setPath(Dir1->path());
    } catch (const plat::RuntimeError&) {
        // a folder that went away meanwhile: the list keeps what it showed
    }
    // The field follows every folder change, replacing what was typed, even when the file list
    // could not be refreshed.
    SCopyName->setText(withBackslash(Dir1->path()));
}

void CIFile::san_Click() {
    try {
        const QString typed = SCopyName->text();
        // The first two characters are taken as the drive, e.g. D: from D:\WORK; an error here
        // leaves the lists part-way, but the dialog still expands.
        Drive1->setDrive(typed.left(2));
        Dir1->setPath(withBackslash(typed));
    } catch (const plat::RuntimeError&) {
        // a drive or folder that is not there: the lists show what they could reach
    }
    expanded_ = true;
    // 2 × 2832 − 390 = 5274 twips, room for both lists, which end at 2832 + 2320 = 5152.
    setFixedSize(plat::twipsToPx(kWidth), plat::twipsToPx(2 * kDirTop - kFrame));
}

void CIFile::fail(const QString& why) {
    // Built from the window title, so it names copy or move; why, when given, goes on a second
    // line.
    QString text = windowTitle() + QStringLiteral("でエラーが発生しました。");
    if (!why.isEmpty()) text += QStringLiteral("\r\n") + why;
    plat::MsgBox(text, plat::vbOKOnly | plat::vbSystemModal, kFailed);
    close();
}

void CIFile::retarget(const QString& source, const QString& dest) {
    // copyBtn is used only while it still holds source; otherwise the page is searched by path,
    // and a negative result leaves every button as it was although the file has moved.
    int k = copyBtn;
    // The buttons may have traded places since the dialog opened: follow the target.
    if (!owner_->store().page().valid(k) || owner_->store().page().path(k) != source)
        k = owner_->store().page().find(source);
    if (k < 0) return;
    owner_->view().report(owner_->store().moveTarget(k, dest));
}

void CIFile::ok_Click() {
    // The source is the path Open showed, not re-read from the store.
    const QString source = MCopyName->text();
    const QString name = fileNameOf(source);
    const QString typed = SCopyName->text().trimmed();
    if (typed.isEmpty()) {
        plat::MsgBox(word() + QStringLiteral("先のフォルダを入力して下さい。"),
                     plat::vbOKOnly | plat::vbExclamation | plat::vbSystemModal, windowTitle());
        return;
    }
    const QString folder = withBackslash(typed);
    try {
        // Source and target are each resolved once for the whole copy or move.
        const plat::Location sourceAt = plat::resolve(source);
        // A folder as source is refused by throwing, which ends in fail() and closes the dialog.
        if (plat::GetAttr(sourceAt) & plat::vbDirectory)
            throw plat::RuntimeError(plat::ErrPathFileAccess,
                                     QStringLiteral("フォルダは") + word() + QStringLiteral("できません。"));
        if (moving() && hasLineBreak(folder)) {
            // The button would name a path its page file cannot hold on one line.
            plat::MsgBox(QStringLiteral("移動先のフォルダ名に改行が含まれているため、移動できません。"),
                         plat::vbOKOnly | plat::vbCritical | plat::vbSystemModal, windowTitle());
            return;
        }
        // Both sides end in a backslash here, so the comparison is like for like.
        if (sameFolder(folderPartOf(source), folder)) {
            // The file would be put onto itself.
            plat::MsgBox(
                word() + QStringLiteral("先が元のファイルと同じフォルダです。別のフォルダを指定して下さい。"),
                plat::vbOKOnly | plat::vbCritical | plat::vbSystemModal, windowTitle());
            return;
        }
        if (!plat::FolderExists(folder)) {
            if (plat::MsgBox(QStringLiteral("指定されたフォルダは存在しません。フォルダを作成しますか？"),
                             plat::vbYesNo | plat::vbQuestion | plat::vbSystemModal,
                             QStringLiteral("フォルダの新規作成確認")) != plat::vbYes)
                return;
            plat::MkDir(folder.chopped(1));
        }
        const QString dest = folder + name;
        const plat::Location destAt = plat::resolve(dest);
        // -1 stands for no entry at all; a link is asked about first, a plain file next, and an
        // existing folder of that name gets no question.
        const int existing = plat::GetAttrOr(destAt, -1);
        if (plat::IsLink(destAt)) {
            if (plat::MsgBox(plat::replaceLinkQuestion(dest),
                             plat::vbYesNo | plat::vbQuestion | plat::vbSystemModal,
                             QStringLiteral("ファイルの上書き確認")) != plat::vbYes)
                return;
        } else if (existing >= 0 && !(existing & plat::vbDirectory)) {
            if (plat::MsgBox(QStringLiteral("同名のファイルが存在します。上書きしますか？"),
                             plat::vbYesNo | plat::vbQuestion | plat::vbSystemModal,
                             QStringLiteral("ファイルの上書き確認")) != plat::vbYes)
                return;
        }
        if (moving()) {
            // An empty result means the move finished; any text is what kept the source in place.
            const QString kept = plat::MoveFile(sourceAt, destAt);
            if (!kept.isEmpty()) {
                // Copied, but the source could not go: the button stays with the source.
                fail(dest + QStringLiteral("にコピーしましたが、元のファイルを削除できませんでした。\r\n") +
                     kept);
                return;
            }
            // Only a move re-points a button; a copy leaves the button with its source.
            retarget(source, dest);
            plat::MsgBox(QStringLiteral("ファイルの移動が終了しました。\r\n") + source +
                             QStringLiteral(" >> ") + dest,
                         plat::vbOKOnly | plat::vbSystemModal, kDone);
        } else {
            plat::FileCopyWhole(sourceAt, destAt);
            plat::MsgBox(QStringLiteral("ファイルのコピーが終了しました。　") + dest,
                         plat::vbOKOnly | plat::vbSystemModal, kDone);
        }
    } catch (const plat::RuntimeError& e) {
        // Any plat::RuntimeError, from resolving to copying, ends the dialog through fail().
        fail(e.text());
        return;
    }
    // Reached only after a finished copy or move; the returns after a warning or a No keep the
    // dialog open for another try.
    owner_->moveMode = false;
    close();
}

void CIFile::no_Click() {
    close();
}

// ---- the menu commands ----

void FileController::openCopyDialog(bool move) {
    // Nothing opens unless the selected button is valid on the page.
    if (!store_.page().valid(column_.selectedButton())) return;
    // Set before Open so the title and labels use the new mode.
    moveMode = move;
    // An open dialog is reused and re-targeted instead of a second one being made.
    if (!copyDialog_) copyDialog_ = new CIFile(this, column_.dialogParent());
    copyDialog_->Open();
    plat::dialogs().showModeless(copyDialog_);
}

void FileController::Ccopyfile_Click() {
    openCopyDialog(false);
}

void FileController::Cidofile_Click() {
    openCopyDialog(true);
}

} // namespace fileops
