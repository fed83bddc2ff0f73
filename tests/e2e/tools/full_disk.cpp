// Preloaded into the program by the full-disk tests: the file named by TALLYON_FULL_DISK_FILE
// (or, when that name ends in "/", every file in that folder) lives on a disk that holds
// TALLYON_FULL_DISK_ROOM bytes of it. A write that would make the file longer writes what
// still fits, as a full disk does, and the next one fails with ENOSPC, until the file named
// by TALLYON_FULL_DISK_FREED exists: then the disk has room.
//
// The calls go straight to the kernel, so that the library needs nothing from the C
// library's wrappers or a sanitizer's.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool is_the_file(int fd) {
    static const char* const file = std::getenv("TALLYON_FULL_DISK_FILE");
    if (!file || fd <= 2) return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    long length = syscall(SYS_readlinkat, AT_FDCWD, link, target, sizeof target - 1);
    if (length <= 0) return false;
    target[length] = '\0';
    const size_t size = std::strlen(file);
    if (size > 0 && file[size - 1] == '/')
        return std::strncmp(target, file, size) == 0 && std::strchr(target + size, '/') == nullptr;
    return std::strcmp(target, file) == 0;
}

bool room_freed() {
    static const char* const freed = std::getenv("TALLYON_FULL_DISK_FREED");
    struct stat info;
    return freed && syscall(SYS_newfstatat, AT_FDCWD, freed, &info, 0) == 0;
}

long room() {
    static const long bytes = [] {
        const char* text = std::getenv("TALLYON_FULL_DISK_ROOM");
        return text ? std::atol(text) : 0L;
    }();
    return bytes;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    if (size > 0 && is_the_file(fd) && !room_freed()) {
        struct stat info;
        if (syscall(SYS_fstat, fd, &info) == 0) {
            long left = room() - long(info.st_size);
            if (left <= 0) {
                errno = ENOSPC;
                return -1;
            }
            if (size_t(left) < size) size = size_t(left);
        }
    }
    return syscall(SYS_write, fd, data, size);
}
