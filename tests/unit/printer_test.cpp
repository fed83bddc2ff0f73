#include "platform/printer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

class PrinterPort : public ::testing::Test {
protected:
    void SetUp() override {
        static int serial = 0;
        root_ = fs::temp_directory_path() / ("tallyon-printer-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
        fs::remove_all(root_);
        fs::create_directories(root_);
        old_cwd_ = fs::current_path();
        fs::current_path(root_);
        const char* value = std::getenv("TALLYON_PRINTER");
        had_value_ = value != nullptr;
        old_value_ = value ? value : "";
        unsetenv("TALLYON_PRINTER");
    }
    void TearDown() override {
        printer_end_job();
        printer_capture_off();
        if (had_value_)
            setenv("TALLYON_PRINTER", old_value_.c_str(), 1);
        else
            unsetenv("TALLYON_PRINTER");
        fs::current_path(old_cwd_);
        fs::remove_all(root_);
    }

    static void destination(const std::string& value) { setenv("TALLYON_PRINTER", value.c_str(), 1); }

    // One run: the bytes sent one by one, each of them accepted, then the end of the job.
    static void run(const std::string& bytes) {
        for (char c : bytes) ASSERT_EQ(printer_print(static_cast<unsigned char>(c)), PRINTER_READY);
        printer_end_job();
    }

    static std::string contents(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // A command that appends its input to received.txt and counts its runs in runs.txt;
    // the input arrives under another name first, so that received.txt is only complete
    // once the command has ended.
    static std::string saving_command() {
        return "|cat > partial.txt && cat partial.txt >> received.txt && rm partial.txt && echo ran >> runs.txt";
    }

    fs::path root_, old_cwd_;
    bool had_value_ = false;
    std::string old_value_;
};

std::string every_byte() {
    std::string bytes;
    for (int c = 0; c < 256; ++c) bytes.push_back(static_cast<char>(c));
    return bytes;
}

// A file gathers its bytes in blocks; a flush (as every key wait makes) or the end of the
// job leaves it holding every byte taken so far, in order.
TEST_F(PrinterPort, AFileHoldsEveryByteAtAFlushAndAtTheEndOfTheJob) {
    destination("out.txt");
    std::string sent;
    for (int i = 0; i < 30000; ++i) sent.push_back(static_cast<char>('a' + i % 26));
    for (char c : sent.substr(0, 20000)) ASSERT_EQ(printer_print(static_cast<unsigned char>(c)), PRINTER_READY);
    printer_flush();
    EXPECT_EQ(contents(root_ / "out.txt"), sent.substr(0, 20000));
    for (char c : sent.substr(20000)) ASSERT_EQ(printer_print(static_cast<unsigned char>(c)), PRINTER_READY);
    printer_end_job();
    EXPECT_EQ(contents(root_ / "out.txt"), sent);
}

TEST_F(PrinterPort, WithoutTheVariableOutputIsAppendedToPrinterTxt) {
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        SCOPED_TRACE(value ? "empty" : "unset");
        if (value)
            destination(value);
        else
            unsetenv("TALLYON_PRINTER");
        std::ofstream(root_ / "PRINTER.TXT", std::ios::binary) << "earlier\n";
        EXPECT_EQ(printer_status(), PRINTER_READY);
        EXPECT_EQ(printer_initialise(), PRINTER_READY);
        run("\rFirst\n\r\f");
        run("\rSecond\n\r");
        EXPECT_EQ(contents(root_ / "PRINTER.TXT"), "earlier\n\rFirst\n\r\f\rSecond\n\r");
    }
}

TEST_F(PrinterPort, APathTakesEveryByteUntranslated) {
    fs::create_directories(root_ / "spool");
    destination((root_ / "spool" / "office.prn").string());
    EXPECT_EQ(printer_status(), PRINTER_READY);
    run("\r" + every_byte());
    run("x\r\n");
    EXPECT_EQ(contents(root_ / "spool" / "office.prn"), "\r" + every_byte() + "x\r\n");
    EXPECT_FALSE(fs::exists(root_ / "PRINTER.TXT"));
}

TEST_F(PrinterPort, ACommandTakesOneJobPerRunCompleteWhenTheJobEnds) {
    destination(saving_command());
    EXPECT_EQ(printer_status(), PRINTER_READY);
    run("\r" + every_byte() + "\f");
    EXPECT_EQ(contents(root_ / "received.txt"), "\r" + every_byte() + "\f");
    EXPECT_EQ(contents(root_ / "runs.txt"), "ran\n");
    run("\rTwo\n\r");
    EXPECT_EQ(contents(root_ / "received.txt"), "\r" + every_byte() + "\f\rTwo\n\r");
    EXPECT_EQ(contents(root_ / "runs.txt"), "ran\nran\n");
}

// The command may not write over the screen, and a pipe of its own behaves as usual
// although this program ignores SIGPIPE.
TEST_F(PrinterPort, TheCommandsOutputIsDiscardedAndItsSignalsAreItsOwn) {
    destination("|where=$(readlink /proc/$$/fd/1 /proc/$$/fd/2); echo \"$where\" > where.txt; "
                "sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status > ignored.txt; cat > /dev/null");
    run("x");
    EXPECT_EQ(contents(root_ / "where.txt"), "/dev/null\n/dev/null\n");
    unsigned long long ignored = std::stoull(contents(root_ / "ignored.txt"), nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u);
}

TEST_F(PrinterPort, ARunOfOnlyTheOpeningReturnSendsNothing) {
    destination(saving_command());
    run("\r");
    printer_end_job();  // a second end of the same run changes nothing
    EXPECT_FALSE(fs::exists(root_ / "runs.txt"));
    EXPECT_EQ(printer_status(), PRINTER_READY);

    unsetenv("TALLYON_PRINTER");
    EXPECT_EQ(printer_status(), PRINTER_READY);  // asking creates nothing either
    run("\r");
    EXPECT_FALSE(fs::exists(root_ / "PRINTER.TXT"));

    // Only the first byte of a job is held back: a second return goes out with it.
    run("\r\r");
    EXPECT_EQ(contents(root_ / "PRINTER.TXT"), "\r\r");
}

TEST_F(PrinterPort, EndingWithoutAJobIsHarmless) {
    printer_end_job();
    printer_end_job();
    EXPECT_FALSE(fs::exists(root_ / "PRINTER.TXT"));
}

TEST_F(PrinterPort, ADestinationThatCannotBeOpenedIsNotReady) {
    fs::create_directories(root_ / "folder");
    for (const std::string value : {"missing/PRINTER.TXT", "folder", "folder/", "|", "|   "}) {
        SCOPED_TRACE(value);
        destination(value);
        EXPECT_NE(printer_status(), PRINTER_READY);
        EXPECT_NE(printer_initialise(), PRINTER_READY);
        EXPECT_EQ(printer_print('\r'), PRINTER_READY);  // held back, nothing opened yet
        EXPECT_TRUE(printer_print('A') & PRINTER_IO_ERROR);
        EXPECT_TRUE(printer_status() & PRINTER_IO_ERROR);
        printer_end_job();
    }
}

TEST_F(PrinterPort, AByteSentAgainAfterAFailureLosesNothing) {
    destination("later/out.txt");
    EXPECT_EQ(printer_print('\r'), PRINTER_READY);
    EXPECT_TRUE(printer_print('A') & PRINTER_IO_ERROR);
    EXPECT_TRUE(printer_print('A') & PRINTER_IO_ERROR);
    fs::create_directories(root_ / "later");
    EXPECT_EQ(printer_print('A'), PRINTER_READY);
    EXPECT_EQ(printer_status(), PRINTER_READY);
    run("B");
    EXPECT_EQ(contents(root_ / "later" / "out.txt"), "\rAB");
}

TEST_F(PrinterPort, AFullDeviceSetsTheIoErrorBit) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    destination("/dev/full");
    EXPECT_EQ(printer_status(), PRINTER_READY);
    EXPECT_EQ(printer_print('\r'), PRINTER_READY);
    EXPECT_TRUE(printer_print('A') & PRINTER_IO_ERROR);
    EXPECT_TRUE(printer_status() & PRINTER_IO_ERROR);
    EXPECT_TRUE(printer_print('A') & PRINTER_IO_ERROR);
    printer_end_job();
    EXPECT_EQ(printer_status(), PRINTER_READY);  // the next run starts afresh
}

TEST_F(PrinterPort, ACommandThatStopsReadingSetsTheIoErrorBit) {
    destination("|true");
    // The command ends at once; once the pipe is full at the latest, writing fails
    // instead of ending this program.
    int status = PRINTER_READY;
    for (int sent = 0; sent < (1 << 21) && status == PRINTER_READY; ++sent) status = printer_print('x');
    EXPECT_TRUE(status & PRINTER_IO_ERROR);
    EXPECT_TRUE(printer_status() & PRINTER_IO_ERROR);
    EXPECT_TRUE(printer_print('x') & PRINTER_IO_ERROR);
    printer_end_job();
    EXPECT_EQ(printer_status(), PRINTER_READY);
}

TEST_F(PrinterPort, TheCaptureTakesEveryByteAsSent) {
    destination("|touch ran.txt");
    std::string sink;
    printer_capture(&sink);
    EXPECT_EQ(printer_status(), PRINTER_READY);
    EXPECT_EQ(printer_initialise(), PRINTER_READY);
    run("\r");
    run("\rA\n\r\f");
    EXPECT_EQ(sink, "\r\rA\n\r\f");
    EXPECT_EQ(printer_capture_job_ends(), 2);
    delay_ms(2000);
    delay_ms(1000);
    EXPECT_EQ(printer_capture_delay_total_ms(), 3000);
    EXPECT_FALSE(fs::exists(root_ / "ran.txt"));
    EXPECT_FALSE(fs::exists(root_ / "PRINTER.TXT"));
}

TEST_F(PrinterPort, TheCaptureReportsTheStatusATestSets) {
    std::string sink;
    printer_capture(&sink);
    printer_set_test_status(PRINTER_OUT_OF_PAPER | PRINTER_SELECTED);
    EXPECT_EQ(printer_status(), PRINTER_OUT_OF_PAPER | PRINTER_SELECTED);
    EXPECT_EQ(printer_initialise(), PRINTER_OUT_OF_PAPER | PRINTER_SELECTED);
    EXPECT_EQ(printer_print('A'), PRINTER_OUT_OF_PAPER | PRINTER_SELECTED);
    printer_set_test_status(PRINTER_SELECTED);  // busy, but no error bit: bytes are taken
    EXPECT_EQ(printer_print('B'), PRINTER_SELECTED);
    printer_set_test_status(PRINTER_READY);
    EXPECT_EQ(printer_print('C'), PRINTER_READY);
    EXPECT_EQ(sink, "BC");

    printer_capture(&sink);  // a new capture starts ready and counts afresh
    EXPECT_EQ(printer_status(), PRINTER_READY);
    EXPECT_EQ(printer_capture_job_ends(), 0);
}

TEST_F(PrinterPort, TheCaptureCanRefuseAfterSomeBytes) {
    std::string sink;
    printer_capture(&sink);
    printer_refuse_after(2, PRINTER_TIME_OUT, 3);
    EXPECT_EQ(printer_print('A'), PRINTER_READY);
    EXPECT_EQ(printer_print('B'), PRINTER_READY);
    EXPECT_EQ(printer_status(), PRINTER_TIME_OUT);
    for (int attempt = 0; attempt < 3; ++attempt) EXPECT_EQ(printer_print('C'), PRINTER_TIME_OUT);
    EXPECT_EQ(printer_print('C'), PRINTER_READY);
    EXPECT_EQ(sink, "ABC");

    printer_refuse_after(0, PRINTER_IO_ERROR, -1);
    for (int attempt = 0; attempt < 100; ++attempt) EXPECT_EQ(printer_print('D'), PRINTER_IO_ERROR);
    printer_refuse_after(0, 0, 0);
    EXPECT_EQ(printer_print('D'), PRINTER_READY);
    EXPECT_EQ(sink, "ABCD");
}

}  // namespace
