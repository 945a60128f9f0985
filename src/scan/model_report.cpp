#include "scan/model_report.h"

#include "common/text_forms.h"
#include "mdl/bone_flags.h"
#include "mdl/flexes.h"

#include <algorithm>

namespace korvel::scan {

namespace {

bool has_reliable_name(const std::optional<std::string>& name, const std::vector<mdl::Anomaly>& anomalies) {
    if (!name || name->empty()) {
        return false;
    }
    return std::none_of(anomalies.begin(), anomalies.end(), [](const mdl::Anomaly& anomaly) {
        return anomaly.kind == mdl::ANOMALY_INVALID_NAME_OFFSET || anomaly.kind == mdl::ANOMALY_UNTERMINATED_NAME;
    });
}

// The observation records take over the readers' records, which are not
// needed afterwards.
BoneObservation observe_bone(mdl::BoneRecord&& bone) {
    BoneObservation observation;
    observation.index = bone.index;
    observation.name = std::move(bone.name);
    observation.parent_index = bone.parent_index;
    observation.parent_name = std::move(bone.parent_name);
    observation.is_procedural = bone.proctype_raw != 0;
    observation.proctype_symbol = std::string(mdl::proctype_name(bone.proctype_raw));
    observation.is_jiggle = observation.proctype_symbol == "JIGGLE";
    observation.flags_raw = bone.flags_raw;
    observation.anomalies = std::move(bone.anomalies);
    observation.parent_index_valid = bone.parent_index_valid;
    observation.local_position = bone.local_position;
    observation.local_quaternion = bone.local_quaternion;
    return observation;
}

FlexUIControlObservation observe_ui_control(mdl::FlexControllerUIRecord&& entry) {
    FlexUIControlObservation observation;
    observation.index = entry.index;
    observation.name = std::move(entry.name);
    observation.stereo = entry.stereo;
    observation.remap_type_symbol = std::move(entry.remap_type_symbol);
    observation.raw_remap_type = entry.raw_remap_type;
    observation.mono_controller_index = entry.mono_controller_index;
    observation.left_controller_index = entry.left_controller_index;
    observation.right_controller_index = entry.right_controller_index;
    observation.nway_value_controller_index = entry.nway_value_controller_index;
    observation.anomalies = std::move(entry.anomalies);
    return observation;
}

RawFlexControllerObservation observe_controller(mdl::FlexControllerRecord&& entry) {
    return RawFlexControllerObservation{entry.index, std::move(entry.name),     std::move(entry.type), entry.min,
                                        entry.max,   std::move(entry.anomalies)};
}

// A flex table's status, empty when the reader did not get to the table.
template <typename Entry>
std::string table_status_text(const std::optional<mdl::FlexTableResult<Entry>>& table) {
    return table ? std::string(mdl::status_text(table->status)) : std::string();
}

// Adds the flex reader's findings to a report whose bones read cleanly.
void add_flex_data(ModelReport& report, mdl::FlexExtractionResult&& flexes) {
    if (!flexes.ok()) {
        report.errors.push_back("flexes:" + std::string(mdl::status_text(flexes.status)));
        return;
    }
    if (flexes.flexcontrollerui && flexes.flexcontrollerui->ok()) {
        auto& table = *flexes.flexcontrollerui;
        report.has_flexcontrollerui_table = table.declared_count.value_or(0) > 0;
        report.flex_ui_controls.reserve(table.entries.size());
        for (auto& entry : table.entries) {
            report.flex_ui_controls.push_back(observe_ui_control(std::move(entry)));
        }
    } else {
        report.errors.push_back("flexcontrollerui:" + table_status_text(flexes.flexcontrollerui));
    }
    if (flexes.flexcontrollers && flexes.flexcontrollers->ok()) {
        report.raw_flex_controllers.reserve(flexes.flexcontrollers->entries.size());
        for (auto& entry : flexes.flexcontrollers->entries) {
            report.raw_flex_controllers.push_back(observe_controller(std::move(entry)));
        }
    } else {
        report.errors.push_back("flexcontrollers:" + table_status_text(flexes.flexcontrollers));
    }
}

}  // namespace

std::string_view parse_status_text(ParseStatus status) {
    switch (status) {
        case ParseStatus::incomplete:
            return "incomplete";
        case ParseStatus::unsupported_version:
            return "unsupported_version";
        case ParseStatus::failed:
            return "failed";
        case ParseStatus::ok:
            break;
    }
    return "ok";
}

std::vector<std::string> BoneObservation::flag_names() const { return mdl::decode_flags(flags_raw); }

bool BoneObservation::has_usable_literal() const { return has_reliable_name(name, anomalies); }

bool FlexUIControlObservation::has_usable_literal() const { return has_reliable_name(name, anomalies); }

std::vector<std::string> ModelReport::audit_bone_literals() const {
    std::vector<std::string> literals;
    for (const auto& bone : bones) {
        if (bone.has_usable_literal()) {
            literals.push_back(*bone.name);
        }
    }
    return literals;
}

std::vector<std::string> ModelReport::audit_flex_literals() const {
    std::vector<std::string> literals;
    for (const auto& control : flex_ui_controls) {
        if (control.has_usable_literal()) {
            literals.push_back(*control.name);
        }
    }
    return literals;
}

ModelReport build_model_report(const mdl::ModelFile& model) {
    ModelReport report;
    report.source_path = model.header.path;
    mdl::BoneExtractionResult bones = mdl::extract_bones(model);
    report.model_name = bones.model_name;
    report.mdl_version = bones.version;
    if (!bones.ok()) {
        report.parse_status =
            bones.status == mdl::STATUS_UNSUPPORTED_VERSION ? PARSE_STATUS_UNSUPPORTED_VERSION : PARSE_STATUS_FAILED;
        report.status_detail = "bones: " + bones.message;
        report.errors.push_back("bones:" + std::string(mdl::status_text(bones.status)));
        return report;
    }
    report.bones.reserve(bones.bones.size());
    for (auto& bone : bones.bones) {
        report.bones.push_back(observe_bone(std::move(bone)));
    }
    add_flex_data(report, mdl::extract_flexes(model));
    if (report.errors.empty()) {
        report.parse_status = PARSE_STATUS_OK;
        report.status_detail = std::string(parse_status_text(PARSE_STATUS_OK));
    } else {
        report.parse_status = PARSE_STATUS_INCOMPLETE;
        report.status_detail = common::join(report.errors, "; ");
    }
    return report;
}

ModelReport build_model_report(const std::filesystem::path& path) {
    return build_model_report(mdl::load_model_file(path));
}

}  // namespace korvel::scan
