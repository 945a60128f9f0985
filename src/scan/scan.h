#pragma once
// The one discover-read-aggregate loop: every model file of a target read
// once into a ModelReport, aggregated into the inventory of distinct controls
// with per-model details, and classified against a Master when one is given.
//
// Texts in the scan records (literals, names, model path texts) are views
// into, or ids in, the report's shared TextPool: each distinct text is stored
// once however many models hold it. They stay valid as long as the ScanReport
// (or any copy of it) that carries `texts` lives; a model's facts hold the
// pool too.

#include "common/stop_request.h"
#include "common/text_pool.h"
#include "mdl/discovery.h"
#include "scan/facts_draft.h"
#include "scan/master.h"
#include "scan/model_report.h"
#include "scan/read_ahead.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace korvel::scan {

// How a control stands against the Master.
enum class MasterMatch : std::uint8_t { exact, case_only, missing };
inline constexpr MasterMatch MASTER_MATCH_EXACT = MasterMatch::exact;
inline constexpr MasterMatch MASTER_MATCH_CASE_ONLY = MasterMatch::case_only;
inline constexpr MasterMatch MASTER_MATCH_MISSING = MasterMatch::missing;

// The state as reports write it: "EXACT", "CASE_ONLY" or "MISSING".
[[nodiscard]] std::string_view master_match_text(MasterMatch match);

// A scan target that is neither a file nor a folder.
class ScanTargetError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};
using AuditTargetError = ScanTargetError;

// One differently cased Master spelling of a CASE_ONLY control.
struct MasterCandidate {
    std::string variant;
    std::vector<GroupPath> group_paths;
};

// The record's fields, name and value, in the order its forms write them;
// binding every member makes a member added to the record fail to build
// here until it is listed.
template <typename Visit>
void visit_fields(const MasterCandidate& r, Visit&& visit) {
    const auto& [variant, group_paths] = r;
    visit("variant", variant);
    visit("group_paths", group_paths);
}

// One distinct control identity (literal, control type) across the scan.
struct ControlEntry {
    std::string_view literal;
    std::string_view control_type;  // BONE_TYPE or FLEX_TYPE
    std::int64_t occurrences = 0;   // models containing it
    // Those models' path texts, each once, in path-text order, as ids in
    // `texts`: a large scan holds millions of them. model_paths() reads them.
    std::vector<common::TextId> model_path_ids;
    const common::TextPool* texts = nullptr;  // the scan's pool, which holds the literal too
    std::optional<MasterMatch> master_match;
    std::vector<MasterCandidate> master_candidates;
    std::vector<GroupPath> master_group_paths;

    [[nodiscard]] common::PooledTexts model_paths() const { return {texts, model_path_ids}; }
};

template <typename Visit>
void visit_fields(const ControlEntry& r, Visit&& visit) {
    const auto& [literal, control_type, occurrences, model_path_ids, texts, master_match, master_candidates,
                 master_group_paths] = r;
    visit("literal", literal);
    visit("control_type", control_type);
    visit("occurrences", occurrences);
    visit("model_paths", r.model_paths());
    visit("master_match", master_match);
    visit("master_candidates", master_candidates);
    visit("master_group_paths", master_group_paths);
}

// One flex UI control of a model, as its occurrence reads it.
struct FlexControlFacts {
    common::TextId name = common::NO_TEXT;
    std::int32_t remap_raw = 0;
    bool stereo = false;
    // Controller names by role (mono, left, right, nway_value).
    std::array<common::TextId, 4> controller_names{common::NO_TEXT, common::NO_TEXT, common::NO_TEXT, common::NO_TEXT};

    bool operator==(const FlexControlFacts&) const = default;
};

// How one model's control occurrences are connected, stored once per model
// rather than copied into each occurrence: bone names and links, each bone's
// children, and each flex control's name, remap and controller names. Texts
// are ids in the scan's pool. Ancestors are walked from the links when asked
// rather than stored per bone, which would grow with the square of a deep
// chain. Models with equal facts (copies, variants, the outfits of one
// character) share one set.
struct ModelControlFacts {
    std::shared_ptr<const common::TextPool> texts;
    std::vector<common::TextId> bone_names;  // by bone index
    std::vector<std::int32_t> raw_parents;   // the table's own link when it names a bone, else -1
    std::vector<std::int32_t> parents;       // effective, -1 for a root
    // Bone i's children are children[child_starts[i] .. child_starts[i + 1]).
    std::vector<std::int32_t> child_starts;
    std::vector<std::int32_t> children;
    std::vector<FlexControlFacts> flex_controls;  // by position in the model's UI control list
    // The model's controls in identity order, as positions in the lists above.
    std::vector<ControlRef> control_order;

    bool operator==(const ModelControlFacts&) const = default;

    [[nodiscard]] std::optional<std::string_view> text(common::TextId id) const;
    [[nodiscard]] std::optional<std::string_view> bone_name(std::int32_t bone) const {
        return text(bone_names[static_cast<std::size_t>(bone)]);
    }
};

// One control as seen in one model: a bone or flex control of the model's
// facts, whose context is read through the accessors.
struct ControlOccurrence {
    const ModelControlFacts* facts = nullptr;
    std::int32_t index = -1;  // into the facts' bones or flex controls
    ControlKind kind = ControlKind::bone;

    [[nodiscard]] bool is_bone() const { return kind == ControlKind::bone; }
    [[nodiscard]] std::string_view literal() const;
    [[nodiscard]] std::string_view control_type() const;
    [[nodiscard]] std::optional<std::string_view> parent_bone() const;
    [[nodiscard]] std::vector<std::string_view> direct_children() const;
    [[nodiscard]] std::optional<bool> stereo() const;
    [[nodiscard]] std::optional<std::string_view> flex_remap_symbol() const;
    [[nodiscard]] std::optional<int> flex_remap_raw() const;
    // Role ("mono", "left", "right", "nway_value", in that order) to controller name.
    [[nodiscard]] std::vector<std::pair<std::string_view, std::string_view>> flex_controller_refs() const;
};

// A model's controls in identity order, each read as an occurrence of the
// model's facts. A model keeps only each control's (index, kind): the facts
// pointer that an occurrence carries is the same for all of them. A view;
// the model outlives it.
class ControlOccurrences {
public:
    class Iterator {
    public:
        Iterator(const ModelControlFacts* facts, const ControlRef* at) : facts_(facts), at_(at) {}
        ControlOccurrence operator*() const { return {facts_, at_->index, at_->kind}; }
        Iterator& operator++() {
            ++at_;
            return *this;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.at_ == b.at_; }

    private:
        const ModelControlFacts* facts_;
        const ControlRef* at_;
    };

    ControlOccurrences(const ModelControlFacts* facts, std::span<const ControlRef> controls)
        : facts_(facts), controls_(controls) {}

    [[nodiscard]] std::size_t size() const { return controls_.size(); }
    [[nodiscard]] bool empty() const { return controls_.empty(); }
    [[nodiscard]] ControlOccurrence operator[](std::size_t i) const {
        return {facts_, controls_[i].index, controls_[i].kind};
    }
    [[nodiscard]] Iterator begin() const { return {facts_, controls_.data()}; }
    [[nodiscard]] Iterator end() const { return {facts_, controls_.data() + controls_.size()}; }

private:
    const ModelControlFacts* facts_;
    std::span<const ControlRef> controls_;
};

// A bone occurrence's named effective ancestors, topmost first and the
// immediate parent last; the walk stops below the first bone without a name.
// Empty for a flex control.
[[nodiscard]] std::vector<std::string_view> bone_ancestors(const ControlOccurrence& occurrence);

// A flex control's controller names by role, which its forms write as one
// member per role.
struct ControllerNamesByRole {
    std::vector<std::pair<std::string_view, std::string_view>> names;
};

// An occurrence's fields as its forms write them, read through its
// accessors: its members only point into the model's facts.
template <typename Visit>
void visit_fields(const ControlOccurrence& r, Visit&& visit) {
    visit("literal", r.literal());
    visit("control_type", r.control_type());
    visit("parent_bone", r.parent_bone());
    visit("stereo", r.stereo());
    visit("bone_ancestors", bone_ancestors(r));
    visit("direct_children", r.direct_children());
    visit("flex_remap_symbol", r.flex_remap_symbol());
    visit("flex_remap_raw", r.flex_remap_raw());
    visit("flex_controller_refs", ControllerNamesByRole{r.flex_controller_refs()});
}

using ControlIdentity = std::pair<std::string_view, std::string_view>;  // (literal, control type)

struct ScannedModel {
    std::filesystem::path path;
    ParseStatus status = PARSE_STATUS_FAILED;
    std::string status_detail;
    std::optional<std::int32_t> mdl_version;
    std::int64_t bone_count = 0;
    std::int64_t flex_ui_count = 0;
    std::int64_t total_control_count = 0;
    // The bones and flex controls of a usable model, with its controls in
    // identity order: shared by the models whose facts are equal.
    std::shared_ptr<const ModelControlFacts> facts;

    // The model's controls in identity order, as occurrences of its facts.
    [[nodiscard]] ControlOccurrences control_details() const {
        return facts ? ControlOccurrences(facts.get(), facts->control_order) : ControlOccurrences(nullptr, {});
    }
    // The identities of control_details(), in the same order.
    [[nodiscard]] std::vector<ControlIdentity> controls() const;
};

// The facts are written through the occurrences that read them.
template <typename Visit>
void visit_fields(const ScannedModel& r, Visit&& visit) {
    const auto& [path, status, status_detail, mdl_version, bone_count, flex_ui_count, total_control_count, facts] = r;
    visit("path", path);
    visit("status", status);
    visit("status_detail", status_detail);
    visit("mdl_version", mdl_version);
    visit("bone_count", bone_count);
    visit("flex_ui_count", flex_ui_count);
    visit("total_control_count", total_control_count);
    visit("controls", r.controls());
    visit("control_details", r.control_details());
}

struct MasterSummary {
    std::int64_t total_unique_controls = 0;
    std::int64_t exact = 0;
    std::int64_t case_only = 0;
    std::int64_t missing = 0;
};

template <typename Visit>
void visit_fields(const MasterSummary& r, Visit&& visit) {
    const auto& [total_unique_controls, exact, case_only, missing] = r;
    visit("total_unique_controls", total_unique_controls);
    visit("exact", exact);
    visit("case_only", case_only);
    visit("missing", missing);
}

// A list that the report's forms write only when it has entries, so that a
// report without any reads exactly as before the list existed.
template <typename T>
struct ListedWhenAny {
    const std::vector<T>& items;
};

struct ScanReport {
    std::optional<std::filesystem::path> target;
    std::optional<std::filesystem::path> master_path;
    std::int64_t models_found = 0;
    std::int64_t models_complete = 0;
    std::int64_t models_incomplete = 0;
    std::int64_t models_unsupported = 0;
    std::int64_t models_failed = 0;
    std::vector<std::pair<std::filesystem::path, std::string>> unsupported_models;
    std::vector<std::pair<std::filesystem::path, std::string>> failed_models;
    std::vector<ControlEntry> controls;
    std::vector<ScannedModel> models;
    std::optional<MasterSummary> master_summary;
    // Owns every text the records above view.
    std::shared_ptr<const common::TextPool> texts;
    // The folders below the target that the walk could not list, with the
    // system's reason, in walk order: their models are not in the counts.
    std::vector<std::pair<std::filesystem::path, std::string>> unread_folders;

    [[nodiscard]] std::int64_t models_scanned() const { return models_complete + models_incomplete; }
    [[nodiscard]] std::int64_t unique_control_count() const { return static_cast<std::int64_t>(controls.size()); }
};

// The text pool is where the texts live, not a field of the report.
template <typename Visit>
void visit_fields(const ScanReport& r, Visit&& visit) {
    const auto& [target, master_path, models_found, models_complete, models_incomplete, models_unsupported,
                 models_failed, unsupported_models, failed_models, controls, models, master_summary, texts,
                 unread_folders] = r;
    visit("target", target);
    visit("master_path", master_path);
    visit("models_found", models_found);
    visit("models_complete", models_complete);
    visit("models_incomplete", models_incomplete);
    visit("models_unsupported", models_unsupported);
    visit("models_failed", models_failed);
    visit("unsupported_models", unsupported_models);
    visit("failed_models", failed_models);
    visit("controls", controls);
    visit("models", models);
    visit("master_summary", master_summary);
    visit("unread_folders", ListedWhenAny<std::pair<std::filesystem::path, std::string>>{unread_folders});
}

using ProgressCallback = std::function<void(std::int64_t done, std::int64_t total)>;
// A per-model hook gets the report and the model file it was built from, so
// a consumer that needs more of the model reads the same bytes again rather
// than the file. The report's texts view the model's bytes and last only as
// long as the call: a hook that keeps the report keeps owned(report).
using ModelReportHook = std::function<void(const ModelReportView& report, const mdl::ModelFile& model)>;
// The hook of run_model_scan: also gets the Master index the scan loaded
// (null without a Master).
using ScanModelHook =
    std::function<void(const ModelReportView& report, const mdl::ModelFile& model, const MasterIndex* master_index)>;

// Fed one model report at a time, in scan order, then finalized once. A
// report's texts are pooled as it is added: it need not outlive the call.
class ScanAggregator {
public:
    explicit ScanAggregator(std::shared_ptr<const MasterIndex> master_index = nullptr);

    void add_model(const ModelReportView& report);
    // The same, with the report's facts drafted already and the report's
    // path handed over to keep: a path is one of the larger things a scan
    // holds per model, and the loop's own copy is moved here.
    void add_model(const ModelReportView& report, const ControlFactsDraft& draft, std::filesystem::path path);
    // Sorts and classifies the controls and hands everything to the report;
    // the aggregator is spent afterwards.
    [[nodiscard]] ScanReport build_report(const std::optional<std::filesystem::path>& target = std::nullopt,
                                          const std::optional<std::filesystem::path>& master_path = std::nullopt);

    // A folder the walk could not list, kept for the report.
    void add_unread_folder(mdl::UnreadFolder folder);

    [[nodiscard]] std::int64_t models_found() const { return models_found_; }

private:
    void ingest(const ControlOccurrences& occurrences, common::TextId path_id);
    // The draft's facts: an equal set already kept, or a new one.
    [[nodiscard]] std::shared_ptr<const ModelControlFacts> kept_facts(const ControlFactsDraft& draft);

    std::shared_ptr<const MasterIndex> master_index_;
    std::shared_ptr<common::TextPool> texts_;
    std::vector<ControlEntry> entries_;
    // Entry positions by the literal's pooled id, NO_ENTRY where none.
    static constexpr std::uint32_t NO_ENTRY = 0xFFFFFFFFU;
    std::vector<std::uint32_t> bone_entries_;
    std::vector<std::uint32_t> flex_entries_;
    std::vector<ScannedModel> models_;
    // Kept facts by their draft's hash: a model whose facts are kept pools
    // and allocates nothing for them.
    std::unordered_map<std::size_t, std::vector<std::shared_ptr<const ModelControlFacts>>> facts_by_hash_;
    std::vector<std::pair<std::filesystem::path, std::string>> unsupported_;
    std::vector<std::pair<std::filesystem::path, std::string>> failed_;
    std::vector<std::pair<std::filesystem::path, std::string>> unread_folders_;
    std::int64_t models_found_ = 0;
    std::int64_t models_complete_ = 0;
    std::int64_t models_incomplete_ = 0;
    std::int64_t models_unsupported_ = 0;
};

// The model files of a target in reading order: a file as it is, a folder's
// .mdl files (at any depth, or only its own entries) sorted by path text.
// With `stop`, a requested stop raises common::Stopped during a deep walk,
// which on a large library can take a while before any model is read.
[[nodiscard]] std::vector<std::filesystem::path> discover_mdl_targets(const std::filesystem::path& target_path,
                                                                      bool recursive = true,
                                                                      const common::StopRequest* stop = nullptr);
// The same, each file handed to `visit` as soon as its place in that order
// is certain: during the walk where the walk is in path-text order, with the
// folder it was found in where the walk holds it open. The folders that a
// recursive walk skips because it cannot list them go to the options'
// `on_unread`; with their `list_companions`, each file carries its folder's
// companion files, listed once per folder.
void discover_mdl_targets(const std::filesystem::path& target_path, bool recursive, const common::StopRequest* stop,
                          const std::function<void(mdl::FoundFile)>& visit, const mdl::WalkOptions& options = {});

// The one loop; the returned aggregator is not yet finalized. Models are
// read and parsed on `threads` threads (0: the machine's cores, at most a
// few), starting while the walk still finds them, and aggregated, handed to
// the hook and counted in discovery order on the calling thread, so every
// output is that of a one-thread run. The first progress report carries the
// total, once the walk is done: without a hook, the models filed during the
// walk are counted in one report after it. With `stop`, a requested stop
// raises common::Stopped at the next model, once every reading thread has
// ended. With `work`, each model is also handed to it on the reading
// threads.
[[nodiscard]] ScanAggregator run_scan_loop(const std::filesystem::path& target,
                                           std::shared_ptr<const MasterIndex> master_index = nullptr,
                                           bool recursive = true, const ProgressCallback& progress_callback = {},
                                           const ModelReportHook& on_model_report = {},
                                           const common::StopRequest* stop = nullptr, unsigned threads = 0,
                                           ModelWork* work = nullptr);

// The scan of the Scan Models tab: loads the Master afresh (when given)
// before anything is discovered, then runs the loop and finalizes.
[[nodiscard]] ScanReport run_model_scan(const std::filesystem::path& target,
                                        const std::optional<std::filesystem::path>& master_path = std::nullopt,
                                        bool recursive = true, const ProgressCallback& progress_callback = {},
                                        const ScanModelHook& on_model_report = {},
                                        const common::StopRequest* stop = nullptr, unsigned threads = 0,
                                        ModelWork* work = nullptr);

}  // namespace korvel::scan
