// Wallpaper: the chosen button's picture as the desktop's wallpaper, and no wallpaper.
#include "platform/desktop/wallpaper.h"
#include "buttons/buttoncontroller.h"
#include "core/filezelnori.h"
#include "core/tooltip.h"
#include "fileops/filecontroller.h"
#include "platform/desktop/dialogs.h"

namespace fileops {

using namespace core;

namespace {
const QString title = QStringLiteral("壁紙の変更");

// The desktop's settings programs run while the panel goes on; a refusal is told when it comes.
void askDesktop(const QString& path, const QString& failed) {
    plat::wallpaper().setDeskWallpaper(path, [failed](const QString& failure) {
        if (!failure.isEmpty()) plat::MsgBox(failed + failure, plat::vbOKOnly | plat::vbCritical, title);
    });
}
} // namespace

void FileController::Ckabe_Click() {
    ShowTip(QString());
    if (!store_.page().valid(column_.selectedButton())) return;
    const QString path = store_.page().path(column_.selectedButton());
    if (plat::MsgBox(path + QStringLiteral("を壁紙に設定しますか？"), plat::vbYesNo | plat::vbQuestion,
                     title) != plat::vbYes)
        return;
    askDesktop(path, QStringLiteral("壁紙を変更できませんでした。\n"));
}

void FileController::Dkabe_Click() {
    ShowTip(QString());
    if (plat::MsgBox(QStringLiteral("壁紙の設定をクリアします。"), plat::vbYesNo | plat::vbQuestion, title) !=
        plat::vbYes)
        return;
    askDesktop(QString(), QStringLiteral("壁紙を削除できませんでした。\n"));
}

} // namespace fileops
