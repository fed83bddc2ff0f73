#include "platform/program_identity.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

std::string program_user() {
    uid_t uid = getuid();
    std::vector<char> buffer(4096);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) return found->pw_name;
    return std::to_string(uid);
}

std::string program_terminal() {
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        char name[256];
        if (ttyname_r(fd, name, sizeof name) != 0) continue;
        std::string path = name;
        return path.rfind("/dev/", 0) == 0 ? path.substr(5) : path;
    }
    return "";
}

long program_process_id() { return long(getpid()); }
