// A left click on a button opens its target through the shell; an "lzh" archive is offered for
// extraction instead.
#include "core/filezelnori.h"
#include "core/tooltip.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/shell.h"

namespace core {

void FileZelnori::btn_Click(int index) {
    try {
        ShowTip(QString());
        const QString path = btnPath[size_t(index)];
        if (path.right(3) == QLatin1String("lzh")) {
            ExtractArchive(path, ExtractVariant::Click);
            return;
        }
        const QString program = plat::FindExecutable(path);
        const int result = plat::launcher().shellExecute(QString(), path, QString(), program, optRunStyle);
        if (result <= 32) {
            const bool folder = plat::GetAttrOr(path, 0) & plat::vbDirectory;
            plat::MsgBox(path + QStringLiteral("を開けませんでした。\n") +
                             plat::shellExecuteFailure(result, folder),
                         plat::vbOKOnly | plat::vbCritical, QStringLiteral("起動エラー"));
        }
    } catch (const plat::RuntimeError&) {
        plat::MsgBox(QStringLiteral("エラーが発生しました"), plat::vbOKOnly, QStringLiteral("エラー"));
    }
}

void FileZelnori::Gfilecaption_Click() {
    btn_Click(selBtn);
}

} // namespace core
