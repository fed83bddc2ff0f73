// A reader that goes away (a printer command that ends early, the reader of a FIFO) makes
// a write fail with EPIPE, which the printer port reports, instead of ending the program
// with SIGPIPE in the middle of its work: the signal is ignored for the whole run, from
// start-up. The commands the program starts get the signal's default back.
#pragma once

// Idempotent.
void ignore_broken_pipes();
