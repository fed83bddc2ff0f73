#include "platform/program_end.h"

#include <cstdio>
#include <cstdlib>

#include "platform/console.h"

namespace {
ProgramEndHook end_hook = nullptr;
}

void set_program_end_hook(ProgramEndHook hook) { end_hook = hook; }

void end_program(int status) {
    if (end_hook) {
        end_hook(status);
        throw ProgramEnded{status};  // a hook that returns still must not come back here
    }
    console_finish();
    std::fflush(stdout);
    std::exit(status);
}
