// The program started in the book with an empty key script: it runs its start-up and
// ends at the first key it waits for.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "families.h"

namespace engine_bench {

// Starts the program runs * 2 + 1 times and keeps all but the first: with runs = 5 that is eleven
// starts and ten samples. Only medians reach the row.
void start_up_row(const std::string& book, int runs) {
    if (!wanted("start-up")) return;
    std::string program = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "tallyon").string();
    if (!std::filesystem::exists(program)) {
        std::fprintf(stderr, "engine_bench: no %s; start-up not timed\n", program.c_str());
        return;
    }
    std::vector<double> walls, cpus;
    for (int run = 0; run <= runs * 2; ++run) {
        double start = wall_now();
        pid_t child = fork();
        if (child < 0) fail("fork");
        // The child leaves through _exit, so the parent's buffered output is not written twice.
        // Status 99 marks a failed set-up and 98 a failed execl; the parent's check for 3 catches
        // both.
        if (child == 0) {
            if (chdir(book.c_str()) != 0 || !std::freopen("/dev/null", "r", stdin) ||
                !std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr))
                _exit(99);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(98);
        }
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        // The clock started before fork, so the wall time holds the fork, the exec, the run and
        // the exit.
        double wall = wall_now() - start;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 3) fail("the program did not reach its first key");
        if (run == 0) continue;
        walls.push_back(wall);
        cpus.push_back(double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6);
    }
    char note[80];
    std::snprintf(note, sizeof note, "(exec to first key and exit; CPU %.1f ms; limit 20 ms)", median(cpus) * 1e3);
    rows.push_back({"start-up of the program", median(walls), 0, 0, note});
}

}  // namespace engine_bench
