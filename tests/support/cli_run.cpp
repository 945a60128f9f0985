#include "support/cli_run.h"

#include "common/path_text.h"
#include "support/model_builder.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace korvel::testing {

namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
// One word of a cmd.exe command line; the tests pass no double quotes.
std::string shell_word(const std::string& text) { return "\"" + text + "\""; }

// The temporary folder for the process, as Windows finds it.
std::string temp_setup(const fs::path& temp) {
    const std::string folder = common::path_text(temp);
    return "set \"TMP=" + folder + "\" & set \"TEMP=" + folder + "\" & ";
}

int exit_code_of(int status) { return status; }

// cmd.exe takes the command line as UTF-16, so that any name reaches the program.
int run_command(const std::string& utf8) { return ::_wsystem(common::path_from_text(utf8).wstring().c_str()); }
#else
std::string shell_word(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

std::string temp_setup(const fs::path& temp) {
    return " XDG_RUNTIME_DIR= TMPDIR=" + shell_word(common::path_text(temp)) + " ";
}

int exit_code_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

int run_command(const std::string& command) { return std::system(command.c_str()); }
#endif

// What the program printed, read as text: Windows' CR LF line ends come back
// as line feeds, as any program reading its output as text sees them.
std::string printed_text(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

CliRun run_cli(const std::vector<std::string>& args, const std::string& shell_setup, const fs::path& temp_dir) {
    const TempDir scratch;
    const fs::path temp = temp_dir.empty() ? scratch.path() / "tmp" : temp_dir;
    fs::create_directories(temp);
    std::string command = shell_setup + temp_setup(temp) + shell_word(KORVEL_CLI_PATH);
    for (const std::string& arg : args) {
        command += " " + shell_word(arg);
    }
    command +=
        " >" + shell_word(common::path_text(scratch.path() / "out")) + " 2>" + shell_word(common::path_text(scratch.path() / "err"));
    const int status = run_command(command);
    return {exit_code_of(status), printed_text(scratch.path() / "out"), printed_text(scratch.path() / "err")};
}

}  // namespace korvel::testing
