// Bills stored per second by 1, 2, 4 and 8 programs at once on one book: each program runs
// a key script of bill entry without a terminal (a bill of one line after another, as a
// clerk types them) on a copy of a generated book, all started together. The rate is all
// the bills stored over the time from the start of the first program to the end of the
// last, with its ratio to one program's. Afterwards every bill typed must be in the book
// under a number of its own, and the next bill number must be free.
//
// Usage: clerks_bench [bills a program] [runs]; tallyon and tallyon-setup are taken from
// beside this program.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_database.h"
#include "bench_support.h"

namespace {

namespace fs = std::filesystem;

constexpr long BOOK_BILLS = 2000;
const int PROGRAMS[] = {1, 2, 4, 8};

// Past the title into bill entry, then for each bill: a new number, customer 1, the date
// and P.O. number as offered, one line of two hours of service 100, and the bill completed.
std::string bill_entry_script(long bills) {
    std::string script = " b";
    for (long bill = 0; bill < bills; ++bill)
        script += "{Enter}1{Enter}{Enter}{Enter}2{Enter}100{Enter}{Enter}{Enter}{Enter}{Enter}{Esc}y";
    return script + "{Esc}x";
}

pid_t start_program(const fs::path& program, const fs::path& dir, const fs::path& script) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    int in = open(script.c_str(), O_RDONLY);
    int out = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || chdir(dir.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
}

bool ended_well(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Run {
    double seconds;
    long stored;
};

// One run of so many programs at once on a fresh copy of the book; fails the benchmark
// when a program did not end well or a bill is missing or doubled.
Run run_programs(const fs::path& program, const fs::path& book, const fs::path& work, int programs, long bills,
                 const fs::path& script) {
    const fs::path dir = work / ("book-" + std::to_string(programs));
    fs::remove_all(dir);
    fs::create_directory(dir);
    fs::copy_file(book / "tallyon.db", dir / "tallyon.db");
    long before = 0;
    {
        Database db(dir);
        before = db.number("SELECT count(*) FROM TK_SCBHD");
    }
    Timer timer;
    std::vector<pid_t> started;
    for (int p = 0; p < programs; ++p) started.push_back(start_program(program, dir, script));
    bool all_well = true;
    for (pid_t pid : started) all_well = ended_well(pid) && all_well;
    const double seconds = timer.seconds();
    if (!all_well) fail("a program of " + std::to_string(programs) + " did not end well");
    Database db(dir);
    const long stored = db.number("SELECT count(*) FROM TK_SCBHD") - before;
    const long numbers = db.number("SELECT count(DISTINCT CAST(bill_number AS INTEGER)) FROM TK_SCBHD") - before;
    const long next = db.number("SELECT next_bill_number FROM COMPANY");
    const long last = db.number("SELECT max(CAST(bill_number AS INTEGER)) FROM TK_SCBHD");
    const long typed = long(programs) * bills;
    if (stored != typed || numbers != typed)
        fail(std::to_string(programs) + " programs typed " + std::to_string(typed) + " bills, the book holds " +
             std::to_string(stored) + " under " + std::to_string(numbers) + " numbers");
    if (next <= last) fail("the next bill number " + std::to_string(next) + " is taken");
    return {seconds, stored};
}

}  // namespace

int main(int argc, char** argv) {
    const long bills = argc > 1 ? std::atol(argv[1]) : 200;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    if (bills < 1 || runs < 1) fail("usage: clerks_bench [bills a program] [runs]");
    const fs::path program = fs::absolute(fs::path(argv[0])).parent_path() / "tallyon";
    const fs::path work = make_work_directory("tallyon-clerks-bench");
    if (work.empty()) fail("cannot make a working directory");
    remove_on_failure(work);
    const fs::path book = work / "book";
    if (!generate_book(argv[0], book, BOOK_BILLS)) fail("cannot make the book");
    const fs::path script = work / "bills.keys";
    std::ofstream(script) << bill_entry_script(bills);

    std::printf("bills stored per second, %ld bills a program on a book of %ld bills, median of %d runs\n", bills,
                BOOK_BILLS, runs);
    std::printf("%-9s %8s %10s %10s %8s\n", "programs", "bills", "seconds", "bills/s", "ratio");
    double one = 0;
    for (int programs : PROGRAMS) {
        std::vector<double> rates, times;
        long stored = 0;
        for (int r = 0; r < runs; ++r) {
            const Run run = run_programs(program, book, work, programs, bills, script);
            rates.push_back(double(run.stored) / run.seconds);
            times.push_back(run.seconds);
            stored = run.stored;
        }
        const double rate = median(rates);
        if (programs == 1) one = rate;
        std::printf("%-9d %8ld %10.2f %10.1f %8.2f\n", programs, stored, median(times), rate, rate / one);
    }
    std::printf("no bill lost: every bill typed is in the book under a number of its own\n");
    fs::remove_all(work);
    return 0;
}
