/*
 * Runs compare_folders and pair_folder_models over model folders written to temporary directories,
 * and checks how files pair up, which state a pair gets and what it carries. Tests that use
 * ModelFolders build the folders anew and rest on its nine pairs, so adding a model there moves
 * the totals, the progress counts and the fixed pair indexes used here. The two-model comparison,
 * diff_models, serves as the reference for section counts. Letter-case pairing and the corpus
 * model need files of their own, so those tests write them directly.
 */
#include "compare/folder_compare.h"

#include "compare/diff_engine.h"
#include "compare/folder_fixtures.h"
#include "support/model_builder.h"

#include <gtest/gtest.h>

#include <iterator>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace korvel::compare {
namespace {

namespace fs = std::filesystem;
using testing::ModelFolders;

// Binary mode keeps the model's bytes unaltered on platforms that translate line ends. A file that
// cannot be opened gives an empty string, not an error, so the caller has to notice that itself.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Turns the pair list into a map, so a test can compare states without depending on list order. If
// a relative path came twice, the later pair's state would replace the earlier one.
std::map<std::string, PairState> states_by_path(const FolderComparison& comparison) {
    std::map<std::string, PairState> states;
    for (const FolderPair& pair : comparison.pairs) {
        states[pair.relative_path] = pair.state;
    }
    return states;
}

TEST(FolderCompare, GivesEveryPairItsState) {
    const ModelFolders folders;
    const FolderComparison comparison = compare_folders(folders.old_folder(), folders.new_folder());
    // The nested path goes through make_preferred because relative_path is expected with the
    // platform's own separator. Letter.mdl and letter.mdl form one pair, listed under the new
    // model's spelling.
    const std::map<std::string, PairState> expected{
        {"added.mdl", PairState::added},
        {"bone_renamed.mdl", PairState::changed},
        {"letter.mdl", PairState::unchanged},
        {fs::path("props/attachment.mdl").make_preferred().string(), PairState::changed},
        {"rebuilt.mdl", PairState::unchanged},
        {"removed.mdl", PairState::removed},
        {"same.mdl", PairState::unchanged},
        {"short.mdl", PairState::unreadable},
        {"tables_cut.mdl", PairState::unreadable},
    };
    EXPECT_EQ(states_by_path(comparison), expected);
    EXPECT_FALSE(comparison.all_unchanged());
    // The three are letter, rebuilt and same: rebuilt counts although its bytes differ, because
    // only its checksum field was altered.
    EXPECT_EQ(comparison.count(PairState::unchanged), 3);
    EXPECT_EQ(comparison.count(PairState::unreadable), 2);
}

TEST(FolderCompare, KeepsPairsInRelativePathOrderWithTheirPaths) {
    const ModelFolders folders;
    const FolderComparison comparison = compare_folders(folders.old_folder(), folders.new_folder());
    std::vector<std::string> paths;
    for (const FolderPair& pair : comparison.pairs) {
        paths.push_back(pair.relative_path);
    }
    // Strings compare by character code, so upper case sorts before lower case. Had the pair kept
    // the old name Letter.mdl, it would come first and not third.
    EXPECT_TRUE(std::is_sorted(paths.begin(), paths.end()));
    // Index 2 follows from the sorted names: added, bone_renamed, letter. The name is asserted
    // first, so a shifted list stops the test before the wrong pair's paths are checked.
    const FolderPair& letter = comparison.pairs[2];
    ASSERT_EQ(letter.relative_path, "letter.mdl");
    EXPECT_EQ(letter.old_path, folders.old_folder() / "Letter.mdl");
    EXPECT_EQ(letter.new_path, folders.new_folder() / "letter.mdl");
    const FolderPair& added = comparison.pairs.front();
    EXPECT_FALSE(added.old_path.has_value());
    EXPECT_EQ(added.new_path, folders.new_folder() / "added.mdl");
}

// A compared pair has the state and section counts of the two-model
// comparison of its files; byte-identical files are not parsed at all.
TEST(FolderCompare, ComparedPairsCarryTheTwoModelCounts) {
    const ModelFolders folders;
    const FolderComparison comparison = compare_folders(folders.old_folder(), folders.new_folder());
    for (const FolderPair& pair : comparison.pairs) {
        SCOPED_TRACE(pair.relative_path);
        // Pairs with one model, and pairs where a model could not be read, have no section counts.
        // Leaving the loop body here also keeps the optional paths below from being dereferenced
        // when empty.
        if (!pair.has_both() || pair.state == PairState::unreadable) {
            EXPECT_TRUE(pair.sections.empty());
            continue;
        }
        const DiffReport report = diff_models(*pair.old_path, *pair.new_path);
        if (report.old_sha256 == report.new_sha256) {
            EXPECT_TRUE(pair.sections.empty());
            continue;
        }
        // rebuilt.mdl reaches this line with two different digests and no section changes, so it
        // must be unchanged while still carrying its section entries.
        EXPECT_EQ(pair.state, report.any_comparable_section_has_changes() ? PairState::changed : PairState::unchanged);
        ASSERT_EQ(pair.sections.size(), report.sections.size());
        for (std::size_t i = 0; i < pair.sections.size(); ++i) {
            const SectionDiff& section = report.sections[i].second;
            EXPECT_EQ(pair.sections[i].key, report.sections[i].first);
            EXPECT_EQ(pair.sections[i].status, section.status);
            // The pair holds only the number of added items where the report holds the items
            // themselves. The cast gives both sides the same signed type.
            EXPECT_EQ(pair.sections[i].added, static_cast<std::int64_t>(section.added.size()));
            EXPECT_EQ(pair.sections[i].removed, static_cast<std::int64_t>(section.removed.size()));
            EXPECT_EQ(pair.sections[i].changed, static_cast<std::int64_t>(section.changed.size()));
        }
    }
}

TEST(FolderCompare, UnreadablePairsSayWhichModelAndWhy) {
    const ModelFolders folders;
    const FolderComparison comparison = compare_folders(folders.old_folder(), folders.new_folder());
    for (const FolderPair& pair : comparison.pairs) {
        if (pair.state == PairState::unreadable) {
            SCOPED_TRACE(pair.relative_path);
            // rfind with start position 0 can match only at the beginning, so a result of 0 means
            // the problem text starts with this prefix. What follows the colon is left open. In
            // both unreadable fixture pairs the new model is the one cut short, so new_path is
            // set.
            EXPECT_EQ(pair.problem.rfind("new model " + pair.new_path->string() + " could not be read: ", 0), 0U)
                << pair.problem;
        }
    }
}

// Results have to be independent of which worker finishes first: pairs are matched by index, so a
// list in completion order would fail here.
TEST(FolderCompare, OneThreadAndManyThreadsGiveTheSamePairs) {
    const ModelFolders folders;
    FolderCompareOptions one;
    one.threads = 1;
    FolderCompareOptions many;
    many.threads = 4;
    const FolderComparison first = compare_folders(folders.old_folder(), folders.new_folder(), one);
    const FolderComparison second = compare_folders(folders.old_folder(), folders.new_folder(), many);
    ASSERT_EQ(first.pairs.size(), second.pairs.size());
    for (std::size_t i = 0; i < first.pairs.size(); ++i) {
        const FolderPair& a = first.pairs[i];
        const FolderPair& b = second.pairs[i];
        EXPECT_EQ(a.relative_path, b.relative_path);
        EXPECT_EQ(a.state, b.state);
        EXPECT_EQ(a.problem, b.problem);
        ASSERT_EQ(a.sections.size(), b.sections.size());
        for (std::size_t s = 0; s < a.sections.size(); ++s) {
            EXPECT_EQ(a.sections[s].added, b.sections[s].added);
            EXPECT_EQ(a.sections[s].removed, b.sections[s].removed);
            EXPECT_EQ(a.sections[s].changed, b.sections[s].changed);
        }
    }
}

TEST(FolderCompare, ReportsProgressUpToEveryComparedPair) {
    const ModelFolders folders;
    for (const unsigned threads : {1U, 3U}) {
        // The callback appends without a lock, so with three threads the test relies on progress
        // calls coming one at a time and in rising order, ending with the full count.
        std::vector<std::pair<std::int64_t, std::int64_t>> calls;
        FolderCompareOptions options;
        options.threads = threads;
        options.progress = [&calls](std::int64_t done, std::int64_t total) { calls.emplace_back(done, total); };
        (void)compare_folders(folders.old_folder(), folders.new_folder(), options);
        ASSERT_FALSE(calls.empty());
        // Seven pairs have both models.
        EXPECT_EQ(calls.front(), std::make_pair(std::int64_t{0}, std::int64_t{7}));
        EXPECT_EQ(calls.back(), std::make_pair(std::int64_t{7}, std::int64_t{7}));
    }
}

TEST(FolderCompare, StopsWhenAsked) {
    const ModelFolders folders;
    // The request is made before any comparison starts and is never taken back, so both thread
    // counts meet a stop that is already set. The options hold only a pointer, so this object has
    // to outlive the calls.
    common::StopRequest stop;
    stop.request();
    for (const unsigned threads : {1U, 3U}) {
        FolderCompareOptions options;
        options.threads = threads;
        options.stop = &stop;
        // With three threads the exception still has to surface in the calling thread, the only
        // place where EXPECT_THROW can catch it.
        EXPECT_THROW((void)compare_folders(folders.old_folder(), folders.new_folder(), options), common::Stopped);
    }
}

TEST(FolderCompare, WithoutSubfoldersTakesTheTopLevelOnly) {
    const ModelFolders folders;
    FolderCompareOptions options;
    options.recursive = false;
    const FolderComparison comparison = compare_folders(folders.old_folder(), folders.new_folder(), options);
    for (const FolderPair& pair : comparison.pairs) {
        EXPECT_EQ(pair.relative_path.find("props"), std::string::npos);
    }
    // The fixture's nine pairs less props/attachment.mdl.
    EXPECT_EQ(comparison.pairs.size(), 8U);
}

TEST(FolderCompare, PairsAnExactNameBeforeOneThatDiffersInLetterCase) {
    testing::TempDir dir;
    const std::string model = testing::compared_model_bytes(testing::small_character());
    dir.file("old/a.mdl", model);
    dir.file("old/A.mdl", model);
    // Where the file system ignores letter case, the second write lands in the first file and the
    // folder holds one entry. The exact-name rule cannot be tested there. The count is taken
    // before b.mdl is added, which would hide the difference.
    if (std::distance(fs::directory_iterator(dir.path() / "old"), fs::directory_iterator()) < 2) {
        GTEST_SKIP() << "this file system keeps one of two names that differ only in letter case";
    }
    dir.file("new/A.mdl", model);
    dir.file("new/B.mdl", model);
    dir.file("old/b.mdl", model);
    // Old A.mdl takes new A.mdl by exact name, and b.mdl takes B.mdl because only case differs.
    // Old a.mdl is then left without a partner and is removed. The paths sort as A, B, a by
    // character code.
    const std::vector<FolderPair> pairs = pair_folder_models(dir.path() / "old", dir.path() / "new", true);
    ASSERT_EQ(pairs.size(), 3U);
    EXPECT_EQ(pairs[0].relative_path, "A.mdl");
    EXPECT_EQ(pairs[0].old_path, dir.path() / "old" / "A.mdl");
    EXPECT_EQ(pairs[1].relative_path, "B.mdl");
    EXPECT_EQ(pairs[1].old_path, dir.path() / "old" / "b.mdl");
    EXPECT_EQ(pairs[2].relative_path, "a.mdl");
    EXPECT_EQ(pairs[2].state, PairState::removed);
}

TEST(FolderCompare, RefusesAFolderThatIsNotOne) {
    const ModelFolders folders;
    // One path exists but is a regular file, the other does not exist; either side being wrong is
    // enough to throw.
    EXPECT_THROW((void)compare_folders(folders.old_folder() / "same.mdl", folders.new_folder()), std::invalid_argument);
    EXPECT_THROW((void)compare_folders(folders.old_folder(), folders.root() / "missing"), std::invalid_argument);
}

TEST(FolderCompare, ScansTheNewModelsOfChangedAndAddedPairs) {
    const ModelFolders folders;
    // The master file lives in a directory of its own, so it never becomes part of the compared
    // folders.
    const testing::TempDir masters;
    const fs::path master = masters.file("master.txt", "r { control root }\n");
    const FolderComparison comparison = compare_folders(folders.old_folder(), folders.new_folder());
    const scan::ScanReport scanned = scan_new_models(comparison, master);
    // bone_renamed, props/attachment and added.
    EXPECT_EQ(scanned.models_found, 3);
    EXPECT_EQ(scanned.target, folders.new_folder());
}

// Real character models with a known edit: the renamed bone shows in the
// same sections and counts as the two-model comparison gives.
TEST(FolderCompareCorpus, ARenamedBoneOfARealModel) {
    const auto corpus = testing::corpus_dir();
    if (!corpus) {
        GTEST_SKIP() << "corpus not present";
    }
    const fs::path scout = *corpus / "models/tf/models/player/scout.mdl";
    std::string bytes = read_file(scout);
    const testing::TempDir dir;
    dir.file("old/scout.mdl", bytes);
    // The explicit length 11 keeps the closing zero byte in the search text, so a longer name that
    // merely begins with bip_pelvis does not match.
    const std::size_t at = bytes.find(std::string("bip_pelvis\0", 11));
    ASSERT_NE(at, std::string::npos);
    // Offset 9 is the final s, giving bip_pelviX. Replacing one byte keeps the file length and
    // every offset in it, so the name is the only edit. The old copy was written before this line
    // and keeps the original bytes.
    bytes[at + 9] = 'X';
    dir.file("new/scout.mdl", bytes);
    const FolderComparison comparison = compare_folders(dir.path() / "old", dir.path() / "new");
    ASSERT_EQ(comparison.pairs.size(), 1U);
    const FolderPair& pair = comparison.pairs.front();
    EXPECT_EQ(pair.state, PairState::changed);
    const DiffReport report = diff_models(*pair.old_path, *pair.new_path);
    ASSERT_EQ(pair.sections.size(), report.sections.size());
    // Section 0 is bones. A rename shows there as one name gone and one new, not as a changed
    // item.
    EXPECT_EQ(pair.sections[0].added, 1);
    EXPECT_EQ(pair.sections[0].removed, 1);
    for (std::size_t i = 0; i < pair.sections.size(); ++i) {
        EXPECT_EQ(pair.sections[i].changed, static_cast<std::int64_t>(report.sections[i].second.changed.size()));
    }
}

}  // namespace
}  // namespace korvel::compare
