#pragma once
// One anomaly on a reader record: its kind, and the sub-item or the nested
// table failure it names, with the one text that outputs write for it.

#include "mdl/table_status.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::mdl {

enum class AnomalyKind : std::uint8_t {
    invalid_name_offset,
    unterminated_name,
    invalid_parent_index,
    invalid_procindex,
    self_parent,
    hierarchy_cycle,
    unknown_flag_bits,
    unknown_proctype,
    always_procedural_without_proctype,
    proctype_without_always_procedural_flag,
    unknown_remap_type,
    unresolved_controller_reference,
    invalid_bone_index,
    duplicate_name,
    hitbox_table_failure,  // a hitbox set's hitbox table failed its bounds test
    link_table_failure,    // an IK chain's link table failed its bounds test
    model_out_of_bounds,
    mesh_out_of_bounds,
    material_index_out_of_range,
    cdtexture_array_out_of_bounds,
    skin_table_out_of_bounds,
    vertexindex_not_multiple_of_48,
};

struct Anomaly {
    AnomalyKind kind = AnomalyKind::invalid_name_offset;
    std::string item;                            // the sub-item after a colon ("left", "link3", "2"), or empty
    TableStatus table_status = TABLE_STATUS_OK;  // a nested table's status, for the table failures
    std::string detail;                          // a nested table's message, after a colon and a blank

    bool operator==(const Anomaly&) const = default;
};

// An anomaly of `kind`, with its sub-item if it names one.
[[nodiscard]] Anomaly make_anomaly(AnomalyKind kind, std::string item = {});

// The anomaly a bounded name read yielded (`NameReadAnomaly::none` is not one).
[[nodiscard]] Anomaly name_read_anomaly(common::NameReadAnomaly anomaly);

// A nested table's failure (`hitbox_table_failure` or `link_table_failure`)
// with its table's status and message.
[[nodiscard]] Anomaly table_failure(AnomalyKind kind, const TableCheck& check);

// The kind's own words: "invalid_name_offset", ...; a table failure gives
// "hitboxes_" or "links_" with its table status.
[[nodiscard]] std::string kind_text(AnomalyKind kind, TableStatus table_status = TABLE_STATUS_OK);

// The text outputs write: the kind, then ":" and the sub-item when there is
// one; a table failure, then ": " and its detail.
[[nodiscard]] std::string anomaly_text(const Anomaly& anomaly);

// The texts of a record's anomalies, in order.
[[nodiscard]] std::vector<std::string> anomaly_texts(const std::vector<Anomaly>& anomalies);

}  // namespace korvel::mdl
