/*
 * Makes dated copies of the books in a backups folder and thins out the old ones; copying,
 * checking and restoring are done by the engine with the table layouts. The file name carries all
 * the order there is: back_up_books builds it from the minute and a serial, and dated_backup reads
 * it back for remove_oldest. A change to the form of the name has to be made in both backup_name
 * and dated_backup.
 */
#include "store/backups.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "store/table_layouts.h"

namespace fs = std::filesystem;

namespace {

constexpr int MOST_IN_A_MINUTE = 999;
constexpr size_t STAMP_LENGTH = 15;  // YYYY-MM-DD-HHMM

// Every part is padded with zeros, so that comparing two stamps as text compares their times.
std::string stamp_now() {
    ClockReading now = clock_now();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d-%02d%02d", now.year, now.month, now.day, now.hour, now.minute);
    return stamp;
}

std::string backup_name(const std::string& stamp, int serial) {
    char name[64];
    // The first backup of a minute has no serial in its name; the second ends in "-2.db".
    // dated_backup reads a missing serial as 1.
    if (serial > 1)
        std::snprintf(name, sizeof name, "tallyon-%s-%d.db", stamp.c_str(), serial);
    else
        std::snprintf(name, sizeof name, "tallyon-%s.db", stamp.c_str());
    return name;
}

bool all_digits(const std::string& text, size_t from, size_t count) {
    // A count of 0 is refused, which makes dated_backup reject a name that ends in a bare "-"
    // where the serial belongs.
    if (from + count > text.size() || count == 0) return false;
    for (size_t i = from; i < from + count; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// The stamp and serial of a dated backup's name; false for any other name.
bool dated_backup(const std::string& name, std::pair<std::string, int>* order) {
    const std::string prefix = "tallyon-", suffix = ".db";
    // The length is tested first: the fixed positions read below, up to the 15th character of the
    // stamp, exist only in a name this long.
    if (name.size() < prefix.size() + STAMP_LENGTH + suffix.size() || name.rfind(prefix, 0) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    std::string stamp = name.substr(prefix.size(), STAMP_LENGTH);
    for (size_t at : {0, 5, 8, 11})
        if (!all_digits(stamp, at, at == 0 || at == 11 ? 4 : 2)) return false;
    if (stamp[4] != '-' || stamp[7] != '-' || stamp[10] != '-') return false;
    std::string rest = name.substr(prefix.size() + STAMP_LENGTH,
                                   name.size() - prefix.size() - STAMP_LENGTH - suffix.size());
    int serial = 1;
    if (!rest.empty()) {
        // A dash and at most three digits, so stoi cannot overflow.
        if (rest[0] != '-' || !all_digits(rest, 1, rest.size() - 1) || rest.size() > 4) return false;
        serial = std::stoi(rest.substr(1));
    }
    *order = {stamp, serial};
    return true;
}

void remove_oldest(const std::string& folder, int keep) {
    // Sorted by stamp, then by serial as a number: "-10" comes after "-2", which sorting the names
    // as text would reverse.
    std::vector<std::pair<std::pair<std::string, int>, fs::path>> dated;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        std::pair<std::string, int> order;
        if (entry.is_regular_file(error) && dated_backup(entry.path().filename().string(), &order))
            dated.emplace_back(order, entry.path());
    }
    if (int(dated.size()) <= keep) return;
    std::sort(dated.begin(), dated.end());
    // With 12 dated backups and keep 10, i runs over 0 and 1 and the two oldest go. A file that
    // cannot be removed stays, without failing the backup.
    for (size_t i = 0; i + size_t(keep) < dated.size(); ++i) fs::remove(dated[i].second, error);
}

}  // namespace

std::string backups_folder(const std::string& directory) {
    return directory.empty() ? std::string("backups") : directory + "/backups";
}

bool back_up_books(const std::string& directory, int keep, std::string* file, std::string* problem) {
    const std::string folder = backups_folder(directory);
    if (!make_directory_like(folder, directory.empty() ? "." : directory, problem)) return false;
    const std::string stamp = stamp_now();
    std::error_code error;
    int serial = 1;
    while (serial <= MOST_IN_A_MINUTE &&
           fs::symlink_status(folder + "/" + backup_name(stamp, serial), error).type() != fs::file_type::not_found)
        ++serial;
    // Another backup begun in the same minute may take the name first: the copy, which
    // never writes over a file, then fails with the name taken, and the next one is tried.
    std::string path = folder + "/" + backup_name(stamp, serial);
    while (!back_up_books_to(directory, path, problem)) {
        // path is still the name just tried. When nothing stands there, the copy failed for a
        // reason other than a taken name, and another serial would not help.
        if (++serial > MOST_IN_A_MINUTE || fs::symlink_status(path, error).type() == fs::file_type::not_found)
            return false;
        path = folder + "/" + backup_name(stamp, serial);
    }
    *file = path;
    // Runs only after the new copy is complete, which counts as one of those kept; a keep of 0 or
    // less removes nothing.
    if (keep > 0) remove_oldest(folder, keep);
    return true;
}

// A file whose name dated_backup does not recognise is neither counted nor removed by
// remove_oldest, even in the backups folder.
bool back_up_books_to(const std::string& directory, const std::string& file, std::string* problem) {
    return engine_backup_books(directory, file, table_layouts(), problem);
}

bool check_books_file(const std::string& file, std::vector<std::string>* problems) {
    return engine_check_database_file(file, table_layouts(), problems);
}

bool restore_books(const std::string& directory, const std::string& file, std::string* problem) {
    return engine_restore_books(directory, file, table_layouts(), problem);
}
