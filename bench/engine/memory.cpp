// Peak resident memory of an aging run, the program's way and the two yardsticks', each in
// a child process of its own.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "bench_support.h"
#include "families.h"
#include "yardstick.h"

namespace engine_bench {

namespace {

// Peak resident memory of a child doing one piece of work, above that of an idle child.
long peak_kilobytes(const std::function<void()>& work) {
    pid_t child = fork();
    if (child < 0) fail("fork");
    if (child == 0) {
        if (work) work();
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail("a memory probe failed");
    return usage.ru_maxrss;
}

}  // namespace

void memory_rows(const std::string& book, int32_t aging_date) {
    if (!wanted("peak memory")) return;
    sqlite3_close(sql);
    sql = nullptr;
    long idle = peak_kilobytes(nullptr);
    long program = peak_kilobytes([&] { aging_program(aging_date); }) - idle;
    long prepared = peak_kilobytes([&] {
                        open_yardstick(book);
                        aging_prepared(aging_date);
                    }) -
                    idle;
    long set_based = peak_kilobytes([&] {
                         open_yardstick(book);
                         aging_set_based(aging_date);
                     }) -
                     idle;
    char line[160];
    std::snprintf(line, sizeof line,
                  "peak memory of an aging run above an idle process: program %ld KB, prepared %ld KB,"
                  " set-based %ld KB",
                  program, prepared, set_based);
    memory_line = line;
    open_yardstick(book);
}

}  // namespace engine_bench
