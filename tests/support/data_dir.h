// A data directory made by the setup tool in a temporary place, removed afterwards.
#pragma once

#include <filesystem>
#include <string>

class DataDir {
public:
    // Runs tallyon-setup with these extra arguments (for example "--demo").
    explicit DataDir(const std::string& company = "Harbor Light Services", const std::string& extra = "");
    ~DataDir();
    DataDir(const DataDir&) = delete;
    DataDir& operator=(const DataDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string database() const;
    // Runs one SQL statement on the books behind the program's back (test set-up only).
    void sql(const std::string& statement) const;
    // The first column of the first row of a query, as text ("" when there is none).
    std::string query(const std::string& statement) const;

private:
    std::filesystem::path path_;
};

// Runs a command line; returns its exit status.
int run_command(const std::string& command);
