/*
 * Builds a report on one model from the bone and flex readers, and derives the sorted control list
 * from it. Bones are read first: if they fail, the report is emptied and the flex tables are not
 * read, while a flex failure leaves the bones and makes the report incomplete. The same report and
 * reader tables can be passed in again for the next model, so each path must overwrite or clear
 * what the last one left. Report views borrow their texts; the `owned` functions copy them into
 * records that can outlive the model.
 */
#include "scan/model_report.h"

#include "common/text_forms.h"
#include "mdl/bone_flags.h"
#include "mdl/flexes.h"

#include <algorithm>

namespace korvel::scan {

namespace {

// Most records have no anomaly; a kept record's list keeps its room.
void copy_anomalies(const std::vector<mdl::Anomaly>& from, std::vector<mdl::Anomaly>& to) {
    if (from.empty()) {
        // The record may still hold an earlier model's anomalies, which could make
        // has_usable_literal() refuse a clean name.
        to.clear();
    } else {
        to = from;
    }
}

// The observation records view the readers' records, which are not needed
// afterwards. Each is written over a record kept from the last model, field
// by field: a report holds many, and building each afresh (or aside, to copy
// it in) costs more than the reading. Binding every member makes a member
// added to a record fail to build here until it is set.
void observe(const mdl::BoneView& bone, BoneObservationView& observation) {
    auto& [index, name, parent_index, parent_name, is_procedural, proctype_symbol, is_jiggle, flags_raw, anomalies,
           parent_index_valid, local_position, local_quaternion] = observation;
    index = bone.index;
    name = bone.name;
    parent_index = bone.parent_index;
    parent_name = bone.parent_name;
    is_procedural = bone.proctype_raw != 0;
    proctype_symbol = mdl::proctype_name(bone.proctype_raw);
    // Reads the symbol assigned just above, so the two lines must keep their order. A bone of
    // another nonzero type is procedural without being a jiggle bone.
    is_jiggle = proctype_symbol == "JIGGLE";
    flags_raw = bone.flags_raw;
    copy_anomalies(bone.anomalies, anomalies);
    parent_index_valid = bone.parent_index_valid;
    local_position = bone.local_position;
    local_quaternion = bone.local_quaternion;
}

void observe(const mdl::FlexControllerUIView& entry, FlexUIControlObservationView& observation) {
    // The names bind by position, not by name. Swapping two neighbours of one type, such as the
    // left and right controller indexes, would still compile and would exchange their values.
    auto& [index, name, stereo, remap_type_symbol, raw_remap_type, mono_controller_index, left_controller_index,
           right_controller_index, nway_value_controller_index, anomalies] = observation;
    index = entry.index;
    name = entry.name;
    stereo = entry.stereo;
    remap_type_symbol = entry.remap_type_symbol;
    raw_remap_type = entry.raw_remap_type;
    mono_controller_index = entry.mono_controller_index;
    left_controller_index = entry.left_controller_index;
    right_controller_index = entry.right_controller_index;
    nway_value_controller_index = entry.nway_value_controller_index;
    copy_anomalies(entry.anomalies, anomalies);
}

void observe(const mdl::FlexControllerView& entry, RawFlexControllerObservationView& observation) {
    auto& [index, name, type, min, max, anomalies] = observation;
    index = entry.index;
    name = entry.name;
    type = entry.type;
    min = entry.min;
    max = entry.max;
    copy_anomalies(entry.anomalies, anomalies);
}

// `observations` becomes one observation per record, written over the
// records it kept.
template <typename Record, typename Observation>
void observe_all(const std::vector<Record>& records, std::vector<Observation>& observations) {
    // Shrinking destroys the records at the end together with their anomaly lists, and growing
    // adds default ones. Those that remain hold old values until `observe` overwrites them.
    observations.resize(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        observe(records[i], observations[i]);
    }
}

// A flex table's status, empty when the reader did not get to the table.
template <typename Entry>
std::string table_status_text(const std::optional<mdl::FlexTableResult<Entry>>& table) {
    // A table that was not reached gives an error that ends at its colon, as in
    // "flexcontrollerui:".
    return table ? std::string(mdl::status_text(table->status)) : std::string();
}

// Adds the flex reader's findings to a report whose bones read cleanly.
void add_flex_data(ModelReportView& report, const mdl::FlexTablesView& flexes) {
    // When the reader as a whole failed, one error stands for both tables. Both lists are cleared
    // because they may still hold the last model's controls.
    if (!flexes.ok()) {
        report.flex_ui_controls.clear();
        report.raw_flex_controllers.clear();
        report.errors.push_back("flexes:" + std::string(mdl::status_text(flexes.status)));
        return;
    }
    // The two tables are judged apart: one can fail and leave its error while the other still
    // fills its list.
    if (flexes.flexcontrollerui && flexes.flexcontrollerui->ok()) {
        const auto& table = *flexes.flexcontrollerui;
        // Follows the count the table declares, not the entries read; a missing or zero count
        // gives false. The other paths rely on the caller having set the flag to false.
        report.has_flexcontrollerui_table = table.declared_count.value_or(0) > 0;
        observe_all(table.entries, report.flex_ui_controls);
    } else {
        report.flex_ui_controls.clear();
        report.errors.push_back("flexcontrollerui:" + table_status_text(flexes.flexcontrollerui));
    }
    if (flexes.flexcontrollers && flexes.flexcontrollers->ok()) {
        observe_all(flexes.flexcontrollers->entries, report.raw_flex_controllers);
    } else {
        report.raw_flex_controllers.clear();
        report.errors.push_back("flexcontrollers:" + table_status_text(flexes.flexcontrollers));
    }
}

// The values are matched to the record's members by position, so this list must follow their
// declaration order. The result no longer depends on the model's bytes or the arena.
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

// `min` and `max` share a type, so the compiler would not notice if they were exchanged here.
RawFlexControllerObservation owned(const RawFlexControllerObservationView& controller) {
    return RawFlexControllerObservation{controller.index,
                                        common::owned_text(controller.name),
                                        common::owned_text(controller.type),
                                        controller.min,
                                        controller.max,
                                        controller.anomalies};
}

// `Owned` cannot be deduced and is named by the caller; the view's type selects the matching
// `owned` overload.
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
    // There is no default case, so a compiler can warn when a new status is not handled. The ok
    // case leaves the switch for the final return.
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

// Other kinds of anomaly do not count against the name, and an empty list passes.
bool names_read_cleanly(const std::vector<mdl::Anomaly>& anomalies) {
    return std::none_of(anomalies.begin(), anomalies.end(), [](const mdl::Anomaly& anomaly) {
        return anomaly.kind == mdl::ANOMALY_INVALID_NAME_OFFSET || anomaly.kind == mdl::ANOMALY_UNTERMINATED_NAME;
    });
}

ModelReportView build_model_report_view(const mdl::ModelFile& model, common::TextArena& decoded) {
    ModelReportView report;
    // These tables may go at the return, because the report's texts point into the model's bytes
    // or `decoded`.
    ReaderTables tables;
    build_model_report_view(model, decoded, report, tables);
    return report;
}

void build_model_report_view(const mdl::ModelFile& model, common::TextArena& decoded, ModelReportView& report,
                             ReaderTables& tables) {
    // The lists keep their room and records for the next model: each is
    // written over or emptied below.
    report.source_path = model.header.path;
    // Reset here because add_flex_data sets it only when the UI table was read.
    report.has_flexcontrollerui_table = false;
    report.errors.clear();
    // Bound before the read on purpose: it is a reference, so it shows what read_bone_table then
    // writes.
    const mdl::BoneTableView& bones = tables.bones;
    mdl::read_bone_table(model, decoded, tables.bones);
    // Set before the status is checked, so a failed report still carries whatever name and version
    // the reader found.
    report.model_name = bones.model_name;
    report.mdl_version = bones.version;
    if (!bones.ok()) {
        report.parse_status =
            bones.status == mdl::STATUS_UNSUPPORTED_VERSION ? PARSE_STATUS_UNSUPPORTED_VERSION : PARSE_STATUS_FAILED;
        // The detail takes the reader's message, while the error list gets the short status text.
        report.status_detail = "bones: " + bones.message;
        report.errors.push_back("bones:" + std::string(mdl::status_text(bones.status)));
        report.bones.clear();
        report.flex_ui_controls.clear();
        report.raw_flex_controllers.clear();
        return;
    }
    observe_all(bones.bones, report.bones);
    mdl::read_flex_tables(model, decoded, tables.flexes);
    add_flex_data(report, tables.flexes);
    // A bone failure has returned by now, so an error found here comes from the flex data and
    // means incomplete, never failed. If both flex tables failed, the detail holds both errors
    // joined by "; ".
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

        // Equal prefixes do not prove equal literals, so the full compare follows. The position
        // makes the order total, which lets the unstable std::sort give one fixed result.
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
    // Cleared before the check, so an unusable report leaves an empty list rather than the last
    // model's.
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
                    // The first byte ends up highest and short literals are padded with zeros:
                    // "jaw" becomes 0x6A61770000000000. Without the unsigned cast, bytes from 0x80
                    // up could be sign-extended and spoil the order.
                    prefix = (prefix << 8) | (k < literal.size() ? static_cast<unsigned char>(literal[k]) : 0U);
                }
                // `keyed.size()` is the position, so it runs on from the bones into the flex
                // controls and skips unusable records. The ref holds the place in the report's
                // list instead.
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
        // Comparing neighbours is enough because sorting puts equal literals together, bones
        // first. With bones jaw, eye, jaw and a flex control jaw, the sorted run is eye (bone 1),
        // jaw (bone 0), jaw (bone 2), jaw (flex 0), and bone 2 is dropped.
        const bool repeats = i > 0 && keyed[i].literal == keyed[i - 1].literal && keyed[i].ref.kind == keyed[i - 1].ref.kind;
        if (!repeats) {
            order.push_back(keyed[i].ref);
        }
    }
}

// Also matched by position, so a member added to the report in the middle needs its value at the
// same place here.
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
    // The arena must outlive the view built on it; `owned` has copied the texts before it is
    // destroyed.
    common::TextArena decoded;
    return owned(build_model_report_view(model, decoded));
}

ModelReport build_model_report(const std::filesystem::path& path) {
    // The loaded model is a temporary that lives until the call ends, which suffices because the
    // returned report owns its texts.
    return build_model_report(mdl::load_model_file(path));
}

}  // namespace korvel::scan
