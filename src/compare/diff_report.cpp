/*
 * Answers questions about a finished comparison by going through the report's section entries, and
 * turns a status or key into its text.
 */
#include "compare/diff_report.h"

#include "compare/sections.h"

#include <algorithm>

namespace korvel::compare {

std::string_view status_text(SectionStatus status) {
    switch (status) {
        case SectionStatus::not_comparable:
            return "not_comparable";
        case SectionStatus::comparable:
            break;
    }
    return "comparable";
}

std::string_view section_key_text(SectionKey key) { return section_names(key).key_text; }

bool DiffReport::any_comparable_section_has_changes() const {
    return std::any_of(sections.begin(), sections.end(),
                       [](const auto& entry) { return entry.second.comparable() && entry.second.has_changes(); });
}

// A report without any sections counts as all comparable.
bool DiffReport::all_sections_comparable() const {
    return std::all_of(sections.begin(), sections.end(), [](const auto& entry) { return entry.second.comparable(); });
}

// The pointer leads into this report's own section list, so it is valid only while the report
// lives and that list is left alone.
const SectionDiff* DiffReport::section(SectionKey key) const {
    for (const auto& [section_key, diff] : sections) {
        if (section_key == key) {
            return &diff;
        }
    }
    return nullptr;
}

}  // namespace korvel::compare
