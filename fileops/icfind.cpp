// Choosing another icon for a button.
#include "icfind.h"
#include "buttons/buttoncontroller.h"
#include "core/filezelnori.h"
#include "core/tooltip.h"
#include "fileops/filecontroller.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/screen.h"
#include "platform/filesystem/errors.h"
#include "platform/formats/icons.h"
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace fileops {

using namespace core;

namespace {

// Window title of the chooser, also used as the title of its messages.
const QString kTitle = QStringLiteral("アイコンの変更");
// The cell as it is drawn before the dialog sizes it to the panel's buttons.
constexpr int kCellDesignSide = 36;
// The side of an icon as DrawIcon paints it: a cell is never smaller.
constexpr int kIconSide = 32;
constexpr int kScrollStep = 40;

} // namespace

// Each cell knows its icon's index, which Click reports; top-left alignment keeps the pixmap where
// the icon was painted, at 0,0.
IconCell::IconCell(int index, QWidget* parent) : QLabel(parent), index_(index) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setAutoFillBackground(true);
}

void IconCell::mouseReleaseEvent(QMouseEvent* e) {
    QLabel::mouseReleaseEvent(e);
    // A click counts only when the left button is released inside the cell, so dragging off
    // cancels it.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit Click(index_);
}

icfind::icfind(FileController* owner, QWidget* parent) : QDialog(parent), owner_(owner) {
    setObjectName("icfind");
    setWindowTitle(kTitle);
    setFixedSize(plat::twipsToPx(5808), plat::twipsToPx(1896));

    bak = new QWidget(this);
    bak->setObjectName("bak");
    bak->setAutoFillBackground(true);
    // pic[0] always exists and is never deleted; its width is the pitch every other cell is placed
    // and counted by.
    pic.push_back(new IconCell(0, bak));
    pic[0]->resize(kCellDesignSide, kCellDesignSide);
    hs = new QScrollBar(Qt::Horizontal, this);
    hs->setEnabled(false);
    hs->setRange(0, 0);
    hs->setSingleStep(kScrollStep);
    hs->setPageStep(kScrollStep);
    Label3 = new QLabel(QStringLiteral("選択アイコン"), this);
    sp = new QLabel(this);
    sp->setAlignment(Qt::AlignCenter);
    sp->setFrameShape(QFrame::Panel);
    sp->setFrameShadow(QFrame::Sunken);
    Label2 = new QLabel(QStringLiteral("総数"), this);
    Label1 = new QLabel(this);
    Label4 = new QLabel(QStringLiteral("アイコンファイル名"), this);
    iname = new QLineEdit(this);
    iname->setReadOnly(true);
    san = new QPushButton(QStringLiteral("参照"), this);
    ok = new QPushButton(QStringLiteral("変更"), this);
    no = new QPushButton(QStringLiteral("取消"), this);

    // Load: centred; the strip across the top with its scroll bar below it.
    CenterForm(this);
    // The strip's height comes from the design side, before pic[0] is resized below: 36 + 8 = 44
    // pixels.
    bak->setGeometry(0, 0, width(), pic[0]->height() + 8);
    hs->setGeometry(0, bak->height(), bak->width(), hs->sizeHint().height());
    // The strip never shrinks below the dialog's width, however few icons a file has.
    stripMinWidth = bak->width();
    const int below = hs->y() + hs->height() + 4;
    Label3->setGeometry(8, below, 80, 16);
    Label2->setGeometry(8, below + 38, 30, 16);
    Label1->setGeometry(40, below + 38, 50, 16);
    Label4->setGeometry(130, below, 200, 16);
    iname->setGeometry(130, below + 16, width() - 138, 20);
    const int buttonTop = height() - 26;
    san->setGeometry(130, buttonTop, 76, 22);
    ok->setGeometry(216, buttonTop, 76, 22);
    no->setGeometry(302, buttonTop, 76, 22);

    const int b = owner_->iconBtn;
    // Starts at the button's recorded index, so ok_Click stores this index until a cell is clicked
    // or another file is chosen.
    iconSel = owner_->store().page().iconIndex(b);
    const QSize btn0 = owner_->column().buttonSize();
    // The button's size less its edge, and never less than the whole icon.
    pic[0]->setGeometry(0, 0, std::max(btn0.width() - 4, kIconSide), std::max(btn0.height() - 4, kIconSide));
    sp->setGeometry(90, below - 2, btn0.width(), btn0.height());
    sp->setPixmap(owner_->column().buttonPicture(b));
    iconFile = owner_->store().page().iconFile(b);
    showIcons();

    connect(pic[0], &IconCell::Click, this, [this](int i) { pic_Click(i); });
    connect(hs, &QScrollBar::valueChanged, this, [this] { hs_Change(); });
    connect(hs, &QScrollBar::sliderMoved, this, [this] { hs_Scroll(); });
    connect(san, &QPushButton::clicked, this, [this] { san_Click(); });
    connect(ok, &QPushButton::clicked, this, [this] { ok_Click(); });
    connect(no, &QPushButton::clicked, this, [this] { no_Click(); });
    plat::setReturnKeys(this, {{this, ok}});
}

void icfind::fillCell(int k) {
    IconCell* cell = pic[size_t(k)];
    // Each fill starts from a fresh transparent image of the cell's size, so an index that yields
    // no icon leaves an empty cell.
    cell->image = QImage(cell->size(), QImage::Format_ARGB32_Premultiplied);
    cell->image.fill(Qt::transparent);
    const plat::HICON h = plat::ExtractIcon(iconFile, k);
    // Only handles above 1 are drawn and then destroyed; the image stays on the cell for pic_Click
    // to copy.
    if (h > 1) {
        QPainter p(&cell->image);
        plat::DrawIcon(p, 0, 0, h);
        p.end();
        plat::DestroyIcon(h);
    }
    cell->setPixmap(QPixmap::fromImage(cell->image));
}

void icfind::addCell(int k) {
    auto* cell = new IconCell(k, bak);
    cell->setGeometry(pic[0]->geometry());
    // Cell k sits k pitches from the strip's left edge, e.g. k = 3 with 36-pixel cells at x = 108.
    cell->move(pic[0]->width() * k, 0);
    cell->show();
    connect(cell, &IconCell::Click, this, [this](int i) { pic_Click(i); });
    pic.push_back(cell);
    // A cell past the strip's edge widens the strip by one cell and the scroll range with it.
    if (bak->width() <= pic[0]->width() * (k + 1)) {
        // With a 360-pixel strip and 36-pixel cells, cell 9 reaches 360, so the strip grows to 396
        // and the scroll maximum to 36; from then on each further cell repeats this.
        hs->setEnabled(true);
        bak->resize(bak->width() + pic[0]->width(), bak->height());
        hs->setMaximum(hs->maximum() + pic[0]->width());
    }
    fillCell(k);
}

void icfind::showIcons() {
    iname->setText(iconFile);
    // Index -1 asks ExtractIcon for the count; anything negative is taken as none.
    const int count = int(std::max<plat::HICON>(0, plat::ExtractIcon(iconFile, -1)));
    iconCount = count;
    // iconTotal_ keeps the count while iconCount becomes the highest index, count − 1, e.g. 5
    // icons give cells 0 to 4.
    iconTotal_ = count;
    Label1->setText(QString::number(count));
    fillCell(0);
    if (count == 0) {
        // Nothing to choose: the strip stays empty and the button cannot be given nothing.
        iconCount = 0;
        ok->setEnabled(false);
        if (!iconFile.isEmpty())
            plat::MsgBox(QStringLiteral("このファイルにはアイコンがありません。\n") + iconFile,
                         plat::vbOKOnly | plat::vbInformation, kTitle);
        return;
    }
    iconCount -= 1;
    for (int k = 1; k <= iconCount; ++k)
        addCell(k);
}

void icfind::hs_Change() {
    // The strip is shifted left by the scroll value; hs_Scroll does the same while the thumb is
    // dragged.
    bak->move(-hs->value(), bak->y());
}

void icfind::hs_Scroll() {
    hs_Change();
}

void icfind::pic_Click(int index) {
    // Ignores indexes outside the strip and any click while the file has no icons.
    if (index < 0 || size_t(index) >= pic.size() || iconTotal_ == 0) return;
    ok->setEnabled(true);
    sp->clear();
    sp->setPixmap(QPixmap::fromImage(pic[size_t(index)]->image));
    iconSel = index;
}

void icfind::san_Click() {
    try {
        plat::OpenFileRequest req;
        req.filter = QStringLiteral("all file(*.*)|*.*");
        const std::optional<QString> chosen = plat::dialogs().openFile(req);
        if (!chosen) return; // cancelled: the strip, the choice and "変更" stay as they were
        browsed_ = *chosen;
        // Stays disabled until a cell of the new file is clicked, since showIcons never enables
        // it.
        ok->setEnabled(false);
        bak->hide();
        if (iconCount >= 1) {
            // Cells are deleted from the last down to 1, the strip losing one pitch each but never
            // going below stripMinWidth.
            for (int k = iconCount; k >= 1; --k) {
                delete pic.back();
                pic.pop_back();
                bak->resize(std::max(stripMinWidth, bak->width() - pic[0]->width()), bak->height());
            }
        }
        iconCount = 0;
        hs->setEnabled(false);
        hs->setMaximum(0);
        bak->move(0, bak->y());
        bak->show();
        sp->clear();
        iconFile = browsed_;
        iconSel = 0;
        showIcons();
    } catch (const plat::RuntimeError&) {
        // ends where it failed, without a word
    }
}

void icfind::ok_Click() {
    const int b = owner_->iconBtn;
    // File and index go to the store together, the index being the button's old one, 0 after a
    // browse, or the last cell clicked.
    const Outcome out = owner_->store().changeIcon(b, iconFile, iconSel);
    // The face is drawn from the recorded pair, exactly as the next load of the page draws it.
    if (out.made()) owner_->column().restoreButtonIcon(b);
    // The chooser is accepted whatever the outcome; a locked page gets its own message and every
    // other outcome goes to the view's report.
    accept();
    if (out.refused == Refusal::Locked) {
        plat::MsgBox(lockedText(), plat::vbOKOnly | plat::vbExclamation, lockedTitle());
        return;
    }
    owner_->view().report(out);
}

void icfind::no_Click() {
    reject();
}

void FileController::chico_Click() {
    ShowTip(QString());
    // An index outside the page's buttons opens nothing; iconBtn must be set before the dialog is
    // built, since its constructor reads it.
    if (column_.selectedButton() < 0 || column_.selectedButton() >= store_.page().count()) return;
    iconBtn = column_.selectedButton();
    icfind dlg(this, column_.dialogParent());
    plat::dialogs().showModal(&dlg);
}

} // namespace fileops
