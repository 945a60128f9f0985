// korvel-cli: the command-line front end over the same core as the window.

#include "cli/commands.h"
#include "common/platform.h"

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

int main(int argc, char** argv) {
    // Comes first, because a restart would repeat any work done before it.
    korvel::common::restart_with_huge_page_heap(argv);
    korvel::common::use_utf8_console();
    CLI::App app{"Korvel: facts about compiled Source Filmmaker models"};
    // Exactly one subcommand is required; any other number is a parse error.
    app.require_subcommand(1);
    korvel::cli::Commands commands;
    korvel::cli::register_commands(app, commands);
    std::vector<std::string> arguments = korvel::common::utf8_arguments(argc, argv);
    std::vector<const char*> utf8_argv;
    // These pointers borrow from the strings in arguments, which must stay unchanged until parsing
    // ends.
    for (const std::string& argument : arguments) {
        utf8_argv.push_back(argument.c_str());
    }
    // Help and version arrive as exceptions too. CLI::Success derives from CLI::ParseError, so it
    // must be caught first, or asking for help would end as an error.
    try {
        app.parse(argc, utf8_argv.data());
    } catch (const CLI::Success& help_or_version) {
        return app.exit(help_or_version);
    } catch (const CLI::ParseError& error) {
        return korvel::cli::fail(error.what());
    }
    return commands.run();
}
