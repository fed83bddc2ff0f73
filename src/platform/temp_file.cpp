#include "platform/temp_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// The start time of a process in clock ticks since the machine started, field 22 of its
// stat line; empty when there is no such process. The name in field 2 may hold blanks
// and parentheses, so the fields are counted from its closing one.
std::string start_time_of(const std::string& pid) {
    std::ifstream in("/proc/" + pid + "/stat");
    std::string line;
    if (!std::getline(in, line)) return "";
    size_t name_end = line.rfind(')');
    if (name_end == std::string::npos) return "";
    std::istringstream fields(line.substr(name_end + 1));
    std::string field;
    for (int n = 3; n <= 22; ++n)
        if (!(fields >> field)) return "";
    return field;
}

// This process's id and start time, as a file name carries them.
std::string own_tag() {
    std::string pid = std::to_string(getpid());
    return pid + "." + start_time_of(pid);
}

bool all_digits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Whether a name is prefix.<pid>.<start>.XXXXXX of a process that has ended.
bool left_by_a_process_gone(const std::string& name, const std::string& prefix) {
    if (name.compare(0, prefix.size() + 1, prefix + ".") != 0) return false;
    std::vector<std::string> parts;
    std::istringstream rest(name.substr(prefix.size() + 1));
    for (std::string part; std::getline(rest, part, '.');) parts.push_back(part);
    if (parts.size() != 3 || !all_digits(parts[0]) || !all_digits(parts[1]) || parts[2].size() != 6) return false;
    return start_time_of(parts[0]) != parts[1];
}

}  // namespace

bool directory_exists(const std::string& path) {
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// mkostemp makes the file with O_EXCL and mode 0600, whatever the umask.
bool temp_file_create(const std::string& directory, const std::string& prefix, int* handle, std::string* path) {
    std::string name = directory + prefix + "." + own_tag() + ".XXXXXX";
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return false;
    *handle = fd;
    *path = name;
    return true;
}

void temp_file_remove_leftovers(const std::string& directory, const std::string& prefix) {
    const std::string folder = directory.empty() ? "." : directory;
    DIR* listing = opendir(folder.c_str());
    if (!listing) return;
    std::vector<std::string> gone;
    while (dirent* entry = readdir(listing))
        if (left_by_a_process_gone(entry->d_name, prefix)) gone.push_back(entry->d_name);
    closedir(listing);
    for (const std::string& name : gone) {
        const std::string path = (directory.empty() ? "" : directory) + name;
        struct stat info {};
        if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid()) unlink(path.c_str());
    }
}

long temp_file_write(int handle, uint32_t offset, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = pwrite(handle, bytes + done, size - done, static_cast<off_t>(offset) + done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
}

long temp_file_read(int handle, uint32_t offset, void* data, std::size_t size) {
    char* bytes = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = pread(handle, bytes + done, size - done, static_cast<off_t>(offset) + done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
}

void temp_file_close(int handle) { close(handle); }

void temp_file_delete(const std::string& path) { unlink(path.c_str()); }
