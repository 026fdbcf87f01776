#include "btnchange.h"
#include "buttons/buttoncontroller.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/screen.h"
#include <QGridLayout>

namespace buttons {

using namespace core;

btnchange::btnchange(ButtonController* owner, QWidget* parent)
    : BevelledDialog(parent, CBorder3D::BevelRaised), owner_(owner) {
    setObjectName("btnchange");
    setWindowTitle(QStringLiteral("ボタンの入れ替え"));
    Label1 = new QLabel(QStringLiteral("ボタンリストから入れ替えたいボタン名を選択して下さい"), this);
    Label2 = new QLabel(QStringLiteral("ボタンリスト："), this);
    List1 = new QListWidget(this);
    List1->setObjectName("List1");
    Label3 = new QLabel(QStringLiteral("入れ替えするボタン名："), this);
    mir = new QLabel(this);
    mir->setObjectName("mir");
    Label5 = new QLabel(QStringLiteral("入れ替えたいボタン名："), this);
    sir = new QLabel(this);
    sir->setObjectName("sir");
    for (QLabel* l : {mir, sir})
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ok = new QPushButton(QStringLiteral("入れ替え"), this);
    ok->setObjectName("ok");
    no = new QPushButton(QStringLiteral("取消"), this);
    no->setObjectName("no");
    auto* g = new QGridLayout(this);
    g->setContentsMargins(14, 14, 14, 14);
    g->addWidget(Label1, 0, 0, 1, 2);
    g->addWidget(Label2, 1, 0, 1, 2);
    g->addWidget(List1, 2, 0, 1, 2);
    g->addWidget(Label3, 3, 0);
    g->addWidget(mir, 3, 1);
    g->addWidget(Label5, 4, 0);
    g->addWidget(sir, 4, 1);
    g->addWidget(ok, 5, 0);
    g->addWidget(no, 5, 1);
    resize(plat::twipsToPx(5400), plat::twipsToPx(4800));
    setAttribute(Qt::WA_DeleteOnClose);
    // A choice in the list, by mouse or keys; the current row a focus gives is no choice.
    connect(List1, &QListWidget::itemSelectionChanged, this, [this] { List1_Click(); });
    connect(ok, &QPushButton::clicked, this, [this] { ok_Click(); });
    connect(no, &QPushButton::clicked, this, [this] { no_Click(); });
    plat::setReturnKeys(this, {{this, ok}});
    // A list of another page's buttons, or of buttons that have moved, must not be acted on.
    connect(owner, &ButtonController::buttonsShifted, this, &QDialog::reject);
    // Buttons registered or renamed while the dialog is open show in the list at once.
    connect(owner, &ButtonController::captionsChanged, this, &btnchange::listButtons);
    Form_Load();
}

void btnchange::listButtons() {
    for (int i = 0; i < owner_->store().page().count(); ++i) {
        if (i < List1->count())
            List1->item(i)->setText(owner_->store().page().caption(i));
        else
            List1->addItem(owner_->store().page().caption(i));
    }
}

void btnchange::Form_Load() {
    const QSize s = plat::screenSizePx();
    move((s.width() - width()) / 2, (s.height() - height()) / 2);
    swapBtn = owner_->column().selectedButton();
    listButtons();
    mir->setText(owner_->store().page().valid(swapBtn) ? owner_->store().page().caption(swapBtn) : QString());
    ok->setEnabled(false);
}

void btnchange::List1_Click() {
    const int j = List1->currentRow();
    if (j < 0 || !List1->currentItem()->isSelected()) return;
    // Both names as the table holds them now: a button renamed meanwhile shows its new name.
    mir->setText(owner_->store().page().valid(swapBtn) ? owner_->store().page().caption(swapBtn) : QString());
    sir->setText(owner_->store().page().valid(j) ? owner_->store().page().caption(j) : QString());
    ok->setEnabled(mir->text() != sir->text());
}

void btnchange::ok_Click() {
    const int j = List1->currentRow();
    if (j < 0 || !List1->currentItem()->isSelected()) return;
    if (j == swapBtn) {
        sir->clear();
        ok->setEnabled(false);
        return;
    }
    owner_->column().SwapButtons(swapBtn, j);
    accept();
}

void btnchange::no_Click() {
    reject();
}

} // namespace buttons
