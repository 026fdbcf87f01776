#include "platform/filesystem/plugins.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>

namespace plat {

namespace {

std::optional<QStringList> g_folders;

QString programFolder() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

} // namespace

QStringList pluginFolders() {
    if (g_folders) return *g_folders;
    QStringList folders;
    // Installed: <prefix>/lib/.../zelnori beside <prefix>/bin.
    folders << QDir::cleanPath(programFolder() + QStringLiteral("/" ZELNORI_PLUGINS_FROM_BIN));
    // Run from the build folder (the program, the tests and the benchmarks).
    folders << QStringLiteral(ZELNORI_PLUGIN_BUILD_DIR);
    return folders;
}

void setPluginFolders(std::optional<QStringList> folders) {
    g_folders = std::move(folders);
}

void* pluginFunction(const QString& name, const char* symbol, QString* why) {
    // Loaded modules by their path; a module is looked for in the folders of the moment, so that
    // a test that names other folders finds only what is there. A module stays loaded until the
    // program ends: the table is never destroyed, so that nothing it holds is lost before then.
    static auto* const loaded = new QHash<QString, QLibrary*>;
    const QString file = QStringLiteral("libzelnori_%1.so").arg(name);
    const QStringList folders = pluginFolders();
    QLibrary* lib = nullptr;
    QString problem;
    for (const QString& folder : folders) {
        const QString path = folder + QLatin1Char('/') + file;
        if ((lib = loaded->value(path))) break;
        if (!QFileInfo::exists(path)) continue;
        auto* candidate = new QLibrary(path);
        if (candidate->load()) {
            lib = candidate;
            loaded->insert(path, lib);
            break;
        }
        problem = candidate->errorString();
        delete candidate;
    }
    if (!lib) {
        if (why)
            *why = problem.isEmpty() ? QStringLiteral("%1 が見つかりません（%2）。")
                                           .arg(file, folders.join(QStringLiteral("、")))
                                     : QStringLiteral("%1 を読み込めません（%2）。").arg(file, problem);
        return nullptr;
    }
    void* f = reinterpret_cast<void*>(lib->resolve(symbol));
    if (!f && why) *why = QStringLiteral("%1 に %2 がありません。").arg(file, QString::fromLatin1(symbol));
    return f;
}

} // namespace plat
