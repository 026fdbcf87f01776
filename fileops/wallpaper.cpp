// Wallpaper: the chosen button's picture as the desktop's wallpaper, and no wallpaper.
#include "platform/wallpaper.h"
#include "core/filezelnori.h"
#include "core/tooltip.h"
#include "platform/dialogs.h"

namespace core {

namespace {
const QString title = QStringLiteral("壁紙の変更");
}

void FileZelnori::Ckabe_Click() {
    ShowTip(QString());
    if (!store.page.valid(selBtn)) return;
    const QString path = store.page.btnPath[size_t(selBtn)];
    if (plat::MsgBox(path + QStringLiteral("を壁紙に設定しますか？"), plat::vbYesNo | plat::vbQuestion,
                     title) != plat::vbYes)
        return;
    // A picture the desktop cannot show is passed over without a word, as the system call did.
    plat::SystemParametersInfo(plat::SPI_SETDESKWALLPAPER, 0, path, plat::SPIF_UPDATEINIFILE);
}

void FileZelnori::Dkabe_Click() {
    ShowTip(QString());
    if (plat::MsgBox(QStringLiteral("壁紙の設定をクリアします。"), plat::vbYesNo | plat::vbQuestion, title) !=
        plat::vbYes)
        return;
    plat::SystemParametersInfo(plat::SPI_SETDESKWALLPAPER, 0, QString(), plat::SPIF_UPDATEINIFILE);
}

} // namespace core
