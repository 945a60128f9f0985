#pragma once
// The subcommands of korvel-cli. Each command registers its options and, once
// the command line is parsed, runs and gives the exit status.

#include <CLI/CLI.hpp>

#include <functional>
#include <string>

namespace korvel::cli {

inline constexpr int EXIT_TROUBLE = 2;

struct Commands {
    std::function<int()> selected;
    [[nodiscard]] int run() const { return selected ? selected() : EXIT_TROUBLE; }
};

void register_commands(CLI::App& app, Commands& commands);

void register_survey(CLI::App& app, Commands& commands);
void register_inspect(CLI::App& app, Commands& commands);
void register_scan(CLI::App& app, Commands& commands);
void register_audit(CLI::App& app, Commands& commands);
void register_compare(CLI::App& app, Commands& commands);
void register_skeleton(CLI::App& app, Commands& commands);
void register_check(CLI::App& app, Commands& commands);

// The text with its line breaks turned into blanks, so an error stays one line.
[[nodiscard]] std::string one_line(std::string text);

// One line on standard error and the trouble exit status.
int fail(const std::string& message);
// Inside a catch block: the error of a scan's set-up (target, Master, files)
// as one line, naming the Master where the error comes from it.
int fail_scan_setup(const std::string& target, const std::string& master);

}  // namespace korvel::cli
