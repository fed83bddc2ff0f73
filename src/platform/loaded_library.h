// A shared library loaded the first time one of its functions is called, not at start-up:
// libpq and the PDF libraries bring some forty libraries of their own with them, whose
// loading took more than half of every start of the program, which seldom needs them.
#pragma once

#include <string>

class LoadedLibrary {
public:
    explicit LoadedLibrary(const char* soname);
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    // The function of that name; nullptr when the library or the function is not there.
    void* symbol(const char* name);
    // Why the library is not there, as the loader says it; empty when it is.
    const std::string& problem();

private:
    bool load();

    const char* soname_;
    void* handle_ = nullptr;
    bool tried_ = false;
    std::string problem_;
};

// A function of the library, of the very type its header declares.
template <typename Function>
Function loaded_function(LoadedLibrary& library, const char* name) {
    return reinterpret_cast<Function>(library.symbol(name));
}
