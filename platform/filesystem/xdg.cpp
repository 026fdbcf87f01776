#include "platform/filesystem/xdg.h"
#include <QDir>

namespace plat {

QString xdgBaseDir(const char* variable, const QString& underHome) {
    const QString base = qEnvironmentVariable(variable);
    return QDir::cleanPath(base.isEmpty() || !QDir::isAbsolutePath(base) ? QDir::homePath() + '/' + underHome
                                                                         : base);
}

} // namespace plat
