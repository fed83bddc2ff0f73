#include "process_group.h"

#include <fstream>
#include <sstream>
#include <string>

std::vector<pid_t> live_processes_in_group(pid_t group) {
    std::vector<pid_t> members;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        size_t name_end = line.rfind(')');  // the command name may hold blanks and parentheses
        if (name_end == std::string::npos || name_end + 2 > line.size()) continue;
        std::istringstream rest(line.substr(name_end + 2));
        char state = 0;
        long parent = 0, process_group = 0;
        rest >> state >> parent >> process_group;
        if (process_group == group && state != 'Z' && state != 'X') members.push_back(pid_t(std::stol(name)));
    }
    return members;
}

pid_t process_number_in(const std::filesystem::path& file) {
    std::ifstream in(file);
    long number = 0;
    in >> number;
    return pid_t(number);
}
