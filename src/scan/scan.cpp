/*
 * Turns a target path into a finished scan report. run_scan_loop walks the target and adds each
 * file found to a ReadAhead, which hands the models back in the order found; each goes to a
 * ScanAggregator and then to the hook, if there is one. The aggregator pools names as ids, shares
 * one set of facts between models whose controls are equal, and keeps one entry per control
 * literal and type. build_report then sorts the entries, matches them against the master index
 * when there is one, and moves the results out, so it must come after the last model and only
 * once.
 */
#include "scan/scan.h"

#include "common/path_text.h"
#include "common/platform.h"
#include "mdl/discovery.h"
#include "mdl/flexes.h"
#include "scan/read_ahead.h"

#include <algorithm>
#include <array>
#include <tuple>

namespace korvel::scan {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view ROLE_MONO = "mono";
constexpr std::string_view ROLE_LEFT = "left";
constexpr std::string_view ROLE_RIGHT = "right";
constexpr std::string_view ROLE_NWAY_VALUE = "nway_value";

// An absent text becomes NO_TEXT and adds nothing to the pool; ModelControlFacts::text turns it
// back into nullopt.
common::TextId pooled_id(const std::optional<std::string_view>& text, common::TextPool& texts) {
    return text ? texts.intern_id(*text) : common::NO_TEXT;
}

// The draft's facts with their names pooled.
ModelControlFacts pooled_facts(const ControlFactsDraft& draft, const std::shared_ptr<common::TextPool>& texts) {
    ModelControlFacts facts;
    facts.texts = texts;
    facts.bone_names.reserve(draft.bone_names.size());
    // A nameless bone still gets its place, as the parent and child lists refer to bones by index.
    for (const auto& name : draft.bone_names) {
        facts.bone_names.push_back(pooled_id(name, *texts));
    }
    facts.raw_parents = draft.raw_parents;
    facts.parents = draft.parents;
    facts.child_starts = draft.child_starts;
    facts.children = draft.children;
    facts.flex_controls.reserve(draft.flex_controls.size());
    for (const FlexControlDraft& control : draft.flex_controls) {
        FlexControlFacts& pooled = facts.flex_controls.emplace_back();
        pooled.name = pooled_id(control.name, *texts);
        pooled.remap_raw = control.remap_raw;
        pooled.stereo = control.stereo;
        for (std::size_t role = 0; role < control.controller_names.size(); ++role) {
            pooled.controller_names[role] = pooled_id(control.controller_names[role], *texts);
        }
    }
    facts.control_order = draft.control_order;
    return facts;
}

// Whether kept facts are the draft's: the pool holds each text once, so
// equal texts are equal ids.
bool same_facts(const ModelControlFacts& facts, const ControlFactsDraft& draft) {
    // The sizes are compared here too, so the loops below can index both sides with one counter.
    if (facts.raw_parents != draft.raw_parents || facts.parents != draft.parents || facts.children != draft.children ||
        facts.control_order != draft.control_order || facts.bone_names.size() != draft.bone_names.size() ||
        facts.flex_controls.size() != draft.flex_controls.size()) {
        return false;
    }
    for (std::size_t i = 0; i < draft.bone_names.size(); ++i) {
        // Compared as text rather than by id, since the draft has no ids yet; a draft that repeats
        // kept facts thus adds nothing to the pool. An absent name equals only another absent
        // name.
        if (facts.text(facts.bone_names[i]) != draft.bone_names[i]) {
            return false;
        }
    }
    for (std::size_t i = 0; i < draft.flex_controls.size(); ++i) {
        const FlexControlFacts& kept = facts.flex_controls[i];
        const FlexControlDraft& control = draft.flex_controls[i];
        if (kept.remap_raw != control.remap_raw || kept.stereo != control.stereo ||
            facts.text(kept.name) != control.name) {
            return false;
        }
        for (std::size_t role = 0; role < control.controller_names.size(); ++role) {
            if (facts.text(kept.controller_names[role]) != control.controller_names[role]) {
                return false;
            }
        }
    }
    return true;
}

// Raises exactly one of the three counters per entry. For a literal "Head" where the index
// declares only "head", in two groups, the entry becomes CASE_ONLY with one candidate "head"
// holding both group paths, and summary.case_only grows by one, not two.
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
    // Reached only without an exact declaration: an exact match leaves any case variants
    // unreported.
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
            // The flat list gathers the paths of every variant as they come, so a group that
            // declares two variants appears in it twice.
            entry.master_group_paths.push_back(declaration.group_path);
        }
        entry.master_candidates.push_back(std::move(candidate));
    }
    ++summary.case_only;
}

// Models found but not yet handed to the scan whose folders may stay open:
// a quarter of the handles the process may open, at most a few hundred.
std::size_t folders_kept_open() {
    constexpr std::size_t MOST = 256;
    // A limit of 512 gives 128 folders; from 1024 up the result stays at 256.
    return std::min(common::open_handle_limit() / 4, MOST);
}

// The folder's companion files, listed once, when they are asked for.
std::shared_ptr<const mdl::FolderFiles> listed_companions(const fs::path& folder, bool wanted) {
    if (!wanted) {
        return nullptr;
    }
    // A bare file name has an empty parent path, which stands for the current directory. The list
    // is shared by pointer, so files of one folder need no copies.
    return std::make_shared<const mdl::FolderFiles>(mdl::list_companion_files(folder.empty() ? fs::path(".") : folder));
}

}  // namespace

std::string_view master_match_text(MasterMatch match) {
    switch (match) {
        case MasterMatch::case_only:
            return "CASE_ONLY";
        case MasterMatch::missing:
            return "MISSING";
        // Leaves the switch instead of returning, so the function ends in a return on every path;
        // with no default label, a compiler can still point out an enumerator added later.
        case MasterMatch::exact:
            break;
    }
    return "EXACT";
}

std::optional<std::string_view> ModelControlFacts::text(common::TextId id) const {
    return id != common::NO_TEXT ? std::optional<std::string_view>(texts->view(id)) : std::nullopt;
}

// The flex control a flex occurrence stands for.
const FlexControlFacts& flex_facts(const ControlOccurrence& occurrence) {
    // Only for an occurrence that is not a bone: `index` counts within the list of the
    // occurrence's own kind, so a bone's index would pick an unrelated flex control here.
    return occurrence.facts->flex_controls[static_cast<std::size_t>(occurrence.index)];
}

namespace {

// The pooled id of the occurrence's literal.
common::TextId literal_id(const ControlOccurrence& occurrence) {
    const auto at = static_cast<std::size_t>(occurrence.index);
    return occurrence.is_bone() ? occurrence.facts->bone_names[at] : flex_facts(occurrence).name;
}

}  // namespace

std::string_view ControlOccurrence::literal() const { return facts->texts->view(literal_id(*this)); }

std::string_view ControlOccurrence::control_type() const { return is_bone() ? BONE_TYPE : FLEX_TYPE; }

std::optional<std::string_view> ControlOccurrence::parent_bone() const {
    if (!is_bone()) {
        return std::nullopt;
    }
    // Reads raw_parents, while bone_ancestors follows `parents`; keep the two apart when changing
    // either. A negative value means no parent.
    const std::int32_t parent = facts->raw_parents[static_cast<std::size_t>(index)];
    return parent >= 0 ? facts->bone_name(parent) : std::nullopt;
}

std::vector<std::string_view> ControlOccurrence::direct_children() const {
    std::vector<std::string_view> names;
    if (!is_bone()) {
        return names;
    }
    const auto at = static_cast<std::size_t>(index);
    // The children of all bones lie in one list, and child_starts marks where each bone's run
    // begins and the next one's starts, so it needs one element more than there are bones. With
    // child_starts {0, 2, 2, 2} and children {1, 2}, bone 0 has bones 1 and 2 as children and the
    // others have none. Children without a name are left out.
    for (auto k = facts->child_starts[at]; k < facts->child_starts[at + 1]; ++k) {
        if (const auto name = facts->bone_name(facts->children[static_cast<std::size_t>(k)])) {
            names.push_back(*name);
        }
    }
    return names;
}

// For a bone the answer is nullopt rather than false, so "does not apply" stays distinct from "not
// stereo".
std::optional<bool> ControlOccurrence::stereo() const {
    return is_bone() ? std::nullopt : std::optional<bool>(flex_facts(*this).stereo);
}

std::optional<std::string_view> ControlOccurrence::flex_remap_symbol() const {
    if (is_bone()) {
        return std::nullopt;
    }
    return mdl::remap_type_symbol(flex_facts(*this).remap_raw);
}

std::optional<int> ControlOccurrence::flex_remap_raw() const {
    return is_bone() ? std::nullopt : std::optional<int>(flex_facts(*this).remap_raw);
}

std::vector<std::pair<std::string_view, std::string_view>> ControlOccurrence::flex_controller_refs() const {
    std::vector<std::pair<std::string_view, std::string_view>> refs;
    if (is_bone()) {
        return refs;
    }
    // The order is a contract with controller_names: the name at place i is reported under the
    // role at place i. Names at places 1 and 2 alone give a "left" and a "right" pair, and the
    // empty places give none.
    static constexpr std::array<std::string_view, 4> ROLES = {ROLE_MONO, ROLE_LEFT, ROLE_RIGHT, ROLE_NWAY_VALUE};
    const FlexControlFacts& control = flex_facts(*this);
    for (std::size_t role = 0; role < ROLES.size(); ++role) {
        if (const auto name = facts->text(control.controller_names[role])) {
            refs.emplace_back(ROLES[role], *name);
        }
    }
    return refs;
}

// The names from the topmost ancestor down to the direct parent, without the bone itself. For a
// chain where bone 0 is the parent of 1 and 1 of 2, asking for bone 2 collects 1 and then 0, and
// the final reverse gives 0, 1.
std::vector<std::string_view> bone_ancestors(const ControlOccurrence& occurrence) {
    std::vector<std::string_view> ancestors;
    if (!occurrence.is_bone() || occurrence.facts == nullptr) {
        return ancestors;
    }
    const ModelControlFacts& facts = *occurrence.facts;
    std::int32_t current = facts.parents[static_cast<std::size_t>(occurrence.index)];
    // The forest ends every walk at a root; the step guard only guards.
    for (std::size_t steps = 0; current != -1 && steps <= facts.bone_names.size(); ++steps) {
        const auto name = facts.bone_name(current);
        // A nameless ancestor ends the walk, so the result then starts just below it and not at
        // the root.
        if (!name) {
            break;
        }
        ancestors.push_back(*name);
        current = facts.parents[static_cast<std::size_t>(current)];
    }
    std::reverse(ancestors.begin(), ancestors.end());
    return ancestors;
}

std::vector<ControlIdentity> ScannedModel::controls() const {
    std::vector<ControlIdentity> identities;
    const ControlOccurrences occurrences = control_details();
    identities.reserve(occurrences.size());
    for (const ControlOccurrence occurrence : occurrences) {
        identities.emplace_back(occurrence.literal(), occurrence.control_type());
    }
    return identities;
}

// The pool is held by shared pointer because the kept facts and the finished report hold it too:
// their texts must outlive the aggregator. A null master index means that nothing is matched.
ScanAggregator::ScanAggregator(std::shared_ptr<const MasterIndex> master_index)
    : master_index_(std::move(master_index)), texts_(std::make_shared<common::TextPool>()) {}

void ScanAggregator::ingest(const ControlOccurrences& occurrences, common::TextId path_id) {
    for (const ControlOccurrence occurrence : occurrences) {
        // A bone and a flex control with the same literal share one text id, so each kind has its
        // own table from id to entry.
        auto& lookup = occurrence.is_bone() ? bone_entries_ : flex_entries_;
        const common::TextId id = literal_id(occurrence);
        if (id >= lookup.size()) {
            // Grows to the pool's whole size at once, so a model with many new names does not
            // resize the table for each. Ids of other texts, such as model paths, simply keep
            // NO_ENTRY in their places.
            lookup.resize(std::max<std::size_t>(texts_->size(), id + 1), NO_ENTRY);
        }
        if (lookup[id] == NO_ENTRY) {
            // The table holds a place and not a pointer, since entries_ may move as it grows.
            // Places stay right while models are added, because entries_ is only appended to until
            // build_report sorts it.
            lookup[id] = static_cast<std::uint32_t>(entries_.size());
            entries_.push_back(
                ControlEntry{texts_->view(id), occurrence.control_type(), 0, {}, texts_.get(), {}, {}, {}});
        }
        ControlEntry& entry = entries_[lookup[id]];
        ++entry.occurrences;
        // Added once per occurrence, so a model with the literal on two bones is listed twice for
        // now; build_report drops the repeats, while `occurrences` keeps counting both.
        entry.model_path_ids.push_back(path_id);
    }
}

void ScanAggregator::add_model(const ModelReportView& report) {
    // The draft can be a local: pooled_facts copies what is kept of it before this returns.
    ControlFactsDraft draft;
    draft_control_facts(report, draft);
    add_model(report, draft, report.source_path);
}

void ScanAggregator::add_model(const ModelReportView& report, const ControlFactsDraft& draft, fs::path path) {
    ++models_found_;
    ScannedModel model;
    model.path = std::move(path);
    model.status = report.parse_status;
    model.status_detail = report.status_detail;
    model.mdl_version = report.mdl_version;
    // An unusable model is still listed among the models, but without facts or counts, and it adds
    // no control entries. Any status other than the unsupported version counts as failed here.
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
    for (const ControlRef& control : draft.control_order) {
        ++(control.kind == ControlKind::bone ? model.bone_count : model.flex_ui_count);
    }
    model.total_control_count = model.bone_count + model.flex_ui_count;
    // Must come before ingest: an occurrence finds its pooled id through the model's facts.
    model.facts = kept_facts(draft);
    ingest(model.control_details(), texts_->intern_id(common::path_text(report.source_path)));
    models_.push_back(std::move(model));
}

std::shared_ptr<const ModelControlFacts> ScanAggregator::kept_facts(const ControlFactsDraft& draft) {
    // The hash only narrows the search and same_facts decides, so different facts with the same
    // hash both stay in the list. Models with equal facts end up sharing one object.
    auto& same_hash = facts_by_hash_[draft.hash];
    for (const auto& kept : same_hash) {
        if (same_facts(*kept, draft)) {
            return kept;
        }
    }
    same_hash.push_back(std::make_shared<const ModelControlFacts>(pooled_facts(draft, texts_)));
    return same_hash.back();
}

ScanReport ScanAggregator::build_report(const std::optional<fs::path>& target,
                                        const std::optional<fs::path>& master_path) {
    // Bones and flex controls with the same literal end up side by side, ordered by type. Sorting
    // moves the entries, so the places in bone_entries_ and flex_entries_ are wrong from here on
    // and no model may be ingested after it.
    std::stable_sort(entries_.begin(), entries_.end(), [](const ControlEntry& a, const ControlEntry& b) {
        return std::tie(a.literal, a.control_type) < std::tie(b.literal, b.control_type);
    });
    ScanReport report;
    if (master_index_) {
        // The total is known already; classify raises one of the other three for each entry, so
        // together they add up to it.
        report.master_summary = MasterSummary{static_cast<std::int64_t>(entries_.size()), 0, 0, 0};
    }
    const auto by_text = [this](common::TextId a, common::TextId b) { return texts_->view(a) < texts_->view(b); };
    for (auto& entry : entries_) {
        // Models arrive in path order, so this is normally sorted already.
        // The pool keeps each text once: equal texts have equal ids.
        auto& paths = entry.model_path_ids;
        // Ordered by the text and not by the id, whose number does not follow the alphabet.
        if (!std::is_sorted(paths.begin(), paths.end(), by_text)) {
            std::stable_sort(paths.begin(), paths.end(), by_text);
        }
        // Needs equal ids side by side, which the order by text ensures: 7, 7, 9 becomes 7, 9.
        paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
        // The entries live on in the report, and spare room left from the growth would stay with
        // them.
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
    // Taken from the list's size, so it has to be read before the list is moved out below.
    report.models_failed = static_cast<std::int64_t>(failed_.size());
    report.unsupported_models = std::move(unsupported_);
    report.failed_models = std::move(failed_);
    report.unread_folders = std::move(unread_folders_);
    report.controls = std::move(entries_);
    report.models = std::move(models_);
    // Shared with the report because the entries hold views into the pool and a plain pointer to
    // it, neither of which keeps it alive.
    report.texts = texts_;
    bone_entries_.clear();
    flex_entries_.clear();
    facts_by_hash_.clear();
    return report;
}

void ScanAggregator::add_unread_folder(mdl::UnreadFolder folder) {
    unread_folders_.emplace_back(std::move(folder.path), std::move(folder.reason));
}

void discover_mdl_targets(const fs::path& target_path, bool recursive, const common::StopRequest* stop,
                          const std::function<void(mdl::FoundFile)>& visit, const mdl::WalkOptions& options) {
    std::error_code ec;
    // With an error code, a path that cannot be examined gives false instead of throwing, so it
    // falls through to the ScanTargetError below.
    if (fs::is_regular_file(target_path, ec)) {
        // A file named directly is visited whatever its extension, and without an open folder.
        visit(mdl::FoundFile{target_path, nullptr, listed_companions(target_path.parent_path(), options.list_companions)});
        return;
    }
    if (!fs::is_directory(target_path, ec)) {
        throw ScanTargetError(common::path_text(target_path) + " is not a file or directory");
    }
    // A walk in path-text order hands each file on as it is found; any
    // other list is sorted first.
    const bool handed_as_found = recursive && mdl::WALK_IN_PATH_TEXT_ORDER;
    std::vector<mdl::FoundFile> files;
    if (recursive) {
        mdl::walk_mdl_files(
            target_path,
            [&](mdl::FoundFile file) {
                common::stop_if_requested(stop);
                if (handed_as_found) {
                    visit(std::move(file));
                } else {
                    // These files wait until the walk is over, and keeping their folders would
                    // hold them all open until then.
                    file.folder = nullptr;
                    files.push_back(std::move(file));
                }
            },
            options);
    } else {
        // Listed once and shared by all files, since without recursion they lie in the same
        // folder.
        const auto companions = listed_companions(target_path, options.list_companions);
        for (fs::path& path : mdl::list_mdl_files(target_path)) {
            files.push_back(mdl::FoundFile{std::move(path), nullptr, companions});
        }
    }
    // Empty when the files were handed on as found, so the sort and the loop then do nothing.
    // Comparing the native text differs from comparing paths part by part: with '/' as separator,
    // "a-b/x" comes before "a/x", because '-' sorts before '/'.
    std::stable_sort(files.begin(), files.end(), [](const mdl::FoundFile& a, const mdl::FoundFile& b) {
        return a.path.native() < b.path.native();
    });
    for (mdl::FoundFile& file : files) {
        visit(std::move(file));
    }
}

// Keeps the paths alone; whatever folder or companions a file carries are released as soon as it
// has been visited.
std::vector<fs::path> discover_mdl_targets(const fs::path& target_path, bool recursive,
                                           const common::StopRequest* stop) {
    std::vector<fs::path> paths;
    discover_mdl_targets(target_path, recursive, stop,
                         [&paths](mdl::FoundFile file) { paths.push_back(std::move(file.path)); });
    return paths;
}

ScanAggregator run_scan_loop(const fs::path& target, std::shared_ptr<const MasterIndex> master_index, bool recursive,
                             const ProgressCallback& progress_callback, const ModelReportHook& on_model_report,
                             const common::StopRequest* stop, unsigned threads, ModelWork* work) {
    ScanAggregator aggregator(std::move(master_index));
    // Zero threads asks for the default number. If an exception leaves this function, destroying
    // `models` stops and joins the readers.
    ReadAhead models(threads > 0 ? threads : default_read_threads(), work);
    std::int64_t done = 0;
    const auto file_next = [&] {
        ReadModel& model = models.next();
        // take_path() refers to the model next() handed over last, so it is called after next()
        // and once per model. The model itself is valid only until the following next(), which is
        // why the hook runs here too.
        aggregator.add_model(model.report, model.facts, models.take_path());
        if (on_model_report) {
            on_model_report(model.report, model.file);
        }
        ++done;
    };
    // The models are read while the walk still finds them. Without a hook,
    // those read are filed at once too; a hook hears of each model only
    // after the first progress report, which carries the total.
    const bool file_while_walking = !on_model_report;
    // Each model found but not yet read may hold its folder open. Past a
    // limit, the walk waits while the caller reads, or, when models cannot
    // be filed yet, a model is opened by its whole path instead.
    const std::size_t folders_kept = folders_kept_open();
    mdl::WalkOptions walk_options;
    walk_options.on_unread = [&aggregator](mdl::UnreadFolder folder) { aggregator.add_unread_folder(std::move(folder)); };
    walk_options.list_companions = work != nullptr && work->wants_companions();
    discover_mdl_targets(
        target, recursive, stop,
        [&](mdl::FoundFile file) {
            if (file.folder) {
                // next_can_be_read() keeps this from waiting forever: before finish(), a batch
                // that is not full goes to no reader. With batches of 8, 13 files added and 8
                // handed over, the next batch has only 5 files, so the loop ends even if the limit
                // is still reached.
                while (file_while_walking && models.waiting() >= folders_kept && models.next_can_be_read()) {
                    file_next();
                }
                // Still at the limit, because a hook forbids filing or the next batch is not full.
                // The folder is dropped before add(), since a reader may take the file as soon as
                // it is added.
                if (models.waiting() >= folders_kept) {
                    file.folder = nullptr;
                }
            }
            models.add(std::move(file));
            // Files what is already read, without waiting. With a single reader next_is_read() is
            // false, so models are then read by the loop above or after the walk.
            while (file_while_walking && models.next_is_read()) {
                file_next();
            }
        },
        walk_options);
    // Releases a short last batch to the readers; without it, the loop below could wait for a
    // batch that never fills.
    models.finish();
    const auto total = static_cast<std::int64_t>(models.size());
    if (progress_callback) {
        // The total is known only now, so the first report is always 0, and a second catches up
        // with the models filed during the walk: with 30 of 100 done, the calls are 0, 30, then 31
        // and so on.
        progress_callback(0, total);
        if (done > 0) {
            progress_callback(done, total);
        }
    }
    while (done < total) {
        common::stop_if_requested(stop);
        file_next();
        if (progress_callback) {
            progress_callback(done, total);
        }
    }
    return aggregator;
}

ScanReport run_model_scan(const fs::path& target, const std::optional<fs::path>& master_path, bool recursive,
                          const ProgressCallback& progress_callback, const ScanModelHook& on_model_report,
                          const common::StopRequest* stop, unsigned threads, ModelWork* work) {
    std::shared_ptr<const MasterIndex> master_index;
    if (master_path) {
        // Loaded before the walk starts, so a master that fails to load ends the scan before any
        // model is read.
        master_index = std::make_shared<const MasterIndex>(load_master_index(*master_path));
    }
    ModelReportHook hook;
    // The hook stays empty when the caller gave none: run_scan_loop tests it to decide whether
    // models may be filed during the walk, and a wrapper around nothing would count as set.
    if (on_model_report) {
        hook = [&](const ModelReportView& report, const mdl::ModelFile& model) {
            // Passes a null index when no master path was given. The captures by reference hold
            // because the hook is used only within the run_scan_loop call below.
            on_model_report(report, model, master_index.get());
        };
    }
    ScanAggregator aggregator =
        run_scan_loop(target, master_index, recursive, progress_callback, hook, stop, threads, work);
    return aggregator.build_report(target, master_path);
}

}  // namespace korvel::scan
