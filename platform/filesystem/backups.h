#pragma once
// Copies of the data files, one folder a day, in $XDG_STATE_HOME/zelnori/backups
// (by default ~/.local/state/zelnori/backups): "2026-12-13/zns14.ini", "…/znP1.ini" …
// The folders of the newest KeptBackups days stay (a day's second copies with it); those of
// older days are removed.
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

namespace plat {

constexpr int KeptBackups = 14;

// The folder that holds the day folders.
QString backupsHome();
// Tests: another folder (empty restores the XDG rule).
void setBackupsHome(const QString& hostDir);

// The folder names of the day folders to remove so that those of the newest `keep` days stay,
// each day with all its copies (names that are no day folder are never touched).
QStringList backupsToRemove(const QStringList& folderNames, int keep = KeptBackups);

// Before the first write of the day: copies the data files of the Windows directory into the
// day's folder, unless that folder is there already, and removes the oldest beyond the kept
// ones. The folder appears whole or not at all, and an old one goes whole (out of sight before
// its files are removed); what copies and removals cut short by a kill left is removed, and the
// days beyond the kept ones, whether or not the day's folder is there. False (with why) when the
// copy failed.
bool backupDataFilesOnce(const QDate& day, QString* why = nullptr);
// The same whatever is there already: a second folder of the day is named with the time
// ("2026-12-13_104512"). For replacing the data files by others.
bool backupDataFilesNow(const QDate& day, QString* why = nullptr);

// Before a data file is written: the day's backup, once a day; a failure stops nothing and is
// told once a day, through the reporter below.
void backupBeforeWrite();
// Where a backup that could not be made is told (the text says what and why). Without one (an
// empty function restores that) it goes to stderr alone: the program installs one that reaches
// the user (plat::backupFailureNotice, or a box while the panel runs).
void setBackupFailureReporter(std::function<void(const QString& text)> reporter);
// Tests: the day backupBeforeWrite takes (an invalid date restores today).
void setBackupDay(const QDate& day);

} // namespace plat
