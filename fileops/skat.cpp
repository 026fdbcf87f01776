/*
 * Makes a shortcut to one target path. The name field starts from shortcutSuggestion, and the
 * folder field follows the directory list, which in turn follows the drive list. ok_Click joins
 * folder and name, asks before replacing what is there, and calls SetShortcut.
 */
#include "skat.h"
#include "buttons/buttoncontroller.h"
#include "core/filezelnori.h"
#include "fileops/filecontroller.h"
#include "fileops/roriveda.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/filelists.h"
#include "platform/desktop/screen.h"
#include "platform/filesystem/drives.h"
#include "platform/filesystem/errors.h"
#include "platform/filesystem/files.h"
#include <QGridLayout>

namespace fileops {

// Traced: "C:\TOOLS\EDIT.EXE" is cut after the last backslash to "EDIT.EXE", and the dot at 4
// keeps "EDIT." and adds "lnk". A target with no backslash keeps its extension, so "EDIT.EXE"
// gives "EDIT.EXE.lnk".
QString shortcutSuggestion(const QString& target) {
    const qsizetype cut = target.lastIndexOf(u'\\');
    if (cut < 0) return target + QStringLiteral(".lnk");
    const QString name = target.mid(cut + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // A leading dot starts a name, not an extension.
    if (dot <= 0) return name + QStringLiteral(".lnk");
    return name.left(dot + 1) + QStringLiteral("lnk");
}

Skat::Skat(const QString& target, QWidget* parent) : QDialog(parent), target_(target) {
    setObjectName("Skat");
    Label1 = new QLabel(QStringLiteral("ショートカット名："), this);
    Text2 = new QLineEdit(this);
    Label2 = new QLabel(QStringLiteral("作成先フォルダ："), this);
    Text1 = new QLineEdit(this);
    Label3 = new QLabel(QStringLiteral("参照："), this);
    Dir1 = new plat::DirListBox(this);
    Label4 = new QLabel(QStringLiteral("ドライブ："), this);
    Drive1 = new plat::DriveListBox(this);
    ok = new QPushButton(QStringLiteral("作成"), this);
    no = new QPushButton(QStringLiteral("取消"), this);
    auto* g = new QGridLayout(this);
    g->addWidget(Label1, 0, 0, 1, 2);
    g->addWidget(Text2, 1, 0, 1, 2);
    g->addWidget(Label2, 2, 0, 1, 2);
    g->addWidget(Text1, 3, 0, 1, 2);
    g->addWidget(Label3, 4, 0, 1, 2);
    g->addWidget(Dir1, 5, 0, 1, 2);
    g->addWidget(Label4, 6, 0, 1, 2);
    g->addWidget(Drive1, 7, 0, 1, 2);
    g->addWidget(ok, 8, 0);
    g->addWidget(no, 8, 1);
    resize(plat::twipsToPx(4800), plat::twipsToPx(5400));
    core::CenterForm(this);

    // Load: the title names the target; the destination starts at the program's own folder.
    const QString name = target.mid(target.lastIndexOf(u'\\') + 1);
    // With no backslash lastIndexOf returns -1, so mid(0) puts the whole target in the title.
    setWindowTitle(name + QStringLiteral("のショートカット作成"));
    Text2->setText(shortcutSuggestion(target));
    const QString home = plat::AppPath();
    try {
        // Blocked so that setting the drive does not run Drive1_Change, which would move the
        // directory list and could show its error box during load.
        QSignalBlocker block(Drive1);
        Drive1->setDrive(home.left(2));
        Dir1->setPath(home);
    } catch (const plat::RuntimeError&) {
        // the lists stay on the current folder
    }
    // Runs also when the try failed, so the field starts with the folder the list really shows.
    Text1->setText(Dir1->path());

    // Only the list writes Text1. A typed path is not checked against the list, and ok_Click uses
    // Text1 as it stands.
    connect(Dir1, &plat::DirListBox::Change, this, [this] { Dir1_Change(); });
    connect(Drive1, &plat::DriveListBox::Change, this, [this] { Drive1_Change(); });
    connect(ok, &QPushButton::clicked, this, [this] { ok_Click(); });
    connect(no, &QPushButton::clicked, this, [this] { no_Click(); });
    plat::setReturnKeys(this, {{this, ok}});
}

void Skat::Dir1_Change() {
    Text1->setText(Dir1->path());
}

void Skat::Drive1_Change() {
    try {
        Dir1->setPath(Drive1->drive());
    } catch (const plat::RuntimeError&) {
        plat::MsgBox(QStringLiteral("デバイスが準備されていません"), plat::vbOKOnly | plat::vbCritical,
                     QStringLiteral("エラー"));
        // The drive list goes back to the drive of the folder still shown.
        QSignalBlocker block(Drive1);
        // The blocker keeps this reset from calling Drive1_Change again. A second failure is
        // ignored.
        try {
            Drive1->setDrive(Dir1->path());
        } catch (const plat::RuntimeError&) {
        }
    }
}

void Skat::ok_Click() {
    QString folder = Text1->text();
    // The separator lets the parts be joined: "C:\WORK" and "EDIT.lnk" give "C:\WORK\EDIT.lnk".
    if (!folder.endsWith(u'\\')) folder += u'\\';
    // Compared without case, so "EDIT.LNK" stays and "EDIT" becomes "EDIT.lnk". The name is
    // written back into the field even if the user then declines.
    if (Text2->text().right(4).toLower() != QLatin1String(".lnk")) Text2->setText(Text2->text() + ".lnk");
    const QString link = folder + Text2->text();
    // A file already there is replaced only when the user agrees.
    const int attributes = plat::GetAttrOr(link, -1);
    // An existing shortcut and any other existing entry that is not a folder each get a question.
    // A folder, or a path whose attributes read as -1, goes on without asking.
    if (plat::IsLink(link)) {
        if (plat::MsgBox(plat::replaceLinkQuestion(link), plat::vbYesNo | plat::vbQuestion,
                         QStringLiteral("確認")) != plat::vbYes)
            return;
    } else if (attributes >= 0 && !(attributes & plat::vbDirectory)) {
        const int answer = plat::MsgBox(link + QStringLiteral(" は既に存在します。\n上書きしますか？"),
                                        plat::vbYesNo | plat::vbQuestion, QStringLiteral("確認"));
        if (answer != plat::vbYes) return;
    }
    // A failure is reported, but the dialog still closes through accept below.
    if (SetShortcut(link, target_) == 0) {
        plat::MsgBox(QStringLiteral("ショートカットの作成に失敗しました"),
                     plat::vbOKOnly | plat::vbSystemModal, QStringLiteral("エラー"));
    }
    accept();
}

void Skat::no_Click() {
    reject();
}

void FileController::Cshortkat_Click() {
    fileops::Skat form(store_.page().path(column_.selectedButton()), column_.dialogParent());
    plat::dialogs().showModal(&form);
}

} // namespace fileops
