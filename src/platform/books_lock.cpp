#include "platform/books_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/engine.h"

namespace {

int lock_handle = -1;
dev_t locked_device = 0;
ino_t locked_inode = 0;

mode_t lock_file_mode(const std::string& directory) {
    struct stat info;
    if (stat(engine_database_path(directory).c_str(), &info) != 0) return 0600;
    return (info.st_mode & 0666) | 0600;
}

// Read and write where the file allows it, else read only: flock needs no more, and a
// member of a group that shares the books may only be able to read the lock file.
int open_lock_file(const std::string& path, mode_t mode) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
        fchmod(fd, mode);  // the umask does not narrow it
        return fd;
    }
    if (errno != EEXIST) return -1;
    fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return fd;
}

bool holds(const std::string& path) {
    struct stat info;
    return lock_handle >= 0 && stat(path.c_str(), &info) == 0 && info.st_dev == locked_device &&
           info.st_ino == locked_inode;
}

}  // namespace

std::string books_lock_path(const std::string& directory) {
    return (directory.empty() ? std::string(".") : directory) + "/tallyon.lock";
}

BooksLock lock_books(const std::string& directory, std::string* problem) {
    const std::string path = books_lock_path(directory);
    if (holds(path)) return BooksLock::taken;
    unlock_books();
    int fd = open_lock_file(path, lock_file_mode(directory));
    if (fd < 0) {
        *problem = path + ": " + std::strerror(errno);
        return BooksLock::failed;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        close(fd);
        if (error == EWOULDBLOCK) return BooksLock::in_use;
        *problem = path + ": " + std::strerror(error);
        return BooksLock::failed;
    }
    struct stat info;
    fstat(fd, &info);
    lock_handle = fd;
    locked_device = info.st_dev;
    locked_inode = info.st_ino;
    return BooksLock::taken;
}

void unlock_books() {
    if (lock_handle < 0) return;
    close(lock_handle);
    lock_handle = -1;
}
