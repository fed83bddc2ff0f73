// Where print jobs go, from the environment variable TALLYON_PRINTER, and how a path is
// opened for them.
#pragma once

#include <sys/types.h>

#include <string>

struct PrinterDestination {
    bool command;        // target is a shell command line
    std::string target;  // the path, or the command line
};

// Unset or empty: PRINTER.TXT in the current (data) directory; "|command": that command;
// anything else: that path.
PrinterDestination printer_destination();

// A path is refused when it is a symbolic link that another user owns: in a directory
// that others may write to, such a link would send the invoices wherever its owner chose.
// Links of this user and of root (the system's names of devices) are followed.
bool printer_path_allowed(const std::string& path);
// Opens a path for a job without waiting: an existing file, device or FIFO as it stands
// (a FIFO only while a reader has it open), appended to; a missing file is created, never
// through a symbolic link, with printer_file_mode whatever the umask. -1 with errno set
// when it cannot be opened or the path is refused.
int open_printer_path(const std::string& path);
// Whether a missing path could be created: its directory may be written.
bool printer_path_creatable(const std::string& path);
// The mode of the files the port creates: the mode of the books' database (tallyon.db of
// the data directory; for books on a server its tallyon.books, engine_books_model), so that
// the invoices are as private as the books; 0600 when it cannot be looked at.
mode_t printer_file_mode();
