#pragma once
// Modules of the services that only rare actions need (printing, ...): their libraries are
// loaded on the first use of the action, never at the start. A module is looked for in the
// install's library folder beside the program's, then in the build folder.
#include <QString>
#include <QStringList>
#include <optional>

namespace plat {

// The function `symbol` of the module `name` (libzelnori_<name>.so), the module loaded on the
// first call and kept; nullptr when it cannot be found or loaded, with *why saying which file
// was tried and what went wrong, in words for the user.
void* pluginFunction(const QString& name, const char* symbol, QString* why);

// The folders looked in, in order.
QStringList pluginFolders();
// Tests: other folders to look in (nullopt: the usual ones again). Modules already loaded stay.
void setPluginFolders(std::optional<QStringList> folders);

} // namespace plat
