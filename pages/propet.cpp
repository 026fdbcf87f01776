/*
 * Shows the properties dialog for the selected button's target. ToolController::prop_Click reads
 * each fact of the target into a FileProps, and a fact that throws plat::RuntimeError stays empty.
 * It then builds propet with that record and the button's picture and shows it modally. The
 * constructor makes the labels, lays them out in a grid, sizes the dialog and finally calls
 * Form_Load, which copies the record into the labels and centres the dialog.
 */
#include "propet.h"
#include "core/tooltip.h"
#include "pages/fileprops.h"
#include "pages/toolcontroller.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/screen.h"
#include "platform/desktop/shell.h"
#include "platform/filesystem/errors.h"
#include "platform/filesystem/files.h"
#include <QGridLayout>
#include <QVBoxLayout>

namespace pages {

using namespace core;

// Form_Load runs last because it centres the dialog using width() and height(), which are only
// final after the resize below.
propet::propet(const FileProps& props, const QPixmap& picture, QWidget* parent)
    : BevelledDialog(parent, CBorder3D::BevelRaised), props_(props), picture_(picture) {
    setObjectName("propet");
    SSFrame1 = new QGroupBox(QStringLiteral("ファイルの情報"), this);
    SSFrame1->setObjectName("SSFrame1");
    Picture1 = new QLabel(SSFrame1);
    Picture1->setObjectName("Picture1");
    Picture1->setFixedSize(36, 36);
    Picture1->setAlignment(Qt::AlignCenter);
    // Value labels can be selected with the mouse and are forced to plain text, so a path holding
    // '<' or '&' is shown as written and never read as rich text.
    auto value = [this](const char* name) {
        auto* l = new QLabel(SSFrame1);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    Pname = value("Pname");
    Pfname = value("Pfname");
    Pfname->setWordWrap(true);
    Pkanname = value("Pkanname");
    Pkanname->setWordWrap(true);
    Piconame = value("Piconame");
    Piconame->setWordWrap(true);
    Pdate = value("Pdate");
    Psize = value("Psize");
    Pzoksei = value("Pzoksei");
    Line1 = new QFrame(SSFrame1);
    Line1->setObjectName("Line1");
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Sunken);
    ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName("ok");
    ok->setDefault(true);

    auto* g = new QGridLayout(SSFrame1);
    // Only column 1 stretches, so the values take the spare width and the captions keep their
    // natural width.
    g->setColumnStretch(1, 1);
    g->addWidget(Picture1, 0, 0);
    g->addWidget(Pname, 0, 1);
    // Row 0 holds the picture and the name. line() shares this counter by reference, so the three
    // captions take rows 1 to 3, Line1 spans row 4, and the last three captions take rows 5 to 7.
    int row = 1;
    auto line = [&](const QString& caption, QLabel* l) {
        g->addWidget(new QLabel(caption, SSFrame1), row, 0, Qt::AlignTop);
        g->addWidget(l, row, 1);
        ++row;
    };
    line(QStringLiteral("正式名："), Pfname);
    line(QStringLiteral("関連付け："), Pkanname);
    line(QStringLiteral("アイコン："), Piconame);
    g->addWidget(Line1, row++, 0, 1, 2);
    line(QStringLiteral("作成日時："), Pdate);
    line(QStringLiteral("サイズ："), Psize);
    line(QStringLiteral("属性："), Pzoksei);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(14, 14, 14, 14);
    v->addWidget(SSFrame1);
    v->addWidget(ok, 0, Qt::AlignHCenter);
    resize(plat::twipsToPx(5700), plat::twipsToPx(4600));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    plat::setReturnKeys(this, {}, ok);
    Form_Load();
}

void propet::Form_Load() {
    const FileProps& p = props_;
    setWindowTitle(p.displayName + QStringLiteral("のプロパティ"));
    const QSize s = plat::screenSizePx();
    // The dialog is centred on the whole screen. For example, a 1920×1080 screen and a 400×300
    // dialog give the position (760, 390).
    move((s.width() - width()) / 2, (s.height() - height()) / 2);
    Pname->setText(p.displayName);
    Pfname->setText(p.targetPath);
    Pkanname->setText(p.assocExe);
    Piconame->setText(p.iconSource);
    Pdate->setText(dateText(p.targetDate));
    // An optional fact that could not be read shows as an empty label.
    Psize->setText(p.targetSize ? sizeText(*p.targetSize) : QString());
    Pzoksei->setText(p.targetAttr ? attributeText(*p.targetAttr) : QString());
    Picture1->setPixmap(picture_);
}

void ToolController::prop_Click() {
    ShowTip(QString());
    // Without a valid selected button the menu item does nothing and no dialog appears.
    if (!store_.page().valid(column_.selectedButton())) return;
    // Every fact is read afresh: one that cannot be read is left empty, never taken over from
    // the target shown before.
    const QString path = store_.page().path(column_.selectedButton());
    FileProps p;
    p.targetPath = path;
    p.assocExe = plat::FindExecutable(path);
    p.iconSource = store_.page().iconFile(column_.selectedButton());
    // Only plat::RuntimeError is swallowed, so the std::optional the lambda assigns stays unset.
    // Any other exception still leaves prop_Click.
    auto read = [](auto&& f) {
        try {
            f();
        } catch (const plat::RuntimeError&) {
        }
    };
    read([&] { p.targetAttr = plat::GetAttr(path); });
    read([&] { p.targetDate = plat::FileDateTime(path); });
    read([&] { p.targetSize = plat::FileLen(path); });
    // An unset targetAttr never equals vbDirectory, so an unreadable target gets the button's
    // caption. Only an attribute exactly equal to vbDirectory gets the fixed folder caption.
    p.displayName = p.targetAttr == plat::vbDirectory ? QStringLiteral("フォルダ")
                                                      : store_.page().caption(column_.selectedButton());
    // The dialog is a local object, so it lives only until prop_Click returns.
    propet dlg(p, column_.buttonPicture(column_.selectedButton()), column_.dialogParent());
    plat::dialogs().showModal(&dlg);
}

} // namespace pages
