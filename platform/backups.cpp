/*
 * Backs up the ini data files of the Windows directory into folders named by a day under the
 * backups home. copyInto first writes a hidden ".part" folder and renames it to its final name
 * only after every file is copied. So a day folder exists only once it is complete, and older day
 * folders are pruned after each success. backupBeforeWrite tries at most once per day, per value
 * of g_doneFor, and setBackupsHome and setBackupDay clear that memory.
 */
#include "backups.h"
#include "drives.h"
#include "errors.h"
#include "xdg.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTime>
#include <cstdio>

namespace plat {

namespace {

// While this is empty, backupsHome falls back to the XDG state directory.
QString g_home;
// While this is invalid, the current date is used.
QDate g_day;
QDate g_doneFor; // the day whose backup is made (or failed and was told)

const QRegularExpression& dayFolder() {
    // Matches an ISO day, four digits, two and two, optionally followed by an underscore and six
    // digits of time.
    static const QRegularExpression re(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}(_\\d{6})?$"));
    return re;
}

// The data files of the Windows directory, by host path.
QStringList dataFiles() {
    const QDir windows(hostPath(GetWindowsDirectory()));
    QStringList files;
    // Collects zns14.ini and the znP?.ini files, sorted by name.
    for (const QFileInfo& fi : windows.entryInfoList(
             {QStringLiteral("zns14.ini"), QStringLiteral("znP?.ini")}, QDir::Files, QDir::Name))
        files << fi.absoluteFilePath();
    return files;
}

bool copyInto(const QString& folderName, QString* why) {
    const QString home = backupsHome();
    const QString final = home + '/' + folderName;
    // The leading dot keeps the work folder from matching dayFolder, so pruning never counts or
    // removes it.
    const QString part = home + QStringLiteral("/.") + folderName + QStringLiteral(".part");
    auto fail = [why](const QString& text) {
        if (why) *why = text;
        return false;
    };
    if (!QDir().mkpath(home)) return fail(QStringLiteral("%1 を作れません").arg(home));
    // A work folder left by an earlier failed run is discarded first.
    QDir(part).removeRecursively();
    if (!QDir().mkpath(part)) return fail(QStringLiteral("%1 を作れません").arg(part));
    for (const QString& file : dataFiles()) {
        QFile in(file);
        QFile out(part + '/' + QFileInfo(file).fileName());
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) {
            QDir(part).removeRecursively();
            return fail(
                QStringLiteral("%1: %2").arg(file, in.isOpen() ? out.errorString() : in.errorString()));
        }
        const QByteArray bytes = in.readAll();
        if (out.write(bytes) != bytes.size() || !out.flush()) {
            const QString e = out.errorString();
            out.close();
            QDir(part).removeRecursively();
            return fail(QStringLiteral("%1: %2").arg(out.fileName(), e));
        }
    }
    // Renaming only after every file is written means a folder with a day name never holds a
    // partial copy.
    if (!QDir().rename(part, final)) {
        QDir(part).removeRecursively();
        return fail(QStringLiteral("%1 を %2 にできません").arg(part, final));
    }
    // Pruning happens only after a successful backup.
    const QStringList names = QDir(home).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& old : backupsToRemove(names))
        QDir(home + '/' + old).removeRecursively();
    return true;
}

} // namespace

QString backupsHome() {
    if (!g_home.isEmpty()) return g_home;
    return xdgBaseDir("XDG_STATE_HOME", QStringLiteral(".local/state")) + QStringLiteral("/zelnori/backups");
}

void setBackupsHome(const QString& hostDir) {
    g_home = hostDir;
    g_doneFor = QDate();
}

QStringList backupsToRemove(const QStringList& folderNames, int keep) {
    QStringList days;
    for (const QString& n : folderNames)
        if (dayFolder().match(n).hasMatch()) days << n;
    // ISO names sort by day, and a same-day name with a time suffix sorts after the plain one.
    days.sort(); // the names sort as their days do
    // For example, 5 day folders with keep 3 return the 2 oldest. Fewer folders than keep gives an
    // empty list.
    return days.mid(0, std::max<qsizetype>(0, days.size() - keep));
}

bool backupDataFilesOnce(const QDate& day, QString* why) {
    const QString name = day.toString(Qt::ISODate);
    // An existing day folder counts as done.
    if (QFileInfo(backupsHome() + '/' + name).isDir()) return true;
    return copyInto(name, why);
}

bool backupDataFilesNow(const QDate& day, QString* why) {
    QString name = day.toString(Qt::ISODate);
    if (QFileInfo::exists(backupsHome() + '/' + name))
        name += '_' + QTime::currentTime().toString(QStringLiteral("HHmmss"));
    if (QFileInfo::exists(backupsHome() + '/' + name)) return true; // made this very second
    return copyInto(name, why);
}

void backupBeforeWrite() {
    const QDate day = g_day.isValid() ? g_day : QDate::currentDate();
    // g_doneFor is set before the attempt, so a failed backup is reported once and not retried
    // that day.
    if (g_doneFor == day) return;
    g_doneFor = day;
    QString why;
    // A failure is only printed to stderr and never stops the write that called this.
    if (!backupDataFilesOnce(day, &why))
        std::fprintf(stderr,
                     "zelnori: データファイルのバックアップを作れませんでした（保存は続けます）: %s\n",
                     why.toLocal8Bit().constData());
}

void setBackupDay(const QDate& day) {
    g_day = day;
    g_doneFor = QDate();
}

} // namespace plat
