#pragma once
// What registering a button and giving it a new target share: the file part of a path, the
// test for an archive, and the open-file dialog that picks the file.
#include <QString>
#include <optional>

namespace core {

// The part of a Windows path after its last "\".
QString fileNameOf(const QString& path);
// An LZH archive by its last three characters, "lzh" or "LZH" exactly.
bool isArchiveName(const QString& path);
// The open-file dialog with "all file" preselected; nullopt when cancelled or left empty.
std::optional<QString> chooseTargetFile();

} // namespace core
