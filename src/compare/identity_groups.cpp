/*
 * Sorts two lists of optional keys into added, removed, matched and ambiguous. Both lists pass
 * through group_for into one map, so a new key lands in the group its old counterpart opened. The
 * map is then walked in sort-text order, and the number of positions a group holds per side
 * decides where it goes.
 */
#include "compare/identity_groups.h"

#include "common/text_forms.h"

#include <map>

namespace korvel::compare {

namespace {

struct Group {
    common::Value identity;
    std::vector<std::size_t> old_positions;
    std::vector<std::size_t> new_positions;
};

// Groups keyed by identity sort text. Keys of different shape could share a
// sort text, so each text holds the groups of every distinct key with it.
using GroupsBySortText = std::map<std::string, std::vector<Group>>;

// The reference points into a vector that a later call may grow, so use it before calling again.
Group& group_for(GroupsBySortText& groups, const common::Value& identity) {
    auto& candidates = groups[common::identity_sort_text(identity)];
    for (Group& group : candidates) {
        if (group.identity == identity) {
            return group;
        }
    }
    candidates.push_back(Group{identity, {}, {}});
    return candidates.back();
}

}  // namespace

IdentityGroups match_identity_groups(const std::vector<std::optional<common::Value>>& old_keys,
                                     const std::vector<std::optional<common::Value>>& new_keys) {
    GroupsBySortText groups;
    for (std::size_t i = 0; i < old_keys.size(); ++i) {
        if (old_keys[i]) {
            group_for(groups, *old_keys[i]).old_positions.push_back(i);
        }
    }
    for (std::size_t i = 0; i < new_keys.size(); ++i) {
        if (new_keys[i]) {
            group_for(groups, *new_keys[i]).new_positions.push_back(i);
        }
    }
    IdentityGroups result;
    for (const auto& [sort_text, candidates] : groups) {
        for (const Group& group : candidates) {
            const std::size_t olds = group.old_positions.size();
            const std::size_t news = group.new_positions.size();
            // A group exists only because some key opened it, so no olds means at least one new.
            // Duplicates on one side are all listed: new positions 2 and 5 both become added.
            if (olds == 0) {
                result.added.insert(result.added.end(), group.new_positions.begin(), group.new_positions.end());
            } else if (news == 0) {
                result.removed.insert(result.removed.end(), group.old_positions.begin(), group.old_positions.end());
            } else if (olds == 1 && news == 1) {
                result.matched.push_back({group.identity, group.old_positions.front(), group.new_positions.front()});
            } else {
                // Counts the group, not its instances: two olds and one new add 1.
                ++result.ambiguous_identity_count;
            }
        }
    }
    return result;
}

std::string ambiguity_note(std::int64_t count) {
    if (count == 0) {
        return {};
    }
    return std::to_string(count) +
           " identity group(s) had more than one instance on at least one side and were excluded from "
           "field-level comparison (ambiguous correspondence).";
}

}  // namespace korvel::compare
