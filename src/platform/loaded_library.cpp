/*
 * Opens a shared library on first use and keeps the outcome, so a failed load is not tried again.
 */
#include "platform/loaded_library.h"

#include <dlfcn.h>

// Only the pointer is kept, so the name must outlive this object.
LoadedLibrary::LoadedLibrary(const char* soname) : soname_(soname) {}

bool LoadedLibrary::load() {
    if (!tried_) {
        tried_ = true;
        handle_ = dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            const char* why = dlerror();
            problem_ = why ? why : std::string(soname_) + " cannot be loaded";
        }
    }
    return handle_ != nullptr;
}

void* LoadedLibrary::symbol(const char* name) {
    if (!load()) return nullptr;
    void* found = dlsym(handle_, name);
    // An earlier reason is not overwritten.
    if (!found && problem_.empty()) problem_ = std::string(soname_) + " has no " + name;
    return found;
}

const std::string& LoadedLibrary::problem() {
    load();
    return problem_;
}
