/*
 * Gathers a job's bytes in memory and turns them into PDF files, one document at a time. The calls
 * share one job record: its name, form length and plan may be set before the job opens, since
 * opening resets the folder and the bytes and leaves the rest. Ending a document lays its bytes
 * out as pages, builds the PDF in memory, writes it to a temporary file and renames that to the
 * first free name. Forgetting the job clears the whole record, so that nothing carries over to the
 * next one.
 */
#include "platform/printer_pdf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/paper_pages.h"
#include "platform/printer_destination.h"

namespace {

constexpr const char* PREFIX = "pdf:";
// The highest number tried after a taken name; when "-9999" is taken too, the document fails with
// EEXIST.
constexpr int LAST_SUFFIX = 9999;

struct Document {
    bool planned = false;  // false: the report's own document
    PrinterDocument kind = PrinterDocument::invoice;
    long number = 0;
    int32_t date = 0;
};

struct PdfJob {
    PdfTarget target;
    std::string title;
    std::string author;
    int form_lines = 0;
    Document document;
    std::string bytes;
};

PdfJob job;

// "paper=a4" or "paper=letter"; anything else is not understood.
void take_options(const std::string& options, PdfTarget* target) {
    if (options == "paper=a4")
        target->paper = PdfPaper::a4;
    else if (options != "paper=letter")
        target->understood = false;
}

std::string iso_date(int32_t date) {
    int month = 0, day = 0, year = 0;
    char text[16];
    // A date that is not positive or cannot be decoded still yields ten characters, so the file
    // name and title keep their shape.
    if (date <= 0 || engine_decode_date(date, &month, &day, &year) != 0) return "0000-00-00";
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    return text;
}

// "Accounts Receivable Aging" becomes "accounts-receivable-aging".
std::string name_of(const std::string& title) {
    std::string name;
    for (unsigned char c : title) {
        // A run of other characters becomes one hyphen, and none is put at the start: "A/R --
        // Aging" gives "a-r-aging". No slash gets through, so a title cannot lead out of the
        // folder.
        if (std::isalnum(c))
            name += char(std::tolower(c));
        else if (!name.empty() && name.back() != '-')
            name += '-';
    }
    while (!name.empty() && name.back() == '-') name.pop_back();
    return name.empty() ? "report" : name;
}

std::string stem_of(const Document& document) {
    char text[64];
    // A report's name carries the minute at which its document ends, so two runs within one minute
    // meet at the same name and the second gets a suffix.
    if (!document.planned) {
        const ClockReading now = clock_now();
        std::snprintf(text, sizeof text, "-%04d-%02d-%02d-%02d%02d", now.year, now.month, now.day, now.hour,
                      now.minute);
        return name_of(job.title) + text;
    }
    if (document.kind == PrinterDocument::invoice) {
        std::snprintf(text, sizeof text, "invoice-%05ld", document.number);
        return text;
    }
    std::snprintf(text, sizeof text, "statement-%04ld-", document.number);
    return text + iso_date(document.date);
}

std::string title_of(const Document& document) {
    if (!document.planned) return job.title;
    if (document.kind == PrinterDocument::invoice)
        return "Invoice " + std::to_string(document.number) + " of " + iso_date(document.date);
    return "Statement of account of customer " + std::to_string(document.number) + " to " + iso_date(document.date);
}

std::string created_now() {
    const ClockReading now = clock_now();
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", now.year, now.month, now.day, now.hour,
                  now.minute, now.second);
    return text;
}

bool write_all(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        // A write that takes nothing sets no errno and would keep this loop turning, so it is
        // reported as a full disk.
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

// The temporary file, written whole and synced; false with errno set.
bool write_temporary(const std::string& path, const std::string& data) {
    std::string problem;
    unlink(path.c_str());  // left by a program of this process number that was stopped
    int fd = create_file_like(path, engine_books_model(""), &problem);
    if (fd < 0) return false;
    bool written = write_all(fd, data) && fdatasync(fd) == 0;
    // The close below may change errno, so the error of the write or sync is kept for the caller.
    // A failing close counts as the failure when everything before it went well, and then its own
    // errno stands.
    const int error = errno;
    if (close(fd) != 0 && written) return false;
    errno = error;
    return written;
}

// Gives the temporary file the name, never over a file that is there; false with errno.
bool name_file(const std::string& temporary, const std::string& path) {
    if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return true;
    // Other errors go back to the caller, among them EEXIST, which place_file answers with the
    // next name.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system that cannot rename without replacing can still link under a new name.
    if (link(temporary.c_str(), path.c_str()) != 0) return false;
    // After the link the file has both names; dropping the temporary one leaves the final name
    // alone.
    unlink(temporary.c_str());
    return true;
}

// Syncing the folder makes the new name itself last through a crash. Failure is ignored, because
// the complete file already stands under its name.
void sync_folder(const std::string& folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// The file in place under the first free name from stem; false with the failure.
bool place_file(const std::string& stem, const std::string& data, std::string* failure) {
    const std::string folder = job.target.folder;
    // The temporary file lies in the target folder because a rename or link cannot cross file
    // systems. The process number keeps two running programs apart.
    const std::string temporary = folder + "/.tallyon-" + std::to_string(getpid()) + ".part";
    bool placed = write_temporary(temporary, data);
    std::string name = stem + ".pdf";
    // With "invoice-00104.pdf" and "invoice-00104-2.pdf" both there, the first pass sets the name
    // to "-2", the second to "-3", and the third succeeds. A failed temporary file skips the loop.
    for (int serial = 2; placed; ++serial) {
        if (name_file(temporary, folder + "/" + name)) break;
        if (errno != EEXIST || serial > LAST_SUFFIX)
            placed = false;
        else
            name = stem + "-" + std::to_string(serial) + ".pdf";
    }
    // The message is built before the unlink, which could change errno.
    if (!placed) {
        *failure = name + " NOT WRITTEN: " + std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    sync_folder(folder);
    return true;
}

}  // namespace

bool pdf_printer_chosen(PdfTarget* target) {
    const PrinterDestination destination = printer_destination();
    // Giving rfind the position 0 makes it test the start of the target alone.
    if (destination.command || destination.target.rfind(PREFIX, 0) != 0) return false;
    *target = PdfTarget{};
    std::string folder = destination.target.substr(std::strlen(PREFIX));
    const size_t question = folder.rfind('?');
    // A question mark with no equals sign after it stays part of the folder name.
    // "pdf:out?paper=a4" gives the folder "out" on A4, while "pdf:out?" gives the folder "out?".
    if (question != std::string::npos && folder.find('=', question) != std::string::npos) {
        take_options(folder.substr(question + 1), target);
        folder.erase(question);
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    target->folder = folder;
    // The result is still true, so the setting counts as a PDF destination and is refused later,
    // not taken for a path named "pdf:".
    if (folder.empty()) target->understood = false;
    return true;
}

bool pdf_folder_ready(const PdfTarget& target) {
    if (!target.understood || !printer_path_allowed(target.folder)) return false;
    struct stat info {};
    if (stat(target.folder.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode) && access(target.folder.c_str(), W_OK | X_OK) == 0;
    struct stat link {};
    // When lstat finds something although stat did not, the name is a dangling link; mkdir would
    // fail on it, so it does not count as missing.
    return errno == ENOENT && lstat(target.folder.c_str(), &link) != 0 && printer_path_creatable(target.folder);
}

bool pdf_job_open(const PdfTarget& target, std::string* failure) {
    job.target = target;
    job.bytes.clear();
    if (!target.understood) {
        *failure = "PDF PRINTER: NO FOLDER OR AN UNKNOWN PAPER";
        return false;
    }
    if (!printer_path_allowed(target.folder)) {
        *failure = "PDF FOLDER REFUSED: " + target.folder;
        return false;
    }
    // Making the folder first and looking at EEXIST afterwards leaves no gap between a check and
    // the making.
    if (mkdir(target.folder.c_str(), 0700) == 0) {
        chmod(target.folder.c_str(), 0700);  // the umask does not narrow it
        return true;
    }
    int error = errno;
    if (error == EEXIST) {
        struct stat info {};
        // This stat follows links, so a permitted link to a folder will do; whatever else has the
        // name is reported as not a directory.
        if (stat(target.folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
        error = ENOTDIR;
    }
    *failure = "PDF FOLDER NOT MADE: " + std::string(std::strerror(error));
    return false;
}

void pdf_job_take(char byte) { job.bytes.push_back(byte); }

void pdf_job_name(const std::string& title, const std::string& author) {
    job.title = title;
    job.author = author;
}

void pdf_job_form_lines(int lines) { job.form_lines = lines; }

void pdf_job_plan_document(PrinterDocument kind, long number, int32_t date) {
    job.document = Document{true, kind, number, date};
}

bool pdf_job_end_document(std::string* failure) {
    std::string bytes;
    // The swap empties the job's bytes before anything can fail, so the next document starts clean
    // even when this one is not written.
    bytes.swap(job.bytes);
    const std::vector<PaperPage> pages = paper_pages(bytes, job.form_lines);
    if (!pages_have_text(pages)) return true;
    const PdfDescription description{title_of(job.document), job.author, created_now()};
    std::string data;
    // A document that cannot be built stops here, before any file is touched.
    return make_pdf_document(pages, job.target.paper, description, &data, failure) &&
           place_file(stem_of(job.document), data, failure);
}

void pdf_job_forget() { job = PdfJob{}; }
