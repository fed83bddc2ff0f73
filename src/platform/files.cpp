#include "platform/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {

bool is_regular_file(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::string find_on_path(const std::string& name) {
    if (is_regular_file(name)) return name;
    const char* path = std::getenv("PATH");
    if (!path) return "";
    std::string dirs = path;
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (!dir.empty()) {
            std::string candidate = dir + "/" + name;
            if (is_regular_file(candidate)) return candidate;
        }
        start = end + 1;
    }
    return "";
}

std::string current_directory() {
    char* path = getcwd(nullptr, 0);
    if (!path) return ".";
    std::string directory = path;
    std::free(path);
    return directory;
}
