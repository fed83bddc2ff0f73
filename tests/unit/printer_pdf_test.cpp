// The printer port's pdf: destination: one file a document, complete or absent.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "books_tool.h"
#include "pdf_files.h"
#include "platform/engine.h"
#include "platform/fixed_clock.h"
#include "platform/printer.h"
#include "platform/printer_capture.h"

namespace fs = std::filesystem;

namespace {

// A data directory with its database file (whose mode the files take) as the current
// directory, the clock fixed at 01/07/93 10:15, and PDF files going to its folder "pdf".
class PdfPrinter : public ::testing::Test {
protected:
    void SetUp() override {
        static int serial = 0;
        root_ = fs::temp_directory_path() /
                ("tallyon-pdf-printer-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
        fs::remove_all(root_);
        fs::create_directories(root_);
        old_cwd_ = fs::current_path();
        fs::current_path(root_);
        std::ofstream(engine_database_path("")) << "";
        chmod(engine_database_path("").c_str(), 0600);
        const char* value = std::getenv("TALLYON_PRINTER");
        had_value_ = value != nullptr;
        old_value_ = value ? value : "";
        destination("pdf:" + folder().string());
        clock_fix(ClockReading{1993, 1, 7, 10, 15, 0, 4});
    }
    void TearDown() override {
        printer_end_job();
        clock_release();
        if (had_value_)
            setenv("TALLYON_PRINTER", old_value_.c_str(), 1);
        else
            unsetenv("TALLYON_PRINTER");
        fs::current_path(old_cwd_);
        fs::remove_all(root_);
    }

    static void destination(const std::string& value) { setenv("TALLYON_PRINTER", value.c_str(), 1); }
    fs::path folder() const { return root_ / "pdf"; }

    // Bytes sent one by one, each of them taken.
    static void send(const std::string& bytes) {
        for (char c : bytes)
            ASSERT_EQ(printer_print(static_cast<unsigned char>(c)), PRINTER_READY) << printer_failure();
    }
    // A whole job: the documents of an invoice run, one bill each, then the end of the job.
    static void print_invoices(const std::vector<std::pair<long, std::string>>& bills) {
        for (const auto& [number, text] : bills) {
            printer_begin_document(PrinterDocument::invoice, number, 727567);
            send(text);
        }
        ASSERT_EQ(printer_finish_job(), PRINTER_READY) << printer_failure();
        printer_end_job();
    }

    fs::path root_, old_cwd_;
    bool had_value_ = false;
    std::string old_value_;
};

// Each bill is a file of its own, named by its number, holding exactly its pages; the
// folder is made 0700, whatever the umask, and holds nothing else.
TEST_F(PdfPrinter, EachInvoiceIsAFileOfItsOwn) {
    const mode_t old_umask = umask(0);
    EXPECT_EQ(printer_status(), PRINTER_READY);
    print_invoices({{7, "\n\n\r  INVOICE 7\n\r\f\r  PAGE 2\n\r\f\r"}, {104, "  INVOICE 104\n\r\f\r"}});
    umask(old_umask);
    EXPECT_EQ(names_in(folder()), (std::vector<std::string>{"invoice-00007.pdf", "invoice-00104.pdf"}));
    EXPECT_EQ(pdf_page_texts(folder() / "invoice-00007.pdf"), (PageTexts{{"  INVOICE 7"}, {"  PAGE 2"}}));
    EXPECT_EQ(pdf_page_texts(folder() / "invoice-00104.pdf"), (PageTexts{{"  INVOICE 104"}}));
    EXPECT_NE(pdf_info(folder() / "invoice-00104.pdf").find("Title:           Invoice 104 of 1993-01-04\n"),
              std::string::npos);
    struct stat info {};
    ASSERT_EQ(stat(folder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
}

// A statement is named by its customer and the last day of its period; a report that names
// no document is one file named after the report and the time, carrying the company.
TEST_F(PdfPrinter, StatementsByCustomerAndReportsByTheirNameAndTime) {
    printer_name_job("Customer Statements", "Harbor Light Services");
    send("\r");
    printer_begin_document(PrinterDocument::statement, 2, 727570);
    send("STATEMENT 2\n\r\f");
    printer_begin_document(PrinterDocument::statement, 5, 727570);
    send(" STATEMENT 5\n\r\f");
    ASSERT_EQ(printer_finish_job(), PRINTER_READY);
    printer_end_job();
    printer_name_job("Accounts Receivable Aging", "Harbor Light Services");
    send("\r01/07/93   Harbor Light Services   Page  1\n\r\f");
    ASSERT_EQ(printer_finish_job(), PRINTER_READY);
    printer_end_job();
    EXPECT_EQ(names_in(folder()),
              (std::vector<std::string>{"accounts-receivable-aging-1993-01-07-1015.pdf",
                                        "statement-0002-1993-01-07.pdf", "statement-0005-1993-01-07.pdf"}));
    EXPECT_EQ(pdf_page_texts(folder() / "statement-0005-1993-01-07.pdf"), (PageTexts{{" STATEMENT 5"}}));
    const std::string info = pdf_info(folder() / "accounts-receivable-aging-1993-01-07-1015.pdf");
    EXPECT_NE(info.find("Title:           Accounts Receivable Aging\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Author:          Harbor Light Services\n"), std::string::npos) << info;
    EXPECT_NE(info.find("CreationDate:    1993-01-07T10:15:00"), std::string::npos) << info;
}

// A document's bytes count as delivered once its file is in place: when the next document
// begins, or when the job is complete.
TEST_F(PdfPrinter, TheBytesDeliveredAreThoseOfTheFilesInPlace) {
    printer_begin_document(PrinterDocument::invoice, 1, 727567);
    send("BILL 1\f");
    EXPECT_EQ(printer_deliver(), PRINTER_READY);
    EXPECT_EQ(printer_bytes_delivered(), 0);
    EXPECT_EQ(names_in(folder()), std::vector<std::string>{});
    printer_begin_document(PrinterDocument::invoice, 2, 727567);
    EXPECT_EQ(printer_bytes_delivered(), 7);
    EXPECT_EQ(names_in(folder()), std::vector<std::string>{"invoice-00001.pdf"});
    send("BILL 2");
    printer_flush();
    EXPECT_EQ(printer_bytes_delivered(), 7);
    EXPECT_EQ(printer_finish_job(), PRINTER_READY);
    EXPECT_EQ(printer_bytes_delivered(), 13);
    printer_end_job();
    EXPECT_EQ(names_in(folder()), (std::vector<std::string>{"invoice-00001.pdf", "invoice-00002.pdf"}));
}

// What one job was told does not carry into the next: not from a job that ended before it
// opened, nor from one printed into the tests' capture, which keeps the bytes as sent.
TEST_F(PdfPrinter, AJobsNameFormsAndDocumentsEndWithItAndNeverReachThePortFromTheCapture) {
    printer_name_job("Print Bills", "Harbor Light Services");
    printer_set_form_lines(42);
    printer_begin_document(PrinterDocument::invoice, 7, 727567);
    send("\r\n");
    printer_end_job();

    std::string captured;
    printer_capture(&captured);
    printer_name_job("Customer Statements", "Harbor Light Services");
    printer_begin_document(PrinterDocument::statement, 2, 727570);
    send("STATEMENT 2\f");
    printer_begin_document(PrinterDocument::statement, 5, 727570);
    send("STATEMENT 5\f");
    EXPECT_EQ(printer_finish_job(), PRINTER_READY);
    printer_end_job();
    printer_capture_off();
    EXPECT_EQ(captured, "STATEMENT 2\fSTATEMENT 5\f");
    EXPECT_FALSE(fs::exists(folder()));

    printer_name_job("Accounts Receivable Aging", "Harbor Light Services");
    send("AGING\n\rPAGE 1\f");
    ASSERT_EQ(printer_finish_job(), PRINTER_READY);
    printer_end_job();
    EXPECT_EQ(names_in(folder()), std::vector<std::string>{"accounts-receivable-aging-1993-01-07-1015.pdf"});
}

// Nothing but line ends and form feeds makes no file, and a job that never opens makes no
// folder; a job left before its end leaves no file of the document it was printing.
TEST_F(PdfPrinter, BlankDocumentsAndAbandonedOnesMakeNoFile) {
    printer_begin_document(PrinterDocument::invoice, 1, 727567);
    send("\r\n\f");
    ASSERT_EQ(printer_finish_job(), PRINTER_READY);
    printer_end_job();
    EXPECT_FALSE(fs::exists(folder()));

    printer_begin_document(PrinterDocument::invoice, 1, 727567);
    send("BILL 1\f");
    printer_begin_document(PrinterDocument::invoice, 2, 727567);
    send("   \f");
    printer_begin_document(PrinterDocument::invoice, 3, 727567);
    send("BILL 3, cut short");
    printer_end_job();
    EXPECT_EQ(names_in(folder()), std::vector<std::string>{"invoice-00001.pdf"});
}

// A file already there is never written over: the next free suffix is taken.
TEST_F(PdfPrinter, ANameAlreadyTakenGetsTheNextSuffix) {
    fs::create_directories(folder());
    std::ofstream(folder() / "invoice-00001.pdf") << "theirs";
    std::ofstream(folder() / "invoice-00001-2.pdf") << "theirs too";
    fs::create_symlink(root_ / "elsewhere.pdf", folder() / "invoice-00001-3.pdf");
    print_invoices({{1, "BILL 1"}, {1, "BILL 1 AGAIN"}});
    EXPECT_EQ(names_in(folder()),
              (std::vector<std::string>{"invoice-00001-2.pdf", "invoice-00001-3.pdf", "invoice-00001-4.pdf",
                                        "invoice-00001-5.pdf", "invoice-00001.pdf"}));
    EXPECT_EQ(file_text((folder() / "invoice-00001.pdf").string()), "theirs");
    EXPECT_EQ(file_text((folder() / "invoice-00001-2.pdf").string()), "theirs too");
    EXPECT_FALSE(fs::exists(root_ / "elsewhere.pdf"));
    EXPECT_EQ(pdf_page_texts(folder() / "invoice-00001-4.pdf"), (PageTexts{{"BILL 1"}}));
    EXPECT_EQ(pdf_page_texts(folder() / "invoice-00001-5.pdf"), (PageTexts{{"BILL 1 AGAIN"}}));
}

// The files are as private as the books: the database's mode, whatever the umask.
TEST_F(PdfPrinter, TheFilesGetTheModeOfTheBooks) {
    const mode_t old_umask = umask(0);
    for (mode_t mode : {0600, 0640, 0660}) {
        SCOPED_TRACE(testing::Message() << std::oct << mode);
        fs::remove_all(folder());
        chmod(engine_database_path("").c_str(), mode);
        print_invoices({{1, "BILL 1"}});
        struct stat info {};
        ASSERT_EQ(stat((folder() / "invoice-00001.pdf").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode);
    }
    umask(old_umask);
}

// A folder that cannot be had is a printer that is not ready: a file in its place, a
// folder above it that is missing, a paper this destination does not know.
TEST_F(PdfPrinter, AFolderThatCannotBeHadIsNotReady) {
    std::ofstream(root_ / "a file") << "";
    for (const std::string& value : {"pdf:" + (root_ / "a file").string(), "pdf:" + (root_ / "no" / "pdf").string(),
                                     "pdf:" + folder().string() + "?paper=a5", std::string("pdf:")}) {
        SCOPED_TRACE(value);
        destination(value);
        EXPECT_EQ(printer_status(), PRINTER_IO_ERROR);
        EXPECT_EQ(printer_print('X'), PRINTER_IO_ERROR);
        printer_end_job();
    }
    for (const char* option : {"?paper=a4", "?paper=letter", "/"}) {
        SCOPED_TRACE(option);
        destination("pdf:" + folder().string() + option);
        EXPECT_EQ(printer_status(), PRINTER_READY);
    }
    EXPECT_FALSE(fs::exists(folder()));
}

TEST_F(PdfPrinter, A4PaperOnRequest) {
    destination("pdf:" + folder().string() + "?paper=a4");
    print_invoices({{1, "BILL 1"}});
    EXPECT_NE(pdf_info(folder() / "invoice-00001.pdf").find("(A4)"), std::string::npos);
    EXPECT_EQ(pdf_page_texts(folder() / "invoice-00001.pdf", true), (PageTexts{{"BILL 1"}}));
}

// A file that cannot be written fails the job, naming the file and why, and leaves nothing
// in the folder: here the folder is taken away and a file put in its place during the run.
TEST_F(PdfPrinter, AFileThatCannotBeWrittenFailsTheJobAndLeavesNothing) {
    printer_begin_document(PrinterDocument::invoice, 1, 727567);
    send("BILL 1\f");
    fs::rename(folder(), root_ / "moved");
    std::ofstream(folder()) << "";
    printer_begin_document(PrinterDocument::invoice, 2, 727567);
    EXPECT_EQ(printer_failure(), "invoice-00001.pdf NOT WRITTEN: Not a directory");
    EXPECT_EQ(printer_print('B'), PRINTER_IO_ERROR);
    EXPECT_EQ(printer_finish_job(), PRINTER_IO_ERROR);
    EXPECT_EQ(printer_bytes_delivered(), 0);
    printer_end_job();
    EXPECT_EQ(names_in(root_ / "moved"), std::vector<std::string>{});

    // The same at the end of the job.
    fs::remove(folder());
    printer_begin_document(PrinterDocument::invoice, 1, 727567);
    send("BILL 1\f");
    fs::rename(folder(), root_ / "moved again");
    std::ofstream(folder()) << "";
    EXPECT_EQ(printer_finish_job(), PRINTER_IO_ERROR);
    EXPECT_EQ(printer_failure(), "invoice-00001.pdf NOT WRITTEN: Not a directory");
    EXPECT_EQ(names_in(root_ / "moved again"), std::vector<std::string>{});
}

}  // namespace
