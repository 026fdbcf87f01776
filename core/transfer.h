#pragma once
// Moving the data files to and from one text file (the format is in core/exchange.h): what
// "zelnori --export" and "zelnori --import" do, and what the running panel does when a later
// start hands it a file to take.
#include "core/exchange.h"
#include <QString>
#include <QtGlobal>
#include <vector>

namespace core {

// The data files there are in the Windows directory, read whole. Throws plat::RuntimeError.
std::vector<DataFileBytes> readDataFiles();
// Writes the export of the data files to hostFile, whole or not at all. Empty when it worked,
// else what went wrong.
QString exportDataFiles(const QString& hostFile);
// An export of nine pages of 999 buttons is a few megabytes; a text far larger is no export,
// and is refused without being read further.
constexpr qint64 MaxImportText = qint64(64) << 20;
// Reads and checks an exported text file: the files, or what is wrong (with the line). Only a
// regular file is read, and no further than MaxImportText.
struct ImportRead {
    std::vector<DataFileBytes> files;
    QString error;
};
ImportRead readImportFile(const QString& hostFile);
// The same for a text already read; shownName names it in the error.
ImportRead checkImportText(const QByteArray& text, const QString& shownName);
// Keeps today's data files as a backup, then replaces them by files as one change: a kill at
// any moment leaves the old set or the new one, never a mix; the data files the import has none
// of are removed. Empty when it worked; with no backup nothing is changed.
QString replaceDataFiles(const std::vector<DataFileBytes>& files);
// At the start: completes an import that a kill cut short after its moment of change, or
// throws away one cut short before it.
void finishInterruptedImport();

} // namespace core
