/*
 * Finds the processes of a group by reading their stat files under /proc, and can wait a limited
 * time for the group to empty. Nothing is locked meanwhile, so each result is a picture of one
 * moment, and processes may end while it is taken.
 */
#include "process_group.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

std::vector<pid_t> live_processes_in_group(pid_t group) {
    std::vector<pid_t> members;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // A process may end after its folder was listed; the line then stays empty, no parenthesis
        // is found and it is skipped.
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        size_t name_end = line.rfind(')');  // the command name may hold blanks and parentheses
        if (name_end == std::string::npos || name_end + 2 > line.size()) continue;
        // After ") " come the state, the parent and the process group: "12 (a) b) S 1 12" leaves
        // "S 1 12".
        std::istringstream rest(line.substr(name_end + 2));
        char state = 0;
        long parent = 0, process_group = 0;
        rest >> state >> parent >> process_group;
        if (process_group == group && state != 'Z' && state != 'X') members.push_back(pid_t(std::stol(name)));
    }
    return members;
}

std::vector<pid_t> processes_left_in_group(pid_t group) {
    // Waiting stops after ten seconds, so a process that never ends is returned instead of hanging
    // the test.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<pid_t> left = live_processes_in_group(group);
    while (!left.empty() && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        left = live_processes_in_group(group);
    }
    return left;
}

pid_t process_number_in(const std::filesystem::path& file) {
    std::ifstream in(file);
    long number = 0;
    in >> number;
    return pid_t(number);
}
