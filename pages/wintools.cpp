// The menu items that start Windows' own tools from the Windows directory. Their programs are
// the stand-ins of the data home (small scripts that start the Linux counterparts). The four
// items offered always fall back on the desktop's own counterpart when their stand-in cannot
// start: its settings application, an application finder, and its file manager opening the
// home folder through the folder association.
#include "pages/toolcontroller.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/shell.h"
#include "platform/desktop/tools.h"
#include "platform/filesystem/drives.h"
#include "platform/filesystem/errors.h"
#include <QAction>
#include <QDir>
#include <QPointer>

namespace pages {

namespace {

// Starts the desktop's own counterpart of an always-offered tool. False when there is none.
bool startFallback(const QString& file, int style) {
    if (file == QLatin1String("control.exe") || file == QLatin1String("progman.exe")) {
        const QString commandLine = plat::toolCounterpart(file);
        if (commandLine.isEmpty()) return false;
        try {
            plat::launcher().shell(commandLine, style);
            return true;
        } catch (const plat::RuntimeError&) {
            return false;
        }
    }
    if (file == QLatin1String("winfile.exe") || file == QLatin1String("explorer.exe")) {
        const QString home = plat::windowsPath(QDir::homePath());
        return plat::launcher().shellExecute(QStringLiteral("open"), home, QString(), QString(), style) > 32;
    }
    return false;
}

} // namespace

void ToolController::startTool(const QAction* item, const QString& program, int style) {
    const QString path = column_.windowsDir() + program;
    QString why;
    const QString gone = plat::missingCounterpart(plat::hostPath(path));
    if (!gone.isEmpty()) {
        why = QStringLiteral("この項目が起動する %1 が見つかりません。").arg(gone);
    } else {
        try {
            // The stand-in may start and find nothing to run (a file manager missing, say): its
            // failure is told when it comes.
            const QString caption = item->text();
            plat::launcher().shellWatched(
                path, style, [self = QPointer<ToolController>(this), caption, path](int exitCode) {
                    if (!self) return;
                    plat::MsgBox(QStringLiteral("「%1」を起動できませんでした。\n%2\n%3")
                                     .arg(caption, path, plat::watchedFailure(exitCode)),
                                 plat::vbOKOnly | plat::vbCritical, QStringLiteral("起動エラー"));
                });
            return;
        } catch (const plat::RuntimeError& e) {
            why = e.text();
        }
    }
    if (startFallback(program.mid(1).toLower(), style)) return;
    plat::MsgBox(QStringLiteral("「%1」を起動できませんでした。\n%2\n%3").arg(item->text(), path, why),
                 plat::vbOKOnly | plat::vbCritical, QStringLiteral("起動エラー"));
}

void ToolController::conpane_Click() {
    startTool(items.conpane, QStringLiteral("\\control.exe"), store_.settings().optRunStyle);
}
void ToolController::progman_Click() {
    startTool(items.progman, QStringLiteral("\\progman.exe"), 1);
}
void ToolController::winfile_Click() {
    startTool(items.winfile, QStringLiteral("\\winfile.exe"), store_.settings().optRunStyle);
}
void ToolController::exp_Click() {
    startTool(items.exp, QStringLiteral("\\explorer.exe"), store_.settings().optRunStyle);
}
void ToolController::MAnotepad_Click() {
    startTool(items.MAnotepad, QStringLiteral("\\NOTEPAD.exe"), store_.settings().optRunStyle);
}
void ToolController::MAwrite_Click() {
    startTool(items.MAwrite, QStringLiteral("\\WRITE.exe"), store_.settings().optRunStyle);
}
void ToolController::MDdefrag_Click() {
    startTool(items.MDdefrag, QStringLiteral("\\DEFRAG.exe"), store_.settings().optRunStyle);
}
void ToolController::MDdrvspace_Click() {
    startTool(items.MDdrvspace, QStringLiteral("\\DRVSPACE.exe"), store_.settings().optRunStyle);
}
void ToolController::MDscandisk_Click() {
    startTool(items.MDscandisk, QStringLiteral("\\SCANDSKW.exe"), store_.settings().optRunStyle);
}
void ToolController::MAcalc_Click() {
    startTool(items.MAcalc, QStringLiteral("\\CALC.exe"), store_.settings().optRunStyle);
}
void ToolController::MAcdplayer_Click() {
    startTool(items.MAcdplayer, QStringLiteral("\\CDPLAYER.exe"), store_.settings().optRunStyle);
}
void ToolController::MAmplayer_Click() {
    startTool(items.MAmplayer, QStringLiteral("\\MPLAYER.exe"), store_.settings().optRunStyle);
}
void ToolController::MApbrush_Click() {
    startTool(items.MApbrush, QStringLiteral("\\PBRUSH.exe"), store_.settings().optRunStyle);
}
void ToolController::MAtaskman_Click() {
    startTool(items.MAtaskman, QStringLiteral("\\TASKMAN.exe"), store_.settings().optRunStyle);
}
void ToolController::MAdialer_Click() {
    startTool(items.MAdialer, QStringLiteral("\\DIALER.exe"), store_.settings().optRunStyle);
}

} // namespace pages
