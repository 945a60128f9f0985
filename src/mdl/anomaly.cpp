/*
 * Builds anomaly records and turns them into the text that is shown for them. The make functions
 * fill only the fields their kind uses, and anomaly_text later reads them back by the same split:
 * table failures carry a status and a detail, the other kinds an optional item. kind_text gives
 * the name without that extra part, and anomaly_texts converts a whole list in its order.
 */
#include "mdl/anomaly.h"

#include <utility>

namespace korvel::mdl {

namespace {

// The views point at string literals, so they stay valid for the whole run.
std::string_view plain_kind_text(AnomalyKind kind) {
    switch (kind) {
        case AnomalyKind::invalid_name_offset:
            return "invalid_name_offset";
        case AnomalyKind::unterminated_name:
            return "unterminated_name";
        case AnomalyKind::invalid_parent_index:
            return "invalid_parent_index";
        case AnomalyKind::invalid_procindex:
            return "invalid_procindex";
        case AnomalyKind::self_parent:
            return "self_parent";
        case AnomalyKind::hierarchy_cycle:
            return "hierarchy_cycle";
        case AnomalyKind::unknown_flag_bits:
            return "unknown_flag_bits";
        case AnomalyKind::unknown_proctype:
            return "unknown_proctype";
        case AnomalyKind::always_procedural_without_proctype:
            return "always_procedural_without_proctype";
        case AnomalyKind::proctype_without_always_procedural_flag:
            return "proctype_without_always_procedural_flag";
        case AnomalyKind::unknown_remap_type:
            return "unknown_remap_type";
        case AnomalyKind::unresolved_controller_reference:
            return "unresolved_controller_reference";
        case AnomalyKind::invalid_bone_index:
            return "invalid_bone_index";
        case AnomalyKind::duplicate_name:
            return "duplicate_name";
        // The two table failures return only a prefix ending in an underscore. It is not a full
        // name until kind_text adds the status.
        case AnomalyKind::hitbox_table_failure:
            return "hitboxes_";
        case AnomalyKind::link_table_failure:
            return "links_";
        case AnomalyKind::model_out_of_bounds:
            return "model_out_of_bounds";
        case AnomalyKind::mesh_out_of_bounds:
            return "mesh_out_of_bounds";
        case AnomalyKind::material_index_out_of_range:
            return "material_index_out_of_range";
        case AnomalyKind::cdtexture_array_out_of_bounds:
            return "cdtexture_array_out_of_bounds";
        case AnomalyKind::skin_table_out_of_bounds:
            return "skin_table_out_of_bounds";
        // Breaks to the return after the switch, so the function returns a string on every path.
        case AnomalyKind::vertexindex_not_multiple_of_48:
            break;
    }
    return "vertexindex_not_multiple_of_48";
}

// kind_text and anomaly_text both branch on this, so a new kind of table failure must be added
// here as well as to the switch.
bool is_table_failure(AnomalyKind kind) {
    return kind == AnomalyKind::hitbox_table_failure || kind == AnomalyKind::link_table_failure;
}

}  // namespace

Anomaly make_anomaly(AnomalyKind kind, std::string item) {
    Anomaly anomaly;
    anomaly.kind = kind;
    anomaly.item = std::move(item);
    return anomaly;
}

// Every value other than unterminated_name becomes invalid_name_offset. No item is attached.
Anomaly name_read_anomaly(common::NameReadAnomaly anomaly) {
    return make_anomaly(anomaly == common::NameReadAnomaly::unterminated_name ? AnomalyKind::unterminated_name
                                                                              : AnomalyKind::invalid_name_offset);
}

// The status is kept as a value and worded only when the text is built; the message is copied, so
// the record does not depend on `check`.
Anomaly table_failure(AnomalyKind kind, const TableCheck& check) {
    Anomaly anomaly;
    anomaly.kind = kind;
    anomaly.table_status = check.status;
    anomaly.detail = check.message;
    return anomaly;
}

std::string kind_text(AnomalyKind kind, TableStatus table_status) {
    std::string text(plain_kind_text(kind));
    // For other kinds `table_status` has no effect on the result.
    if (is_table_failure(kind)) {
        text += status_text(table_status);
    }
    return text;
}

std::string anomaly_text(const Anomaly& anomaly) {
    std::string text = kind_text(anomaly.kind, anomaly.table_status);
    // The separators differ: a table failure gets a colon and a space before its detail, even an
    // empty one, while an item follows a bare colon. A duplicate_name with the item "arm" reads
    // "duplicate_name:arm", and without an item just "duplicate_name".
    if (is_table_failure(anomaly.kind)) {
        text += ": " + anomaly.detail;
    } else if (!anomaly.item.empty()) {
        text += ':' + anomaly.item;
    }
    return text;
}

std::vector<std::string> anomaly_texts(const std::vector<Anomaly>& anomalies) {
    std::vector<std::string> texts;
    texts.reserve(anomalies.size());
    for (const Anomaly& anomaly : anomalies) {
        texts.push_back(anomaly_text(anomaly));
    }
    return texts;
}

}  // namespace korvel::mdl
