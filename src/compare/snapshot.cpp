/*
 * Turns one model file into a single record of its structure. The path overload loads the model
 * and hands it to the other overload, which takes every part from that one model. Bone names are
 * filled in last, because the relationships carry bone indexes and the names come from the
 * finished model report.
 */
#include "compare/snapshot.h"

namespace korvel::compare {

namespace {

// The name of the model report's bone at `index`, when there is one.
std::optional<std::string> bone_name_at(const scan::ModelReport& report, std::int64_t index) {
    // An index outside the list gives no name instead of an error: with 3 bones, 0 to 2 are named,
    // -1 and 3 are not. The check must come before the cast, which would turn -1 into a huge
    // index.
    if (index < 0 || index >= static_cast<std::int64_t>(report.bones.size())) {
        return std::nullopt;
    }
    return report.bones[static_cast<std::size_t>(index)].name;
}

void fill_bone_names(mdl::RelationshipsResult& relationships, const scan::ModelReport& report) {
    for (auto& attachment : relationships.attachments) {
        attachment.bone_name = bone_name_at(report, attachment.bone_index);
    }
    for (auto& set : relationships.hitbox_sets) {
        for (auto& hitbox : set.hitboxes) {
            hitbox.bone_name = bone_name_at(report, hitbox.bone_index);
        }
    }
    for (auto& chain : relationships.ik_chains) {
        for (auto& link : chain.links) {
            link.bone_name = bone_name_at(report, link.bone_index);
        }
    }
}

}  // namespace

StructuralSnapshot build_structural_snapshot(const std::filesystem::path& path) {
    return build_structural_snapshot(mdl::load_model_file(path, true));
}

StructuralSnapshot build_structural_snapshot(const mdl::ModelFile& model) {
    StructuralSnapshot snapshot;
    snapshot.source_path = model.header.path;
    snapshot.header = model.header;
    snapshot.model_report = scan::build_model_report(model);
    snapshot.relationships = mdl::extract_relationships(model);
    snapshot.surface_metadata = mdl::extract_surface_metadata(model);
    fill_bone_names(snapshot.relationships, snapshot.model_report);
    return snapshot;
}

}  // namespace korvel::compare
