#pragma once
// WinHelpA: HELP_CONTENTS opens the help file in the program's small help viewer.
#include <QString>

class QWidget;

namespace plat {

constexpr unsigned HELP_CONTENTS = 3;
constexpr unsigned HELP_QUIT = 2;

// file is a Windows path (relative ones against the current folder). A bare name not found
// there is looked for in the installed data folder. A missing file is reported by the viewer
// itself. Returns nonzero.
int WinHelp(QWidget* owner, const QString& file, unsigned command, unsigned long data);

// The installed data folder (host path): the share/zelnori folder beside the program's bin
// folder. Tests may point it elsewhere; an empty override restores it.
QString installedDataDir();
void setInstalledDataDirOverride(const QString& dir);

// The viewer window last opened (tests), or nullptr.
QWidget* helpViewer();

} // namespace plat
