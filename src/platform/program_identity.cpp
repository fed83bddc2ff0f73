#include "platform/program_identity.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace {

std::string user_named(uid_t uid) {
    std::vector<char> buffer(4096);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) return found->pw_name;
    return std::to_string(uid);
}

std::string terminal_named() {
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        char name[256];
        if (ttyname_r(fd, name, sizeof name) != 0) continue;
        std::string path = name;
        return path.rfind("/dev/", 0) == 0 ? path.substr(5) : path;
    }
    return "";
}

}  // namespace

// Looked up once a process: the audit line of every bill of a run over the whole book asks
// again, and reading the password file each time took half of marking every bill printed.
std::string program_user() {
    static uid_t known_uid = uid_t(-1);
    static std::string known;
    const uid_t uid = getuid();
    if (uid != known_uid || known.empty()) {
        known = user_named(uid);
        known_uid = uid;
    }
    return known;
}

std::string program_terminal() {
    static long known_process = 0;
    static std::string known;
    if (known_process != program_process_id()) {
        known = terminal_named();
        known_process = program_process_id();
    }
    return known;
}

long program_process_id() { return long(getpid()); }
