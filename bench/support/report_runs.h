// Runs of the program's menu actions in a book's directory on a key script, as the program
// runs them after its start-up, for the benchmarks that time them; and the figures the
// printed aging report and statements show, to check them against SQL.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Runs the action with the printer port writing to the file TALLYON_PRINTER names; the
// company is loaded first, as at start-up, when load_company is set. The seconds it took;
// an action that leaves keys unread ends the benchmark.
double run_action(const std::filesystem::path& dir, void (*action)(), const std::string& script, bool load_company);

// The customer lines of a printed aging report by customer: the customer number and the
// five amounts to cents, e.g. "   7 10.00 0.00 0.00 0.00 10.00".
std::vector<std::string> aging_figures(const std::filesystem::path& printed);
// The totals lines of printed statements, each with the customer it follows.
std::vector<std::string> statement_figures(const std::filesystem::path& printed);
// Ends the benchmark (fail()) when the report's rows and the query's differ; says so when not.
void same_figures(const char* what, const std::vector<std::string>& report, const std::vector<std::string>& sql);

// A day number as the reports' date fields take it, MM/DD/YYYY.
std::string date_text(int32_t date);
