/*
 * Turns a finished scan report into one JSON object on a stream. The helpers each build the value
 * for one kind of nested record, and write_scan_json passes their results to a JsonObjectWriter in
 * the order the members are to appear. The controls and models arrays are fed element by element,
 * so a large scan never needs all of their trees built together. The helpers only read the report.
 */
#include "cli/scan_json.h"

#include "presentation/record_json.h"

namespace korvel::cli {

namespace {

using common::Json;
using presentation::path_json;
using presentation::text_list_json;

// An absent path gives a default Json value, so write_scan_json still passes the member and its
// key does not depend on the report.
Json optional_path_json(const std::optional<std::filesystem::path>& path) { return path ? path_json(*path) : Json(); }

// Text that is present but empty takes the Json(*text) branch; only a missing optional gives the
// default value.
Json optional_text_json(const std::optional<std::string_view>& text) { return text ? Json(*text) : Json(); }

Json view_list_json(const std::vector<std::string_view>& texts) {
    Json list = Json::array();
    for (const auto text : texts) {
        list.push(text);
    }
    return list;
}

// Each path is itself a list of texts, so the result is an array of arrays: the paths {a, b} and
// {c} become [["a","b"],["c"]].
Json group_paths_json(const std::vector<scan::GroupPath>& paths) {
    Json list = Json::array();
    for (const auto& path : paths) {
        list.push(text_list_json(path));
    }
    return list;
}

// Each pair becomes a two-element array read by position, path first and detail second. No models
// gives an empty array.
Json status_list_json(const std::vector<std::pair<std::filesystem::path, std::string>>& models) {
    Json list = Json::array();
    for (const auto& [path, detail] : models) {
        list.push(Json::array().push(path_json(path)).push(detail));
    }
    return list;
}

// The candidates are built first because the finished array is moved into the object. A control
// without a match still gets every key: master_match takes the default value, and empty lists stay
// empty arrays.
Json control_json(const scan::ControlEntry& entry) {
    Json candidates = Json::array();
    for (const auto& candidate : entry.master_candidates) {
        candidates.push(Json::object()
                            .set("variant", candidate.variant)
                            .set("group_paths", group_paths_json(candidate.group_paths)));
    }
    return Json::object()
        .set("literal", entry.literal)
        .set("control_type", entry.control_type)
        .set("occurrences", entry.occurrences)
        .set("model_paths", view_list_json(entry.model_paths))
        .set("master_match", optional_text_json(entry.master_match))
        .set("master_candidates", std::move(candidates))
        .set("master_group_paths", group_paths_json(entry.master_group_paths));
}

// The flex controller references become an object keyed by role rather than an array. The bone
// ancestors are worked out by scan::bone_ancestors from the occurrence, while the other values
// come from its own accessors.
Json occurrence_json(const scan::ControlOccurrence& occurrence) {
    Json refs = Json::object();
    for (const auto& [role, name] : occurrence.flex_controller_refs()) {
        refs.set(std::string(role), name);
    }
    return Json::object()
        .set("literal", occurrence.literal())
        .set("control_type", occurrence.control_type())
        .set("parent_bone", optional_text_json(occurrence.parent_bone()))
        .set("stereo", Json::optional(occurrence.stereo()))
        .set("bone_ancestors", view_list_json(scan::bone_ancestors(occurrence)))
        .set("direct_children", view_list_json(occurrence.direct_children()))
        .set("flex_remap_symbol", optional_text_json(occurrence.flex_remap_symbol()))
        .set("flex_remap_raw", Json::optional(occurrence.flex_remap_raw()))
        .set("flex_controller_refs", std::move(refs));
}

// control_details is walked twice: once for the short [literal, control_type] pairs in "controls",
// once for the full objects. Both arrays therefore have the same length and order, and element i
// of each describes the same occurrence. total_control_count is copied from the record, not
// counted here.
Json model_json(const scan::ScannedModel& model) {
    Json controls = Json::array();
    for (const auto& occurrence : model.control_details) {
        controls.push(Json::array().push(occurrence.literal()).push(occurrence.control_type()));
    }
    Json details = Json::array();
    for (const auto& occurrence : model.control_details) {
        details.push(occurrence_json(occurrence));
    }
    return Json::object()
        .set("path", path_json(model.path))
        .set("status", model.status)
        .set("status_detail", model.status_detail)
        .set("mdl_version", Json::optional(model.mdl_version))
        .set("bone_count", model.bone_count)
        .set("flex_ui_count", model.flex_ui_count)
        .set("total_control_count", model.total_control_count)
        .set("controls", std::move(controls))
        .set("control_details", std::move(details));
}

// A missing summary gives a default value instead of an object of zeros, so a reader can tell it
// from a summary whose counts are all zero.
Json summary_json(const std::optional<scan::MasterSummary>& summary) {
    if (!summary) {
        return Json();
    }
    return Json::object()
        .set("total_unique_controls", summary->total_unique_controls)
        .set("exact", summary->exact)
        .set("case_only", summary->case_only)
        .set("missing", summary->missing);
}

}  // namespace

// The order of the writer calls is the order of the output. The counts come straight from the
// report and are not derived from the lists beside them. The two status lists are built whole
// before they are written, unlike controls and models.
void write_scan_json(std::ostream& out, const scan::ScanReport& report) {
    common::JsonObjectWriter writer(out);
    writer.member("target", optional_path_json(report.target));
    writer.member("master_path", optional_path_json(report.master_path));
    writer.member("models_found", report.models_found);
    writer.member("models_complete", report.models_complete);
    writer.member("models_incomplete", report.models_incomplete);
    writer.member("models_unsupported", report.models_unsupported);
    writer.member("models_failed", report.models_failed);
    writer.member("unsupported_models", status_list_json(report.unsupported_models));
    writer.member("failed_models", status_list_json(report.failed_models));
    // No other member may be written until the matching end_array. Each control's tree is a
    // temporary that ends with its own statement.
    writer.begin_array("controls");
    for (const auto& entry : report.controls) {
        writer.element(control_json(entry));
    }
    writer.end_array();
    writer.begin_array("models");
    for (const auto& model : report.models) {
        writer.element(model_json(model));
    }
    writer.end_array();
    writer.member("master_summary", summary_json(report.master_summary));
    // Must come last, after both arrays are closed and the final member is written.
    writer.finish();
}

}  // namespace korvel::cli
