#pragma once
// What the health check finds wrong with a model: one record per problem,
// carrying the facts its kind needs, and the check of one model.

#include "content/library.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::health {

enum class ProblemKind : std::uint8_t {
    size_mismatch,                // the header's length is not the file's size
    companion_missing,            // a .vvd or .dx90.vtx that must sit beside the model
    companion_checksum_mismatch,  // a companion built for another compile
    companion_unreadable,         // a companion too short, not a .vvd, or refused by the system
    material_missing,             // no candidate VMT of a texture name in any content root
    texture_missing,              // a found VMT names a texture no root holds
    material_include_missing,     // a "patch" VMT includes a material no root holds
    include_missing,              // an included model no root holds
    content_unreadable,           // a material (VMT) that could not be read
};

// The kind as the outputs name it ("size_mismatch", ...).
[[nodiscard]] std::string_view problem_kind_text(ProblemKind kind);

// One problem. Only the fields of its kind are filled:
// size_mismatch: expected (the header's length), found (the file's size);
// companion_*: file (the expected name), and expected/found for a mismatch,
// reason for an unreadable one; material_missing: material (the texture name
// as stored) and tried; texture_missing: material (the VMT's normalised
// path), parameter, texture; material_include_missing: material, include;
// include_missing: model; content_unreadable: file and reason.
struct Problem {
    ProblemKind kind = ProblemKind::size_mismatch;
    std::int64_t expected = 0;
    std::int64_t found = 0;
    std::string file;
    std::string material;
    std::vector<std::string> tried;
    std::string parameter;
    std::string texture;
    std::string include;
    std::string model;
    std::string reason;
};

// The check of one model. `checked` is false for a model whose header is not
// ok or whose version is not one of 44, 46, 48, 49.
struct ModelCheck {
    std::filesystem::path path;
    bool checked = false;
    std::optional<std::filesystem::path> game_folder;
    std::vector<Problem> problems;
    // The roots searched for it (shared by the models of a folder).
    std::shared_ptr<const content::ModelContent> content;
};

// Every content root the checked models searched, in the models' order,
// each once.
[[nodiscard]] std::vector<content::RootListing> roots_searched(const std::vector<ModelCheck>& checks);
// Every damaged gameinfo.txt or VPK the checked models met, each once, in
// the models' order.
[[nodiscard]] std::vector<content::ContentProblem> content_problems(const std::vector<ModelCheck>& checks);

}  // namespace korvel::health
