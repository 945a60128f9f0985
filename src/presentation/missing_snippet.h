#pragma once
// The controls of a scan that the Master does not list, as group blocks in
// the Master's own syntax, ready to paste into a copy of the Master. The
// Master itself is never written: the snippet is a file of its own.

#include "presentation/scan_exports.h"
#include "scan/scan.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace korvel::presentation {

// How the missing controls are grouped: one "Unsorted Bones" and one
// "Unsorted Face" group, or such a pair per top model folder.
enum class SnippetGrouping { by_type, by_folder };

// The export choice that writes the snippet, offered only for a scan with a
// Master, after the two standard choices.
inline constexpr ExportChoiceOption MISSING_SNIPPET_EXPORT_CHOICE = {
    "missing_snippet", "Missing controls as a Master snippet",
    "Export the controls the Master does not list, as groups to paste into a copy of the Master."};

// Said instead of writing a snippet when there is nothing to add.
inline constexpr std::string_view NO_MISSING_CONTROLS_TEXT =
    "The Master lists every control of this scan: there is no missing control to add.";

struct MissingSnippet {
    std::string text;  // the whole file, line feeds as line ends
    // Distinct controls (literal and type), as the Master summary counts them.
    std::int64_t missing_count = 0;
    std::int64_t case_only_count = 0;
    // Missing controls whose names the Master's syntax cannot hold; they are
    // listed in a comment instead of being written as controls.
    std::int64_t unwritable_count = 0;
};

// The snippet of a finished scan with a Master (std::invalid_argument
// without one). Every missing control once, in the default order (most
// widespread first), bones and flex controls in separate groups; case-only
// and unwritable controls only in comments. missing_count 0 means there is
// nothing to add.
[[nodiscard]] MissingSnippet build_missing_controls_snippet(const scan::ScanReport& report,
                                                            SnippetGrouping grouping = SnippetGrouping::by_type);

// The one-line notice of a snippet's unwritable count: "2 missing controls
// have names that the Master's syntax cannot hold; ...".
[[nodiscard]] std::string format_unwritable_controls_notice(std::int64_t unwritable_count);

// Writes the snippet's text to the path as it is, through a staging file
// renamed into place, so a failed write never leaves a partial file. Throws
// std::filesystem::filesystem_error naming the path.
void write_missing_controls_snippet(const MissingSnippet& snippet, const std::filesystem::path& path);

}  // namespace korvel::presentation
