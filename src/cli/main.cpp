// korvel-cli: the command-line front end over the same core as the window.

#include "cli/commands.h"

#include <CLI/CLI.hpp>

int main(int argc, char** argv) {
    CLI::App app{"Korvel: facts about compiled Source Filmmaker models"};
    app.require_subcommand(1);
    korvel::cli::Commands commands;
    korvel::cli::register_commands(app, commands);
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& help_or_version) {
        return app.exit(help_or_version);
    } catch (const CLI::ParseError& error) {
        return korvel::cli::fail(error.what());
    }
    return commands.run();
}
