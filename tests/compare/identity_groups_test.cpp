/*
 * Checks match_identity_groups, which takes the identity keys of an old and a new list and sorts
 * them into added, removed, matched and ambiguous. Results refer to items by their index in the
 * input lists, so the expected numbers below are positions in old_keys and new_keys. An item
 * without a key is left out of every result.
 */
#include "compare/identity_groups.h"

#include <gtest/gtest.h>

namespace korvel::compare {
namespace {

using common::Value;
using Keys = std::vector<std::optional<Value>>;

// Builds the compound key of an unnamed item. Its text form is ('positional', 2) for position 2,
// which the last test sets against a plain name of the same look.
Value positional(int position) {
    return common::round_sequence({Value("positional"), Value(position)});
}

TEST(IdentityGroups, VisitsKeysInSortTextOrderAndKeepsReaderOrderWithinAKey) {
    // "b" twice only in the new model: both instances are added, nothing ambiguous.
    const Keys old_keys = {Value("c"), Value("a"), std::nullopt, Value("d")};
    // Here d stands before a, yet a is matched first: groups follow the key's text, not the
    // reader's order. The empty keys at old index 2 and new index 4 are neither paired nor listed.
    const Keys new_keys = {Value("b"), Value("d"), Value("a"), Value("b"), std::nullopt};
    const IdentityGroups groups = match_identity_groups(old_keys, new_keys);
    EXPECT_EQ(groups.added, (std::vector<std::size_t>{0, 3}));
    EXPECT_EQ(groups.removed, (std::vector<std::size_t>{0}));
    ASSERT_EQ(groups.matched.size(), 2u);
    EXPECT_EQ(groups.matched[0].identity, Value("a"));
    EXPECT_EQ(groups.matched[0].old_index, 1u);
    EXPECT_EQ(groups.matched[0].new_index, 2u);
    EXPECT_EQ(groups.matched[1].identity, Value("d"));
    EXPECT_EQ(groups.ambiguous_identity_count, 0);
    EXPECT_EQ(ambiguity_note(0), "");
}

TEST(IdentityGroups, ADuplicatedKeyOnEitherSideIsCountedAndNeverListed) {
    const Keys old_keys = {Value("Head"), Value("Neck"), Value("Neck")};
    const Keys new_keys = {Value("Head"), Value("Head"), Value("Neck")};
    const IdentityGroups groups = match_identity_groups(old_keys, new_keys);
    EXPECT_TRUE(groups.added.empty());
    EXPECT_TRUE(groups.removed.empty());
    EXPECT_TRUE(groups.matched.empty());
    // Head is doubled only in the new list and Neck only in the old. The count is of keys, not of
    // instances, so six items give 2.
    EXPECT_EQ(groups.ambiguous_identity_count, 2);
    EXPECT_EQ(ambiguity_note(2),
              "2 identity group(s) had more than one instance on at least one side and were excluded from "
              "field-level comparison (ambiguous correspondence).");
}

TEST(IdentityGroups, PositionsOrderAsTextAndAPlainNameNeverMatchesACompoundKey) {
    const Keys old_keys = {positional(2), Value("('positional', 10)")};
    const Keys new_keys = {positional(10), positional(2)};
    const IdentityGroups groups = match_identity_groups(old_keys, new_keys);
    // The plain name that looks like a key is its own identity, removed.
    EXPECT_EQ(groups.removed, (std::vector<std::size_t>{1}));
    EXPECT_EQ(groups.added, (std::vector<std::size_t>{0}));
    ASSERT_EQ(groups.matched.size(), 1u);
    EXPECT_EQ(groups.matched[0].identity, positional(2));
}

}  // namespace
}  // namespace korvel::compare
