/*
 * A dialog that registers a folder. Choosing a drive moves the folder list, and a click in the
 * folder list copies that path into the text field. The add button checks the typed path and
 * passes it to the owner's registerFolder. A missing or refused folder clears the text and leaves
 * the dialog open; a success grows the panel and accepts.
 */
#include "infold.h"
#include "buttons/buttoncontroller.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/filelists.h"
#include "platform/desktop/screen.h"
#include "platform/filesystem/drives.h"
#include "platform/filesystem/errors.h"
#include "platform/filesystem/files.h"
#include "platform/formats/icons.h"
#include <QGridLayout>

namespace buttons {

using namespace core;

InFold::InFold(ButtonController* owner, QWidget* parent) : QDialog(parent), owner_(owner) {
    setObjectName("InFold");
    setWindowTitle(QStringLiteral("ボタンの登録（フォルダ）"));
    Label2 = new QLabel(QStringLiteral("追加するフォルダ名："), this);
    Text1 = new QLineEdit(this);
    Label1 = new QLabel(QStringLiteral("フォルダ先パス："), this);
    Dir1 = new plat::DirListBox(this);
    Drive1 = new plat::DriveListBox(this);
    ok = new QPushButton(QStringLiteral("追加"), this);
    no = new QPushButton(QStringLiteral("取消"), this);
    auto* g = new QGridLayout(this);
    g->addWidget(Label2, 0, 0, 1, 2);
    g->addWidget(Text1, 1, 0, 1, 2);
    g->addWidget(Label1, 2, 0, 1, 2);
    g->addWidget(Dir1, 3, 0, 1, 2);
    g->addWidget(Drive1, 4, 0, 1, 2);
    g->addWidget(ok, 5, 0);
    g->addWidget(no, 5, 1);
    resize(plat::twipsToPx(4800), plat::twipsToPx(4800));
    connect(Drive1, &plat::DriveListBox::Change, this, [this] { Drive1_Change(); });
    connect(Dir1, &plat::DirListBox::Click, this, [this] { Dir1_Click(); });
    connect(ok, &QPushButton::clicked, this, [this] { ok_Click(); });
    connect(no, &QPushButton::clicked, this, [this] { no_Click(); });
    plat::setReturnKeys(this, {{this, ok}});
    // Load: centred, the text shows the open folder.
    const QSize s = plat::screenSizePx();
    move((s.width() - width()) / 2, (s.height() - height()) / 2);
    // The text starts with the folder list's current path, so pressing add at once registers that
    // folder.
    Text1->setText(Dir1->path());
}

void InFold::Drive1_Change() {
    try {
        // A drive that cannot be read raises an error, which is shown in a message box here
        // instead of leaving the handler.
        Dir1->setPath(Drive1->drive());
    } catch (const plat::RuntimeError& e) {
        plat::MsgBox(e.text(), plat::vbOKOnly | plat::vbExclamation, QStringLiteral("ファイルエラー"));
    }
}

void InFold::Dir1_Click() {
    // An index at or past listCount is ignored, and the text keeps what it had.
    if (Dir1->listIndex() < Dir1->listCount()) Text1->setText(Dir1->list(Dir1->listIndex()));
}

void InFold::no_Click() {
    reject();
}

void InFold::ok_Click() {
    try {
        QString t = Text1->text();
        // A folder typed as Linux names it ("/home/me/Documents") is taken in its Windows form.
        if (t.startsWith(u'/')) {
            // Trailing slashes are removed but the root is kept: "/home/me/" becomes "/home/me",
            // and "/" stays "/".
            while (t.size() > 1 && t.endsWith(u'/'))
                t.chop(1);
            t = plat::windowsPath(t);
            Text1->setText(t);
        }
        // A path that ends in a backslash is neither registered nor closed; the dialog just stays
        // open.
        if (t.endsWith('\\')) return;
        // Empty text acts as a cancel and closes the dialog.
        if (t.isEmpty()) {
            reject();
            return;
        }
        if (!plat::FolderExists(t)) {
            plat::MsgBox(QStringLiteral("指定されたフォルダは存在しません"), plat::vbOKOnly,
                         QStringLiteral("ファイルエラー"));
            Text1->clear();
            return;
        }
        // The registration is asked for as not system modal; a refusal leaves the dialog open with
        // empty text.
        if (!owner_->registerFolder(t, false)) {
            Text1->clear();
            return;
        }
        // The panel is grown only after a folder has been registered, just before the dialog
        // closes.
        owner_->column().growPanelStep3();
        accept();
    } catch (const plat::RuntimeError&) {
        // the dialog stays open
    }
}

} // namespace buttons
