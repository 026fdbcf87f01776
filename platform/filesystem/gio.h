#pragma once
// GIO (file types, the desktop's applications, file copies) and GObject under it, loaded on their
// first use rather than at every start: the program links GLib alone. Include this in place of
// <gio/gio.h> (before Qt's headers, whose "signals" macro GLib's headers do not survive) and call
// a function of GIO or GObject as GIO(g_file_new_for_path)(path).
#ifndef G_DISABLE_CAST_CHECKS
#define G_DISABLE_CAST_CHECKS // a cast macro is then a plain cast, not a call into GObject
#endif
#include <gio/gio.h>

namespace plat::gio {

// The address of a function of GIO or GObject, the library loaded on the first call. Throws
// RuntimeError, saying what could not be loaded, when the library or the function is missing.
void* function(const char* name);

template <typename F> F* typed(const char* name) {
    return reinterpret_cast<F*>(function(name));
}

// Whether `instance` is a GObject instance of `type` (G_TYPE_CHECK_INSTANCE_TYPE).
bool isA(gpointer instance, GType type);

} // namespace plat::gio

#define GIO(name) (::plat::gio::typed<decltype(::name)>(#name))
