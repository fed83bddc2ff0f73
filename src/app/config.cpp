/*
 * Reads BILL.INI line by line and stores what it recognises in the shared colour scheme,
 * video_mode or configured_company_code. Each line is split into a key token and a value token,
 * the key is looked up in config_keys, and the kind of the matching entry decides how the value is
 * converted. Unknown keys and keys without a value change nothing, so those settings stay as they
 * were.
 */
#include "app/config.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "ui/colours.h"
#include "values/texts.h"

char configured_company_code[6];

namespace {

enum class ConfigKey { colour, company, monitor };

struct KeyEntry {
    const char* name;
    ConfigKey kind;
    // The scheme field a colour key sets; null for the other kinds, which must not use it.
    int16_t ColourScheme::*word;
};

// In the order the keys are compared.
const KeyEntry config_keys[] = {
    {"C_MENUS", ConfigKey::colour, &ColourScheme::C_MENUS},
    {"C_SELECT", ConfigKey::colour, &ColourScheme::C_SELECT},
    {"C_MAINT", ConfigKey::colour, &ColourScheme::C_MAINT},
    {"C_HDGTXT", ConfigKey::colour, &ColourScheme::C_HDGTXT},
    {"C_EDITTXT", ConfigKey::colour, &ColourScheme::C_EDITTXT},
    {"C_HLTTXT", ConfigKey::colour, &ColourScheme::C_HLTTXT},
    {"C_ATTNTXT", ConfigKey::colour, &ColourScheme::C_ATTNTXT},
    {"C_HELP", ConfigKey::colour, &ColourScheme::C_HELP},
    {"C_ERRORS", ConfigKey::colour, &ColourScheme::C_ERRORS},
    {"C_MUTXT", ConfigKey::colour, &ColourScheme::C_MUTXT},
    {"C_REPORT", ConfigKey::colour, &ColourScheme::C_REPORT},
    {"C_DSKTOP", ConfigKey::colour, &ColourScheme::C_DSKTOP},
    {"COMPANY", ConfigKey::company, nullptr},
    {"MONITOR", ConfigKey::monitor, nullptr},
};

bool is_separator(char c) { return c == ' ' || c == '=' || c == '\n' || c == '\0'; }

// The next token from position *at; empty when the line has none left.
std::string next_token(const char* line, size_t* at) {
    while (line[*at] && is_separator(line[*at])) ++*at;
    size_t start = *at;
    while (line[*at] && !is_separator(line[*at])) ++*at;
    return std::string(line + start, *at - start);
}

void apply_setting(const KeyEntry& key, const std::string& value) {
    switch (key.kind) {
    // atoi gives 0 for text that does not start with a number, so such a value sets colour 0.
    case ConfigKey::colour: scheme.*key.word = int16_t(std::atoi(value.c_str())); break;
    case ConfigKey::company:
        // Cut to five characters so that the terminator still fits.
        std::snprintf(configured_company_code, sizeof configured_company_code, "%.5s", value.c_str());
        break;
    case ConfigKey::monitor: {
        char c = char(std::toupper(static_cast<unsigned char>(value[0])));
        // The first letter decides, in either case, and other letters leave the mode alone. With
        // mode 7 start-up then replaces the whole scheme by the monochrome one, so colours set in
        // the file have no effect.
        if (c == 'C') video_mode = 3;
        if (c == 'M') video_mode = 7;
        break;
    }
    }
}

void read_setting(const char* line) {
    size_t at = 0;
    std::string token = next_token(line, &at);
    if (token.empty() || token == "//") return;
    for (const KeyEntry& key : config_keys) {
        if (!same_text_ignoring_case(token.c_str(), key.name)) continue;
        // For "C_MENUS = 4" the key token stops at the blank; this call skips " = " and gives "4".
        // Anything after that is ignored.
        std::string value = next_token(line, &at);
        if (!value.empty()) apply_setting(key, value);
        return;
    }
}

}  // namespace

void read_configuration() {
    std::string path = find_on_path("BILL.INI");
    if (path.empty()) return;
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return;
    // Lines of up to 127 characters; a longer line is read in pieces, each taken as a line.
    char line[128];
    while (std::fgets(line, sizeof line, file)) read_setting(line);
    std::fclose(file);
}
