/*
 * Compares two folders of models in two phases: files are first paired by their path below each
 * folder, then every pair with both sides is read and compared. The pair list is complete and
 * sorted before comparing starts, and each comparing thread writes only to the entries it was
 * handed, so the list itself needs no lock. A failure inside one pair becomes that pair's state
 * and message, while a bad folder or a stop request ends the run with an exception. The scan of
 * new models works from the states a finished comparison holds.
 */
#include "compare/folder_compare.h"

#include "common/path_text.h"
#include "common/text_forms.h"
#include "common/unicode.h"
#include "compare/diff_engine.h"
#include "compare/snapshot.h"
#include "mdl/model_file.h"
#include "scan/master.h"
#include "scan/read_ahead.h"
#include "scan/scan.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

namespace korvel::compare {

namespace fs = std::filesystem;

namespace {

// How often the calling thread looks at a stop request while the pairs are
// compared.
constexpr auto STOP_POLL = std::chrono::milliseconds(50);

struct FoundModel {
    std::string relative;  // the path below its folder
    fs::path path;
    bool paired = false;
};

std::vector<FoundModel> find_models(const fs::path& folder, bool recursive, const common::StopRequest* stop) {
    std::error_code ec;
    // The error-code form does not throw, so a path that cannot be examined is also reported as
    // not a folder.
    if (!fs::is_directory(folder, ec)) {
        throw std::invalid_argument(common::path_text(folder) + " is not a folder");
    }
    std::vector<FoundModel> models;
    for (fs::path& path : scan::discover_mdl_targets(folder, recursive, stop)) {
        // Works on the text alone: folder models and file models/a/b.mdl give a/b.mdl. The result
        // is empty or starts with .. when the path does not lie below the folder as written, and
        // the bare file name then stands in.
        fs::path relative = path.lexically_relative(folder);
        if (relative.empty() || *relative.begin() == "..") {
            relative = path.filename();
        }
        models.push_back({common::path_text(relative), std::move(path)});
    }
    return models;
}

FolderPair both(const FoundModel& old_model, const FoundModel& new_model) {
    FolderPair pair;
    pair.relative_path = new_model.relative;
    pair.old_path = old_model.path;
    pair.new_path = new_model.path;
    return pair;
}

// Expects added or removed: added fills the new path, any other state the old one. The side left
// empty makes has_both false, which keeps the pair out of the comparison.
FolderPair one_side(const FoundModel& model, PairState state) {
    FolderPair pair;
    pair.relative_path = model.relative;
    pair.state = state;
    (state == PairState::added ? pair.new_path : pair.old_path) = model.path;
    return pair;
}

// Pairs each old model left over by the exact pairing with the first new one
// left over whose path differs only in letter case.
void pair_by_letter_case(std::vector<FoundModel>& old_models, std::vector<FoundModel>& new_models,
                         std::vector<FolderPair>& pairs) {
    // Several new models can share a key, since a case-sensitive file system may hold both Rig.mdl
    // and rig.mdl; each list keeps their order.
    std::map<std::string, std::vector<std::size_t>> new_by_fold;
    for (std::size_t i = 0; i < new_models.size(); ++i) {
        if (!new_models[i].paired) {
            new_by_fold[common::case_fold(new_models[i].relative)].push_back(i);
        }
    }
    for (FoundModel& old_model : old_models) {
        if (old_model.paired) {
            continue;
        }
        const auto found = new_by_fold.find(common::case_fold(old_model.relative));
        if (found == new_by_fold.end()) {
            continue;
        }
        // Skips candidates that an earlier old model took. With old RIG.mdl and Rig.mdl and a
        // single new rig.mdl, the first old one gets the partner and the second ends up as
        // removed.
        for (const std::size_t candidate : found->second) {
            if (!new_models[candidate].paired) {
                new_models[candidate].paired = old_model.paired = true;
                pairs.push_back(both(old_model, new_models[candidate]));
                break;
            }
        }
    }
}

// Byte for byte the same file: the answer equal sizes and equal SHA-256
// digests give, without hashing either.
bool same_bytes(const mdl::ModelFile& old_file, const mdl::ModelFile& new_file) {
    // Sizes come first, so files of different length are told apart without looking at their
    // bytes.
    return old_file.header.file_size && old_file.header.file_size == new_file.header.file_size &&
           old_file.bytes.view() == new_file.bytes.view();
}

void mark_unreadable(FolderPair& pair, std::string problem) {
    pair.state = PairState::unreadable;
    pair.sections.clear();
    pair.problem = std::move(problem);
}

// Why a compared pair counts as unreadable: a model that could not be read
// at all, as the two-model comparison says, or one whose tables could not be
// read (a truncated file), which it would only show as sections that are not
// comparable; empty when both models were read.
std::vector<std::string> unreadable_models(const DiffReport& report) {
    std::vector<std::string> problems = unread_model_messages(report);
    if (!problems.empty()) {
        return problems;
    }
    // Both sides are checked, so a pair can yield two messages. A missing snapshot is passed over.
    for (const auto& [side, snapshot] :
         {std::pair("old", report.old_snapshot), std::pair("new", report.new_snapshot)}) {
        if (snapshot && snapshot->model_report.parse_status == scan::PARSE_STATUS_FAILED) {
            problems.push_back(std::string(side) + " model " + common::path_text(snapshot->source_path) +
                               " could not be read: " + snapshot->model_report.status_detail);
        }
    }
    return problems;
}

// Lets failures of loading or comparing escape to compare_pair, which turns them into the
// unreadable state. On a normal return the state has been set.
void compare_read_pair(FolderPair& pair, PairBuffers& buffers) {
    // Each file is read once, into the buffers of the pair before. No digest
    // is taken: nothing of a pair's result depends on one.
    mdl::ModelFile old_file = mdl::load_model_file(*pair.old_path, false, std::move(buffers.old_bytes));
    mdl::ModelFile new_file = mdl::load_model_file(*pair.new_path, false, std::move(buffers.new_bytes));
    std::optional<DiffReport> report;
    if (!same_bytes(old_file, new_file)) {
        report = build_diff_report(build_structural_snapshot(old_file), build_structural_snapshot(new_file));
    }
    // The bytes go back for the next pair only now, because the byte check and both snapshots work
    // from the files that hold them.
    buffers.old_bytes = std::move(old_file.bytes);
    buffers.new_bytes = std::move(new_file.bytes);
    if (!report) {
        pair.state = PairState::unchanged;
        return;
    }
    pair.state = pair_state(*report);
    if (pair.state == PairState::unreadable) {
        pair.problem = common::join(unreadable_models(*report), "; ");
    } else {
        pair.sections = section_counts(*report);
    }
}

// Compares the pairs at `todo` on the calling thread.
void compare_in_turn(std::vector<FolderPair>& pairs, const std::vector<std::size_t>& todo,
                     const FolderCompareOptions& options) {
    const auto total = static_cast<std::int64_t>(todo.size());
    PairBuffers buffers;
    for (std::size_t i = 0; i < todo.size(); ++i) {
        // A stop takes effect between pairs only; the pair in progress is finished first.
        common::stop_if_requested(options.stop);
        compare_pair(pairs[todo[i]], buffers);
        if (options.progress) {
            options.progress(static_cast<std::int64_t>(i) + 1, total);
        }
    }
}

// Pairs handed out one at a time to the comparing threads; each result goes
// to its own pair, so the order never depends on the timing.
struct SharedRun {
    // Guards the counters and the flag below. The pairs need no lock, since each index is handed
    // out once.
    std::mutex mutex;
    std::condition_variable pair_done;
    std::size_t next = 0;
    std::size_t done = 0;
    bool stopping = false;
};

void compare_taken_pairs(SharedRun& run, std::vector<FolderPair>& pairs, const std::vector<std::size_t>& todo) {
    // Each thread has its own buffers, as two threads must not read files into the same memory.
    PairBuffers buffers;
    for (;;) {
        std::size_t index = 0;
        {
            const std::lock_guard lock(run.mutex);
            if (run.stopping || run.next >= todo.size()) {
                return;
            }
            index = todo[run.next++];
        }
        // Runs without the lock, or the threads would compare one after another. It must not
        // throw, because an exception leaving a thread ends the program.
        compare_pair(pairs[index], buffers);
        {
            // Counting under the mutex keeps the calling thread from testing the old count and
            // then sleeping through the signal.
            const std::lock_guard lock(run.mutex);
            ++run.done;
        }
        run.pair_done.notify_one();
    }
}

// Compares the pairs at `todo` on `threads` threads while the calling thread
// reports progress and watches for a stop request.
void compare_in_parallel(std::vector<FolderPair>& pairs, const std::vector<std::size_t>& todo, unsigned threads,
                         const FolderCompareOptions& options) {
    // Declared before the workers so that it is destroyed after them: an exception leaving this
    // function still joins the threads before the state they use is gone.
    SharedRun run;
    std::vector<std::jthread> workers;
    try {
        for (unsigned i = 0; i < threads; ++i) {
            workers.emplace_back([&run, &pairs, &todo] { compare_taken_pairs(run, pairs, todo); });
        }
    } catch (const std::system_error&) {
        // No more threads to be had: those started do the work.
    }
    // Without a worker nobody would raise the done count, and the loop below would never end.
    if (workers.empty()) {
        compare_in_turn(pairs, todo, options);
        return;
    }
    const auto total = static_cast<std::int64_t>(todo.size());
    std::size_t reported = 0;
    bool stopped = false;
    std::unique_lock lock(run.mutex);
    while (run.done < todo.size()) {
        // Wakes for a newly finished pair or after the poll interval, so a stop request is noticed
        // even while every worker is busy with a long pair.
        run.pair_done.wait_for(lock, STOP_POLL, [&] { return run.done != reported; });
        if (options.stop != nullptr && options.stop->requested()) {
            run.stopping = stopped = true;
            break;
        }
        if (run.done != reported && options.progress) {
            reported = run.done;
            // Released during the callback, so a slow one does not keep workers from taking pairs
            // or recording results.
            lock.unlock();
            options.progress(static_cast<std::int64_t>(reported), total);
            lock.lock();
        }
        reported = run.done;
    }
    // Workers need the mutex to finish, so joining them while holding it would hang.
    lock.unlock();
    workers.clear();  // joins
    if (stopped) {
        throw common::Stopped();
    }
    if (options.progress && reported != todo.size()) {
        options.progress(total, total);
    }
}

}  // namespace

std::string_view pair_state_text(PairState state) {
    switch (state) {
        case PairState::unchanged:
            return "unchanged";
        case PairState::changed:
            return "changed";
        case PairState::added:
            return "added";
        case PairState::removed:
            return "removed";
        case PairState::unreadable:
            return "unreadable";
    }
    return "unreadable";
}

std::int64_t FolderComparison::count(PairState state) const {
    return static_cast<std::int64_t>(
        std::count_if(pairs.begin(), pairs.end(), [state](const FolderPair& pair) { return pair.state == state; }));
}

// Also true when there are no pairs at all.
bool FolderComparison::all_unchanged() const {
    return std::all_of(pairs.begin(), pairs.end(),
                       [](const FolderPair& pair) { return pair.state == PairState::unchanged; });
}

PairState pair_state(const DiffReport& report) {
    // Decided first, since a model with failed tables may show no changes. Otherwise sections that
    // are not comparable have no say: if the comparable ones are equal, the pair is unchanged.
    if (!unreadable_models(report).empty()) {
        return PairState::unreadable;
    }
    return report.any_comparable_section_has_changes() ? PairState::changed : PairState::unchanged;
}

// Sections that could not be compared get an entry too, so the counts must be read together with
// the status.
std::vector<SectionCounts> section_counts(const DiffReport& report) {
    std::vector<SectionCounts> counts;
    counts.reserve(report.sections.size());
    for (const auto& [key, section] : report.sections) {
        counts.push_back({key, section.status, static_cast<std::int64_t>(section.added.size()),
                          static_cast<std::int64_t>(section.removed.size()),
                          static_cast<std::int64_t>(section.changed.size())});
    }
    return counts;
}

std::vector<FolderPair> pair_folder_models(const fs::path& old_folder, const fs::path& new_folder, bool recursive,
                                           const common::StopRequest* stop) {
    std::vector<FoundModel> old_models = find_models(old_folder, recursive, stop);
    std::vector<FoundModel> new_models = find_models(new_folder, recursive, stop);
    std::vector<FolderPair> pairs;
    // The keys are views into the strings of new_models, so that vector must not grow or be
    // reordered while the map is in use.
    std::map<std::string_view, std::size_t> new_by_path;
    for (std::size_t i = 0; i < new_models.size(); ++i) {
        new_by_path.emplace(new_models[i].relative, i);
    }
    for (FoundModel& old_model : old_models) {
        if (const auto found = new_by_path.find(old_model.relative); found != new_by_path.end()) {
            old_model.paired = new_models[found->second].paired = true;
            pairs.push_back(both(old_model, new_models[found->second]));
        }
    }
    // Relies on the flags set above. Run before the exact pairing, it could give old Rig.mdl the
    // new rig.mdl that belongs to an old rig.mdl.
    pair_by_letter_case(old_models, new_models, pairs);
    for (const FoundModel& model : old_models) {
        if (!model.paired) {
            pairs.push_back(one_side(model, PairState::removed));
        }
    }
    for (const FoundModel& model : new_models) {
        if (!model.paired) {
            pairs.push_back(one_side(model, PairState::added));
        }
    }
    // Strings compare byte by byte, so Z.mdl comes before a.mdl.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const FolderPair& a, const FolderPair& b) { return a.relative_path < b.relative_path; });
    return pairs;
}

void compare_pair(FolderPair& pair) {
    PairBuffers buffers;
    compare_pair(pair, buffers);
}

void compare_pair(FolderPair& pair, PairBuffers& buffers) {
    if (!pair.has_both()) {
        return;
    }
    // Clears what an earlier comparison of the same pair may have left.
    pair.sections.clear();
    pair.problem.clear();
    try {
        compare_read_pair(pair, buffers);
    } catch (const std::exception& error) {
        mark_unreadable(pair, error.what());
    } catch (...) {
        mark_unreadable(pair, "unknown error");
    }
}

FolderComparison compare_folders(const fs::path& old_folder, const fs::path& new_folder,
                                 const FolderCompareOptions& options) {
    FolderComparison result;
    result.old_folder = old_folder;
    result.new_folder = new_folder;
    result.pairs = pair_folder_models(old_folder, new_folder, options.recursive, options.stop);
    // Indices rather than copies, so results land in place and one-sided pairs stay out of the
    // progress total.
    std::vector<std::size_t> todo;
    for (std::size_t i = 0; i < result.pairs.size(); ++i) {
        if (result.pairs[i].has_both()) {
            todo.push_back(i);
        }
    }
    if (options.progress) {
        options.progress(0, static_cast<std::int64_t>(todo.size()));
    }
    const unsigned wanted = options.threads == 0 ? scan::default_read_threads() : options.threads;
    // No more threads than pairs: 8 wanted for 3 pairs gives 3. No pairs gives 0, which takes the
    // single-thread path and compares nothing.
    const auto threads = static_cast<unsigned>(std::min<std::size_t>(wanted, todo.size()));
    if (threads <= 1) {
        compare_in_turn(result.pairs, todo, options);
    } else {
        compare_in_parallel(result.pairs, todo, threads, options);
    }
    return result;
}

scan::ScanReport scan_new_models(const FolderComparison& comparison, const fs::path& master_path) {
    scan::ScanAggregator aggregator(std::make_shared<const scan::MasterIndex>(scan::load_master_index(master_path)));
    for (const FolderPair& pair : comparison.pairs) {
        // With a changed, b removed and c unreadable, only a is scanned. The path test guards the
        // dereference below.
        if ((pair.state != PairState::changed && pair.state != PairState::added) || !pair.new_path) {
            continue;
        }
        // Read from disk again, since a pair keeps paths and counts but not the model's bytes.
        const mdl::ModelFile model = mdl::load_model_file(*pair.new_path);
        common::TextArena decoded;
        aggregator.add_model(scan::report_or_failure(model, decoded));
    }
    return aggregator.build_report(comparison.new_folder, master_path);
}

}  // namespace korvel::compare
