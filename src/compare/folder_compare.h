#pragma once
// Comparing two folders of models: every model of either folder paired by
// its path below its folder, and each pair given the state that comparing
// the two models would give. Pairs are compared on a few threads; the result
// is in relative-path order whatever the timing, so it equals a one-thread
// run.

#include "common/byte_buffer.h"
#include "common/stop_request.h"
#include "compare/diff_report.h"
#include "scan/scan.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::compare {

// What became of one model between the two folders. `unchanged`, `changed`
// and `unreadable` are what the two-model comparison says with its exit
// status 0, 1 and 2, except that a model whose tables could not be read at
// all (a truncated file) makes its pair unreadable rather than unchanged.
enum class PairState : std::uint8_t { unchanged, changed, added, removed, unreadable };

// "unchanged", "changed", "added", "removed", "unreadable".
[[nodiscard]] std::string_view pair_state_text(PairState state);

inline constexpr std::array<PairState, 5> PAIR_STATES{PairState::changed, PairState::added, PairState::removed,
                                                      PairState::unreadable, PairState::unchanged};

// How much one section of a compared pair changed.
struct SectionCounts {
    SectionKey key = SectionKey::bones;
    SectionStatus status = SECTION_COMPARABLE;
    std::int64_t added = 0;
    std::int64_t removed = 0;
    std::int64_t changed = 0;
};

struct FolderPair {
    // The path below its folder, as the platform writes it; for a pair whose
    // names differ in letter case only, the new model's.
    std::string relative_path;
    std::optional<std::filesystem::path> old_path;  // absent for an added model
    std::optional<std::filesystem::path> new_path;  // absent for a removed model
    PairState state = PairState::unchanged;
    // The sections of a pair that was compared; empty for byte-identical
    // files, which are never parsed, and for the other states.
    std::vector<SectionCounts> sections;
    // Why an unreadable pair could not be compared.
    std::string problem;

    [[nodiscard]] bool has_both() const { return old_path.has_value() && new_path.has_value(); }
};

struct FolderComparison {
    std::filesystem::path old_folder;
    std::filesystem::path new_folder;
    std::vector<FolderPair> pairs;  // by relative path

    [[nodiscard]] std::int64_t count(PairState state) const;
    // Whether every pair is unchanged.
    [[nodiscard]] bool all_unchanged() const;
};

using PairProgress = std::function<void(std::int64_t done, std::int64_t total)>;

struct FolderCompareOptions {
    bool recursive = true;
    // Threads comparing pairs; 0 for the machine's cores, at most a few.
    unsigned threads = 0;
    // Called on the calling thread: once with (0, total) when the pairs are
    // known, then as pairs finish, ending with (total, total).
    PairProgress progress;
    // A requested stop raises common::Stopped once every thread has ended.
    const common::StopRequest* stop = nullptr;
};

// The models of both folders paired by relative path: an exact partner
// first, else one whose path differs only in letter case; the rest are
// added or removed. Pairs with both models are left `unchanged` until
// compared. Throws std::invalid_argument naming a folder that is not one,
// and the file system's error for a folder that cannot be read.
[[nodiscard]] std::vector<FolderPair> pair_folder_models(const std::filesystem::path& old_folder,
                                                         const std::filesystem::path& new_folder, bool recursive,
                                                         const common::StopRequest* stop = nullptr);

// The state and section counts of a pair with both models: files of the
// same size and bytes (so the same SHA-256 digest) are unchanged without
// being parsed or hashed; any other pair is compared as two models are.
// Never throws: a model that breaks the comparison makes its pair
// unreadable.
void compare_pair(FolderPair& pair);

// Read buffers kept from pair to pair, so that a run takes the memory for
// its largest models once rather than for every file.
struct PairBuffers {
    common::ByteBuffer old_bytes;
    common::ByteBuffer new_bytes;
};
// The same, reading into `buffers`.
void compare_pair(FolderPair& pair, PairBuffers& buffers);

// Pairs the folders' models and compares every pair.
[[nodiscard]] FolderComparison compare_folders(const std::filesystem::path& old_folder,
                                               const std::filesystem::path& new_folder,
                                               const FolderCompareOptions& options = {});

// The new folder's changed and added models scanned against the Master at
// `master_path` (loaded afresh; its errors reach the caller), in relative-
// path order: the controls of this update for a Master snippet.
[[nodiscard]] scan::ScanReport scan_new_models(const FolderComparison& comparison,
                                               const std::filesystem::path& master_path);

// The pair state that a two-model comparison implies (with a model whose
// tables could not be read making it unreadable).
[[nodiscard]] PairState pair_state(const DiffReport& report);
// Every section's status and counts, in section order.
[[nodiscard]] std::vector<SectionCounts> section_counts(const DiffReport& report);

}  // namespace korvel::compare
