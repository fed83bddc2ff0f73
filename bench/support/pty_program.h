// The program itself on a pseudo-terminal of 80x25, for the benchmarks that time a run on a
// terminal as an operator has it: keys typed into the terminal, everything the program
// writes to it read and dropped.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

class PtyProgram {
public:
    // Starts the program in the directory, with TERM=xterm-256color and the environment
    // of the benchmark otherwise.
    PtyProgram(const std::filesystem::path& program, const std::filesystem::path& dir);
    ~PtyProgram();
    PtyProgram(const PtyProgram&) = delete;
    PtyProgram& operator=(const PtyProgram&) = delete;

    void type(const std::string& keys);
    // Reads the terminal until the program has written nothing for a while.
    void wait_until_quiet();
    // Reads the terminal until the file holds this many bytes; false when the program ended
    // or wrote nothing more to the terminal or the file for a long time.
    bool wait_for_file(const std::filesystem::path& file, uintmax_t bytes);
    // Reads the terminal until the program sleeps with nothing more to write, as it does
    // when it waits for a key.
    void wait_for_key_wait();
    // Closes the terminal, which ends the program; false when it did not end with status 0.
    bool end();

private:
    bool read_some(int timeout_ms);
    char state() const;

    int terminal_ = -1;
    pid_t pid_ = -1;
};
