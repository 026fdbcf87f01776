/*
 * Works out the XDG base directories and the path of the program's configuration file under them.
 */
#include "platform/filesystem/xdg.h"
#include <QDir>

namespace plat {

QString xdgBaseDir(const char* variable, const QString& underHome) {
    const QString base = qEnvironmentVariable(variable);
    // Both branches go through cleanPath, so a value like "/x//y/" comes back as "/x/y".
    return QDir::cleanPath(base.isEmpty() || !QDir::isAbsolutePath(base) ? QDir::homePath() + '/' + underHome
                                                                         : base);
}

} // namespace plat

namespace plat {

QString configFilePath(const QString& name) {
    return xdgBaseDir("XDG_CONFIG_HOME", QStringLiteral(".config")) + QStringLiteral("/zelnori/") + name;
}

} // namespace plat
