/*
 * Extracts a model's bones, hierarchy and flex controls into flat vectors and gives the result a
 * hash. draft_control_facts is the entry point: it empties the caller's draft, fills it as far as
 * the report's state allows, and hashes it last. Clearing the vectors rather than replacing them
 * lets a draft used for many models keep its storage.
 */
#include "scan/facts_draft.h"

#include "mdl/bones.h"

#include <functional>

namespace korvel::scan {

namespace {

std::int32_t as_index(std::size_t value) { return static_cast<std::int32_t>(value); }

// A hash mixed from the draft's fields one by one.
class DraftHash {
public:
    // Multiplies before mixing in the next value, so the result depends on the order of the values
    // as well as on the values themselves.
    void mix(std::size_t value) { hash_ = (hash_ * 1099511628211ULL) ^ value; }
    void text(const std::optional<std::string_view>& text) {
        // An absent text mixes in a fixed number of its own, so it is not treated as an empty
        // string.
        mix(text ? std::hash<std::string_view>{}(*text) : NO_TEXT_HASH);
    }
    void ints(const std::vector<std::int32_t>& values) {
        // Hashes the vector's memory as one run of bytes. The result is meant for use within the
        // running program, as std::hash promises no stable values beyond it.
        mix(std::hash<std::string_view>{}(
            {reinterpret_cast<const char*>(values.data()), values.size() * sizeof(std::int32_t)}));
    }
    [[nodiscard]] std::size_t value() const { return hash_; }

private:
    static constexpr std::size_t NO_TEXT_HASH = 0x9E3779B97F4A7C15ULL;
    std::size_t hash_ = 0;
};

void draft_bones(const std::vector<BoneObservationView>& bones, ControlFactsDraft& draft) {
    const std::size_t count = bones.size();
    for (const auto& bone : bones) {
        draft.bone_names.push_back(bone.name);
        // A root and an invalid parent index both become -1, so the raw list does not tell them
        // apart.
        const bool names_a_bone = bone.parent_index_valid && bone.parent_index != -1;
        draft.raw_parents.push_back(names_a_bone ? bone.parent_index : -1);
    }
    // The loops below index this list by bone, so they need exactly one effective parent per bone.
    for (const std::int64_t parent : mdl::effective_parents(mdl::parent_links(bones)).parents) {
        draft.parents.push_back(static_cast<std::int32_t>(parent));
    }
    // Children grouped by parent, each group in bone order.
    draft.child_starts.assign(count + 1, 0);
    // Counts each parent's children one slot to the right, so that the running sum turns counts
    // into start positions. Parents -1, 0, 0, 1 give 0, 2, 1, 0, 0 and then 0, 2, 3, 3, 3; the
    // children are 1, 2, 3. Those of bone p lie from child_starts[p] up to, but not including,
    // child_starts[p + 1].
    for (const std::int32_t parent : draft.parents) {
        if (parent >= 0) {
            ++draft.child_starts[static_cast<std::size_t>(parent) + 1];
        }
    }
    for (std::size_t i = 1; i <= count; ++i) {
        draft.child_starts[i] += draft.child_starts[i - 1];
    }
    draft.children.resize(static_cast<std::size_t>(draft.child_starts[count]));
    // A separate copy serves as write positions, one per parent, so child_starts itself stays
    // intact. The last element is left out because it is the total, not a start.
    std::vector<std::int32_t> next(draft.child_starts.begin(), draft.child_starts.end() - 1);
    for (std::size_t i = 0; i < count; ++i) {
        if (const std::int32_t parent = draft.parents[i]; parent >= 0) {
            draft.children[static_cast<std::size_t>(next[static_cast<std::size_t>(parent)]++)] = as_index(i);
        }
    }
}

void draft_flex_controls(const ModelReportView& report, ControlFactsDraft& draft) {
    // Controller names by the controllers' own indexes.
    const std::size_t controller_count = report.raw_flex_controllers.size();
    std::vector<std::optional<std::string_view>> controller_names(controller_count);
    for (const auto& controller : report.raw_flex_controllers) {
        const auto slot = static_cast<std::size_t>(controller.index);
        // Controllers without a name or with an index outside the list are skipped and their slot
        // stays empty. If two named ones claim the same index, the later wins.
        if (controller.name && controller.index >= 0 && slot < controller_count) {
            controller_names[slot] = controller.name;
        }
    }
    // Gives no name for an absent index, one out of range, or a controller without a name; the
    // draft does not distinguish these cases.
    const auto name_of = [&](const std::optional<std::int64_t>& index) -> std::optional<std::string_view> {
        const bool inside = index && *index >= 0 && static_cast<std::size_t>(*index) < controller_count;
        return inside ? controller_names[static_cast<std::size_t>(*index)] : std::nullopt;
    };
    for (const auto& control : report.flex_ui_controls) {
        // A control without a usable literal is still added, with no name, so positions here match
        // those in report.flex_ui_controls.
        draft.flex_controls.push_back(
            FlexControlDraft{control.has_usable_literal() ? control.name : std::nullopt,
                             control.raw_remap_type,
                             control.stereo,
                             {name_of(control.mono_controller_index), name_of(control.left_controller_index),
                              name_of(control.right_controller_index), name_of(control.nway_value_controller_index)}});
    }
}

// Mixes the fields in a fixed order. child_starts is left out because it follows entirely from
// parents, which is included.
std::size_t draft_hash(const ControlFactsDraft& draft) {
    DraftHash hash;
    for (const auto& name : draft.bone_names) {
        hash.text(name);
    }
    hash.ints(draft.raw_parents);
    hash.ints(draft.parents);
    hash.ints(draft.children);
    for (const ControlRef& control : draft.control_order) {
        // Packs the kind into the lowest bit below the index: index 3 gives 6 for a kind of 0 and
        // 7 for a kind of 1.
        hash.mix((static_cast<std::size_t>(control.index) << 1) | static_cast<std::size_t>(control.kind));
    }
    for (const FlexControlDraft& control : draft.flex_controls) {
        hash.text(control.name);
        hash.mix((static_cast<std::size_t>(control.remap_raw) << 1) | (control.stereo ? 1U : 0U));
        for (const auto& name : control.controller_names) {
            hash.text(name);
        }
    }
    return hash.value();
}

}  // namespace

void draft_control_facts(const ModelReportView& report, ControlFactsDraft& draft) {
    draft.bone_names.clear();
    draft.raw_parents.clear();
    draft.parents.clear();
    draft.child_starts.clear();
    draft.children.clear();
    draft.flex_controls.clear();
    identity_order(report, draft.control_order);
    // An unusable report leaves the bone and flex lists empty, child_starts included, whereas a
    // usable model without bones gets a single 0 there. Flex controls additionally need ok().
    if (report.usable()) {
        draft_bones(report.bones, draft);
        if (report.ok()) {
            draft_flex_controls(report, draft);
        }
    }
    // Has to come last, because it reads the fields filled above.
    draft.hash = draft_hash(draft);
}

}  // namespace korvel::scan
