/*
 * Passes each printer call on to one backend: the installed one, or the port when none is
 * installed. The choice is made afresh on every call, so a backend installed in the middle of a
 * job gets the calls from then on, while the job's state stays with the backend that held it.
 */
#include "platform/printer.h"

#include "platform/blocking_wait.h"
#include "platform/printer_port.h"

namespace {

std::unique_ptr<PrinterBackend> installed;

PrinterBackend& backend() { return installed ? *installed : printer_port(); }

}  // namespace

// The assignment destroys the backend installed before, so a pointer to it from printer_backend
// must not be used afterwards.
void printer_use(std::unique_ptr<PrinterBackend> next) { installed = std::move(next); }

PrinterBackend* printer_backend() { return &backend(); }

int printer_status() { return backend().status(); }

int printer_initialise() { return printer_status(); }

int printer_print(int c) { return backend().print(static_cast<unsigned char>(c)); }

// With five bytes and the third refused, *taken is 2 and the refusal status comes back, so the
// caller goes on from bytes + 2. A count of 0 gives PRINTER_READY without asking print.
int PrinterBackend::print_block(const char* bytes, size_t count, size_t* taken) {
    *taken = 0;
    while (*taken < count) {
        int status = print(static_cast<unsigned char>(bytes[*taken]));
        if (status & PRINTER_REFUSING) return status;
        ++*taken;
    }
    return PRINTER_READY;
}

int printer_print_block(const char* bytes, size_t count, size_t* taken) {
    return backend().print_block(bytes, count, taken);
}

void printer_flush() { backend().flush(); }

int printer_deliver() { return backend().deliver(); }

int printer_finish_job() { return backend().finish_job(); }

PrinterWait printer_wait(int ms) { return backend().wait(ms); }

long long printer_bytes_taken() { return backend().bytes_taken(); }

long long printer_bytes_delivered() { return backend().bytes_delivered(); }

std::string printer_failure() { return backend().failure(); }

void printer_end_job() { backend().end_job(); }

void printer_name_job(const std::string& title, const std::string& author) { backend().name_job(title, author); }

void printer_set_form_lines(int lines) { backend().set_form_lines(lines); }

void printer_begin_document(PrinterDocument kind, long number, int32_t date) {
    backend().begin_document(kind, number, date);
}

void delay_ms(int ms) {
    before_blocking_wait();
    backend().delay(ms);
}
