#pragma once
// The XDG base directories the program keeps its files in.
#include <QString>

namespace plat {

// The base directory an XDG variable names ("XDG_DATA_HOME"), or the home folder's underHome
// (".local/share") where the variable is unset or not absolute, as the XDG rules have it.
QString xdgBaseDir(const char* variable, const QString& underHome);

} // namespace plat
