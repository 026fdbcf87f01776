// The version box and the help.
#include "core/filezelnori.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/help.h"
#include "platform/filesystem/drives.h"
#include "platform/filesystem/errors.h"

namespace core {

// Shows the version box as an information message with one OK button.
void FileZelnori::ver_Click() {
    plat::MsgBox(QStringLiteral(" ぬもZelnori Ver.1.40\n\n"
                                "画面の左端にいつもいる、小さなランチャー＆ファイラーです。\n"
                                "ボタンをクリックするとファイルやフォルダを開きます。\n"
                                "ファイルやフォルダをドロップするとボタンになります。"),
                 plat::vbOKOnly | plat::vbInformation, QStringLiteral("バージョン情報"));
}

// The help file is named without a folder, so the current drive (the first two characters of the
// program's path) and folder are moved to the program's first; if that fails, help still opens.
void FileZelnori::ONHELP_Click() {
    try {
        const QString app = plat::AppPath();
        plat::ChDrive(app.left(2));
        plat::ChDir(app);
    } catch (const plat::RuntimeError&) {
    }
    plat::WinHelp(this, QStringLiteral("ぬもZel.hlp"), plat::HELP_CONTENTS, 0);
}

} // namespace core
