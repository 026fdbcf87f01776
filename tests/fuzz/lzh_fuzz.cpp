// LZH archives on arbitrary bytes, through the whole extraction (which takes the decoder the
// archive needs: libarchive, or liblhasa for the methods libarchive lacks), once per input and
// without flushing each member to the disk. Each input gets a folder of its own: the archive,
// and a box holding the destination. Nothing may appear in the box outside the destination (nor
// beside the archive), no link may point out of it, and a failed extraction leaves the
// destination as it was (empty).
#include "fuzzsupport.h"
#include "platform/filesystem/plugins.h"
#include "platform/formats/archive.h"
#include "platform/formats/archive_lzh.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether path lies inside root (both absolute and clean).
bool inside(const QString& path, const QString& root) {
    return path == root || path.startsWith(root + u'/');
}

// Every entry under root, links not followed; each link's target taken lexically from its own
// folder must stay inside limit.
QStringList walk(const QString& root, const QString& limit) {
    QStringList seen;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        seen << path;
        const QFileInfo fi(path);
        if (!fi.isSymLink()) continue;
        const QString target = QFile::symLinkTarget(path); // absolute, cleaned
        QByteArray raw(4096, '\0');
        const ssize_t n = ::readlink(QFile::encodeName(path).constData(), raw.data(), raw.size());
        fuzz::check(n >= 0, "a link that cannot be read");
        raw.truncate(n);
        const QString written = QFile::decodeName(raw);
        fuzz::check(!QDir::isAbsolutePath(written), "a link to an absolute path");
        fuzz::check(inside(QDir::cleanPath(fi.absolutePath() + u'/' + written), limit) &&
                        inside(target, limit),
                    "a link pointing outside the destination");
    }
    return seen;
}

QStringList namesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::lzh::setFlushMembers(false);
    // The readers' module is loaded before the first input, so that its code counts for coverage
    // from the start.
    QString why;
    fuzz::check(plat::pluginFunction(QStringLiteral("archive"), "zelnori_read_archive", &why) != nullptr,
                qPrintable(why));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zelnori-lzh-fuzz-XXXXXX"));
    fuzz::check(dir.isValid(), "no temporary folder");
    const QString top = QFileInfo(dir.path()).canonicalFilePath();
    const QString archive = top + QStringLiteral("/a.lzh"), box = top + QStringLiteral("/box");
    QFile f(archive);
    fuzz::check(f.open(QIODevice::WriteOnly), "cannot write the archive");
    f.write(reinterpret_cast<const char*>(data), qint64(size));
    f.close();
    fuzz::check(QDir().mkpath(box), "cannot make a folder");

    const QString dest = box + QStringLiteral("/dest");
    fuzz::check(QDir().mkpath(dest), "cannot make a folder");
    QString error;
    const int status = plat::extractLzh(archive, dest, &error);
    fuzz::check(status >= plat::UnlhaOk && status <= plat::UnlhaWriteFailed, "an unknown status");
    for (const QString& path : walk(box, dest))
        fuzz::check(inside(path, dest), "extraction wrote outside the destination");
    fuzz::check(namesIn(box) == QStringList{QStringLiteral("dest")},
                "extraction left something beside the destination");
    fuzz::check(namesIn(top) == (QStringList{QStringLiteral("a.lzh"), QStringLiteral("box")}),
                "extraction left something beside the archive");
    if (status != plat::UnlhaOk) {
        fuzz::check(!error.isEmpty(), "a failure without a reason");
        fuzz::check(namesIn(dest).isEmpty(), "a failed extraction changed the destination");
    }
    return 0;
}
