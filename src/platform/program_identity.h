// Who the program is to the other clerks on the same books: the user it runs as and its
// terminal, as the claims name the holder of a record and the audit table the clerk who
// confirmed a change.
#pragma once

#include <string>

// The user's login name; the user id as a number when the system knows no name for it.
std::string program_user();
// The program's terminal as the who command names it ("pts/3"); "" without one.
std::string program_terminal();
// The program's process id, which no other program running beside it has.
long program_process_id();
