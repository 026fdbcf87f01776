/*
 * Asks the system to switch the computer off or restart it, then ends the launcher. The controller
 * saves the store first and asks whether to go on if saving fails, then shows this dialog modally.
 * OK disables the dialog, shows the waiting label and sends the request. The answer comes back in
 * a callback that closes the dialog and ends the program whether or not the system accepted.
 * Cancel only closes the dialog.
 */
#include "exwindows.h"
#include "core/filezelnori.h"
#include "pages/toolcontroller.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/power.h"
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace pages {

using namespace core;

EXWindows::EXWindows(ToolController* owner, QWidget* parent)
    : BevelledDialog(parent, CBorder3D::BevelRaised), owner_(owner) {
    setObjectName("EXWindows");
    setWindowTitle(QStringLiteral("Ｗｉｎｄｏｗｓの終了"));
    SSFrame1 = new QGroupBox(QStringLiteral("次の方法で終了します"), this);
    SSFrame1->setObjectName("SSFrame1");
    op1 = new QRadioButton(QStringLiteral("コンピューターの電源を切れる状態にする"), SSFrame1);
    op1->setObjectName("op1");
    op2 = new QRadioButton(QStringLiteral("コンピューターを再起動する"), SSFrame1);
    op2->setObjectName("op2");
    // Switch-off is the default, so OK with no change sends the first request.
    op1->setChecked(true);
    auto* frame = new QVBoxLayout(SSFrame1);
    frame->addWidget(op1);
    frame->addWidget(op2);
    SSCommand1 = new QPushButton(QStringLiteral("OK"), this);
    SSCommand1->setObjectName("SSCommand1");
    SSCommand1->setDefault(true);
    SSCommand2 = new QPushButton(QStringLiteral("CANCEL"), this);
    SSCommand2->setObjectName("SSCommand2");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SSCommand1);
    buttons->addWidget(SSCommand2);
    waiting = new QLabel(QStringLiteral("システムの応答を待っています…"), this);
    waiting->setObjectName("waiting");
    waiting->hide();
    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(16, 16, 16, 16);
    all->addWidget(SSFrame1);
    all->addWidget(waiting);
    all->addLayout(buttons);
    connect(SSCommand1, &QPushButton::clicked, this, [this] { SSCommand1_Click(); });
    connect(SSCommand2, &QPushButton::clicked, this, [this] { SSCommand2_Click(); });
    plat::setReturnKeys(this, {}, SSCommand1);
    // Runs last, once the layouts hold every widget: the dialog is sized to them before it is
    // centred, so the centring uses the final size.
    Form_Load();
}

void EXWindows::Form_Load() {
    adjustSize();
    CenterForm(this);
}

void EXWindows::SSCommand1_Click() {
    unsigned flags = 0;
    QString failed;
    if (op1->isChecked()) {
        flags = 17;
        failed = QStringLiteral("コンピューターの電源を切ることができませんでした。");
    } else if (op2->isChecked()) {
        flags = 67;
        failed = QStringLiteral("コンピューターを再起動できませんでした。");
    } else {
        // With neither option checked, nothing is sent and the dialog stays open.
        return;
    }
    // The request is sent and the answer awaited without holding the panel: its clock goes on,
    // and an end from outside still ends it.
    SSFrame1->setEnabled(false);
    // Every control goes off so a second click cannot send a second request while the first is
    // pending; they are not turned back on, since every answer closes the dialog.
    SSCommand1->setEnabled(false);
    SSCommand2->setEnabled(false);
    waiting->show();
    // Guarded pointers: the dialog lives on the stack of exwin_Click and the controller may be
    // gone, so the callback checks both before using them.
    const QPointer<EXWindows> self(this);
    const QPointer<ToolController> owner(owner_);
    plat::power().exitWindowsEx(flags, 0, [self, owner, failed](bool accepted, const QString& why) {
        // A dialog closed meanwhile (by an end, or by the user) takes no late answer.
        if (!owner || !self) return;
        if (!accepted)
            plat::MsgBox(failed + QStringLiteral("\n") + why + QStringLiteral("\nぬもZelnoriは終了します。"),
                         plat::vbOKOnly | plat::vbExclamation, QStringLiteral("Ｗｉｎｄｏｗｓの終了"));
        if (self) self->accept();
        // Whatever the system answered, the launcher ends now: its state was saved before.
        if (owner) owner->column().endProgram();
    });
}

void EXWindows::SSCommand2_Click() {
    reject();
}

void ToolController::exwin_Click() {
    // Every change is saved before the system is asked, since the launcher ends whatever the
    // answer; the dialog opens only when nothing failed or the user says yes.
    const std::vector<SaveFailure> failures = store_.commit();
    if (!failures.empty()) {
        view_.tellSaveFailures(failures);
        if (plat::MsgBox(QStringLiteral("変更は保存されていません。このままＷｉｎｄｏｗｓの終了に進みますか"),
                         plat::vbYesNo | plat::vbQuestion,
                         QStringLiteral("Ｗｉｎｄｏｗｓの終了")) != plat::vbYes)
            return;
    }
    EXWindows dlg(this, column_.dialogParent());
    plat::dialogs().showModal(&dlg);
}

void ToolController::exwin2_Click() {
    exwin_Click();
}

} // namespace pages
