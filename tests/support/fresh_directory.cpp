/*
 * Builds a distinct temporary path from the process id and a counter, clears it without creating
 * it, and clears it again on destruction.
 */
#include "fresh_directory.h"

#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

FreshDirectory::FreshDirectory() {
    static int serial = 0;
    path_ = (fs::temp_directory_path() / ("tallyon-fresh-" + std::to_string(getpid()) + "-" + std::to_string(serial++)))
                .string();
    fs::remove_all(path_);
}

FreshDirectory::~FreshDirectory() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}
