#include "bench_support.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string file_contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

fs::path make_work_directory(const std::string& name, const std::string& under) {
    fs::path place = under.empty() ? fs::temp_directory_path() : fs::path(under);
    std::string pattern = (place / (name + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) return {};
    return pattern;
}

bool generate_book(const char* program, const fs::path& book, long bills) {
    fs::path setup = fs::absolute(fs::path(program)).parent_path() / "tallyon-setup";
    std::string command(1, '\'');
    command.append(setup.string()).append("' '").append(book.string());
    command.append("' --company 'Bench Services' --bills ").append(std::to_string(bills)).append(" >/dev/null");
    return std::system(command.c_str()) == 0;
}
