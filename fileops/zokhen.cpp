/*
 * Sets the read-only, hidden, system and archive bits of one target. Czoku_Click reads the
 * target's attributes into a FileProps and opens the dialog only when that read succeeds. The
 * constructor builds the boxes, then Form_Load marks them from the stored word. ok_Click adds up
 * the checked bits and writes them with SetAttr, and keeps the dialog open when that fails.
 */
#include "zokhen.h"
#include "buttons/buttoncontroller.h"
#include "core/filezelnori.h"
#include "core/tooltip.h"
#include "fileops/filecontroller.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/screen.h"
#include "platform/filesystem/errors.h"
#include "platform/filesystem/files.h"
#include <QGridLayout>

namespace fileops {

using namespace core;

namespace {
const QString title = QStringLiteral("属性の変更");
}

bool marksAttributes(int attributes) {
    // Each range holds sums of 1, 2 and 4, alone or plus 32. 35 (32+2+1) passes, while 8, 16 and
    // 48 fail.
    return (attributes >= 1 && attributes <= 7) || (attributes >= 32 && attributes <= 39);
}

zokhen::zokhen(const FileProps& props, QWidget* parent)
    : BevelledDialog(parent, CBorder3D::BevelInset), props_(props) {
    setObjectName("zokhen");
    setWindowTitle(title);
    Label1 = new QLabel(QStringLiteral("変更したい属性をチェックして下さい（複数選択も可）"), this);
    Label1->setObjectName("Label1");
    auto box = [this](const char* name, const char* caption) {
        auto* c = new QCheckBox(QString::fromLatin1(caption), this);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    r = box("r", "ReadOnly");
    h = box("h", "Hidden");
    s = box("s", "System");
    a = box("a", "Archive");
    ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName("ok");
    ok->setDefault(true);
    no = new QPushButton(QStringLiteral("CANCEL"), this);
    no->setObjectName("no");
    auto* g = new QGridLayout(this);
    g->setContentsMargins(18, 18, 18, 18);
    g->addWidget(Label1, 0, 0, 1, 4);
    g->addWidget(r, 1, 0);
    g->addWidget(h, 1, 1);
    g->addWidget(s, 1, 2);
    g->addWidget(a, 1, 3);
    g->addWidget(ok, 2, 1);
    g->addWidget(no, 2, 2);
    resize(plat::twipsToPx(5400), plat::twipsToPx(2000));
    connect(ok, &QPushButton::clicked, this, [this] { ok_Click(); });
    connect(no, &QPushButton::clicked, this, [this] { no_Click(); });
    plat::setReturnKeys(this, {}, ok);
    // Called last because it reads the boxes and the size set above.
    Form_Load();
}

void zokhen::Form_Load() {
    const QSize sz = plat::screenSizePx();
    // Centres the dialog on the whole screen, not on its parent.
    move((sz.width() - width()) / 2, (sz.height() - height()) / 2);
    // An absent word counts as 0, which marksAttributes rejects, so every box stays unchecked.
    const int v = props_.targetAttr.value_or(0);
    if (!marksAttributes(v)) return;
    r->setChecked(v & plat::vbReadOnly);
    h->setChecked(v & plat::vbHidden);
    s->setChecked(v & plat::vbSystem);
    a->setChecked(v & plat::vbArchive);
}

void zokhen::ok_Click() {
    int v = 0;
    // The bits do not overlap, so the order of the additions does not matter. Read-only and
    // archive give 33, and no checked box gives 0.
    if (r->isChecked()) v += plat::vbReadOnly;
    if (s->isChecked()) v += plat::vbSystem;
    if (h->isChecked()) v += plat::vbHidden;
    if (a->isChecked()) v += plat::vbArchive;
    const QString& path = props_.targetPath;
    try {
        plat::SetAttr(path, v);
    } catch (const plat::RuntimeError& e) {
        // Nothing was changed; the user may pick other attributes or cancel.
        plat::MsgBox(path + QStringLiteral("の属性を変更できませんでした。\n") + e.text(),
                     plat::vbOKOnly | plat::vbCritical, title);
        return;
    }
    accept();
}

void zokhen::no_Click() {
    reject();
}

void FileController::Czoku_Click() {
    ShowTip(QString());
    // Nothing happens for a button without a valid target.
    if (!store_.page().valid(column_.selectedButton())) return;
    FileProps props;
    props.targetPath = store_.page().path(column_.selectedButton());
    try {
        props.targetAttr = plat::GetAttr(props.targetPath);
    } catch (const plat::RuntimeError&) {
        props.targetAttr.reset();
        plat::MsgBox(props.targetPath + QStringLiteral("が見つかりません。"),
                     plat::vbOKOnly | plat::vbCritical, title);
        return;
    }
    zokhen dlg(props, column_.dialogParent());
    plat::dialogs().showModal(&dlg);
}

} // namespace fileops
