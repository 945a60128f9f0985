#include "scan/scan.h"

#include "mdl/bones.h"

#include <algorithm>
#include <tuple>
#include <unordered_set>

namespace korvel::scan {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view ROLE_MONO = "mono";
constexpr std::string_view ROLE_LEFT = "left";
constexpr std::string_view ROLE_RIGHT = "right";
constexpr std::string_view ROLE_NWAY_VALUE = "nway_value";

bool identity_less(const ControlOccurrence& a, const ControlOccurrence& b) {
    return std::tie(a.literal, a.control_type) < std::tie(b.literal, b.control_type);
}

// The effective-parent forest of a model's bones, with each bone's children.
struct BoneHierarchy {
    std::vector<std::int64_t> parents;
    std::vector<std::vector<std::int64_t>> children;
};

BoneHierarchy bone_hierarchy(const std::vector<BoneObservation>& bones) {
    BoneHierarchy hierarchy;
    hierarchy.parents = mdl::effective_parents(mdl::parent_links(bones)).parents;
    hierarchy.children.resize(bones.size());
    for (std::size_t i = 0; i < bones.size(); ++i) {
        const std::int64_t parent = hierarchy.parents[i];
        if (parent >= 0) {
            hierarchy.children[static_cast<std::size_t>(parent)].push_back(static_cast<std::int64_t>(i));
        }
    }
    return hierarchy;
}

// Each bone's name in the pool, or nothing for a bone without a name.
std::vector<std::optional<std::string_view>> pooled_bone_names(const std::vector<BoneObservation>& bones,
                                                               common::TextPool& texts) {
    std::vector<std::optional<std::string_view>> names;
    names.reserve(bones.size());
    for (const auto& bone : bones) {
        names.push_back(bone.name ? std::optional<std::string_view>(texts.intern(*bone.name)) : std::nullopt);
    }
    return names;
}

std::vector<std::string_view> child_names(const std::vector<std::optional<std::string_view>>& names,
                                          const BoneHierarchy& hierarchy, std::size_t bone) {
    std::vector<std::string_view> children;
    for (const std::int64_t child : hierarchy.children[bone]) {
        if (const auto& name = names[static_cast<std::size_t>(child)]) {
            children.push_back(*name);
        }
    }
    return children;
}

std::optional<std::string_view> interned(const std::optional<std::string>& text, common::TextPool& texts) {
    if (!text) {
        return std::nullopt;
    }
    return texts.intern(*text);
}

void add_bone_occurrences(const ModelReport& report, common::TextPool& texts,
                          std::vector<ControlOccurrence>& occurrences) {
    const BoneHierarchy hierarchy = bone_hierarchy(report.bones);
    const auto names = pooled_bone_names(report.bones, texts);
    const auto ancestry = std::make_shared<const BoneAncestry>(BoneAncestry{names, hierarchy.parents});
    std::unordered_set<const char*> seen;
    for (std::size_t i = 0; i < report.bones.size(); ++i) {
        const BoneObservation& bone = report.bones[i];
        if (!bone.has_usable_literal()) {
            continue;
        }
        const std::string_view literal = *names[i];
        if (!seen.insert(literal.data()).second) {
            continue;
        }
        ControlOccurrence occurrence;
        occurrence.literal = literal;
        occurrence.control_type = BONE_TYPE;
        occurrence.parent_bone = interned(bone.parent_name, texts);
        occurrence.ancestry = ancestry;
        occurrence.bone_index = static_cast<std::int64_t>(i);
        occurrence.direct_children = child_names(names, hierarchy, i);
        occurrences.push_back(std::move(occurrence));
    }
}

void add_flex_occurrences(const ModelReport& report, common::TextPool& texts,
                          std::vector<ControlOccurrence>& occurrences) {
    std::vector<std::optional<std::string_view>> controller_names(report.raw_flex_controllers.size());
    for (const auto& controller : report.raw_flex_controllers) {
        const auto slot = static_cast<std::size_t>(controller.index);
        if (controller.name && controller.index >= 0 && slot < controller_names.size()) {
            controller_names[slot] = texts.intern(*controller.name);
        }
    }
    const auto name_of = [&](const std::optional<std::int64_t>& index) -> std::optional<std::string_view> {
        if (!index || *index < 0 || static_cast<std::size_t>(*index) >= controller_names.size()) {
            return std::nullopt;
        }
        return controller_names[static_cast<std::size_t>(*index)];
    };
    std::unordered_set<const char*> seen;
    for (const auto& control : report.flex_ui_controls) {
        if (!control.has_usable_literal()) {
            continue;
        }
        const std::string_view literal = texts.intern(*control.name);
        if (!seen.insert(literal.data()).second) {
            continue;
        }
        ControlOccurrence occurrence;
        occurrence.literal = literal;
        occurrence.control_type = FLEX_TYPE;
        occurrence.stereo = control.stereo;
        occurrence.flex_remap_symbol = interned(control.remap_type_symbol, texts);
        occurrence.flex_remap_raw = control.raw_remap_type;
        const std::pair<std::string_view, const std::optional<std::int64_t>*> roles[] = {
            {ROLE_MONO, &control.mono_controller_index},
            {ROLE_LEFT, &control.left_controller_index},
            {ROLE_RIGHT, &control.right_controller_index},
            {ROLE_NWAY_VALUE, &control.nway_value_controller_index},
        };
        for (const auto& [role, index] : roles) {
            if (const auto name = name_of(*index)) {
                occurrence.flex_controller_refs.emplace_back(role, *name);
            }
        }
        occurrences.push_back(std::move(occurrence));
    }
}

void classify(ControlEntry& entry, const MasterIndex& index, MasterSummary& summary) {
    const auto& declarations = index.declarations(entry.literal);
    if (!declarations.empty()) {
        entry.master_match = MASTER_MATCH_EXACT;
        for (const auto& declaration : declarations) {
            entry.master_group_paths.push_back(declaration.group_path);
        }
        ++summary.exact;
        return;
    }
    const std::vector<std::string> variants = index.case_variants(entry.literal);
    if (variants.empty()) {
        entry.master_match = MASTER_MATCH_MISSING;
        ++summary.missing;
        return;
    }
    entry.master_match = MASTER_MATCH_CASE_ONLY;
    for (const auto& variant : variants) {
        MasterCandidate candidate{variant, {}};
        for (const auto& declaration : index.declarations(variant)) {
            candidate.group_paths.push_back(declaration.group_path);
            entry.master_group_paths.push_back(declaration.group_path);
        }
        entry.master_candidates.push_back(std::move(candidate));
    }
    ++summary.case_only;
}

void sort_by_path_text(std::vector<fs::path>& paths) {
    std::stable_sort(paths.begin(), paths.end(),
                     [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
}

ModelReport unexpected_failure(const fs::path& path, std::string_view what) {
    ModelReport report;
    report.source_path = path;
    report.parse_status = std::string(PARSE_STATUS_FAILED);
    report.status_detail = "unexpected error: " + std::string(what);
    return report;
}

}  // namespace

std::vector<std::string_view> bone_ancestors(const ControlOccurrence& occurrence) {
    std::vector<std::string_view> ancestors;
    if (!occurrence.ancestry || occurrence.bone_index < 0) {
        return ancestors;
    }
    const BoneAncestry& links = *occurrence.ancestry;
    const auto at = [](std::int64_t index) { return static_cast<std::size_t>(index); };
    std::int64_t current = links.parents[at(occurrence.bone_index)];
    // The forest ends every walk at a root; the step guard only guards.
    for (std::size_t steps = 0; current != -1 && steps <= links.names.size(); ++steps) {
        const auto& name = links.names[at(current)];
        if (!name) {
            break;
        }
        ancestors.push_back(*name);
        current = links.parents[at(current)];
    }
    std::reverse(ancestors.begin(), ancestors.end());
    return ancestors;
}

ScanAggregator::ScanAggregator(std::shared_ptr<const MasterIndex> master_index)
    : master_index_(std::move(master_index)), texts_(std::make_shared<common::TextPool>()) {}

std::vector<ControlOccurrence> ScanAggregator::model_details(const ModelReport& report) {
    std::vector<ControlOccurrence> occurrences;
    occurrences.reserve(report.bones.size() + (report.ok() ? report.flex_ui_controls.size() : 0));
    add_bone_occurrences(report, *texts_, occurrences);
    if (report.ok()) {
        add_flex_occurrences(report, *texts_, occurrences);
    }
    return occurrences;
}

void ScanAggregator::ingest(const std::vector<ControlOccurrence>& occurrences, std::string_view path_text) {
    for (const auto& occurrence : occurrences) {
        auto& lookup = (occurrence.control_type == BONE_TYPE) ? bone_entries_ : flex_entries_;
        const auto [position, created] = lookup.try_emplace(occurrence.literal.data(), entries_.size());
        if (created) {
            entries_.push_back(ControlEntry{occurrence.literal, occurrence.control_type, 0, {}, {}, {}, {}});
        }
        ControlEntry& entry = entries_[position->second];
        ++entry.occurrences;
        entry.model_paths.push_back(path_text);
    }
}

void ScanAggregator::add_model(const ModelReport& report) {
    ++models_found_;
    ScannedModel model;
    model.path = report.source_path;
    model.status = report.parse_status;
    model.status_detail = report.status_detail;
    model.mdl_version = report.mdl_version;
    if (!report.usable()) {
        if (report.parse_status == PARSE_STATUS_UNSUPPORTED_VERSION) {
            ++models_unsupported_;
            unsupported_.emplace_back(report.source_path, report.status_detail);
        } else {
            failed_.emplace_back(report.source_path, report.status_detail);
        }
        models_.push_back(std::move(model));
        return;
    }
    ++(report.ok() ? models_complete_ : models_incomplete_);
    std::vector<ControlOccurrence> occurrences = model_details(report);
    ingest(occurrences, texts_->intern(report.source_path.native()));
    std::stable_sort(occurrences.begin(), occurrences.end(), identity_less);
    model.controls.reserve(occurrences.size());
    for (const auto& occurrence : occurrences) {
        model.controls.emplace_back(occurrence.literal, occurrence.control_type);
        ++(occurrence.control_type == BONE_TYPE ? model.bone_count : model.flex_ui_count);
    }
    model.total_control_count = model.bone_count + model.flex_ui_count;
    model.control_details = std::move(occurrences);
    models_.push_back(std::move(model));
}

ScanReport ScanAggregator::build_report(const std::optional<fs::path>& target,
                                        const std::optional<fs::path>& master_path) {
    std::stable_sort(entries_.begin(), entries_.end(), [](const ControlEntry& a, const ControlEntry& b) {
        return std::tie(a.literal, a.control_type) < std::tie(b.literal, b.control_type);
    });
    ScanReport report;
    if (master_index_) {
        report.master_summary = MasterSummary{static_cast<std::int64_t>(entries_.size()), 0, 0, 0};
    }
    for (auto& entry : entries_) {
        // Models arrive in path order, so this is normally sorted already.
        auto& paths = entry.model_paths;
        if (!std::is_sorted(paths.begin(), paths.end())) {
            std::stable_sort(paths.begin(), paths.end());
        }
        paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
        paths.shrink_to_fit();
        if (master_index_) {
            classify(entry, *master_index_, *report.master_summary);
        }
    }
    report.target = target;
    report.master_path = master_path;
    report.models_found = models_found_;
    report.models_complete = models_complete_;
    report.models_incomplete = models_incomplete_;
    report.models_unsupported = models_unsupported_;
    report.models_failed = static_cast<std::int64_t>(failed_.size());
    report.unsupported_models = std::move(unsupported_);
    report.failed_models = std::move(failed_);
    report.controls = std::move(entries_);
    report.models = std::move(models_);
    report.texts = texts_;
    bone_entries_.clear();
    flex_entries_.clear();
    return report;
}

std::vector<fs::path> discover_mdl_targets(const fs::path& target_path, bool recursive) {
    std::error_code ec;
    if (fs::is_regular_file(target_path, ec)) {
        return {target_path};
    }
    if (!fs::is_directory(target_path, ec)) {
        throw ScanTargetError(target_path.string() + " is not a file or directory");
    }
    std::vector<fs::path> paths;
    if (recursive) {
        paths = mdl::find_mdl_files(target_path);
    } else {
        for (const auto& entry : fs::directory_iterator(target_path)) {
            std::error_code entry_ec;
            if (mdl::has_mdl_extension(entry.path()) && entry.is_regular_file(entry_ec)) {
                paths.push_back(entry.path());
            }
        }
    }
    sort_by_path_text(paths);
    return paths;
}

// The model's report; an unexpected error becomes a "failed" report.
ModelReport report_or_failure(const mdl::ModelFile& model) {
    try {
        return build_model_report(model);
    } catch (const std::exception& error) {
        return unexpected_failure(model.header.path, error.what());
    } catch (...) {
        return unexpected_failure(model.header.path, "unknown error");
    }
}

ModelReport read_model_report(const fs::path& path) {
    std::string buffer;
    return read_model_report(path, buffer);
}

ModelReport read_model_report(const fs::path& path, std::string& buffer) {
    mdl::ModelFile model = mdl::load_model_file(path, false, std::move(buffer));
    ModelReport report = report_or_failure(model);
    buffer = std::move(model.bytes);
    return report;
}

ScanAggregator run_scan_loop(const fs::path& target, std::shared_ptr<const MasterIndex> master_index, bool recursive,
                             const ProgressCallback& progress_callback, const ModelReportHook& on_model_report) {
    const std::vector<fs::path> paths = discover_mdl_targets(target, recursive);
    ScanAggregator aggregator(std::move(master_index));
    const auto total = static_cast<std::int64_t>(paths.size());
    if (progress_callback) {
        progress_callback(0, total);
    }
    std::string buffer;  // one file buffer for the whole loop
    for (std::int64_t i = 0; i < total; ++i) {
        mdl::ModelFile model = mdl::load_model_file(paths[static_cast<std::size_t>(i)], false, std::move(buffer));
        const ModelReport report = report_or_failure(model);
        aggregator.add_model(report);
        if (on_model_report) {
            on_model_report(report, model);
        }
        buffer = std::move(model.bytes);
        if (progress_callback) {
            progress_callback(i + 1, total);
        }
    }
    return aggregator;
}

ScanReport run_model_scan(const fs::path& target, const std::optional<fs::path>& master_path, bool recursive,
                          const ProgressCallback& progress_callback, const ScanModelHook& on_model_report) {
    std::shared_ptr<const MasterIndex> master_index;
    if (master_path) {
        master_index = std::make_shared<const MasterIndex>(load_master_index(*master_path));
    }
    ModelReportHook hook;
    if (on_model_report) {
        hook = [&](const ModelReport& report, const mdl::ModelFile& model) {
            on_model_report(report, model, master_index.get());
        };
    }
    ScanAggregator aggregator = run_scan_loop(target, master_index, recursive, progress_callback, hook);
    return aggregator.build_report(target, master_path);
}

}  // namespace korvel::scan
