/*
 * Pins the exact text written for anomalies, so a changed spelling fails here. Each case pairs an
 * anomaly, made by make_anomaly or, for a failed table, by table_failure, with the text expected
 * for it. The loop puts each anomaly through anomaly_text and gathers both sides in two lists,
 * which serve at the end to test anomaly_texts on the whole list at once.
 */
#include "mdl/anomaly.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace korvel::mdl {
namespace {

// Sets just the two fields that the expected texts of the table failures are made of; the others
// keep their defaults.
TableCheck check(TableStatus status, std::string message) {
    TableCheck failed;
    failed.status = status;
    failed.message = std::move(message);
    return failed;
}

TEST(Anomaly, WritesEveryKindWithItsSubItemOrDetail) {
    struct Case {
        Anomaly anomaly;
        std::string text;
    };
    // A kind alone is written as its own name; a sub-item follows after a colon without a space,
    // as in invalid_bone_index:link3. A table failure is written as a table prefix, the status and
    // the message instead, so hitbox_table_failure with an invalid count becomes
    // "hitboxes_invalid_count: count=-1 too many". An empty message still leaves the colon and the
    // space at the end.
    const std::vector<Case> cases = {
        {make_anomaly(AnomalyKind::invalid_name_offset), "invalid_name_offset"},
        {make_anomaly(AnomalyKind::unterminated_name), "unterminated_name"},
        {make_anomaly(AnomalyKind::invalid_parent_index), "invalid_parent_index"},
        {make_anomaly(AnomalyKind::invalid_procindex), "invalid_procindex"},
        {make_anomaly(AnomalyKind::self_parent), "self_parent"},
        {make_anomaly(AnomalyKind::hierarchy_cycle), "hierarchy_cycle"},
        {make_anomaly(AnomalyKind::unknown_flag_bits), "unknown_flag_bits"},
        {make_anomaly(AnomalyKind::unknown_proctype), "unknown_proctype"},
        {make_anomaly(AnomalyKind::always_procedural_without_proctype), "always_procedural_without_proctype"},
        {make_anomaly(AnomalyKind::proctype_without_always_procedural_flag), "proctype_without_always_procedural_flag"},
        {make_anomaly(AnomalyKind::unknown_remap_type), "unknown_remap_type"},
        {make_anomaly(AnomalyKind::unresolved_controller_reference), "unresolved_controller_reference"},
        {make_anomaly(AnomalyKind::unresolved_controller_reference, "left"), "unresolved_controller_reference:left"},
        {make_anomaly(AnomalyKind::invalid_bone_index), "invalid_bone_index"},
        {make_anomaly(AnomalyKind::invalid_bone_index, "link3"), "invalid_bone_index:link3"},
        {make_anomaly(AnomalyKind::duplicate_name), "duplicate_name"},
        {table_failure(AnomalyKind::hitbox_table_failure, check(TABLE_STATUS_INVALID_COUNT, "count=-1 too many")),
         "hitboxes_invalid_count: count=-1 too many"},
        {table_failure(AnomalyKind::link_table_failure, check(TABLE_STATUS_OUT_OF_BOUNDS, "ends past the file")),
         "links_out_of_bounds: ends past the file"},
        {table_failure(AnomalyKind::link_table_failure, check(TABLE_STATUS_OUT_OF_BOUNDS, "")),
         "links_out_of_bounds: "},
        {make_anomaly(AnomalyKind::model_out_of_bounds), "model_out_of_bounds"},
        {make_anomaly(AnomalyKind::model_out_of_bounds, "2"), "model_out_of_bounds:2"},
        {make_anomaly(AnomalyKind::mesh_out_of_bounds, "invalid_nummeshes"), "mesh_out_of_bounds:invalid_nummeshes"},
        {make_anomaly(AnomalyKind::material_index_out_of_range), "material_index_out_of_range"},
        {make_anomaly(AnomalyKind::cdtexture_array_out_of_bounds), "cdtexture_array_out_of_bounds"},
        {make_anomaly(AnomalyKind::skin_table_out_of_bounds), "skin_table_out_of_bounds"},
        {make_anomaly(AnomalyKind::vertexindex_not_multiple_of_48), "vertexindex_not_multiple_of_48"},
    };
    std::vector<Anomaly> anomalies;
    std::vector<std::string> texts;
    for (const auto& [anomaly, text] : cases) {
        EXPECT_EQ(anomaly_text(anomaly), text);
        anomalies.push_back(anomaly);
        texts.push_back(text);
    }
    // The list form must keep the order and write each text just as the single form does.
    EXPECT_EQ(anomaly_texts(anomalies), texts);
}

}  // namespace
}  // namespace korvel::mdl
