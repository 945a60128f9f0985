#include "compare/diff_report.h"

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

std::string_view section_key_text(SectionKey key) {
    switch (key) {
        case SectionKey::bones:
            return "bones";
        case SectionKey::hierarchy:
            return "hierarchy";
        case SectionKey::procedural:
            return "procedural";
        case SectionKey::flex_ui:
            return "flex_ui";
        case SectionKey::raw_flex:
            return "raw_flex";
        case SectionKey::attachments:
            return "attachments";
        case SectionKey::hitboxes:
            return "hitboxes";
        case SectionKey::ik_chains:
            return "ik_chains";
        case SectionKey::bodygroups:
            return "bodygroups";
        case SectionKey::skins:
            return "skins";
        case SectionKey::materials:
            break;
    }
    return "materials";
}

bool DiffReport::any_comparable_section_has_changes() const {
    return std::any_of(sections.begin(), sections.end(),
                       [](const auto& entry) { return entry.second.comparable() && entry.second.has_changes(); });
}

bool DiffReport::all_sections_comparable() const {
    return std::all_of(sections.begin(), sections.end(), [](const auto& entry) { return entry.second.comparable(); });
}

const SectionDiff* DiffReport::section(SectionKey key) const {
    for (const auto& [section_key, diff] : sections) {
        if (section_key == key) {
            return &diff;
        }
    }
    return nullptr;
}

}  // namespace korvel::compare
