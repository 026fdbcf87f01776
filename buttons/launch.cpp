// A left click on a button opens its target through the shell; an "lzh" archive is offered for
// extraction instead.
#include "buttons/buttoncontroller.h"
#include "core/filezelnori.h"
#include "core/tooltip.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/shell.h"
#include "platform/filesystem/errors.h"
#include "platform/filesystem/files.h"
#include <QPointer>

namespace buttons {

using namespace core;

void ButtonController::btn_Click(int index) {
    try {
        ShowTip(QString());
        const QString path = store_.page().path(index);
        if (column_.targetAway(index)) {
            // A stick or a share that is not there now: the button waits for it.
            plat::MsgBox(
                QStringLiteral("%1 は現在使用できません。\n"
                               "ドライブまたはフォルダが見つかりません。接続されているか確認して下さい。")
                    .arg(path),
                plat::vbOKOnly | plat::vbExclamation, QStringLiteral("エラー"));
            return;
        }
        if (path.right(3) == QLatin1String("lzh")) {
            ExtractArchive(path, ExtractVariant::Click);
            return;
        }
        const QString program = plat::FindExecutable(path);
        // What starts may still find nothing to open the target with (xdg-open for a folder
        // where no file manager is installed): that is told when it ends.
        const auto cannotOpen = [path](const QString& why) {
            plat::MsgBox(path + QStringLiteral("を開けませんでした。\n") + why,
                         plat::vbOKOnly | plat::vbCritical, QStringLiteral("起動エラー"));
        };
        const int result = plat::launcher().shellExecuteWatched(
            QString(), path, QString(), program, store_.settings().optRunStyle,
            [self = QPointer<ButtonController>(this), cannotOpen](int exitCode) {
                if (self) cannotOpen(plat::watchedFailure(exitCode));
            });
        if (result <= 32)
            cannotOpen(plat::shellExecuteFailure(result, plat::GetAttrOr(path, 0) & plat::vbDirectory));
    } catch (const plat::RuntimeError&) {
        plat::MsgBox(QStringLiteral("エラーが発生しました"), plat::vbOKOnly, QStringLiteral("エラー"));
    }
}

void ButtonController::Gfilecaption_Click() {
    btn_Click(column_.selectedButton());
}

} // namespace buttons
