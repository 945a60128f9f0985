/*
 * Prints a model's bone tree, its relationships and its diagnostics to a stream as indented text.
 * The bone context ties the three together: the tree follows its links, while attachments,
 * hitboxes, IK links and closure differences hold bone indices that bone_label looks up in it. The
 * caller must therefore pass the context of the same model, or the names will be wrong. Each part
 * opens with a blank line and its own heading and keeps nothing between calls, so the parts can be
 * written alone or in another order.
 */
#include "presentation/relationships_text.h"

#include "common/text_forms.h"

#include <algorithm>
#include <string>
#include <vector>

namespace korvel::presentation {

namespace {

// Stands for an absent value. Being a std::string, it can share a conditional expression with the
// other strings here.
const std::string DASH = "\u2014";

// Deeper bones than this are not indented further (their depth is shown
// instead), so a pathological chain does not print quadratic whitespace.
constexpr std::int64_t MAX_INDENT_LEVELS = 32;

// Only an absent text becomes a dash; a text that is present but empty is printed as empty.
std::string or_dash(const std::optional<std::string>& text) { return text ? *text : DASH; }

// Adds to the end of a line already begun and writes no line break, so the caller must end the
// line afterwards.
void write_anomalies(std::ostream& out, const std::vector<mdl::Anomaly>& anomalies) {
    if (!anomalies.empty()) {
        out << "  [" << common::join(mdl::anomaly_texts(anomalies), ", ") << ']';
    }
}

// A bone as "name (#index)", or the index alone when it names no bone.
std::string bone_label(const mdl::BoneContextResult& context, std::int64_t index) {
    // The size is cast to signed so that a negative index compares as negative. With three bones,
    // -1 and 3 both fail the test and are printed as bare positions.
    if (index >= 0 && index < static_cast<std::int64_t>(context.bones.size())) {
        return or_dash(context.bones[static_cast<std::size_t>(index)].name) + " (" + common::position_text(index) + ")";
    }
    return common::position_text(index);
}

// Keeps the order and any repeats of the indices, and says "none" for an empty list so that the
// line does not end in nothing.
std::string bone_labels(const mdl::BoneContextResult& context, const std::vector<std::int64_t>& indices) {
    std::vector<std::string> labels;
    for (const std::int64_t index : indices) {
        labels.push_back(bone_label(context, index));
    }
    return labels.empty() ? "none" : common::join(labels, ", ");
}

std::string vec3_text(const mdl::Vec3& v) {
    // Appended rather than "(" + text: GCC 12 at -O3 takes that for an
    // overlapping copy (a false -Wrestrict).
    std::string text = "(";
    text += common::shortest_real(v[0]) + ", " + common::shortest_real(v[1]) + ", " + common::shortest_real(v[2]);
    text += ')';
    return text;
}

void write_bone_line(std::ostream& out, const mdl::BoneContextRecord& bone) {
    // Two spaces, and two more for each level: depth 3 gives 8. Depths 32 and 40 both give 66, and
    // the latter is then marked "(depth 40)".
    out << std::string(static_cast<std::size_t>(2 + 2 * std::min(bone.depth, MAX_INDENT_LEVELS)), ' ');
    if (bone.depth > MAX_INDENT_LEVELS) {
        out << "(depth " << bone.depth << ") ";
    }
    out << bone.index << "  " << or_dash(bone.name);
    if (!bone.decoded_flags.empty()) {
        out << "  " << common::join(bone.decoded_flags, "|");
    }
    if (bone.is_procedural) {
        out << "  " << bone.proctype_name;
    }
    write_anomalies(out, bone.anomalies);
    out << '\n';
}

// Depth-first from each root in index order, children in index order, with
// an explicit stack.
std::vector<std::int64_t> tree_order(const mdl::BoneContextResult& context) {
    // Relies on each bone's index being its position in the list, and on the child links forming a
    // tree, since visited bones are not tracked. A bone that no root leads to does not appear in
    // the order.
    std::vector<std::int64_t> order;
    std::vector<std::int64_t> stack;
    // Roots are pushed last to first, because the stack hands back the latest one first. With
    // roots 0 and 3, and 1 and 2 as children of 0, the stack starts as 3, 0 and the order comes
    // out as 0, 1, 2, 3.
    for (auto it = context.bones.rbegin(); it != context.bones.rend(); ++it) {
        if (it->is_root) {
            stack.push_back(it->index);
        }
    }
    while (!stack.empty()) {
        const std::int64_t bone = stack.back();
        stack.pop_back();
        order.push_back(bone);
        const auto& children = context.bones[static_cast<std::size_t>(bone)].child_indices;
        // Children are reversed for the same reason. They land above the waiting siblings, so a
        // bone's whole subtree is listed before its next sibling.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return order;
}

std::string table_text(const std::optional<mdl::RelationshipTableResult>& table) {
    return table ? std::string(mdl::status_text(table->status)) + " (" + table->message + ")" : DASH;
}

}  // namespace

void write_bone_tree(std::ostream& out, const mdl::BoneContextResult& context) {
    out << "\nBone tree: " << mdl::status_text(context.status) << " (" << context.message << ")\n";
    // The order only places the lines; the indentation comes from the depth each record holds, so
    // the two must agree for the tree to read correctly.
    for (const std::int64_t index : tree_order(context)) {
        write_bone_line(out, context.bones[static_cast<std::size_t>(index)]);
    }
}

void write_relationships(std::ostream& out, const mdl::RelationshipsResult& relationships,
                         const mdl::BoneContextResult& context) {
    out << "\nRelationships: " << mdl::status_text(relationships.status) << " (" << relationships.message << ")\n";
    // Without a usable result, the heading with its status and message is all that is written.
    if (!relationships.ok()) {
        return;
    }
    // Attachments, hitbox sets and IK chains each have a status of their own, shown even when the
    // list below it is empty. The table's state is added only where there is one.
    out << "  Attachments: " << mdl::status_text(relationships.attachments_status);
    if (relationships.attachments_table) {
        out << ", table " << table_text(relationships.attachments_table);
    }
    out << '\n';
    for (const auto& a : relationships.attachments) {
        // Elements 3, 7 and 11 end the three rows of four, which is where a row-major 3x4
        // transform keeps its translation. Only that position is printed, not the rotation.
        out << "    " << a.index << "  " << or_dash(a.name) << "  on " << bone_label(context, a.bone_index) << "  at "
            << vec3_text({a.local_transform[3], a.local_transform[7], a.local_transform[11]});
        write_anomalies(out, a.anomalies);
        out << '\n';
    }
    out << "  Hitbox sets: " << mdl::status_text(relationships.hitbox_sets_status);
    if (relationships.hitbox_sets_table) {
        out << ", table " << table_text(relationships.hitbox_sets_table);
    }
    out << '\n';
    for (const auto& set : relationships.hitbox_sets) {
        out << "    " << set.index << "  " << or_dash(set.name) << "  (" << set.hitboxes.size() << " hitboxes)";
        write_anomalies(out, set.anomalies);
        out << '\n';
        for (const auto& h : set.hitboxes) {
            // Tells two cases apart: a name that is present but empty prints "(unnamed)", an
            // absent one prints a dash. The name is tested for presence before it is read.
            out << "      " << h.index_within_set << "  " << (h.name && h.name->empty() ? "(unnamed)" : or_dash(h.name))
                << "  on " << bone_label(context, h.bone_index) << "  group " << h.group_raw << "  "
                << vec3_text(h.bbmin) << " to " << vec3_text(h.bbmax);
            write_anomalies(out, h.anomalies);
            out << '\n';
        }
    }
    out << "  IK chains: " << mdl::status_text(relationships.ik_chains_status);
    if (relationships.ik_chains_table) {
        out << ", table " << table_text(relationships.ik_chains_table);
    }
    out << '\n';
    for (const auto& chain : relationships.ik_chains) {
        // Collected first because bone_labels takes plain indices. The links keep the order of the
        // chain, and a chain without any prints "none".
        std::vector<std::int64_t> links;
        for (const auto& link : chain.links) {
            links.push_back(link.bone_index);
        }
        out << "    " << chain.index << "  " << or_dash(chain.name) << "  links: " << bone_labels(context, links);
        write_anomalies(out, chain.anomalies);
        out << '\n';
    }
}

namespace {

// The counts alone do not settle a match: with 1 and 2 expected but 1 and 3 flagged, both counts
// are 2, yet the result differs. The two lists then name bone 3 as flagged but not expected, and
// bone 2 as expected but not flagged.
void write_closure(std::ostream& out, std::string_view title, const mdl::ClosureDiagnosticResult& closure,
                   const mdl::BoneContextResult& context) {
    out << "  " << title << ": " << (closure.matches ? "matches" : "differs") << " ("
        << closure.expected_bone_indices.size() << " expected, " << closure.actual_flagged_bone_indices.size()
        << " flagged)\n";
    if (!closure.matches) {
        out << "    Flagged but not expected: " << bone_labels(context, closure.false_positive_indices) << '\n';
        out << "    Expected but not flagged: " << bone_labels(context, closure.false_negative_indices) << '\n';
    }
}

}  // namespace

void write_diagnostics(std::ostream& out, const mdl::PoseToBoneValidationResult& pose_to_bone,
                       const mdl::ClosureDiagnosticResult& hitbox_closure,
                       const mdl::ClosureDiagnosticResult& attachment_closure, const mdl::BoneContextResult& context) {
    out << "\nDiagnostics\n";
    out << "  Pose-to-bone: " << mdl::status_text(pose_to_bone.status) << " (" << pose_to_bone.message << ")\n";
    // The largest differences are optional values read here without a test of their own. A bone
    // count above zero is taken to mean that both are set, so whoever fills the result must keep
    // to that.
    if (pose_to_bone.bone_count > 0) {
        out << "    Largest position difference: " << common::shortest_real(*pose_to_bone.max_position_diff)
            << "; bones outside " << common::shortest_real(pose_to_bone.position_tolerance) << ": "
            << pose_to_bone.position_outside_tolerance << '\n';
        out << "    Largest rotation difference: " << common::shortest_real(*pose_to_bone.max_rotation_diff)
            << "; bones outside " << common::shortest_real(pose_to_bone.rotation_tolerance) << ": "
            << pose_to_bone.rotation_outside_tolerance << '\n';
    }
    // Both closures are written even when the pose-to-bone check compared no bones.
    write_closure(out, "Hitbox flag closure", hitbox_closure, context);
    write_closure(out, "Attachment flag closure", attachment_closure, context);
}

}  // namespace korvel::presentation
