/*
 * Looks files up along PATH and makes files and folders that take their mode and group from an
 * existing model. The model is read before anything is made; the new entry starts open to its
 * owner alone, and take_group_of then widens it through its descriptor. Whole texts and shared
 * files are prepared under a temporary name: rename replaces the target, link only adds a missing
 * one. Errors come back as the path and errno's text, so failure has to run before another call
 * changes errno.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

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
    // For "/a::/b" start goes 0, 3, 4, 7: the empty entry at 3 is skipped, and the last entry,
    // with no colon after it, ends at the size.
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
    // With a null buffer and size 0, getcwd allocates one that fits, which has to be freed here.
    char* path = getcwd(nullptr, 0);
    if (!path) return ".";
    std::string directory = path;
    std::free(path);
    return directory;
}

namespace {

std::string failure(const std::string& path) { return path + ": " + std::strerror(errno); }

bool model_of(const std::string& model, struct stat* info, std::string* problem) {
    if (stat(model.c_str(), info) == 0) return true;
    *problem = failure(model);
    return false;
}

// The model's group where the owner may give it, else no group bits at all: a file of
// books shared with one group must not open to the owner's other group.
void take_group_of(int fd, const struct stat& model, mode_t mode) {
    // An owner of -1 stays unchanged. The group is set before the mode, so that group bits are not
    // granted while the first group still holds the file; if refused, 0660 becomes 0600.
    if (fchown(fd, uid_t(-1), model.st_gid) != 0) mode &= ~mode_t(S_IRWXG);
    fchmod(fd, mode);
}

bool write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        // A write may take only part of the text; the next one goes on from done.
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

}  // namespace

int create_file_like(const std::string& path, const std::string& model, std::string* problem) {
    struct stat info;
    if (!model_of(model, &info, problem)) return -1;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *problem = failure(path);
        return -1;
    }
    // Execute bits are dropped and the owner can always read and write: a model of 0440 gives
    // 0640.
    take_group_of(fd, info, (info.st_mode & 0666) | 0600);
    return fd;
}

bool write_file_like(const std::string& path, const std::string& text, const std::string& model, std::string* problem) {
    const std::string temporary = path + ".part";
    unlink(temporary.c_str());  // left by a run that was stopped
    int fd = create_file_like(temporary, model, problem);
    if (fd < 0) return false;
    // The data is flushed before the rename, lest a crash leave path naming an incomplete file.
    bool written = write_all(fd, text) && fsync(fd) == 0;
    if (!written) *problem = failure(path);
    if (close(fd) != 0 && written) {
        *problem = failure(path);
        written = false;
    }
    if (written && rename(temporary.c_str(), path.c_str()) != 0) {
        *problem = failure(path);
        written = false;
    }
    if (!written) unlink(temporary.c_str());
    return written;
}

bool make_directory_like(const std::string& path, const std::string& model, std::string* problem) {
    struct stat info;
    // A folder already there keeps its own mode and group.
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return true;
        errno = ENOTDIR;
        *problem = failure(path);
        return false;
    }
    struct stat like;
    if (!model_of(model, &like, problem)) return false;
    if (mkdir(path.c_str(), 0700) != 0) {
        *problem = failure(path);
        return false;
    }
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        take_group_of(fd, like, (like.st_mode & 07777) | 0700);
        close(fd);
    }
    return true;
}

namespace {

// True when a file is at path afterwards, made here or by another program meanwhile.
bool place_file_like(const std::string& path, const struct stat& model, std::string* problem) {
    std::string temporary = path + ".XXXXXX";
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        *problem = failure(path);
        return false;
    }
    take_group_of(fd, model, (model.st_mode & 0666) | 0600);
    close(fd);
    // Unlike rename, link never replaces a file: EEXIST means another program placed one first,
    // and that one is kept.
    bool placed = link(temporary.c_str(), path.c_str()) == 0 || errno == EEXIST;
    if (!placed) *problem = failure(path);
    unlink(temporary.c_str());
    return placed;
}

}  // namespace

int open_shared_file_like(const std::string& path, const std::string& model, std::string* problem) {
    struct stat info;
    if (!model_of(model, &info, problem)) return -1;
    const int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC;
    int fd = open(path.c_str(), flags);
    // Only a missing file is made; the second open takes whichever file won the name.
    if (fd < 0 && errno == ENOENT) {
        if (!place_file_like(path, info, problem)) return -1;
        fd = open(path.c_str(), flags);
    }
    if (fd < 0) *problem = failure(path);
    return fd;
}
