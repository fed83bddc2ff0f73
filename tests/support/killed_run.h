// The program run in a data directory on a key script, with no terminal, and killed with
// SIGKILL on request: just before its n-th write, sync, truncation or removal of a file
// (through the preloaded kill_at_step library), or after a number of microseconds.
#pragma once

#include <string>
#include <vector>

struct Kill {
    enum class By { nothing, step, delay };
    By by = By::nothing;
    long at = 0;  // the step (from 1), or the microseconds
};

struct KilledRun {
    bool killed = false;  // ended by SIGKILL
    int status = -1;      // the exit status when it ended on its own
    std::string errors;   // what it wrote on standard error
    std::string note;     // for a kill at a step: the call and the file it stood before
    long steps = -1;      // the steps counted when it ended on its own under the library
    long microseconds = 0;
};

// Kill::By::nothing runs the program under the library too, so that its steps are counted.
// env adds "NAME=value" settings to the program's environment (TALLYON_PRINTER).
KilledRun run_killed(const std::string& data_dir, const std::string& script, Kill kill,
                     const std::vector<std::string>& env = {});
// The same for another program built beside the tests (tallyon-setup), with its arguments,
// run in dir; script is its standard input.
KilledRun run_killed_tool(const std::string& dir, const std::string& tool, const std::vector<std::string>& arguments,
                          const std::string& script, Kill kill, const std::vector<std::string>& extra_env = {});
