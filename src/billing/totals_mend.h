// Books that earlier versions of the program left with editable bills whose headers do
// not hold the totals of their lines (a bill whose entry stopped before its completion
// kept the amounts 0.00): mended once, so that aging, statements and every report that
// reads headers count those bills as their lines do.
#pragma once

#include <cstdint>

// The books' version from which the header of every editable bill holds the totals of
// its lines; the setup tool gives new books this version.
constexpr int32_t BOOKS_HEADERS_FOLLOW_LINES = 1;

// When the books of the data directory are older than that: one pass over the editable
// bills (balance equal to amount), each header taking the amount and the tax of its
// lines and its balance equal to its amount, and the new version, all in one
// transaction. A pass that cannot be written shows its error and leaves everything to the
// next start. The bill header and bill line tables must be closed.
void mend_header_totals_once();
// Whether the books of the data directory are older than that.
bool books_need_header_mend();
