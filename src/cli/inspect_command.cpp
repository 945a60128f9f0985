/*
 * Prints what the readers find in one model file, as text or as one JSON object. The path is
 * tested first so that a missing file gets a plain message; then the file is loaded once and both
 * output forms are made from the same inspected result. Exceptions from loading or reading end as
 * one error line with the trouble status.
 */
#include "cli/commands.h"
#include "common/path_text.h"
#include "mdl/model_file.h"
#include "presentation/model_text.h"

#include <filesystem>
#include <iostream>
#include <memory>

namespace korvel::cli {

namespace fs = std::filesystem;

namespace {

struct InspectOptions {
    std::string model;
    bool json = false;
};

int run_inspect(const InspectOptions& options) {
    const fs::path model_path = common::path_from_text(options.model);
    std::error_code ec;
    // A false answer can also mean that the path could not be examined, for example for lack of
    // permission. That case reports the system's message, while plain absence reports "no such
    // file", whether or not the library sets an error code for it.
    if (!fs::exists(model_path, ec)) {
        return fail(ec && ec != std::errc::no_such_file_or_directory ? options.model + ": " + ec.message()
                                                                     : "no such file: " + options.model);
    }
    // One read of the file serves every reader.
    const mdl::ModelFile model = mdl::load_model_file(model_path, true);
    const presentation::InspectedModel inspected = presentation::inspect_model(model);
    if (options.json) {
        std::cout << common::to_json_text(presentation::inspected_json(inspected)) << '\n';
    } else {
        std::cout << presentation::inspected_text(inspected);
    }
    return 0;
}

}  // namespace

void register_inspect(CLI::App& app, Commands& commands) {
    auto options = std::make_shared<InspectOptions>();
    CLI::App* sub = app.add_subcommand("inspect", "Everything the readers know of one model");
    sub->add_option("MODEL", options->model, "Model file (.mdl)")->required();
    sub->add_flag("--json", options->json, "Print one JSON object");
    sub->callback([&commands, options] {
        commands.selected = [options] {
            try {
                return run_inspect(*options);
            } catch (const std::exception& error) {
                // The model's path goes in front because the exception's text need not name the
                // file.
                return fail(options->model + ": " + error.what());
            }
        };
    });
}

}  // namespace korvel::cli
