/*
 * A settings dialog for the panel: the width and background colour are tried on the owner window
 * live as they change, while the pointer, run style and check boxes are only filled in at
 * Form_Load and written to the store on OK. Cancel, Escape or closing undo the live width and
 * colour through reject, which puts back the values saved at load. closing_ keeps that restore
 * from running once OK has finished. ok_Click stores the settings, then applies the pointer choice
 * to the page's buttons and reports the store's outcome.
 */
#include "setkof.h"
#include "core/filezelnori.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/screen.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace core {

namespace {
// Width limits in twips: typing and the Up and Down buttons all keep newWidth between these,
// moving by WidthStep twips per click.
constexpr int MinWidth = 700;  // twips
constexpr int MaxWidth = 1500; // twips
constexpr int WidthStep = 50;
} // namespace

setkof::setkof(FileZelnori* owner) : FramedDialog(owner, false), owner_(owner) {
    setObjectName("setkof");
    setWindowTitle(QStringLiteral("ぬもZelnoriの設定"));
    Label1 = new QLabel(QStringLiteral("横幅："), this);
    wds1 = new QLineEdit(this);
    wds1->setObjectName("wds1");
    // Only digits reach the width; other keys are ignored.
    wds1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), wds1));
    up1 = new QPushButton(QStringLiteral("Up"), this);
    up1->setObjectName("up1");
    down1 = new QPushButton(QStringLiteral("Down"), this);
    down1->setObjectName("down1");
    Label2 = new QLabel(QStringLiteral("背景色："), this);
    bk = new QLabel(this);
    bk->setObjectName("bk");
    bk->setAutoFillBackground(true);
    bk->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    bk->setMinimumSize(plat::twipsToPx(600), plat::twipsToPx(300));
    bkc = new QPushButton(QStringLiteral("変更"), this);
    bkc->setObjectName("bkc");

    SSFrame1 = new QGroupBox(QStringLiteral("マウスアイコン"), this);
    op1 = new QRadioButton(QStringLiteral("標準"), SSFrame1);
    op2 = new QRadioButton(QStringLiteral("魚"), SSFrame1);
    op3 = new QRadioButton(QStringLiteral("ねこ"), SSFrame1);
    auto* f1 = new QHBoxLayout(SSFrame1);
    for (QRadioButton* r : {op1, op2, op3})
        f1->addWidget(r);

    SSFrame2 = new QGroupBox(QStringLiteral("実行時のウインドウ形式"), this);
    auto* f2 = new QHBoxLayout(SSFrame2);
    const char* styles[] = {"標準", "最小化", "最大化"};
    for (int k = 1; k <= 3; ++k) {
        // Indexed from 1 so that a radio button's index equals the optRunStyle value it stands
        // for; wb[0] is not set here.
        wb[size_t(k)] = new QRadioButton(QString::fromUtf8(styles[k - 1]), SSFrame2);
        wb[size_t(k)]->setObjectName(QStringLiteral("wb(%1)").arg(k));
        f2->addWidget(wb[size_t(k)]);
    }

    Check1 = new QCheckBox(QStringLiteral("解凍先フォルダを指定する"), this);
    Check2 = new QCheckBox(QStringLiteral("自動的に隠す"), this);
    Check3 = new QCheckBox(QStringLiteral("チップヘルプを表示しない"), this);
    ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName("ok");
    can = new QPushButton(QStringLiteral("CANCEL"), this);
    can->setObjectName("can");
    // Enter in the width box means OK, not the first button of the dialog ("Up").
    ok->setDefault(true);

    auto* g = new QGridLayout(this);
    g->setContentsMargins(16, 16, 16, 16);
    g->addWidget(Label1, 0, 0);
    g->addWidget(wds1, 0, 1);
    g->addWidget(up1, 0, 2);
    g->addWidget(down1, 0, 3);
    g->addWidget(Label2, 1, 0);
    g->addWidget(bk, 1, 1);
    g->addWidget(bkc, 1, 2, 1, 2);
    g->addWidget(SSFrame1, 2, 0, 1, 4);
    g->addWidget(SSFrame2, 3, 0, 1, 4);
    g->addWidget(Check1, 4, 0, 1, 4);
    g->addWidget(Check2, 5, 0, 1, 4);
    g->addWidget(Check3, 6, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(can);
    g->addLayout(buttons, 7, 0, 1, 4);
    // Fixed at no less than 5400 x 4600 twips, so the user cannot resize it.
    setFixedSize(sizeHint().expandedTo(QSize(plat::twipsToPx(5400), plat::twipsToPx(4600))));

    connect(wds1, &QLineEdit::textChanged, this, [this] { wds1_Change(); });
    connect(up1, &QPushButton::clicked, this, [this] { up1_Click(); });
    connect(down1, &QPushButton::clicked, this, [this] { down1_Click(); });
    connect(bkc, &QPushButton::clicked, this, [this] { bkc_Click(); });
    connect(ok, &QPushButton::clicked, this, [this] { ok_Click(); });
    connect(can, &QPushButton::clicked, this, [this] { can_Click(); });
    plat::setReturnKeys(this, {}, ok);
    Form_Load();
}

void setkof::Form_Load() {
    const QSize s = plat::screenSizePx();
    move((s.width() - width()) / 2, (s.height() - height()) / 2);
    origWidth = owner_->Width();
    // The width being edited is known before the text shows it, so that the typing rule never
    // falls back to a width of nothing.
    newWidth = origWidth;
    wds1->setText(QString::number(origWidth));
    origColor = owner_->BackColor();
    showColour(origColor);
    switch (owner_->store.settings().optMouseIcon) {
    case 2:
        op2->setChecked(true);
        break;
    case 3:
        op3->setChecked(true);
        break;
    default:
        op1->setChecked(true);
        break;
    }
    Check1->setChecked(owner_->store.settings().optExtractDir != 0);
    const int style = owner_->store.settings().optRunStyle;
    // A stored style outside 1 to 3 leaves all three run-style buttons unchecked, and OK then
    // keeps the stored value unchanged.
    if (style >= 1 && style <= 3) wb[size_t(style)]->setChecked(true);
    Check2->setChecked(owner_->store.settings().optAutoHide != 0);
    Check3->setChecked(owner_->store.settings().optNoTips != 0);
}

void setkof::showColour(long colour) {
    QPalette p = bk->palette();
    // The colour is a packed long with red in the low byte, then green, then blue: 0x00FF8000
    // shows as red 0, green 128, blue 255.
    p.setColor(QPalette::Window,
               QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF)));
    bk->setPalette(p);
}

void setkof::applyWidth() {
    owner_->setWidth(newWidth);
    // Ltime and main take the owner's new ScaleWidth so they span the resized panel.
    owner_->Ltime->resize(owner_->ScaleWidth(), owner_->Ltime->height());
    owner_->main->resize(owner_->ScaleWidth(), owner_->main->height());
}

void setkof::wds1_Change() {
    const int previous = newWidth;
    newWidth = intVal(wds1->text());
    // A width below the minimum, such as "12" typed on the way to "1200", keeps the last good
    // width instead of shrinking the panel; one above the maximum is clamped, so "2000" gives
    // 1500. The box's text is left as typed.
    if (newWidth < MinWidth) newWidth = previous;
    if (newWidth > MaxWidth) newWidth = MaxWidth;
    applyWidth();
}

void setkof::up1_Click() {
    newWidth = std::min(newWidth + WidthStep, MaxWidth);
    applyWidth();
    // The box is refilled from the owner's actual Width; when that text differs, wds1_Change runs
    // again with it.
    wds1->setText(QString::number(owner_->Width()));
}

void setkof::down1_Click() {
    // Down moves only when a whole step stays at or above the minimum: from 720 it stays at 720
    // rather than going to 700.
    if (newWidth - WidthStep >= MinWidth) newWidth -= WidthStep;
    applyWidth();
    wds1->setText(QString::number(owner_->Width()));
}

void setkof::bkc_Click() {
    const std::optional<long> c = plat::dialogs().chooseColor(owner_->BackColor());
    if (!c) return;
    owner_->setBackColor(*c);
    showColour(*c);
}

void setkof::ok_Click() {
    Settings s = owner_->store.settings();
    for (int k = 1; k <= 3; ++k)
        if (wb[size_t(k)]->isChecked()) s.optRunStyle = k;
    const int pointer = op2->isChecked() ? 2 : op3->isChecked() ? 3 : 1;
    s.optMouseIcon = pointer;
    s.optExtractDir = Check1->isChecked() ? 1 : 0;
    s.optAutoHide = Check2->isChecked() ? 1 : 0;
    s.optNoTips = Check3->isChecked() ? 1 : 0;
    // The width and colour tried on the panel are kept only now.
    s.width = owner_->Width();
    s.backColor = owner_->BackColor();
    // Marks the dialog as finished, so that a later reject skips putting back the original width
    // and colour.
    closing_ = true;
    accept();
    const Outcome out = owner_->store.setSettings(s);
    owner_->applyPointerChoice(pointer);
    owner_->report(out);
}

void setkof::can_Click() {
    reject();
}

void setkof::reject() {
    if (!closing_) {
        closing_ = true;
        newWidth = origWidth;
        applyWidth();
        owner_->setBackColor(origColor);
    }
    FramedDialog::reject();
}

void FileZelnori::applyPointerChoice(int choice) {
    // The buttons on the page take it now; on an empty page btn(0) keeps its pointer, which
    // buttons made later copy until the next start applies the choice to all.
    if (store.page().count() == 0) return;
    // Choice 1 is the standard arrow with icon 0; choices 2 and 3 use a custom pointer whose icon
    // number is the choice itself.
    btnMousePointer = choice == 1 ? vbArrow : vbCustom;
    btnMouseIcon = choice == 1 ? 0 : choice;
    for (int i = 0; i < store.page().count(); ++i)
        applyButtonPointer(btn[size_t(i)]);
}

void FileZelnori::skof_Click() {
    setkof dlg(this);
    plat::dialogs().showModal(&dlg);
}

} // namespace core
