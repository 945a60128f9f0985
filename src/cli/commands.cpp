#include "cli/commands.h"

#include <iostream>

namespace korvel::cli {

void register_commands(CLI::App& app, Commands& commands) {
    register_survey(app, commands);
    register_inspect(app, commands);
    register_scan(app, commands);
    register_audit(app, commands);
}

int fail(const std::string& message) {
    std::cerr << "korvel-cli: " << message << '\n';
    return EXIT_TROUBLE;
}

}  // namespace korvel::cli
