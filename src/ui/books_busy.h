// The wait for books that another program (the sqlite3 shell, a backup) holds busy while
// a screen writes: a window where errors are shown says so while the table layer tries
// again. Escape stops the wait and leaves the screen as it was, everything typed in it;
// Enter then tries again and a second Escape gives the write up, which the screen then
// reports as any write that failed. After about two minutes the wait stops by itself as
// on Escape. The shell installs these as the table layer's books_busy_wait.
#pragma once

// After a try that found the books busy (tries counts them from 1): false gives up.
bool keep_trying_busy_books(int tries);
// The wait window goes, when it is up.
void end_busy_books_wait();
