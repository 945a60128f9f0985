#include "presentation/missing_snippet.h"

#include "common/path_text.h"
#include "common/text_file.h"
#include "common/text_forms.h"
#include "presentation/scan_rows.h"

#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

namespace korvel::presentation {

namespace fs = std::filesystem;

namespace {

// The group-name prefix for controls of models outside any subfolder, and
// for every control when grouping by type.
constexpr std::string_view UNSORTED = "Unsorted";

// One written group: its top model folder ("" for Unsorted) and whether it
// holds flex controls, so that the map orders folders by name, bones first.
using GroupKey = std::pair<std::string, bool>;

std::string counted(std::int64_t count, std::string_view singular, std::string_view plural) {
    return common::grouped(count) + " " + std::string(count == 1 ? singular : plural);
}

// A name inside a comment: as the Master would write it when it can, else
// in the quoted form that shows every character, so a comment never breaks.
std::string comment_form(std::string_view name) {
    return scan::master_can_hold_name(name) ? scan::master_quoted_name(name) : common::quoted_text(name);
}

std::string comment_plain(std::string_view text) {
    return scan::master_can_hold_name(text) ? std::string(text) : common::quoted_text(text);
}

// The first folder below the scan folder that holds the model; "" for a
// model directly in it, for a single-file scan, and for a folder name that
// the Master's syntax cannot hold.
std::string top_folder(std::string_view model_path, const std::optional<fs::path>& target) {
    if (!target) {
        return {};
    }
    const std::optional<fs::path> rest = path_below(common::path_from_text(model_path), *target);
    if (!rest || std::next(rest->begin()) == rest->end()) {
        return {};
    }
    std::string folder = rest->begin()->string();
    return scan::master_can_hold_name(folder) ? folder : std::string();
}

// The top folder of each model path seen so far: a path is taken apart once
// however many controls its model holds.
using FolderCache = std::unordered_map<std::string_view, std::string>;

// The top folder holding most of the control's models; on a tie, the first
// by name.
std::string busiest_folder(const ControlRow& row, const std::optional<fs::path>& target, FolderCache& cache) {
    std::map<std::string, std::int64_t> counts;
    for (const std::string_view path : row.model_paths) {
        auto [known, added] = cache.try_emplace(path);
        if (added) {
            known->second = top_folder(path, target);
        }
        ++counts[known->second];
    }
    std::string best;
    std::int64_t best_count = 0;
    for (const auto& [folder, count] : counts) {
        if (count > best_count) {
            best = folder;
            best_count = count;
        }
    }
    return best;
}

std::string group_name(const GroupKey& key) {
    const std::string folder = key.first.empty() ? std::string(UNSORTED) : key.first;
    return folder + (key.second ? " Face" : " Bones");
}

void add_group(std::string& text, const GroupKey& key, const std::vector<std::string_view>& literals) {
    text += "\t" + scan::master_quoted_name(group_name(key)) + "\n\t{\n";
    for (const std::string_view literal : literals) {
        text +=
            "\t\t" + scan::master_quoted_name(scan::CONTROL_KEY) + "\t\t" + scan::master_quoted_name(literal) + "\n";
    }
    text += "\t}\n";
}

std::string candidate_text(const scan::MasterCandidate& candidate) {
    std::vector<std::string> places;
    for (const scan::GroupPath& path : candidate.group_paths) {
        std::vector<std::string> names;
        for (const std::string& name : path) {
            names.push_back(comment_plain(name));
        }
        places.push_back(common::master_group_path_text(names));
    }
    return comment_form(candidate.variant) + " in " + common::join(places, "; ");
}

std::string case_only_entry(const ControlRow& row) {
    std::vector<std::string> candidates;
    for (const scan::MasterCandidate& candidate : row.case_only_candidates) {
        candidates.push_back(candidate_text(candidate));
    }
    return std::string(row.control_type) + " " + comment_form(row.literal) + ": the Master has " +
           common::join(candidates, ", ");
}

// The snippet's parts, gathered in the default order of the controls.
struct SnippetParts {
    std::map<GroupKey, std::vector<std::string_view>> groups;
    std::vector<std::string> case_only;   // comment entries
    std::vector<std::string> unwritable;  // comment entries
    std::int64_t missing_bones = 0;
    std::int64_t missing_flexes = 0;
};

SnippetParts gather(const std::vector<ControlRow>& rows, const std::optional<fs::path>& target,
                    SnippetGrouping grouping) {
    SnippetParts parts;
    // A name that is both a bone and a flex control is written once, where
    // its first control in the default order goes.
    std::set<std::string_view> written;
    FolderCache folders;
    for (const ControlRow& row : rows) {
        if (row.master_match == scan::MASTER_MATCH_CASE_ONLY) {
            parts.case_only.push_back(case_only_entry(row));
            continue;
        }
        if (row.master_match != scan::MASTER_MATCH_MISSING) {
            continue;
        }
        const bool flex = row.control_type == scan::FLEX_TYPE;
        ++(flex ? parts.missing_flexes : parts.missing_bones);
        if (!scan::master_can_hold_name(row.literal)) {
            parts.unwritable.push_back(std::string(row.control_type) + " " + common::quoted_text(row.literal));
        } else if (written.insert(row.literal).second) {
            const std::string folder =
                grouping == SnippetGrouping::by_folder ? busiest_folder(row, target, folders) : "";
            parts.groups[{folder, flex}].push_back(row.literal);
        }
    }
    return parts;
}

std::string header(const scan::ScanReport& report, const SnippetParts& parts) {
    std::string text = "\t// Korvel: the controls of a scan that the Master does not list.\n";
    if (report.target) {
        text += "\t// Scanned: " + comment_plain(report.target->string()) + "\n";
    }
    if (report.master_path) {
        text += "\t// Master: " + comment_plain(report.master_path->string()) + "\n";
    }
    text += "\t// Paste inside the top-level block of a copy of the Master, before its last closing brace.\n";
    const std::int64_t missing = parts.missing_bones + parts.missing_flexes;
    if (missing == 0) {
        return text + "\t// No missing controls.\n";
    }
    return text + "\t// " + counted(missing, "missing control", "missing controls") + " (" +
           counted(parts.missing_bones, "bone", "bones") + ", " +
           counted(parts.missing_flexes, "flex control", "flex controls") + "), most widespread first.\n";
}

// A comment block: its title with the number of entries, what they mean,
// and one line per entry.
void add_comment_block(std::string& text, std::string_view title, std::string_view meaning,
                       const std::vector<std::string>& entries) {
    if (entries.empty()) {
        return;
    }
    text += "\n\t// " + std::string(title) + " (" + common::grouped(static_cast<std::int64_t>(entries.size())) +
            "): " + std::string(meaning);
    for (const std::string& entry : entries) {
        text += "\t//\t" + entry + "\n";
    }
}

}  // namespace

MissingSnippet build_missing_controls_snippet(const scan::ScanReport& report, SnippetGrouping grouping) {
    if (!report.master_summary) {
        throw std::invalid_argument("a missing-controls snippet needs a scan with a Master");
    }
    const std::vector<ControlRow> rows = default_sorted_control_rows(build_control_rows(report));
    const SnippetParts parts = gather(rows, report.target, grouping);

    MissingSnippet snippet;
    snippet.missing_count = parts.missing_bones + parts.missing_flexes;
    snippet.case_only_count = static_cast<std::int64_t>(parts.case_only.size());
    snippet.unwritable_count = static_cast<std::int64_t>(parts.unwritable.size());
    snippet.text = header(report, parts);
    for (const auto& [key, literals] : parts.groups) {
        add_group(snippet.text, key, literals);
    }
    add_comment_block(snippet.text, "Case mismatch",
                      "the Master lists these controls only in another capitalization.\n"
                      "\t// The fix is renaming the Master's entry, not adding one, so they are not written above.\n",
                      parts.case_only);
    add_comment_block(snippet.text, "Not written",
                      "the Master's syntax cannot hold these names as they are\n"
                      "\t// (a double quote, a brace, a line break or another non-printable character).\n",
                      parts.unwritable);
    return snippet;
}

std::string format_unwritable_controls_notice(std::int64_t unwritable_count) {
    const bool one = unwritable_count == 1;
    return counted(unwritable_count, "missing control", "missing controls") + (one ? " has a name" : " have names") +
           " that the Master's syntax cannot hold; the snippet lists " + (one ? "it" : "them") +
           " in a comment instead.";
}

void write_missing_controls_snippet(const MissingSnippet& snippet, const fs::path& path) {
    common::write_file_bytes(path, snippet.text);
}

}  // namespace korvel::presentation
