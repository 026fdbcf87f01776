// A left click on a button opens its target through the shell; an "lzh" archive is offered for
// extraction instead.
#include "core/filezelnori.h"
#include "core/tooltip.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/shell.h"
#include "platform/filesystem/errors.h"
#include "platform/filesystem/files.h"
#include <QPointer>

namespace core {

bool FileZelnori::targetAway(int index) {
    // The target resolved once answers both questions.
    bool away = false;
    try {
        const plat::Location target = plat::resolve(store.page().path(index));
        away = !plat::DirExists(target, 62) && targetUnreachable(target);
    } catch (const plat::RuntimeError&) {
        // a name no drive can hold: not away, the click tells what is wrong
    }
    PanelButton* b = size_t(index) < btn.size() ? btn[size_t(index)] : nullptr;
    if (b && b->unavailable() != away) {
        b->setUnavailable(away);
        if (away)
            showUnavailableFace(index);
        else
            restoreButtonIcon(index); // the icon file may have come with the medium
    }
    return away;
}

void FileZelnori::btn_Click(int index) {
    try {
        ShowTip(QString());
        const QString path = store.page().path(index);
        if (targetAway(index)) {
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
            QString(), path, QString(), program, store.settings().optRunStyle,
            [self = QPointer<FileZelnori>(this), cannotOpen](int exitCode) {
                if (self) cannotOpen(plat::watchedFailure(exitCode));
            });
        if (result <= 32)
            cannotOpen(plat::shellExecuteFailure(result, plat::GetAttrOr(path, 0) & plat::vbDirectory));
    } catch (const plat::RuntimeError&) {
        plat::MsgBox(QStringLiteral("エラーが発生しました"), plat::vbOKOnly, QStringLiteral("エラー"));
    }
}

void FileZelnori::Gfilecaption_Click() {
    btn_Click(selBtn);
}

} // namespace core
