/*
 * Puts the commands and their version flag on the application, and gives them one shared way to
 * report an error: a single line on standard error and the trouble status.
 */
#include "cli/commands.h"

#include "common/version.h"

#include <iostream>

namespace korvel::cli {

void register_commands(CLI::App& app, Commands& commands) {
    register_survey(app, commands);
    register_inspect(app, commands);
    register_scan(app, commands);
    register_audit(app, commands);
    register_compare(app, commands);
    register_skeleton(app, commands);
    register_check(app, commands);
    // Which version wrote a file: on the program and on every command.
    const std::string version = "korvel-cli " + std::string(common::PACKAGE_VERSION);
    app.set_version_flag("--version", version, "Print the version and exit");
    // CLI11 lists just the parsed subcommands when no filter is given; a filter that accepts all
    // lists every registered one, so this loop must follow the registrations.
    for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) {
        command->set_version_flag("--version", version, "Print the version and exit");
    }
}

// Each break becomes its own blank and trailing blanks go: "a\r\nb\n" gives "a", two blanks and
// "b".
std::string one_line(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

int fail(const std::string& message) {
    std::cerr << "korvel-cli: " << one_line(message) << '\n';
    return EXIT_TROUBLE;
}

}  // namespace korvel::cli
