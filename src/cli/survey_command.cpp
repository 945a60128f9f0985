/*
 * Adds the survey subcommand, which counts the model files under a folder and prints the totals,
 * the count for each version and the errors met. As the option is parsed, the callback only stores
 * a closure in commands.selected; the folder is walked when that closure is called.
 */
#include "cli/commands.h"
#include "common/path_text.h"
#include "mdl/header.h"

#include <filesystem>
#include <iostream>
#include <memory>

namespace korvel::cli {

namespace fs = std::filesystem;

namespace {

int run_survey(const std::string& folder) {
    std::error_code ec;
    // The error_code overload does not throw, so a missing path, a plain file and a failed lookup
    // all give the same message.
    if (!fs::is_directory(folder, ec)) {
        return fail("not a folder: " + folder);
    }
    const mdl::SurveyResult survey = mdl::survey_directory(folder);
    std::cout << "Folder: " << common::path_text(survey.root) << '\n';
    std::cout << "Model files: " << survey.total_files << '\n';
    for (const auto& [version, count] : survey.version_counts) {
        std::cout << "  v" << version << ": " << count << '\n';
    }
    std::cout << "Invalid: " << survey.invalid_count << '\n';
    std::cout << "Unreadable: " << survey.unreadable_count << '\n';
    for (const auto& line : survey.errors) {
        std::cout << line << '\n';
    }
    // Only when the walk skipped any, so that a full survey reads as before.
    if (!survey.unread_folders.empty()) {
        std::cout << "Folders not read: " << survey.unread_folders.size() << '\n';
        for (const mdl::UnreadFolder& unread : survey.unread_folders) {
            std::cout << common::path_text(unread.path) << ": " << unread.reason << '\n';
        }
    }
    // Invalid or unreadable files are reported but do not change the exit code.
    return 0;
}

}  // namespace

void register_survey(CLI::App& app, Commands& commands) {
    // Parsing fills this string after the function has returned, so the closures share ownership
    // of it.
    auto folder = std::make_shared<std::string>();
    CLI::App* sub = app.add_subcommand("survey", "Count model files under a folder by header status and version");
    sub->add_option("FOLDER", *folder, "Folder to survey")->required();
    sub->callback([&commands, folder] {
        commands.selected = [folder] {
            try {
                return run_survey(*folder);
            } catch (const std::exception& error) {
                return fail(*folder + ": " + error.what());
            }
        };
    });
}

}  // namespace korvel::cli
