// The wait for the books' server after the connection to it broke while a screen wrote: a
// window where errors are shown says so while the table layer connects again, about once
// a second. Escape gives the write up, which the screen then reports as any write that
// failed; the screen keeps what was typed. The shell installs these as the table layer's
// books_server_wait.
#pragma once

// After a try that could not reach the server (tries counts them from 1): false gives up.
bool keep_trying_books_server(int tries);
// The wait window goes, when it is up.
void end_books_server_wait();
