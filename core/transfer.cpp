#include "core/transfer.h"
#include "core/datafiles.h"
#include "core/pageshift.h"
#include "core/panelprefs.h"
#include "platform/filesystem/backups.h"
#include "platform/filesystem/drives.h"
#include "platform/filesystem/errors.h"
#include "platform/filesystem/files.h"
#include "platform/filesystem/fileset.h"
#include "platform/filesystem/xdg.h"
#include "platform/formats/codepage.h"
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace core {

namespace {

QString dataFilePath(const QString& name) {
    return plat::GetWindowsDirectory() + '\\' + name;
}

// The panel's own choices an import brought wait beside the data files, replaced with them as
// one change, until they are in their own folder: now, or at the next start after a kill.
void placeImportedPrefs() {
    const QString pending = dataFilePath(PrefsFileName);
    if (!plat::entryExists(pending)) return;
    const QByteArray bytes = plat::readFileBytes(pending);
    const QString target = plat::configFilePath(PrefsFileName);
    QDir().mkpath(QFileInfo(target).absolutePath());
    plat::writeHostFileAtomic(target, target, bytes, plat::LinkUse::Follow);
    plat::Kill(pending);
}

} // namespace

std::vector<DataFileBytes> readDataFiles() {
    std::vector<DataFileBytes> files;
    for (const QString& name : dataFileNames()) {
        const QString path = dataFilePath(name);
        if (!plat::entryExists(path)) continue;
        files.push_back({name, plat::readFileBytes(path)});
    }
    // The panel's own choices from their folder (unless an import cut short left newer ones).
    const QString prefs = plat::configFilePath(PrefsFileName);
    const bool pending =
        std::any_of(files.begin(), files.end(), [](const auto& f) { return f.name == PrefsFileName; });
    if (!pending && QFileInfo(prefs).isFile())
        files.push_back({PrefsFileName, plat::readHostFileBytes(prefs, prefs, nullptr, 1 << 20)});
    return files;
}

QString exportDataFiles(const QString& hostFile) {
    QByteArray text;
    try {
        text = exportText(readDataFiles());
    } catch (const plat::RuntimeError& e) {
        return QStringLiteral("データファイルを読めませんでした: %1").arg(e.text());
    }
    // Written whole under its name or not at all: a full disk leaves an earlier export as it was.
    try {
        plat::writeHostFileAtomic(hostFile, hostFile, text);
    } catch (const plat::RuntimeError& e) {
        return QStringLiteral("%1 に書き込めませんでした: %2").arg(hostFile, e.text());
    }
    return {};
}

ImportRead checkImportText(const QByteArray& text, const QString& shownName) {
    const ImportedText read = importText(text);
    if (!read.ok())
        return {{}, QStringLiteral("%1 の %2 行目: %3").arg(shownName).arg(read.errorLine).arg(read.error)};
    for (const DataFileBytes& f : read.files) {
        if (f.name != PrefsFileName) continue;
        const PrefsRead prefs = parsePrefs(f.bytes);
        if (!prefs.ok())
            return {{},
                    QStringLiteral("%1 の [%2] の %3 行目: %4")
                        .arg(shownName, f.name)
                        .arg(prefs.errorLine)
                        .arg(prefs.error)};
    }
    return {read.files, {}};
}

ImportRead readImportFile(const QString& hostFile) {
    QByteArray text;
    try {
        text = plat::readHostFileBytes(hostFile, hostFile, nullptr, MaxImportText);
    } catch (const plat::RuntimeError& e) {
        return {{}, QStringLiteral("%1 を読めませんでした: %2").arg(hostFile, e.text())};
    }
    return checkImportText(text, hostFile);
}

QString replaceDataFiles(const std::vector<DataFileBytes>& files) {
    QString why;
    if (!plat::backupDataFilesNow(QDate::currentDate(), &why))
        return QStringLiteral(
                   "今のデータファイルのバックアップを作れなかったため、何も変更していません。\n%1")
            .arg(why);
    std::vector<plat::NamedBytes> set;
    QStringList remove;
    for (const QString& name : dataFileNames()) {
        const auto f =
            std::find_if(files.begin(), files.end(), [&name](const auto& f) { return f.name == name; });
        if (f != files.end())
            set.push_back({name, f->bytes});
        else
            remove << name;
    }
    // A page deletion that a kill cut short is over: the imported pages are numbered anew.
    for (int n = 1; n <= MaxPages; ++n)
        remove << parkedPageFileName(n);
    try {
        plat::replaceFileSet(plat::GetWindowsDirectory(), set, remove);
    } catch (const plat::RuntimeError& e) {
        return QStringLiteral(
                   "データファイルを書き換えられませんでした（元のファイルは %1 にあります）。\n%2")
            .arg(plat::backupsHome(), e.text());
    }
    try {
        placeImportedPrefs();
    } catch (const plat::RuntimeError& e) {
        return QStringLiteral(
                   "データファイルは取り込みましたが、ぬもZelnoriの設定ファイルを書き込めませんでした"
                   "（次の起動でもう一度書き込みます）。\n%1")
            .arg(e.text());
    }
    return {};
}

void finishInterruptedImport() {
    try {
        plat::completeFileSet(plat::GetWindowsDirectory());
        placeImportedPrefs();
    } catch (const plat::RuntimeError&) {
        // Everything stays as it is; the next start tries again.
    }
}

} // namespace core
