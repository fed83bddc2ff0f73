// The processes of a process group, for tests that check that a command the program
// started is gone with every stage of its pipeline.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <vector>

// The processes of the group that have not ended (a zombie has ended).
std::vector<pid_t> live_processes_in_group(pid_t group);

// The processes of a group that was sent a signal to end which are still alive after some
// seconds: a signal reaches every process of the group at once, but each ends only when it
// next runs, so on a busy machine a stage of the pipeline may outlive the shell a moment.
std::vector<pid_t> processes_left_in_group(pid_t group);

// The number a command wrote into a file ("echo $$ > group.txt"); 0 when there is none.
pid_t process_number_in(const std::filesystem::path& file);
