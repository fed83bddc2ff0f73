#pragma once

#include <string>

// Writes the demo book into opened, empty tables; returns the number of bills written.
int write_demo_book();
// Writes a large book of about n bills for benchmarks; returns the number written.
int write_large_book(int bills);
