/*
 * Turns two model files, or two finished snapshots, into one DiffReport and names the models that
 * could not be read. Both snapshots go into shared ownership before any section is built, and the
 * report holds on to them, so what refers to their records stays valid. The messages are built
 * from the list of unread models and keep its order.
 */
#include "compare/diff_engine.h"

#include "common/path_text.h"
#include "compare/sections.h"

#include <memory>

namespace korvel::compare {

DiffReport diff_models(const std::filesystem::path& old_path, const std::filesystem::path& new_path) {
    // Two statements, because the order in which arguments of a single call are evaluated is not
    // fixed; if both reads would throw, the old file's error is the one reported.
    StructuralSnapshot old_snapshot = build_structural_snapshot(old_path);
    StructuralSnapshot new_snapshot = build_structural_snapshot(new_path);
    return build_diff_report(std::move(old_snapshot), std::move(new_snapshot));
}

DiffReport build_diff_report(StructuralSnapshot old_snapshot, StructuralSnapshot new_snapshot) {
    // The snapshots reach their final address before the sections are built from them. Building
    // from the parameters would leave references to objects that end with this call.
    const auto old_held = std::make_shared<const StructuralSnapshot>(std::move(old_snapshot));
    const auto new_held = std::make_shared<const StructuralSnapshot>(std::move(new_snapshot));
    const StructuralSnapshot& old_side = *old_held;
    const StructuralSnapshot& new_side = *new_held;

    DiffReport report;
    report.sections = build_sections(old_side, new_side);
    report.old_path = old_side.source_path;
    report.new_path = new_side.source_path;
    report.old_version = old_side.header.version;
    report.new_version = new_side.header.version;
    report.old_model_name = old_side.header.internal_name;
    report.new_model_name = new_side.header.internal_name;
    report.old_sha256 = old_side.header.sha256;
    report.new_sha256 = new_side.header.sha256;
    report.old_extraction_status = old_side.model_report.parse_status;
    report.new_extraction_status = new_side.model_report.parse_status;
    report.bone_overlap = build_bone_overlap(old_side, new_side);
    report.flex_ui_overlap = build_flex_ui_overlap(old_side, new_side);
    // Copies of the report share these snapshots instead of duplicating them.
    report.old_snapshot = old_held;
    report.new_snapshot = new_held;
    return report;
}

std::vector<UnreadModel> unread_models(const DiffReport& report) {
    std::vector<UnreadModel> unread;
    for (const UnreadModel side :
         {UnreadModel{"old", report.old_snapshot.get()}, UnreadModel{"new", report.new_snapshot.get()}}) {
        if (side.snapshot != nullptr && !side.snapshot->header.ok()) {
            unread.push_back(side);
        }
    }
    return unread;
}

std::vector<std::string> unread_model_messages(const DiffReport& report) {
    std::vector<std::string> messages;
    for (const UnreadModel& model : unread_models(report)) {
        messages.push_back(std::string(model.side) + " model " + common::path_text(model.snapshot->source_path) +
                           " could not be read: " + model.snapshot->header.message);
    }
    return messages;
}

}  // namespace korvel::compare
