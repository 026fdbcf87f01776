#pragma once
// frmmain: the hidden window that owns the launcher's icon in the notification area. Loading
// it switches the panel timer off and registers the icon; releasing a mouse button over the
// icon removes it, switches the timer on again and brings the panel back.
#include "platform/desktop/tray.h"
#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace core {

class FileZelnori;

// The 32 x 32 sixteen-colour picture shown in the notification area.
QPixmap trayPicture();

class frmmain : public QWidget {
    Q_OBJECT
  public:
    explicit frmmain(FileZelnori* owner);
    // The unload: an icon still registered is removed with the window.
    ~frmmain() override;

    plat::NotifyIconData nid; // the tray record

    // The load handler. False when the shell refused the icon (the timer is then off; the
    // caller decides what follows).
    bool Form_Load();
    // The icon's notifications: x carries the mouse message.
    void Form_MouseMove(int button, int shift, int x, int y);
    bool iconShown() const { return iconShown_; }
    // Runs every second while the icon is shown: when the notification area has gone (its host
    // ended), the icon is removed and the panel comes back, as for a click on the icon.
    void checkArea();
    // The icon goes, the panel timer runs again and the panel comes back, staying until the
    // pointer has been over it and left.
    void bringPanelBack();

  private:
    FileZelnori* owner_;
    bool iconShown_ = false;
    QTimer* areaWatch_;
};

} // namespace core
