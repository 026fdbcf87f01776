// The quick viewer, printing a text target and the printer setup.
#include "buttons/buttoncontroller.h"
#include "core/filezelnori.h"
#include "core/tooltip.h"
#include "fileops/filecontroller.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/printer.h"
#include "platform/desktop/screen.h"
#include "platform/desktop/shell.h"
#include "platform/desktop/tools.h"
#include "platform/filesystem/errors.h"
#include "platform/formats/richtext.h"
#include <QPointer>

namespace fileops {

using namespace core;

void FileController::CViewer_Click() {
    ShowTip(QString());
    // Nothing happens when the selected button has no valid entry on the page.
    if (!store_.page().valid(column_.selectedButton())) return;
    // The target goes over as one word, blanks and all.
    const QString commandLine = plat::quickViewerPath(column_.systemDir()) + QStringLiteral(" \"") +
                                store_.page().path(column_.selectedButton()) + u'"';
    // The try covers only starting the viewer; a failure found later comes through the callback.
    try {
        // The viewer starts at once and may then find nothing that opens the file.
        const QString path = store_.page().path(column_.selectedButton());
        // The callback runs after the viewer exits with a failure code; it holds a copy of the
        // path and a QPointer to the controller.
        plat::launcher().shellWatched(
            commandLine, store_.settings().optRunStyle,
            [self = QPointer<FileController>(this), path](int exitCode) {
                // The controller may be gone by the time the viewer ends; then nothing is shown.
                if (!self) return;
                plat::MsgBox(path + QStringLiteral("をクイックビューワで開けませんでした。\n") +
                                 plat::watchedFailure(exitCode),
                             plat::vbOKOnly | plat::vbCritical, QStringLiteral("クイックビューワ"));
            });
    } catch (const plat::RuntimeError& e) {
        // Starting the viewer failed at once, so no callback will come.
        plat::MsgBox(QStringLiteral("クイックビューワを起動できませんでした。\n") + e.text(),
                     plat::vbOKOnly | plat::vbCritical, QStringLiteral("クイックビューワ"));
    }
}

namespace {
// The normal pointer comes back however printing ends.
struct Hourglass {
    Hourglass() { plat::setBusyCursor(true); }
    ~Hourglass() { plat::setBusyCursor(false); }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;
};
} // namespace

void FileController::CPRINT_Click() {
    ShowTip(QString());
    if (!store_.page().valid(column_.selectedButton())) return;
    // Any answer but Yes stops before the file is read.
    if (plat::MsgBox(QStringLiteral("印刷しますか。"), plat::vbYesNo | plat::vbQuestion) != plat::vbYes)
        return;
    const QString path = store_.page().path(column_.selectedButton());
    // The hidden text box is made once, on the first print, and reused; the font is set as the
    // default of its document.
    if (!rt) {
        rt = new plat::RichTextBox(column_.dialogParent());
        rt->hide();
        QFont f(QStringLiteral("ＭＳ Ｐ明朝"), 9);
        f.setBold(true);
        rt->document()->setDefaultFont(f);
    }
    try {
        // The format follows the extension as when a document is made: ".RTF" in any case gives
        // rich text, else plain text.
        rt->LoadFile(path, path.right(4).toUpper() == QLatin1String(".RTF") ? plat::rtfRTF : plat::rtfText);
    } catch (const plat::RuntimeError& e) {
        // What the box held before is not this file: nothing is printed.
        rt->clear();
        plat::MsgBox(path + QStringLiteral("を読み込めませんでした。印刷を中止します。\n") + e.text(),
                     plat::vbOKOnly | plat::vbCritical, QStringLiteral("印刷"));
        return;
    }
    plat::PrintResult result;
    {
        // The busy cursor lasts only for the print call; it ends with the block, so the normal
        // pointer is back before any message and also when print throws.
        Hourglass busy;
        result = plat::printer().print(*rt->document());
    }
    // Success is silent; NoPrinter gets its own reason, and any other result the general output
    // failure.
    if (result == plat::PrintResult::Printed) return;
    plat::MsgBox(path + QStringLiteral("を印刷できませんでした。\n") +
                     (result == plat::PrintResult::NoPrinter
                          ? QStringLiteral("プリンタが設定されていません。")
                          : QStringLiteral("プリンタへの出力に失敗しました。")),
                 plat::vbOKOnly | plat::vbCritical, QStringLiteral("印刷"));
}

void FileController::SETPRINT_Click() {
    ShowTip(QString());
    // The printer setup is left wholly to the platform printer object.
    plat::printer().setup();
}

} // namespace fileops
