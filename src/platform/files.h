// Finding files the way the program's configuration is found, and where the program is.
#pragma once

#include <string>

// The name in the current directory when it is there, else in the first directory of
// PATH that holds it; empty when none does.
std::string find_on_path(const std::string& name);

// The current directory as an absolute path; "." when it cannot be told.
std::string current_directory();

// Files made from the books (backups, exports, the folders that hold them) are no more
// open than the books: they take the read and write bits of a model, the database (a
// folder: every bit of the data directory), and its group. Where that group cannot be
// given, the file keeps its owner's group and loses the group's bits.

// A new file made like model and open for writing, never one already there nor through
// a symbolic link: its descriptor, or -1 with the file and the reason in problem.
int create_file_like(const std::string& path, const std::string& model, std::string* problem);
// The whole text into path, made like model. It is written under a temporary name beside
// path and renamed over it once complete, so that path holds what it held or all of text.
bool write_file_like(const std::string& path, const std::string& text, const std::string& model, std::string* problem);
// Makes the folder like model when it is missing; true when it is there.
bool make_directory_like(const std::string& path, const std::string& model, std::string* problem);
// The file at path open for reading and writing by several programs at once: when it is
// missing it is made like model under a name of its own and linked into place, so that
// no program ever opens it before its mode and group are set. Never through a symbolic
// link. Its descriptor (close-on-exec), or -1 with the file and the reason in problem.
int open_shared_file_like(const std::string& path, const std::string& model, std::string* problem);
