// The file search's menu items and its criteria dialog.
#include "kensaku.h"
#include "buttons/buttoncontroller.h"
#include "core/filezelnori.h"
#include "core/tooltip.h"
#include "kensp.h"
#include "pages/toolcontroller.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/filelists.h"
#include "platform/desktop/screen.h"
#include "platform/filesystem/files.h"
#include <QKeyEvent>

namespace pages {

using namespace core;

void ToolController::ken1_Click() {
    ShowTip(QString());
    // The criteria dialog gets the button controller so the search window it opens can add a hit
    // as a button.
    kensaku dlg(&buttons_, column_.dialogParent());
    plat::dialogs().showModal(&dlg);
}

void ToolController::ken2_Click() {
    ken1_Click();
}

void ToolController::ken3_Click() {
    ken1_Click();
}

kensaku::kensaku(buttons::ButtonController* owner, QWidget* parent)
    : BevelledDialog(parent, CBorder3D::BevelInset), owner_(owner) {
    setObjectName("kensaku");
    setWindowTitle(QStringLiteral("ファイルの検索"));
    auto place = [](QWidget* w, int l, int t, int wd, int ht) {
        // Positions are given in twips, and each of the four values is converted to pixels by the
        // platform layer.
        w->setGeometry(plat::twipsToPx(l), plat::twipsToPx(t), plat::twipsToPx(wd), plat::twipsToPx(ht));
    };
    Label1 = new QLabel(QStringLiteral("検索したいファイル名："), this);
    place(Label1, 240, 240, 3000, 255);
    Text1 = new QLineEdit(QStringLiteral("*.exe"), this);
    place(Text1, 240, 540, 3840, 330);
    Label2 = new QLabel(QStringLiteral("検索開始ドライブ："), this);
    place(Label2, 240, 1020, 3000, 255);
    Drive1 = new plat::DriveListBox(this);
    place(Drive1, 240, 1320, 3840, 330);
    ok = new QPushButton(QStringLiteral("検索"), this);
    place(ok, 960, 1920, 1335, 375);
    no = new QPushButton(QStringLiteral("閉じる"), this);
    place(no, 2505, 1920, 1335, 375);
    // Enter in the pattern starts the search through the key handler alone.
    setFixedSize(plat::twipsToPx(4320), plat::twipsToPx(2580));
    Text1->installEventFilter(this);
    connect(ok, &QPushButton::clicked, this, [this] { ok_Click(); });
    connect(no, &QPushButton::clicked, this, [this] { no_Click(); });
    plat::setReturnKeys(this, {}); // the pattern box has its own key handler
    CenterForm(this);
}

bool kensaku::eventFilter(QObject* watched, QEvent* e) {
    if (watched == Text1 && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Text1_KeyPress(13);
            // The key is consumed here so nothing else acts on the same Enter.
            return true;
        }
    }
    // Every other event, and every event of other widgets, takes the normal path.
    return QDialog::eventFilter(watched, e);
}

void kensaku::Text1_KeyPress(int keyAscii) {
    if (keyAscii == 13) ok_Click();
}

void kensaku::ok_Click() {
    // A pattern the walk would see as empty is refused here, before the search window opens and
    // closes this dialog.
    if (plat::FilePattern(Text1->text()).isEmpty()) {
        // Nothing to look for: say so and let the user type a name.
        plat::MsgBox(QStringLiteral("検索したいファイル名を入力して下さい"),
                     plat::vbOKOnly | plat::vbExclamation, QStringLiteral("ファイルの検索"));
        Text1->setFocus();
        return;
    }
    // The search window takes the pattern and the drive from this dialog and closes it as it
    // opens; it stays modal until the user ends it.
    kensp form(owner_, this);
    plat::dialogs().showModal(&form);
}

void kensaku::no_Click() {
    reject();
}

} // namespace pages
