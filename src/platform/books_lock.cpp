/*
 * Takes a flock on the directory where the database file really lies and keeps its descriptor open
 * as long as the lock is held. lock_books resolves that directory, returns at once if it already
 * holds the same lock, and otherwise drops the old one before trying for the new. The static
 * values describe the held lock and count only while lock_handle is not negative.
 */
#include "platform/books_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/engine.h"

namespace {

int lock_handle = -1;
BooksUse locked_use = BooksUse::together;
dev_t locked_device = 0;
ino_t locked_inode = 0;

bool resolved(const std::string& path, std::string* real_path) {
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return false;
    *real_path = real;
    std::free(real);
    return true;
}

std::string directory_of(const std::string& file) {
    size_t slash = file.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : file.substr(0, slash);
}

// The directory that holds the database file itself, whatever links lead to it; the data
// directory's own resolved path while there is no database yet.
bool books_home(const std::string& directory, std::string* home, std::string* problem) {
    const std::string database = engine_database_path(directory);
    std::string real;
    if (resolved(database, &real)) {
        *home = directory_of(real);
        return true;
    }
    // Only a missing database falls back to the folder; another error, such as a denied
    // permission, fails here.
    if (errno != ENOENT) {
        *problem = database + ": " + std::strerror(errno);
        return false;
    }
    const std::string folder = directory.empty() ? "." : directory;
    if (resolved(folder, home)) return true;
    *problem = folder + ": " + std::strerror(errno);
    return false;
}

bool holds(const std::string& home, BooksUse use) {
    struct stat info;
    // Device and inode are compared, not the path, so a directory replaced under the same name is
    // not taken for the locked one.
    return lock_handle >= 0 && locked_use == use && stat(home.c_str(), &info) == 0 && info.st_dev == locked_device &&
           info.st_ino == locked_inode;
}

}  // namespace

BooksLock lock_books(const std::string& directory, BooksUse use, std::string* problem) {
    std::string home;
    if (!books_home(directory, &home, problem)) return BooksLock::failed;
    if (holds(home, use)) return BooksLock::taken;
    // The old lock goes first, since a second descriptor asking for the exclusive lock would
    // conflict with this run's own shared one. If the new lock is then refused, none is held.
    unlock_books();
    int fd = open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *problem = home + ": " + std::strerror(errno);
        return BooksLock::failed;
    }
    if (flock(fd, (use == BooksUse::alone ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        // Saved because close may change errno.
        int error = errno;
        close(fd);
        if (error == EWOULDBLOCK) return BooksLock::in_use;
        *problem = home + ": " + std::strerror(error);
        return BooksLock::failed;
    }
    struct stat info;
    fstat(fd, &info);
    lock_handle = fd;
    locked_use = use;
    locked_device = info.st_dev;
    locked_inode = info.st_ino;
    return BooksLock::taken;
}

void unlock_books() {
    if (lock_handle < 0) return;
    close(lock_handle);
    lock_handle = -1;
}
