/*
 * Defines the scan cache's SQL and the fixed texts stored in it as compile-time constants, and
 * runs no SQL itself. Most tables hang off models through model_id, while flex_ui_controller_refs
 * points at a control by the pair (model_id, flex_index). Bones and attachments keep a local and a
 * model-space transform in one row; the model-space columns may be null but transform_status may
 * not, so a row can be stored before or without a model-space result. transform_status_text turns
 * a computed pose status into the text for that column.
 */
#pragma once
// Schema version 1 of the scan cache: the file a scan captures and the Full
// Scan Data SQLite export publishes. Users open this file, so its tables,
// columns and texts are fixed.

#include "mdl/bind_pose.h"

#include <array>
#include <string_view>

namespace korvel::capture {

// Text rather than a number because metadata.value is a TEXT column, so a reader compares it with
// "1" as a string. Changing a table below while keeping this value would put two different layouts
// under the same version.
inline constexpr std::string_view SCHEMA_VERSION = "1";

// Metadata keys, in the order they are first written.
inline constexpr std::string_view META_SCHEMA_VERSION = "schema_version";
// The key column is the primary key of metadata, so each key holds one value: a plain second
// INSERT of the same key fails, and a later change has to update or replace the row.
inline constexpr std::string_view META_SCANNER_VERSION = "scanner_version";
inline constexpr std::string_view META_SCAN_ID = "scan_id";
inline constexpr std::string_view META_SCAN_STARTED_AT = "scan_started_at";
inline constexpr std::string_view META_SCAN_COMPLETED_AT = "scan_completed_at";
inline constexpr std::string_view META_EXPORT_PREPARED_AT = "export_prepared_at";
// The scan and the export each have their own status key, so one can change without overwriting
// the other.
inline constexpr std::string_view META_SCAN_STATUS = "scan_status";
inline constexpr std::string_view META_EXPORT_STATUS = "export_status";
inline constexpr std::string_view META_MASTER_LOADED = "master_loaded";

// The schema has no CHECK constraint on status values, so SQLite would accept a misspelled one;
// writers and readers agree only by sharing these constants.
inline constexpr std::string_view SCAN_STATUS_IN_PROGRESS = "in_progress";
inline constexpr std::string_view SCAN_STATUS_COMPLETE = "complete";
inline constexpr std::string_view EXPORT_STATUS_RAW = "raw";
inline constexpr std::string_view EXPORT_STATUS_PREPARING = "preparing";
inline constexpr std::string_view EXPORT_STATUS_READY = "ready";

// transform_status is NOT NULL, so a row whose model-space columns are still null needs a text
// too. It is also the fallback of transform_status_text.
inline constexpr std::string_view TRANSFORM_NOT_PREPARED = "not_prepared";
inline constexpr std::string_view TRANSFORM_OK = "ok";
// bones.parent_index carries no foreign key, so a bone with a bad parent can still be stored, with
// its status telling what is wrong.
inline constexpr std::string_view TRANSFORM_INVALID_PARENT = "invalid_parent";
inline constexpr std::string_view TRANSFORM_SELF_PARENT = "self_parent";
inline constexpr std::string_view TRANSFORM_CYCLE = "cycle";
inline constexpr std::string_view TRANSFORM_ANCESTOR_INVALID = "ancestor_invalid";
// No PoseStatus maps to this text, so transform_status_text never returns it; code that stores it
// has to name the constant directly.
inline constexpr std::string_view TRANSFORM_UNAVAILABLE_PARENT = "unavailable_parent";

// The stored text of a bone's pose status.
[[nodiscard]] constexpr std::string_view transform_status_text(mdl::PoseStatus status) {
    // There is no default case, so a compiler that checks enum switches can warn when a new
    // PoseStatus has no text here. The returned views refer to string literals and stay valid for
    // the whole run.
    switch (status) {
        case mdl::PoseStatus::ok:
            return TRANSFORM_OK;
        case mdl::PoseStatus::invalid_parent:
            return TRANSFORM_INVALID_PARENT;
        case mdl::PoseStatus::self_parent:
            return TRANSFORM_SELF_PARENT;
        case mdl::PoseStatus::cycle:
            return TRANSFORM_CYCLE;
        case mdl::PoseStatus::ancestor_invalid:
            return TRANSFORM_ANCESTOR_INVALID;
    }
    // Reached only by a value outside the five cases, such as an integer cast to PoseStatus; the
    // caller still gets a non-empty text that the NOT NULL column accepts.
    return TRANSFORM_NOT_PREPARED;
}

// The nine tables, in creation order.
inline constexpr std::array<std::string_view, 9> SCHEMA_TABLES = {
    R"sql(CREATE TABLE metadata (
    key TEXT PRIMARY KEY,
    value TEXT
))sql",
    R"sql(CREATE TABLE models (
    model_id INTEGER PRIMARY KEY,
    relative_path TEXT NOT NULL,
    mdl_version INTEGER,
    parse_status TEXT NOT NULL,
    parse_reason TEXT,
    UNIQUE (relative_path)
))sql",
    R"sql(CREATE TABLE model_entity_status (
    model_id INTEGER NOT NULL REFERENCES models(model_id),
    entity_family TEXT NOT NULL,
    status TEXT NOT NULL,
    reason TEXT,
    PRIMARY KEY (model_id, entity_family)
))sql",
    R"sql(CREATE TABLE bones (
    model_id INTEGER NOT NULL REFERENCES models(model_id),
    bone_index INTEGER NOT NULL,
    name TEXT,
    parent_index INTEGER,
    local_pos_x REAL NOT NULL,
    local_pos_y REAL NOT NULL,
    local_pos_z REAL NOT NULL,
    local_quat_x REAL NOT NULL,
    local_quat_y REAL NOT NULL,
    local_quat_z REAL NOT NULL,
    local_quat_w REAL NOT NULL,
    model_pos_x REAL,
    model_pos_y REAL,
    model_pos_z REAL,
    model_quat_x REAL,
    model_quat_y REAL,
    model_quat_z REAL,
    model_quat_w REAL,
    transform_status TEXT NOT NULL,
    transform_reason TEXT,
    PRIMARY KEY (model_id, bone_index)
))sql",
    R"sql(CREATE TABLE flex_ui_controls (
    model_id INTEGER NOT NULL REFERENCES models(model_id),
    flex_index INTEGER NOT NULL,
    name TEXT,
    stereo INTEGER NOT NULL,
    remap_type TEXT,
    raw_remap_type INTEGER NOT NULL,
    PRIMARY KEY (model_id, flex_index)
))sql",
    R"sql(CREATE TABLE raw_flex_controllers (
    model_id INTEGER NOT NULL REFERENCES models(model_id),
    controller_index INTEGER NOT NULL,
    name TEXT,
    type TEXT,
    min REAL,
    max REAL,
    PRIMARY KEY (model_id, controller_index)
))sql",
    R"sql(CREATE TABLE flex_ui_controller_refs (
    model_id INTEGER NOT NULL,
    flex_index INTEGER NOT NULL,
    role TEXT NOT NULL,
    controller_index INTEGER NOT NULL,
    PRIMARY KEY (model_id, flex_index, role),
    FOREIGN KEY (model_id, flex_index) REFERENCES flex_ui_controls(model_id, flex_index)
))sql",
    R"sql(CREATE TABLE attachments (
    model_id INTEGER NOT NULL REFERENCES models(model_id),
    attachment_index INTEGER NOT NULL,
    name TEXT,
    flags_raw INTEGER,
    bone_index INTEGER,
    local_m00 REAL, local_m01 REAL, local_m02 REAL, local_m03 REAL,
    local_m10 REAL, local_m11 REAL, local_m12 REAL, local_m13 REAL,
    local_m20 REAL, local_m21 REAL, local_m22 REAL, local_m23 REAL,
    model_m00 REAL, model_m01 REAL, model_m02 REAL, model_m03 REAL,
    model_m10 REAL, model_m11 REAL, model_m12 REAL, model_m13 REAL,
    model_m20 REAL, model_m21 REAL, model_m22 REAL, model_m23 REAL,
    transform_status TEXT NOT NULL,
    transform_reason TEXT,
    PRIMARY KEY (model_id, attachment_index)
))sql",
    R"sql(CREATE TABLE master_matches (
    model_id INTEGER NOT NULL REFERENCES models(model_id),
    control_type TEXT NOT NULL,
    control_index INTEGER NOT NULL,
    group_path TEXT NOT NULL,
    PRIMARY KEY (model_id, control_type, control_index, group_path)
))sql",
};

// The secondary indexes that preparation adds, each only when missing.
inline constexpr std::array<std::string_view, 6> EXPORT_INDEXES = {
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_models_relpath ON models(relative_path)",
    "CREATE INDEX IF NOT EXISTS idx_bones_name ON bones(name)",
    "CREATE INDEX IF NOT EXISTS idx_bones_parent ON bones(model_id, parent_index)",
    "CREATE INDEX IF NOT EXISTS idx_flex_name ON flex_ui_controls(name)",
    "CREATE INDEX IF NOT EXISTS idx_att_name ON attachments(name)",
    "CREATE INDEX IF NOT EXISTS idx_att_model_bone ON attachments(model_id, bone_index)",
};

}  // namespace korvel::capture
