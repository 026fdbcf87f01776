#pragma once
// The XDG base directories the program keeps its files in.
#include <QString>

namespace plat {

// The base directory an XDG variable names ("XDG_DATA_HOME"), or the home folder's underHome
// (".local/share") where the variable is unset or not absolute, as the XDG rules have it.
QString xdgBaseDir(const char* variable, const QString& underHome);

} // namespace plat

namespace plat {

// Host path of the program's own configuration file of that name ($XDG_CONFIG_HOME/zelnori/name,
// by default ~/.config/zelnori/name).
QString configFilePath(const QString& name);

} // namespace plat
