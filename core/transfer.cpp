#include "core/transfer.h"
#include "platform/backups.h"
#include "platform/codepage.h"
#include "platform/drives.h"
#include "platform/errors.h"
#include "platform/files.h"
#include <QDate>
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace core {

namespace {

QString dataFilePath(const QString& name) {
    return plat::GetWindowsDirectory() + '\\' + name;
}

} // namespace

std::vector<DataFileBytes> readDataFiles() {
    std::vector<DataFileBytes> files;
    for (const QString& name : dataFileNames()) {
        const QString path = dataFilePath(name);
        if (!plat::entryExists(path)) continue;
        files.push_back({name, plat::readFileBytes(path)});
    }
    return files;
}

QString exportDataFiles(const QString& hostFile) {
    QByteArray text;
    try {
        text = exportText(readDataFiles());
    } catch (const plat::RuntimeError& e) {
        return QStringLiteral("データファイルを読めませんでした: %1").arg(e.text());
    }
    QSaveFile out(hostFile);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit())
        return QStringLiteral("%1 に書き込めませんでした: %2")
            .arg(QDir::toNativeSeparators(hostFile), out.errorString());
    return {};
}

ImportRead readImportFile(const QString& hostFile) {
    QFile in(hostFile);
    if (!in.open(QIODevice::ReadOnly))
        return {{}, QStringLiteral("%1 を読めませんでした: %2").arg(hostFile, in.errorString())};
    // An export of nine pages of 999 buttons is a few megabytes; far more is no export.
    constexpr qint64 MaxText = qint64(256) << 20;
    if (in.size() > MaxText)
        return {{}, QStringLiteral("%1 はエクスポートファイルにしては大きすぎます。").arg(hostFile)};
    const ImportedText read = importText(in.readAll());
    if (!read.ok())
        return {{}, QStringLiteral("%1 の %2 行目: %3").arg(hostFile).arg(read.errorLine).arg(read.error)};
    return {read.files, {}};
}

QString replaceDataFiles(const std::vector<DataFileBytes>& files) {
    QString why;
    if (!plat::backupDataFilesNow(QDate::currentDate(), &why))
        return QStringLiteral(
                   "今のデータファイルのバックアップを作れなかったため、何も変更していません。\n%1")
            .arg(why);
    try {
        const plat::WriteBatch batch;
        for (const DataFileBytes& f : files)
            plat::writeFileAtomic(dataFilePath(f.name), f.bytes, plat::LinkUse::Follow);
        for (const QString& name : dataFileNames()) {
            const bool kept =
                std::any_of(files.begin(), files.end(), [&name](const auto& f) { return f.name == name; });
            if (!kept && plat::entryExists(dataFilePath(name))) plat::Kill(dataFilePath(name));
        }
    } catch (const plat::RuntimeError& e) {
        return QStringLiteral(
                   "データファイルを書き換えられませんでした（元のファイルは %1 にあります）。\n%2")
            .arg(plat::backupsHome(), e.text());
    }
    return {};
}

} // namespace core
