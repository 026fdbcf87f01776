#pragma once
// Moving the data files to and from one text file (the format is in core/exchange.h): what
// "zelnori --export" and "zelnori --import" do, and what the running panel does when a later
// start hands it a file to take.
#include "core/exchange.h"
#include <QString>
#include <vector>

namespace core {

// The data files there are in the Windows directory, read whole. Throws plat::RuntimeError.
std::vector<DataFileBytes> readDataFiles();
// Writes the export of the data files to hostFile, whole or not at all. Empty when it worked,
// else what went wrong.
QString exportDataFiles(const QString& hostFile);
// Reads and checks an exported text file: the files, or what is wrong (with the line).
struct ImportRead {
    std::vector<DataFileBytes> files;
    QString error;
};
ImportRead readImportFile(const QString& hostFile);
// Keeps today's data files as a backup, then replaces them by files: each written whole, the
// data files the import has none of removed. Empty when it worked; with no backup nothing is
// changed.
QString replaceDataFiles(const std::vector<DataFileBytes>& files);

} // namespace core
