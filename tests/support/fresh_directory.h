// The path of a data directory that a tool is to make, in a temporary place: nothing is
// there at first, and whatever was made there is removed afterwards.
#pragma once

#include <string>

class FreshDirectory {
public:
    FreshDirectory();
    ~FreshDirectory();
    FreshDirectory(const FreshDirectory&) = delete;
    FreshDirectory& operator=(const FreshDirectory&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};
