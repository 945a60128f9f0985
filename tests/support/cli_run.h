#pragma once
// Runs korvel-cli as a process, as a user or a script runs it, and keeps
// what it printed.

#include <filesystem>
#include <string>
#include <vector>

namespace korvel::testing {

struct CliRun {
    int exit_code = -1;  // -1 when the process did not exit normally
    std::string out;
    std::string err;
};

// Runs korvel-cli with these arguments, each passed as one word. `shell_setup`
// runs first in the same shell (a resource limit, a signal disposition); the
// temporary folder is `temp_dir`, or a scratch folder of the run's own when
// that is empty.
[[nodiscard]] CliRun run_cli(const std::vector<std::string>& args, const std::string& shell_setup = "",
                             const std::filesystem::path& temp_dir = {});

// The bytes of a file the program wrote; empty when there is none.
[[nodiscard]] std::string file_text(const std::filesystem::path& path);

}  // namespace korvel::testing
