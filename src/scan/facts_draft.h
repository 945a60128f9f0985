#pragma once
// A model's control facts as its reading thread works them out from the
// report: the links, each bone's children and each flex control's controller
// names, with names as texts of the model rather than ids in the scan's pool.
// The scan loop then only pools the names, and not even that when it kept an
// equal set before: the work that grows with each model's records is done on
// the reading threads, and the loop's thread reads a few short lists instead
// of the report's records.

#include "scan/model_report.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace korvel::scan {

struct FlexControlDraft {
    std::optional<std::string_view> name;  // a usable literal, else none
    std::int32_t remap_raw = 0;
    bool stereo = false;
    // Controller names by role (mono, left, right, nway_value).
    std::array<std::optional<std::string_view>, 4> controller_names;
};

struct ControlFactsDraft {
    std::vector<std::optional<std::string_view>> bone_names;  // by bone index
    std::vector<std::int32_t> raw_parents;                    // the table's own link when it names a bone, else -1
    std::vector<std::int32_t> parents;                        // effective, -1 for a root
    // Bone i's children are children[child_starts[i] .. child_starts[i + 1]).
    std::vector<std::int32_t> child_starts;
    std::vector<std::int32_t> children;
    std::vector<FlexControlDraft> flex_controls;  // by position in the report's UI control list
    std::vector<ControlRef> control_order;        // the report's identity_order()
    std::size_t hash = 0;                         // of all the above, texts by their bytes
};

// `draft` becomes the facts of `report`, its lists keeping their room; an
// unusable report has none. The flex controls are those of a complete report.
void draft_control_facts(const ModelReportView& report, ControlFactsDraft& draft);

}  // namespace korvel::scan
