/*
 * Path helpers and the open-file dialog that registering a button and retargeting one both use;
 * the dialog's empty answer is folded into "cancelled".
 */
#include "targets.h"
#include "platform/desktop/dialogs.h"

namespace core {

QString fileNameOf(const QString& path) {
    // With no backslash, lastIndexOf gives -1, so the whole path is returned.
    return path.mid(path.lastIndexOf('\\') + 1);
}

bool isArchiveName(const QString& path) {
    const QString tail = path.right(3);
    // Mixed case such as "Lzh" is not taken as an archive.
    return tail == QLatin1String("lzh") || tail == QLatin1String("LZH");
}

std::optional<QString> chooseTargetFile() {
    plat::OpenFileRequest req;
    req.filter = QStringLiteral("exe file(*.exe)|*.exe|all file(*.*)|*.*");
    req.filterIndex = 2;
    std::optional<QString> file = plat::dialogs().openFile(req);
    if (file && file->isEmpty()) return std::nullopt;
    return file;
}

} // namespace core
