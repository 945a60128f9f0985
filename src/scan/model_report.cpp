#include "scan/model_report.h"

#include "common/text_forms.h"
#include "mdl/bone_flags.h"
#include "mdl/flexes.h"

#include <algorithm>

namespace korvel::scan {

namespace {

// Most records have no anomaly; `to` is a fresh record's empty list.
void copy_anomalies(const std::vector<mdl::Anomaly>& from, std::vector<mdl::Anomaly>& to) {
    if (!from.empty()) {
        to = from;
    }
}

// The observation records view the readers' records, which are not needed
// afterwards. Each is filled in its place in the report: a report holds many,
// and building each aside to copy it in costs more than the reading.
void observe_bone(const mdl::BoneView& bone, BoneObservationView& observation) {
    observation.index = bone.index;
    observation.name = bone.name;
    observation.parent_index = bone.parent_index;
    observation.parent_name = bone.parent_name;
    observation.is_procedural = bone.proctype_raw != 0;
    observation.proctype_symbol = mdl::proctype_name(bone.proctype_raw);
    observation.is_jiggle = observation.proctype_symbol == "JIGGLE";
    observation.flags_raw = bone.flags_raw;
    copy_anomalies(bone.anomalies, observation.anomalies);
    observation.parent_index_valid = bone.parent_index_valid;
    observation.local_position = bone.local_position;
    observation.local_quaternion = bone.local_quaternion;
}

void observe_ui_control(const mdl::FlexControllerUIView& entry, FlexUIControlObservationView& observation) {
    observation.index = entry.index;
    observation.name = entry.name;
    observation.stereo = entry.stereo;
    observation.remap_type_symbol = entry.remap_type_symbol;
    observation.raw_remap_type = entry.raw_remap_type;
    observation.mono_controller_index = entry.mono_controller_index;
    observation.left_controller_index = entry.left_controller_index;
    observation.right_controller_index = entry.right_controller_index;
    observation.nway_value_controller_index = entry.nway_value_controller_index;
    copy_anomalies(entry.anomalies, observation.anomalies);
}

void observe_controller(const mdl::FlexControllerView& entry, RawFlexControllerObservationView& observation) {
    observation.index = entry.index;
    observation.name = entry.name;
    observation.type = entry.type;
    observation.min = entry.min;
    observation.max = entry.max;
    copy_anomalies(entry.anomalies, observation.anomalies);
}

// A flex table's status, empty when the reader did not get to the table.
template <typename Entry>
std::string table_status_text(const std::optional<mdl::FlexTableResult<Entry>>& table) {
    return table ? std::string(mdl::status_text(table->status)) : std::string();
}

// Adds the flex reader's findings to a report whose bones read cleanly.
void add_flex_data(ModelReportView& report, const mdl::FlexTablesView& flexes) {
    if (!flexes.ok()) {
        report.errors.push_back("flexes:" + std::string(mdl::status_text(flexes.status)));
        return;
    }
    if (flexes.flexcontrollerui && flexes.flexcontrollerui->ok()) {
        const auto& table = *flexes.flexcontrollerui;
        report.has_flexcontrollerui_table = table.declared_count.value_or(0) > 0;
        report.flex_ui_controls.reserve(table.entries.size());
        for (const auto& entry : table.entries) {
            observe_ui_control(entry, report.flex_ui_controls.emplace_back());
        }
    } else {
        report.errors.push_back("flexcontrollerui:" + table_status_text(flexes.flexcontrollerui));
    }
    if (flexes.flexcontrollers && flexes.flexcontrollers->ok()) {
        report.raw_flex_controllers.reserve(flexes.flexcontrollers->entries.size());
        for (const auto& entry : flexes.flexcontrollers->entries) {
            observe_controller(entry, report.raw_flex_controllers.emplace_back());
        }
    } else {
        report.errors.push_back("flexcontrollers:" + table_status_text(flexes.flexcontrollers));
    }
}

BoneObservation owned(const BoneObservationView& bone) {
    return BoneObservation{bone.index,          common::owned_text(bone.name),
                           bone.parent_index,   common::owned_text(bone.parent_name),
                           bone.is_procedural,  std::string(bone.proctype_symbol),
                           bone.is_jiggle,      bone.flags_raw,
                           bone.anomalies,      bone.parent_index_valid,
                           bone.local_position, bone.local_quaternion};
}

FlexUIControlObservation owned(const FlexUIControlObservationView& control) {
    return FlexUIControlObservation{control.index,
                                    common::owned_text(control.name),
                                    control.stereo,
                                    common::owned_text(control.remap_type_symbol),
                                    control.raw_remap_type,
                                    control.mono_controller_index,
                                    control.left_controller_index,
                                    control.right_controller_index,
                                    control.nway_value_controller_index,
                                    control.anomalies};
}

RawFlexControllerObservation owned(const RawFlexControllerObservationView& controller) {
    return RawFlexControllerObservation{controller.index,
                                        common::owned_text(controller.name),
                                        common::owned_text(controller.type),
                                        controller.min,
                                        controller.max,
                                        controller.anomalies};
}

template <typename Owned, typename View>
std::vector<Owned> owned_all(const std::vector<View>& views) {
    std::vector<Owned> records;
    records.reserve(views.size());
    for (const View& view : views) {
        records.push_back(owned(view));
    }
    return records;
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

bool names_read_cleanly(const std::vector<mdl::Anomaly>& anomalies) {
    return std::none_of(anomalies.begin(), anomalies.end(), [](const mdl::Anomaly& anomaly) {
        return anomaly.kind == mdl::ANOMALY_INVALID_NAME_OFFSET || anomaly.kind == mdl::ANOMALY_UNTERMINATED_NAME;
    });
}

ModelReportView build_model_report_view(const mdl::ModelFile& model, common::TextArena& decoded) {
    ModelReportView report;
    ReaderTables tables;
    build_model_report_view(model, decoded, report, tables);
    return report;
}

void build_model_report_view(const mdl::ModelFile& model, common::TextArena& decoded, ModelReportView& report,
                             ReaderTables& tables) {
    // Emptied but not freed: the lists keep their room for the next model.
    report.source_path = model.header.path;
    report.has_flexcontrollerui_table = false;
    report.bones.clear();
    report.flex_ui_controls.clear();
    report.raw_flex_controllers.clear();
    report.errors.clear();
    const mdl::BoneTableView& bones = tables.bones;
    mdl::read_bone_table(model, decoded, tables.bones);
    report.model_name = bones.model_name;
    report.mdl_version = bones.version;
    if (!bones.ok()) {
        report.parse_status =
            bones.status == mdl::STATUS_UNSUPPORTED_VERSION ? PARSE_STATUS_UNSUPPORTED_VERSION : PARSE_STATUS_FAILED;
        report.status_detail = "bones: " + bones.message;
        report.errors.push_back("bones:" + std::string(mdl::status_text(bones.status)));
        return;
    }
    report.bones.reserve(bones.bones.size());
    for (const auto& bone : bones.bones) {
        observe_bone(bone, report.bones.emplace_back());
    }
    mdl::read_flex_tables(model, decoded, tables.flexes);
    add_flex_data(report, tables.flexes);
    if (report.errors.empty()) {
        report.parse_status = PARSE_STATUS_OK;
        report.status_detail = std::string(parse_status_text(PARSE_STATUS_OK));
    } else {
        report.parse_status = PARSE_STATUS_INCOMPLETE;
        report.status_detail = common::join(report.errors, "; ");
    }
}

std::vector<ControlRef> identity_order(const ModelReportView& report) {
    std::vector<ControlRef> order;
    identity_order(report, order);
    return order;
}

void identity_order(const ModelReportView& report, std::vector<ControlRef>& order) {
    // A literal's first eight bytes, as a number that orders as the bytes
    // do: most literals differ there, so most comparisons end without a
    // byte compare.
    struct Keyed {
        std::uint64_t prefix;
        std::string_view literal;
        std::uint32_t position;  // bones in table order, then flex controls
        ControlRef ref;

        bool operator<(const Keyed& other) const {
            if (prefix != other.prefix) {
                return prefix < other.prefix;
            }
            if (const int order = literal.compare(other.literal); order != 0) {
                return order < 0;
            }
            return position < other.position;
        }
    };
    order.clear();
    if (!report.usable()) {
        return;
    }
    std::vector<Keyed> keyed;
    const auto add_usable = [&keyed](const auto& records, ControlKind kind) {
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (records[i].has_usable_literal()) {
                const std::string_view literal = *records[i].name;
                std::uint64_t prefix = 0;
                for (std::size_t k = 0; k < 8; ++k) {
                    prefix = (prefix << 8) | (k < literal.size() ? static_cast<unsigned char>(literal[k]) : 0U);
                }
                keyed.push_back(
                    {prefix, literal, static_cast<std::uint32_t>(keyed.size()), {static_cast<std::int32_t>(i), kind}});
            }
        }
    };
    keyed.reserve(report.bones.size() + report.flex_ui_controls.size());
    add_usable(report.bones, ControlKind::bone);
    if (report.ok()) {
        add_usable(report.flex_ui_controls, ControlKind::flex);
    }
    // Bones come before flex controls and each in table order, so the
    // position breaks ties as (control type, index) would: the first record
    // of a literal and type leads its run.
    std::sort(keyed.begin(), keyed.end());
    order.reserve(keyed.size());
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        const bool repeats = i > 0 && keyed[i].literal == keyed[i - 1].literal && keyed[i].ref.kind == keyed[i - 1].ref.kind;
        if (!repeats) {
            order.push_back(keyed[i].ref);
        }
    }
}

ModelReport owned(const ModelReportView& report) {
    return ModelReport{report.source_path,
                       report.parse_status,
                       report.status_detail,
                       report.model_name,
                       report.mdl_version,
                       owned_all<BoneObservation>(report.bones),
                       owned_all<FlexUIControlObservation>(report.flex_ui_controls),
                       owned_all<RawFlexControllerObservation>(report.raw_flex_controllers),
                       report.has_flexcontrollerui_table,
                       report.errors};
}

ModelReport build_model_report(const mdl::ModelFile& model) {
    common::TextArena decoded;
    return owned(build_model_report_view(model, decoded));
}

ModelReport build_model_report(const std::filesystem::path& path) {
    return build_model_report(mdl::load_model_file(path));
}

}  // namespace korvel::scan
