/*
 * Decides between answering on the plain console and running the program. With any argument,
 * answer_arguments prints its reply and its result becomes the exit status: 0 for a lone --help or
 * --version, 2 for a refusal. Without arguments the pipe and console set-up come first, then
 * billing_program, which does not return.
 */
#include <cstdio>
#include <cstring>

#include "app/main.h"
#include "platform/broken_pipe.h"
#include "platform/console_start.h"

namespace {

const char* const HELP = "usage: tallyon\n"
                         "TALLYON, billing and accounts receivable on a text terminal of at least 80x25.\n"
                         "Start it in a data directory made by tallyon-setup; it works on the books there\n"
                         "(tallyon.db) and takes no arguments. When standard input is not a terminal it\n"
                         "reads a key script from it instead of the keyboard.\n"
                         "\n"
                         "  --help      this text\n"
                         "  --version   the version\n"
                         "\n"
                         "See tallyon(1), tallyon-setup(1) and tallyon-books(1).\n";

bool is(const char* argument, const char* option) { return std::strcmp(argument, option) == 0; }

// Answers --help and --version given alone; anything else is refused before the terminal
// is touched, as the program takes no arguments.
int answer_arguments(int argc, char** argv) {
    // Reads argv[1], so the caller must have checked that argc is above 1.
    bool known = is(argv[1], "--version") || is(argv[1], "--help");
    if (known && argc == 2) {
        if (is(argv[1], "--version"))
            std::printf("tallyon %s\n", TALLYON_VERSION);
        else
            std::fputs(HELP, stdout);
        return 0;
    }
    // Names the argument that is out of place: for "--help a" that is a, for "b --help" it is b.
    std::fprintf(stderr, "tallyon: unexpected argument %s; the program takes none\nTry 'tallyon --help'.\n",
                 argv[known ? 2 : 1]);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) return answer_arguments(argc, argv);
    ignore_broken_pipes();
    console_start();
    billing_program();
}
