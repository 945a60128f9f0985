/*
 * Turns the output paths of the command line into real paths, tests before the work whether they
 * can be written, and runs the writing itself. The checks and write_output both take the path from
 * OutputFile::path, so the path tested is the one written, extension included. An output that was
 * not requested is skipped by the checks and by the writing alike.
 */
#include "cli/output_files.h"

#include "common/file_replace.h"
#include "common/path_text.h"
#include "presentation/scan_exports.h"

#include <system_error>

namespace korvel::cli {

namespace fs = std::filesystem;

namespace {

// The folder must exist, be a folder and take a new file.
void check_writable_folder(const OutputFile& file, const fs::path& folder) {
    std::error_code ec;
    const fs::file_status status = fs::status(folder, ec);
    if (!fs::exists(status)) {
        // A missing folder can come back with or without an error code, and both mean the same;
        // any other code keeps the system's own message.
        const bool missing = !ec || ec == std::errc::no_such_file_or_directory;
        throw OutputError(file, missing ? "no such folder: " + common::path_text(folder)
                                        : common::path_text(folder) + ": " + ec.message());
    }
    if (!fs::is_directory(status)) {
        throw OutputError(file, "not a folder: " + common::path_text(folder));
    }
    if (const std::error_code denied = common::probe_folder_writable(folder)) {
        throw OutputError(file, "cannot write into " + common::path_text(folder) + ": " + denied.message());
    }
}

// "." for a bare file name, so that the current folder is the one checked.
fs::path folder_of(const fs::path& path) { return path.has_parent_path() ? path.parent_path() : fs::path("."); }

}  // namespace

fs::path OutputFile::path() const {
    if (!format.empty()) {
        return common::path_from_text(presentation::normalize_export_path_extension(given, format));
    }
    if (!extension.empty()) {
        return common::path_from_text(presentation::path_with_extension(given, extension));
    }
    return common::path_from_text(given);
}

OutputError::OutputError(const OutputFile& file, const std::string& reason)
    : std::runtime_error(file.option + " " + file.given + ": " + reason) {}

CLI::Option* add_output_option(CLI::App& command, OutputFile& file, const std::string& description) {
    return command.add_option(file.option, file.given, description);
}

void check_output_file(const OutputFile& file) {
    if (!file.requested()) {
        return;
    }
    const fs::path path = file.path();
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (fs::is_directory(status)) {
        throw OutputError(file, "is a folder: " + common::path_text(path));
    }
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        return;  // a device or a pipe (/dev/stdout) is written as it is
    }
    check_writable_folder(file, folder_of(path));
}

void check_output_folder(const OutputFile& folder) {
    if (!folder.requested()) {
        return;
    }
    fs::path existing = folder.path();
    std::error_code ec;
    // Climbs to the nearest existing parent: for a/b/c with only a present it tries a/b/c, a/b and
    // then a. The last test ends the climb at a root, whose parent is itself. Links are not
    // followed, so a dangling one stops the climb and is then reported as missing by the folder
    // check.
    while (!fs::exists(fs::symlink_status(existing, ec)) && existing.has_parent_path() &&
           existing.parent_path() != existing) {
        existing = existing.parent_path();
    }
    if (!fs::exists(fs::symlink_status(existing, ec))) {
        // No part of a relative path exists, so its first folder would be made in the current one.
        existing = ".";
    }
    check_writable_folder(folder, existing);
}

void write_output(const OutputFile& file, const std::function<void(const fs::path&)>& write) {
    if (!file.requested()) {
        return;
    }
    try {
        write(file.path());
    } catch (const std::system_error& error) {
        // Only the system's reason is kept, since OutputError already adds the option and path;
        // other exceptions pass through unchanged.
        throw OutputError(file, error.code().message());
    }
}

}  // namespace korvel::cli
