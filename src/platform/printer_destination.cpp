/*
 * Turns the environment setting, looked up afresh at each call, into a destination, and opens path
 * destinations for writing without blocking. Opening checks for a foreign link first, then tries
 * the path as it stands, and turns to creating it when nothing is there.
 */
#include "platform/printer_destination.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/engine.h"

namespace {

constexpr const char* DEFAULT_FILE = "PRINTER.TXT";
constexpr int OPEN_FLAGS = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

}  // namespace

PrinterDestination printer_destination() {
    const char* value = std::getenv("TALLYON_PRINTER");
    if (!value || !*value) return {false, DEFAULT_FILE};
    if (value[0] == '|') return {true, value + 1};
    return {false, value};
}

bool printer_path_allowed(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
    return info.st_uid == geteuid() || info.st_uid == 0;
}

int open_printer_path(const std::string& path) {
    if (!printer_path_allowed(path)) {
        errno = EPERM;
        return -1;
    }
    int fd = open(path.c_str(), OPEN_FLAGS);
    if (fd >= 0 || errno != ENOENT) return fd;
    const mode_t mode = printer_file_mode();
    // O_EXCL makes this fail with EEXIST when something has appeared at the path since the first
    // try.
    fd = open(path.c_str(), OPEN_FLAGS | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
    if (fd >= 0) fchmod(fd, mode);  // the umask does not narrow it
    return fd;
}

bool printer_path_creatable(const std::string& path) {
    std::string directory = std::filesystem::path(path).parent_path().string();
    return access(directory.empty() ? "." : directory.c_str(), W_OK | X_OK) == 0;
}

mode_t printer_file_mode() {
    struct stat info {};
    if (stat(engine_books_model("").c_str(), &info) != 0) return 0600;
    // Execute bits are dropped and the owner can read and write: 0750 gives 0640, 0444 gives 0644.
    return (info.st_mode & 0666) | 0600;
}
