// The menu items that start Windows' own tools from the Windows directory. Their programs are
// the stand-ins of the data home (small scripts that start the Linux counterparts). The four
// items offered always fall back on the desktop's own counterpart when their stand-in cannot
// start: its settings application, an application finder, and its file manager opening the
// home folder through the folder association.
#include "core/filezelnori.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/shell.h"
#include "platform/desktop/tools.h"
#include "platform/filesystem/drives.h"
#include "platform/filesystem/errors.h"
#include <QAction>
#include <QDir>
#include <QPointer>

namespace core {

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

void FileZelnori::startTool(QAction* item, const QString& program, int style) {
    const QString path = wdir + program;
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
                path, style, [self = QPointer<FileZelnori>(this), caption, path](int exitCode) {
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

void FileZelnori::conpane_Click() {
    startTool(conpane, QStringLiteral("\\control.exe"), store.settings().optRunStyle);
}
void FileZelnori::progman_Click() {
    startTool(progman, QStringLiteral("\\progman.exe"), 1);
}
void FileZelnori::winfile_Click() {
    startTool(winfile, QStringLiteral("\\winfile.exe"), store.settings().optRunStyle);
}
void FileZelnori::exp_Click() {
    startTool(exp, QStringLiteral("\\explorer.exe"), store.settings().optRunStyle);
}
void FileZelnori::MAnotepad_Click() {
    startTool(MAnotepad, QStringLiteral("\\NOTEPAD.exe"), store.settings().optRunStyle);
}
void FileZelnori::MAwrite_Click() {
    startTool(MAwrite, QStringLiteral("\\WRITE.exe"), store.settings().optRunStyle);
}
void FileZelnori::MDdefrag_Click() {
    startTool(MDdefrag, QStringLiteral("\\DEFRAG.exe"), store.settings().optRunStyle);
}
void FileZelnori::MDdrvspace_Click() {
    startTool(MDdrvspace, QStringLiteral("\\DRVSPACE.exe"), store.settings().optRunStyle);
}
void FileZelnori::MDscandisk_Click() {
    startTool(MDscandisk, QStringLiteral("\\SCANDSKW.exe"), store.settings().optRunStyle);
}
void FileZelnori::MAcalc_Click() {
    startTool(MAcalc, QStringLiteral("\\CALC.exe"), store.settings().optRunStyle);
}
void FileZelnori::MAcdplayer_Click() {
    startTool(MAcdplayer, QStringLiteral("\\CDPLAYER.exe"), store.settings().optRunStyle);
}
void FileZelnori::MAmplayer_Click() {
    startTool(MAmplayer, QStringLiteral("\\MPLAYER.exe"), store.settings().optRunStyle);
}
void FileZelnori::MApbrush_Click() {
    startTool(MApbrush, QStringLiteral("\\PBRUSH.exe"), store.settings().optRunStyle);
}
void FileZelnori::MAtaskman_Click() {
    startTool(MAtaskman, QStringLiteral("\\TASKMAN.exe"), store.settings().optRunStyle);
}
void FileZelnori::MAdialer_Click() {
    startTool(MAdialer, QStringLiteral("\\DIALER.exe"), store.settings().optRunStyle);
}

} // namespace core
