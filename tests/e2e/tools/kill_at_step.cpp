// Preloaded into the program by the kill test: counts the program's writes, syncs,
// truncations and removals of files (standard input, output and error aside) and its sends
// on sockets (to a books server) and, when TALLYON_KILL_AT_STEP names one of them, kills
// the program with SIGKILL just before it, so that a kill lands exactly between two writes.
// TALLYON_KILL_NOTE names a file that receives the call and file the kill stood before;
// TALLYON_STEP_COUNT names a file that receives the number of steps when the program ends
// on its own. When TALLYON_KILL_PARENT names a process, only a child of that process counts
// and kills: the commands the program starts (a printer command) inherit the library and
// leave the program's count alone.
//
// The calls go straight to the kernel, so that the library needs nothing from the C
// library's wrappers or a sanitizer's.
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long steps = 0;

bool counting() {
    static const bool counts = [] {
        const char* parent = std::getenv("TALLYON_KILL_PARENT");
        return !parent || std::atol(parent) == syscall(SYS_getppid);
    }();
    return counts;
}

long wanted_step() {
    static const long wanted = [] {
        const char* text = std::getenv("TALLYON_KILL_AT_STEP");
        return text ? std::atol(text) : 0L;
    }();
    return wanted;
}

void write_note(const char* variable, const char* text) {
    const char* path = std::getenv(variable);
    if (!path) return;
    int fd = int(syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC, 0644));
    if (fd < 0) return;
    syscall(SYS_write, fd, text, std::strlen(text));
    syscall(SYS_close, fd);
}

void step(const char* call, int fd, const char* path) {
    if ((fd >= 0 && fd <= 2) || !counting()) return;
    if (++steps != wanted_step()) return;
    char target[512] = "";
    if (!path) {
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        long length = syscall(SYS_readlinkat, AT_FDCWD, link, target, sizeof target - 1);
        target[length > 0 ? length : 0] = '\0';
        path = target;
    }
    const char* name = std::strrchr(path, '/');
    char note[600];
    std::snprintf(note, sizeof note, "%s %s", call, name ? name + 1 : path);
    write_note("TALLYON_KILL_NOTE", note);
    syscall(SYS_kill, syscall(SYS_getpid), SIGKILL);
    for (;;) pause();
}

struct StepCount {
    ~StepCount() {
        if (!counting()) return;
        char text[32];
        std::snprintf(text, sizeof text, "%ld", steps);
        write_note("TALLYON_STEP_COUNT", text);
    }
} step_count;

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
    step("write", fd, nullptr);
    return syscall(SYS_write, fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    step("pwrite", fd, nullptr);
    return syscall(SYS_pwrite64, fd, data, size, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset) {
    step("pwrite", fd, nullptr);
    return syscall(SYS_pwrite64, fd, data, size, offset);
}

int fsync(int fd) {
    step("fsync", fd, nullptr);
    return int(syscall(SYS_fsync, fd));
}

int fdatasync(int fd) {
    step("fdatasync", fd, nullptr);
    return int(syscall(SYS_fdatasync, fd));
}

int ftruncate(int fd, off_t length) {
    step("ftruncate", fd, nullptr);
    return int(syscall(SYS_ftruncate, fd, length));
}

int ftruncate64(int fd, off64_t length) {
    step("ftruncate", fd, nullptr);
    return int(syscall(SYS_ftruncate, fd, length));
}

ssize_t send(int fd, const void* data, size_t size, int flags) {
    step("send", fd, nullptr);
    return syscall(SYS_sendto, fd, data, size, flags, nullptr, 0);
}

int unlink(const char* path) {
    step("unlink", -1, path);
    return int(syscall(SYS_unlinkat, AT_FDCWD, path, 0));
}

}  // extern "C"
