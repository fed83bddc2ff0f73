// What the program does with a table that cannot be opened or closed: the error window
// with fatal error 1 and the engine's status, naming the table and what is wrong with it,
// and the end of the run.
#pragma once

// Sets the table layer's failure hook to that end. Start-up installs it; the screen tests
// do too, so that a screen run in a test meets a missing table as the program would.
void end_the_run_on_table_failures();
