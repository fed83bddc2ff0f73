// The records of a data directory's books read through the engine, whichever place holds
// them (SQLite's file or a database on a server), for comparing books of the two.
#pragma once

#include <string>

// Every table of the program's layouts in slot order, every record in key order, every
// field with its exact value (numbers as the shortest text that reads back as the same
// bits, whatever the locale). Starts the engine when it is not; "" when a table cannot
// be opened.
std::string engine_dump(const std::string& directory);
