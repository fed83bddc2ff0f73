// Ending the program. The real program hands the terminal back and exits; tests install
// a hook that throws ProgramEnded so that an in-process run can be inspected afterwards.
#pragma once

struct ProgramEnded {
    int status;
};

using ProgramEndHook = void (*)(int status);

[[noreturn]] void end_program(int status);
void set_program_end_hook(ProgramEndHook hook);  // nullptr restores the real exit
