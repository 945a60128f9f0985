// The texts of the Scan Models tab's dialogs: a control's Details and the
// tabs of the Issues dialog.

#include "presentation/scan_dialog_texts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvel::presentation {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;

// The total of 19,980 is set by hand while a single path is listed, so the expected line shows
// that the number comes from the occurrences and not from the length of the list.
TEST(ControlDetails, CountsAreWrittenWithThousandsSeparators) {
    // The entry keeps a pointer to this pool and stores its path as an id from it, so the pool has
    // to outlive the report and the rows.
    common::TextPool pool;
    scan::ScanReport report;
    report.models_found = 35880;
    scan::ControlEntry entry;
    entry.literal = "bip_head";
    entry.control_type = "Bone";
    entry.occurrences = 19980;
    entry.texts = &pool;
    entry.model_path_ids = {pool.intern_id("/m/a.mdl")};
    report.controls = {entry};
    const ControlRow row = build_control_rows(report).front();
    EXPECT_THAT(control_details_lines(row, false, report.models_found),
                Contains("Found in 19,980 of 35,880 models:"));
    EXPECT_THAT(control_details_lines(row, true, 1), Contains("Found in 1 model(s):"));
}

// The first three tabs are there even with a count of zero; the fourth appears once a folder could
// not be read.
TEST(IssueTabs, FoldersNotReadHaveTheirTabOnlyWhenThereAreAny) {
    scan::ScanReport report;
    report.failed_models = {{"/m/broken.mdl", "bones: not a model"}};
    std::vector<std::string> names;
    for (const ReadIssueTab& tab : read_issue_tabs(report)) {
        names.push_back(tab.label());
    }
    EXPECT_THAT(names, ElementsAre("Incomplete (0)", "Unsupported (0)", "Failed (1)"));

    report.unread_folders = {{"/m/closed", "Permission denied"}, {"/m/gone", "No such file or directory"}};
    const std::vector<ReadIssueTab> tabs = read_issue_tabs(report);
    // Fatal, because tabs[3] is read next.
    ASSERT_EQ(tabs.size(), 4U);
    EXPECT_EQ(tabs[3].label(), "Folders not read (2)");
    EXPECT_EQ(tabs[3].entries, report.unread_folders);
}

}  // namespace
}  // namespace korvel::presentation
