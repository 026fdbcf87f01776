// Parking the panel in the notification area: the hidden owner of the icon and the menu items
// "タスクバーへ登録".
#include "core/frmmain.h"
#include "core/drawn.h"
#include "core/filezelnori.h"
#include "core/tooltip.h"
#include "platform/desktop/dialogs.h"
#include <QPainter>

namespace core {

QPixmap trayPicture() {
    return drawnPicture(32, false, [](QPainter& p) {
        // A little launcher panel in the sixteen colours: navy body, blue clock strip with a yellow
        // dial, grey menu bar and three buttons with coloured faces.
        p.setPen(Qt::black);
        p.setBrush(QColor(0, 0, 128));
        p.drawRect(8, 0, 15, 31);
        p.fillRect(9, 1, 14, 6, QColor(0, 0, 255));
        p.setPen(QColor(255, 255, 0));
        p.drawEllipse(QRect(13, 2, 4, 4));
        p.drawLine(15, 3, 15, 4);
        p.fillRect(9, 8, 14, 3, QColor(192, 192, 192));
        const QColor faces[] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 255, 255)};
        for (int i = 0; i < 3; ++i) {
            const int top = 12 + i * 6;
            p.fillRect(10, top, 12, 5, QColor(192, 192, 192));
            p.setPen(Qt::white);
            p.drawLine(10, top, 21, top);
            p.drawLine(10, top, 10, top + 4);
            p.setPen(QColor(128, 128, 128));
            p.drawLine(11, top + 4, 21, top + 4);
            p.drawLine(21, top + 1, 21, top + 4);
            p.fillRect(14, top + 1, 4, 3, faces[i]);
        }
    });
}

frmmain::frmmain(FileZelnori* owner)
    : QWidget(owner, Qt::Window), owner_(owner), areaWatch_(new QTimer(this)) {
    setObjectName("frmmain");
    setWindowTitle(QStringLiteral("ぬも"));
    setWindowIcon(QIcon(trayPicture()));
    areaWatch_->setInterval(1000);
    connect(areaWatch_, &QTimer::timeout, this, [this] { checkArea(); });
}

frmmain::~frmmain() {
    if (iconShown_) plat::Shell_NotifyIcon(plat::NIM_DELETE, nid);
}

bool frmmain::Form_Load() {
    owner_->Timer2->stop();
    nid.cbSize = 88;
    nid.hWnd = this;
    nid.uID = 1;
    nid.uFlags = plat::NIF_MESSAGE | plat::NIF_ICON | plat::NIF_TIP;
    nid.uCallbackMessage = plat::WM_MOUSEMOVE;
    nid.hIcon = trayPicture();
    nid.szTip = QStringLiteral("ぬもZelnori Ver.1.40");
    // The window's inner scale is pixels: a mouse message arrives as the x of a mouse move.
    nid.callback = [this](unsigned message, long lParam) {
        if (message == plat::WM_MOUSEMOVE) Form_MouseMove(0, 0, int(lParam), 0);
    };
    iconShown_ = plat::Shell_NotifyIcon(plat::NIM_ADD, nid);
    if (iconShown_) areaWatch_->start();
    return iconShown_;
}

void frmmain::Form_MouseMove(int, int, int x, int) {
    if (x != plat::WM_LBUTTONUP && x != plat::WM_RBUTTONUP) return;
    bringPanelBack();
}

void frmmain::checkArea() {
    if (iconShown_ && !plat::tray().areaAvailable()) bringPanelBack();
}

void frmmain::bringPanelBack() {
    if (!iconShown_) return;
    areaWatch_->stop();
    plat::Shell_NotifyIcon(plat::NIM_DELETE, nid);
    iconShown_ = false;
    owner_->Timer2->start();
    owner_->show();
    owner_->raise();
    // With auto-hide on, the next tick would hide it again at once, the pointer being at the
    // icon, far from the edge.
    owner_->holdShown();
}

void FileZelnori::irun_Click() {
    // A fresh owner registers the icon as it loads.
    delete frmmain_;
    frmmain_ = new frmmain(this);
    if (!frmmain_->Form_Load()) {
        // No notification area: the panel stays where the user can reach it.
        Timer2->start();
        plat::MsgBox(QStringLiteral("このデスクトップには通知領域がないため、タスクバーへ登録できません。"),
                     plat::vbOKOnly | plat::vbExclamation, QStringLiteral("タスクバーへ登録"));
        return;
    }
    ShowTip(QString());
    hide();
}

void FileZelnori::orun_Click() {
    irun_Click();
}

bool FileZelnori::parked() const {
    return frmmain_ && frmmain_->iconShown();
}

} // namespace core
