// Deleting and renaming the target of a button in place.
#include "buttons/buttoncontroller.h"
#include "buttons/targets.h"
#include "core/filezelnori.h"
#include "core/tooltip.h"
#include "fileops/cifile.h"
#include "fileops/filecontroller.h"
#include "fileops/newfile.h"
#include "platform/desktop/dialogs.h"
#include "platform/filesystem/errors.h"
#include "platform/filesystem/files.h"

namespace fileops {

using namespace core;

namespace {

const QString kDeleteTitle = QStringLiteral("ファイルの削除");
const QString kRenameTitle = QStringLiteral("名前の変更");
constexpr int kRefusal = plat::vbOKOnly | plat::vbCritical | plat::vbSystemModal;

// Why a rename to this name is refused, "" when the name can be used.
QString renameProblem(const QString& name, bool folder) {
    const QString problem = nameProblem(name, folder);
    if (!problem.isEmpty()) return problem;
    // "." and ".." name the folder itself or its parent, not a new name.
    if (name.count(u'.') == name.size()) return QStringLiteral("この名前は使えません。");
    return QString();
}

} // namespace

void FileController::Cdelfile_Click() {
    const int k = column_.selectedButton();
    if (!store_.page().valid(k)) return;
    const QString p = store_.page().path(k);
    if (plat::MsgBox(p + QStringLiteral("を削除します。よろしいですか？"),
                     plat::vbYesNo | plat::vbQuestion | plat::vbSystemModal, kDeleteTitle) != plat::vbYes)
        return;
    ShowTip(QString());
    try {
        const int a = plat::GetAttr(p);
        if (a & plat::vbDirectory)
            throw plat::RuntimeError(plat::ErrPathFileAccess, QStringLiteral("フォルダは削除できません。"));
        if (a & plat::vbReadOnly)
            throw plat::RuntimeError(plat::ErrPathFileAccess,
                                     QStringLiteral("読み取り専用のファイルは削除できません。"));
        plat::Kill(p);
    } catch (const plat::RuntimeError& e) {
        // The file is still there (or was never): its button stays.
        plat::MsgBox(p + QStringLiteral("を削除できませんでした。\r\n") + e.text(), kRefusal, kDeleteTitle);
        return;
    }
    column_.RemoveButton(k);
}

void FileController::rnm_Click() {
    const int k = column_.selectedButton();
    if (!store_.page().valid(k)) return;
    const QString old = store_.page().path(k);
    const QString name = fileNameOf(old);
    const QString folder = folderPartOf(old);
    if (folder.isEmpty() || name.isEmpty()) {
        // A drive's root or a path without a folder: nothing to rename.
        plat::MsgBox(old + QStringLiteral("の名前は変更できません。"), kRefusal, kRenameTitle);
        return;
    }
    const QString answer =
        plat::InputBox(folder + name + QStringLiteral("の変更名を入力してください"), kRenameTitle, name);
    if (answer.isEmpty()) return;
    if (hasLineBreak(answer)) {
        // The page file holds one value a line: the button could not keep such a name.
        plat::MsgBox(QStringLiteral("名前に改行が含まれているため、変更できません。"),
                     plat::vbOKOnly | plat::vbExclamation | plat::vbSystemModal, kRenameTitle);
        return;
    }
    const QString problem = renameProblem(answer, plat::FolderExists(old));
    if (!problem.isEmpty()) {
        plat::MsgBox(problem, plat::vbOKOnly | plat::vbExclamation | plat::vbSystemModal, kRenameTitle);
        return;
    }
    const QString renamed = folder + answer;
    if (renamed == old) return;
    try {
        plat::Name(old, renamed);
    } catch (const plat::RuntimeError& e) {
        // The file keeps its name, and the button its target.
        plat::MsgBox(old + QStringLiteral("の名前を変更できませんでした。\r\n") + e.text(), kRefusal,
                     kRenameTitle);
        return;
    }
    view_.report(store_.moveTarget(k, renamed));
}

} // namespace fileops
