#pragma once
// The files and folders that a command writes, each named by an option. They
// are checked before the work starts, so that a mistyped path fails at once,
// and every error about one names the path as the user gave it.

#include <CLI/CLI.hpp>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

namespace korvel::cli {

struct OutputFile {
    OutputFile(std::string option_name, std::string export_format, std::string file_extension = {})
        : option(std::move(option_name)), format(std::move(export_format)), extension(std::move(file_extension)) {}

    std::string option;     // "--sqlite"
    std::string format;     // the export format whose extension the file gets; empty: none
    std::string extension;  // without an export format, the extension (".svg") added when missing
    std::string given;      // the path on the command line; empty when the option is not used

    [[nodiscard]] bool requested() const { return !given.empty(); }
    // Where the file is written: the given path with its format's or its own
    // extension, or as given when it has neither.
    [[nodiscard]] std::filesystem::path path() const;
};

// An error about one output, as "OPTION GIVEN: reason".
class OutputError : public std::runtime_error {
public:
    OutputError(const OutputFile& file, const std::string& reason);
};

// Adds the option that sets `file.given`.
CLI::Option* add_output_option(CLI::App& command, OutputFile& file, const std::string& description);

// A requested file's folder must exist and take new files, and the file must
// not be a folder. Throws OutputError; does nothing when not requested.
void check_output_file(const OutputFile& file);
// The same for a folder that the command creates when it is missing: the
// folder, or else its nearest existing parent, must take new files.
void check_output_folder(const OutputFile& folder);

// Runs `write` with the output's path when it is requested; an operating-
// system error on the way becomes OutputError.
void write_output(const OutputFile& file, const std::function<void(const std::filesystem::path&)>& write);

}  // namespace korvel::cli
