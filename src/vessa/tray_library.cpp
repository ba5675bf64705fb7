/*
 * Finds an indicator library at run time and hands out its entry points. A load walks the list of
 * names in order, keeps the first library that has all the needed functions, and returns that same
 * table from then on. One mutex guards both the list and the loaded table, so loads and name
 * changes may come from different threads.
 */
#include "vessa/tray_library.h"

#include <dlfcn.h>

#include <mutex>
#include <optional>

namespace vessa {

namespace {

std::mutex& library_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<std::string>& library_names() {
    static std::vector<std::string> names = default_tray_library_names();
    return names;
}

template <typename Function>
bool find(void* handle, const char* symbol, Function& out) {
    // The caller's member fixes the function type; dlsym cannot check it, so the declarations in
    // TrayLibrary must match the library's own.
    out = reinterpret_cast<Function>(dlsym(handle, symbol));
    return out != nullptr;
}

Result<TrayLibrary> open_library(const std::string& name) {
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // dlerror may return null, and a std::string must not be built from that.
        const char* error = dlerror();
        return failure<TrayLibrary>(error != nullptr ? error : name + ": not found");
    }
    // Never closed: GTK keeps the library's types registered for the process.
    TrayLibrary library;
    library.name = name;
    if (!find(handle, "app_indicator_new", library.indicator_new) ||
        !find(handle, "app_indicator_set_status", library.set_status) ||
        !find(handle, "app_indicator_set_menu", library.set_menu) ||
        !find(handle, "app_indicator_set_icon_full", library.set_icon_full)) {
        return failure<TrayLibrary>(name + " lacks the indicator functions");
    }
    return library;
}

}  // namespace

std::vector<std::string> default_tray_library_names() {
    return {"libayatana-appindicator3.so.1", "libappindicator3.so.1"};
}

void set_tray_library_names(std::vector<std::string> names) {
    std::lock_guard<std::mutex> lock(library_mutex());
    library_names() = std::move(names);
}

Result<const TrayLibrary*> load_tray_library() {
    std::lock_guard<std::mutex> lock(library_mutex());
    static std::optional<TrayLibrary> loaded;
    // Only success is remembered: after a failure the next call tries the names again, while after
    // a success new names have no effect.
    if (loaded) {
        // The table is never reset once filled, so the pointer stays valid after the lock is
        // released.
        return &*loaded;
    }
    std::string errors;
    for (const std::string& name : library_names()) {
        Result<TrayLibrary> library = open_library(name);
        if (library) {
            loaded = std::move(library).value();
            return &*loaded;
        }
        errors += (errors.empty() ? "" : "; ") + library.error();
    }
    return failure<const TrayLibrary*>(errors.empty() ? "no tray library to try" : errors);
}

}  // namespace vessa
