// The desktop's file type database on arbitrary bytes, as the classes root reads it: a globs2
// file (the bytes before the first NUL) and a types file (the bytes after it). Every key the
// enumeration lists can be opened and read, and every extension key is a plain extension.
#include "fuzzsupport.h"
#include "platform/desktop/registry.h"
#include <QDir>
#include <QFile>
#include <QStringList>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

QString mimeDir() {
    return fuzz::dataHome() + QStringLiteral("/system-mime");
}

// Each input is a new database: the files are written with times of their own, so that the
// catalogue reads them again even when their sizes repeat.
void put(const QString& name, const QByteArray& bytes, long stamp) {
    const QString path = mimeDir() + u'/' + name;
    QFile f(path);
    fuzz::check(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write the database");
    f.write(bytes);
    f.close();
    const struct timespec times[2] = {{stamp, 0}, {stamp, 0}};
    fuzz::check(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0,
                "cannot stamp the database");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QDir().mkpath(mimeDir());
    plat::setSystemMimeDirs({mimeDir()});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static long stamp = 1000000000;
    ++stamp;
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const qsizetype nul = bytes.indexOf('\0');
    put(QStringLiteral("globs2"), bytes.left(nul < 0 ? bytes.size() : nul), stamp);
    put(QStringLiteral("types"), nul < 0 ? QByteArray() : bytes.mid(nul + 1), stamp);

    QStringList keys;
    QString name;
    for (quint32 i = 0; i < 100000; ++i) {
        const long r = plat::RegEnumKey(plat::HKEY_CLASSES_ROOT, i, &name, 1 << 16);
        if (r == plat::ERROR_NO_MORE_ITEMS) break;
        if (r != plat::ERROR_SUCCESS) continue; // a name too long for the buffer
        keys << name;
    }
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QString& key = keys[i];
        fuzz::check(!key.isEmpty(), "an empty key");
        plat::HKEY h = 0;
        fuzz::check(plat::RegOpenKey(plat::HKEY_CLASSES_ROOT, key, &h) == plat::ERROR_SUCCESS,
                    "a listed key cannot be opened");
        plat::RegCloseKey(h);
        if (i >= 16) continue; // the lookups below ask GIO: a few are enough
        QString value;
        fuzz::check(plat::RegQueryValue(plat::HKEY_CLASSES_ROOT, key, &value, 1 << 16) == plat::ERROR_SUCCESS,
                    "a listed key has no value");
        if (key.startsWith(u'.')) {
            fuzz::check(!key.contains(u'\\') && !key.contains(u'/') && !key.contains(u'*') &&
                            !key.contains(u' '),
                        "an extension key that is no plain extension");
            plat::typeForFileName(QStringLiteral("x") + key);
        }
    }
    return 0;
}
