/*
 * Loads GIO on demand: library() opens it once and keeps the handle, function() resolves names
 * with dlsym and caches each found address, and isA checks types through such a resolved function.
 */
#include "platform/filesystem/gio.h"

#include "platform/filesystem/errors.h"
#include <QHash>
#include <QString>
#include <dlfcn.h>

namespace plat::gio {

namespace {

// A failed dlopen leaves the handle null, so a later call tries again.
void* library() {
    static void* handle = nullptr;
    if (!handle) handle = ::dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_GLOBAL);
    return handle;
}

} // namespace

void* function(const char* name) {
    static QHash<QByteArray, void*> known;
    const QByteArray key(name);
    if (void* f = known.value(key)) return f;
    void* lib = library();
    if (!lib) {
        const char* why = ::dlerror();
        throw RuntimeError(ErrFileNotFound,
                           QStringLiteral("ライブラリ libgio-2.0.so.0 を読み込めません（%1）。")
                               .arg(QString::fromLocal8Bit(why ? why : "")));
    }
    // A missing symbol throws and is not cached.
    void* f = ::dlsym(lib, name);
    if (!f)
        throw RuntimeError(
            ErrFileNotFound,
            QStringLiteral("libgio-2.0.so.0 に %1 がありません。").arg(QString::fromLatin1(name)));
    known.insert(key, f);
    return f;
}

bool isA(gpointer instance, GType type) {
    // A null instance reads false without calling GObject.
    return instance && GIO(g_type_check_instance_is_a)(static_cast<GTypeInstance*>(instance), type);
}

} // namespace plat::gio
