/*
 * Stands in for the printer by adding printed bytes to a caller's string and answering from a plan
 * of statuses, refusals and failures. The free functions find the installed object through
 * capture() and write its public fields; print then uses the plan up byte by byte. The plan lives
 * in that object, so a capture has to be installed before anything is planned.
 */
#include "platform/printer_capture.h"

#include <memory>

#include "platform/printer.h"

namespace {

class PrinterCapture : public PrinterBackend {
public:
    // The sink is borrowed: the string must outlive the capture.
    explicit PrinterCapture(std::string* sink) : sink_(sink) {}

    // Only looks: it uses up no refusal, and a planned failure does not show here until a print
    // has set it off.
    int status() override {
        if (!failure_.empty()) return PRINTER_IO_ERROR;
        return refusing() ? refusal_status : test_status;
    }

    // The order of the checks sets the precedence: a failure that has happened, a planned failure
    // now due, a planned refusal, then the test status. Both countdowns fall only for bytes that
    // reach the sink.
    int print(unsigned char byte) override {
        if (!failure_.empty()) return PRINTER_IO_ERROR;
        if (failure_planned && failure_accepted_left == 0) {
            // A non-empty failure_ is what marks the job as failed, so the planned text must not
            // be empty.
            failure_ = planned_failure;
            failure_planned = false;
            return PRINTER_IO_ERROR;
        }
        if (refusing()) {
            // After printer_refuse_after(3, status, 2), prints 1 to 3 are taken, 4 and 5 are
            // refused, and the fifth clears the plan, so the sixth is taken again. A negative
            // count never enters the countdown and refuses for good.
            if (refusals_left > 0 && --refusals_left == 0) refusal_planned = false;
            return refusal_status;
        }
        if (test_status & PRINTER_REFUSING) return test_status;
        sink_->push_back(static_cast<char>(byte));
        ++taken_;
        if (refusal_planned) --accepted_left;
        if (failure_planned) --failure_accepted_left;
        return test_status;
    }

    void flush() override {}
    int deliver() override { return status(); }
    int finish_job() override { return failure_.empty() ? PRINTER_READY : PRINTER_IO_ERROR; }
    PrinterWait wait(int) override { return PrinterWait::time; }
    long long bytes_taken() override { return taken_; }
    long long bytes_delivered() override { return taken_; }
    std::string failure() override { return failure_; }

    // Clears the failure, whether planned or already happened, and the byte count. The refusal
    // plan, the test status, the delay total and the sink's contents carry over into the next job.
    void end_job() override {
        ++job_ends;
        taken_ = 0;
        failure_.clear();
        failure_planned = false;
    }

    void delay(int ms) override { delay_total += ms; }

    void name_job(const std::string&, const std::string&) override {}
    void set_form_lines(int) override {}
    void begin_document(PrinterDocument, long, int32_t) override {}

    int test_status = PRINTER_READY;
    bool refusal_planned = false;
    int accepted_left = 0;
    int refusal_status = 0;
    int refusals_left = 0;
    bool failure_planned = false;
    int failure_accepted_left = 0;
    std::string planned_failure;
    int job_ends = 0;
    long delay_total = 0;

private:
    bool refusing() const { return refusal_planned && accepted_left == 0; }

    std::string* sink_;
    std::string failure_;
    long long taken_ = 0;
};

// Does not own the capture; printer_use does. After another backend has replaced it this address
// may be stale, so capture() compares it before anyone follows it.
PrinterCapture* active_capture = nullptr;

// The capture installed now, or null once another backend has taken its place.
PrinterCapture* capture() { return printer_backend() == active_capture ? active_capture : nullptr; }

}  // namespace

void printer_capture(std::string* sink) {
    auto next = std::make_unique<PrinterCapture>(sink);
    // Taken before the move, which leaves next null.
    active_capture = next.get();
    printer_use(std::move(next));
}

void printer_capture_off() {
    active_capture = nullptr;
    printer_use(nullptr);
}

void printer_set_test_status(int status) {
    if (PrinterCapture* c = capture()) c->test_status = status;
}

void printer_refuse_after(int accepted, int status, int refusals) {
    PrinterCapture* c = capture();
    if (!c) return;
    c->refusal_planned = refusals != 0;
    c->accepted_left = accepted > 0 ? accepted : 0;
    c->refusal_status = status;
    c->refusals_left = refusals;
}

void printer_fail_after(int accepted, const std::string& failure) {
    PrinterCapture* c = capture();
    if (!c) return;
    c->failure_planned = true;
    c->failure_accepted_left = accepted > 0 ? accepted : 0;
    c->planned_failure = failure;
}

// Gives 0 once the capture is gone, so a test has to read it before printer_capture_off.
int printer_capture_job_ends() {
    PrinterCapture* c = capture();
    return c ? c->job_ends : 0;
}

long printer_capture_delay_total_ms() {
    PrinterCapture* c = capture();
    return c ? c->delay_total : 0;
}
