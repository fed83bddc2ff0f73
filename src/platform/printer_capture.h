// A printer backend for tests: printed bytes are kept in memory, and the test chooses the
// statuses, refusals and failures the printer reports.
#pragma once

#include <string>

// From now on the printer writes into *sink instead (every byte as sent, the opening
// carriage return included) and reports PRINTER_READY; TALLYON_PRINTER is not looked at,
// printer_wait and delay_ms return at once, and every byte taken counts as delivered; the
// job's name, forms and documents change nothing. A new capture starts afresh.
// printer_capture_off goes back to the real destination.
void printer_capture(std::string* sink);
void printer_capture_off();
// The status the capture reports from now on. While it holds the time-out, I/O error or
// out-of-paper bit, printed bytes are refused: not added to the sink.
void printer_set_test_status(int status);
// Lets the capture take `accepted` more bytes, then refuses the next `refusals` prints with
// status (for good when refusals is negative, none when 0); after that the status set
// before applies.
void printer_refuse_after(int accepted, int status, int refusals);
// Lets the capture take `accepted` more bytes; then the job fails for good with this text,
// until the job ends.
void printer_fail_after(int accepted, const std::string& failure);
// Calls of printer_end_job and the milliseconds asked of delay_ms since the capture began.
int printer_capture_job_ends();
long printer_capture_delay_total_ms();
