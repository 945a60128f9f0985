/*
 * Adds the skeleton subcommand, which draws a model's bones to an SVG file and prints how many
 * were drawn, followed by any notes. Registering does no drawing: parsing fills a shared options
 * object, the subcommand's callback stores a closure in commands.selected, and the work happens
 * when that closure is called. A model that does not load and an exception thrown on the way both
 * end in fail.
 */
#include "cli/commands.h"
#include "cli/output_files.h"
#include "common/path_text.h"
#include "common/text_file.h"
#include "common/text_forms.h"
#include "presentation/skeleton_svg.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

namespace korvel::cli {

namespace fs = std::filesystem;
namespace pres = korvel::presentation;

namespace {

struct SkeletonOptions {
    std::string model;
    OutputFile svg_out{"--svg", "", ".svg"};
    std::string view{"front"};
    std::optional<std::string> highlight;
};

// What --highlight lights; an unknown bone name is an error, a bone that is
// left out only lights nothing.
pres::SkeletonHighlight highlight(const SkeletonOptions& options, const pres::Skeleton& skeleton) {
    // Without the option the highlight stays at its default, and the notes and caption get nothing
    // added from here.
    if (!options.highlight) {
        return {};
    }
    // Checked before highlight_control so that a mistyped name stops the run before write_output
    // is reached. The exception is caught in the closure stored by register_skeleton.
    if (!pres::find_bone(skeleton, *options.highlight)) {
        throw std::runtime_error("--highlight " + *options.highlight + ": " + options.model + " has no bone " +
                                 common::quoted_text(*options.highlight));
    }
    return pres::highlight_control(skeleton, *options.highlight, "Bone");
}

int run_skeleton(const SkeletonOptions& options) {
    // Done before the model is loaded, so a problem with the output path is reported without that
    // work.
    check_output_file(options.svg_out);
    const fs::path model_path = common::path_from_text(options.model);
    const pres::LoadedSkeleton loaded = pres::load_skeleton(model_path);
    if (!loaded.ok) {
        return fail(options.model + ": " + loaded.message);
    }
    const pres::SkeletonHighlight lit = highlight(options, loaded.skeleton);
    // The option's IsMember check already limits the text to three names; front is the fallback if
    // parsing yields nothing.
    const pres::SkeletonView view = pres::parse_skeleton_view(options.view).value_or(pres::SkeletonView::front);
    std::optional<std::string_view> lit_name;
    if (lit.bone) {
        // lit_name is a view, so loaded has to stay alive until the caption is built.
        lit_name = loaded.skeleton.bones[static_cast<std::size_t>(*lit.bone)].name;
    }
    const std::string title = pres::skeleton_caption(loaded.name, view, loaded.skeleton.up, lit_name);
    const std::string svg = pres::skeleton_svg(loaded.skeleton, view, lit.bone, title);
    write_output(options.svg_out, [&](const fs::path& path) { common::write_file_bytes(path, svg); });
    // Converted to signed before the subtraction. With 60 bones and 4 left out, the line reads "56
    // of 60 bones drawn".
    const std::int64_t bones = static_cast<std::int64_t>(loaded.skeleton.bones.size());
    std::cout << common::grouped(bones - loaded.skeleton.left_out) << " of " << common::grouped(bones)
              << " bones drawn\n";
    for (const std::string& note : pres::skeleton_notes(loaded.skeleton)) {
        std::cout << note << '\n';
    }
    for (const std::string& note : lit.notes) {
        std::cout << note << '\n';
    }
    return 0;
}

}  // namespace

void register_skeleton(CLI::App& app, Commands& commands) {
    // Shared because parsing writes into these fields after this function has returned. Both
    // lambdas hold copies of the pointer; commands is captured by reference and must outlive
    // parsing.
    auto options = std::make_shared<SkeletonOptions>();
    CLI::App* sub = app.add_subcommand("skeleton", "Draw a model's bind-pose skeleton as SVG");
    sub->add_option("MODEL", options->model, "Model file (.mdl)")->required();
    add_output_option(*sub, options->svg_out, "Write the drawing to this SVG file (.svg added when missing)")
        ->required();
    sub->add_option("--view", options->view,
                    "front, side or top, up being the longer of the skeleton's y and z extents (front: x across; "
                    "side: the other of y and z across; top: looking down the up axis)")
        ->check(CLI::IsMember({"front", "side", "top"}));
    sub->add_option("--highlight", options->highlight, "Light this bone and its chain up to the root");
    sub->callback([&commands, options] {
        commands.selected = [options] {
            try {
                return run_skeleton(*options);
            } catch (const std::exception& error) {
                return fail(error.what());
            }
        };
    });
}

}  // namespace korvel::cli
