#include "platform/filesystem/backups.h"
#include "platform/filesystem/drives.h"
#include "platform/filesystem/errors.h"
#include "platform/filesystem/xdg.h"
#include "platform/formats/codepage.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTime>
#include <cstdio>
#include <set>
#include <unistd.h>
#include <utility>

namespace plat {

namespace {

QString g_home;
QDate g_day;
QDate g_doneFor; // the day whose backup is made (or failed and was told)
std::function<void(const QString&)> g_reporter;

const QRegularExpression& dayFolder() {
    static const QRegularExpression re(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}(_\\d{6})?$"));
    return re;
}

// The folder a copy is made in before it gets its name: ".2026-12-13.part".
const QRegularExpression& partFolder() {
    static const QRegularExpression re(QStringLiteral("^\\.\\d{4}-\\d{2}-\\d{2}(_\\d{6})?\\.part$"));
    return re;
}

// The day a day folder belongs to: its name without the time of a second copy.
QString dayOf(const QString& folderName) {
    return folderName.left(10);
}

// The data files of the Windows directory, by host path.
QStringList dataFiles() {
    const QDir windows(hostPath(GetWindowsDirectory()));
    QStringList files;
    for (const QFileInfo& fi : windows.entryInfoList(
             {QStringLiteral("zns14.ini"), QStringLiteral("znP?.ini")}, QDir::Files, QDir::Name))
        files << fi.absoluteFilePath();
    return files;
}

// The day folders beyond the kept ones go, each out of sight first: a kill during the removal
// leaves no half day under a day's name, only a ".part" folder that the next backup removes.
void removeOldDays() {
    const QString home = backupsHome();
    const QStringList names = QDir(home).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& old : backupsToRemove(names)) {
        const QString gone = home + QStringLiteral("/.") + old + QStringLiteral(".part");
        if (QDir().rename(home + '/' + old, gone)) QDir(gone).removeRecursively();
    }
}

bool copyInto(const QString& folderName, QString* why) {
    const QString home = backupsHome();
    const QString final = home + '/' + folderName;
    const QString part = home + QStringLiteral("/.") + folderName + QStringLiteral(".part");
    auto fail = [why](const QString& text) {
        if (why) *why = text;
        return false;
    };
    if (!QDir().mkpath(home)) return fail(QStringLiteral("%1 を作れません").arg(home));
    if (!QDir().mkpath(part)) return fail(QStringLiteral("%1 を作れません").arg(part));
    for (const QString& file : dataFiles()) {
        // Read as every data file is: never waiting on what is no regular file, and bounded.
        QByteArray bytes;
        try {
            bytes = readHostFileBytes(file, file, nullptr, MaxReadFileBytes);
        } catch (const RuntimeError& e) {
            QDir(part).removeRecursively();
            return fail(e.text());
        }
        QFile out(part + '/' + QFileInfo(file).fileName());
        if (!out.open(QIODevice::WriteOnly)) {
            QDir(part).removeRecursively();
            return fail(QStringLiteral("%1: %2").arg(out.fileName(), out.errorString()));
        }
        // On the disk before the folder takes the day's name: a day's folder is never one of
        // empty files after a power cut.
        if (out.write(bytes) != bytes.size() || !out.flush() || ::fsync(out.handle()) != 0) {
            const QString e = out.errorString();
            out.close();
            QDir(part).removeRecursively();
            return fail(QStringLiteral("%1: %2").arg(out.fileName(), e));
        }
    }
    if (!QDir().rename(part, final)) {
        QDir(part).removeRecursively();
        return fail(QStringLiteral("%1 を %2 にできません").arg(part, final));
    }
    removeOldDays();
    return true;
}

// Copies and removals cut short by a kill, of this day or any other: only one copy of the
// program writes here at a time (it holds its data home's lock), so none is still under way.
void removeStaleParts() {
    const QString home = backupsHome();
    for (const QString& stale :
         QDir(home).entryList(QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot))
        if (partFolder().match(stale).hasMatch()) QDir(home + '/' + stale).removeRecursively();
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
    // Counted by day: the second copies of a day stay and go with it.
    QStringList folders;
    std::set<QString> days;
    for (const QString& n : folderNames) {
        if (!dayFolder().match(n).hasMatch()) continue;
        folders << n;
        days.insert(dayOf(n));
    }
    // The names sort as their days do: the oldest days come first.
    const auto drop = std::ptrdiff_t(days.size()) - std::max(keep, 0);
    const std::set<QString> gone(days.begin(), drop > 0 ? std::next(days.begin(), drop) : days.begin());
    QStringList remove;
    for (const QString& n : folders)
        if (gone.count(dayOf(n))) remove << n;
    remove.sort();
    return remove;
}

bool backupDataFilesOnce(const QDate& day, QString* why) {
    removeStaleParts();
    const QString name = day.toString(Qt::ISODate);
    if (QFileInfo(backupsHome() + '/' + name).isDir()) {
        removeOldDays(); // a kill may have come between the copy and the removal
        return true;
    }
    return copyInto(name, why);
}

bool backupDataFilesNow(const QDate& day, QString* why) {
    removeStaleParts();
    QString name = day.toString(Qt::ISODate);
    if (QFileInfo::exists(backupsHome() + '/' + name))
        name += '_' + QTime::currentTime().toString(QStringLiteral("HHmmss"));
    if (QFileInfo::exists(backupsHome() + '/' + name)) return true; // made this very second
    return copyInto(name, why);
}

void backupBeforeWrite() {
    const QDate day = g_day.isValid() ? g_day : QDate::currentDate();
    if (g_doneFor == day) return;
    g_doneFor = day;
    QString why;
    if (backupDataFilesOnce(day, &why)) return;
    const QString text =
        QStringLiteral("データファイルのバックアップを作れませんでした（保存は続けます）。\n%1").arg(why);
    if (g_reporter)
        g_reporter(text);
    else
        std::fprintf(stderr, "zelnori: %s\n", QString(text).replace(u'\n', u' ').toLocal8Bit().constData());
}

void setBackupFailureReporter(std::function<void(const QString&)> reporter) {
    g_reporter = std::move(reporter);
}

void setBackupDay(const QDate& day) {
    g_day = day;
    g_doneFor = QDate();
}

} // namespace plat
