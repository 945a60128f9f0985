// Folders that cannot be listed: the walk skips them and the counts stay as
// they are, but every command says which were skipped and why, and a target
// folder that cannot be listed is an error rather than an empty result.

#include "support/cli_run.h"
#include "support/model_builder.h"
#include "support/platform_facts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace korvel {
namespace {

namespace fs = std::filesystem;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

using testing::CliRun;
using testing::run_cli;

// How to run korvel-cli as a user whom permission bits keep out: as this
// process itself, or, when it runs as root, as the unprivileged user
// "nobody" through setpriv. Nothing where neither is possible.
std::optional<std::string> kept_out_runner() {
    if (testing::permissions_hold()) {
        return std::string();
    }
#ifndef _WIN32
    std::error_code ec;
    if (::geteuid() == 0 && fs::exists("/usr/bin/setpriv", ec)) {
        return std::string("/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups env");
    }
#endif
    return std::nullopt;
}

// A library with a model at the top, a folder that refuses listing holding
// another, and a readable folder after it; the closed folder opens again at
// the end, so that the temporary folder can be removed.
class UnreadFolders : public ::testing::Test {
protected:
    void SetUp() override {
        const std::optional<std::string> found = kept_out_runner();
        if (!found) {
            GTEST_SKIP() << "no way to run as a user that permission bits keep out";
        }
        runner_ = *found;
        const std::string model = testing::build_model(testing::ModelSpec{});
        (void)dir_.file("models/open.mdl", model);
        (void)dir_.file("models/closed/hidden.mdl", model);
        (void)dir_.file("models/zz/after.mdl", model);
        (void)dir_.file("master.txt", "r { control root }");
        // Every user may walk the library, except into the closed folder.
        fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
        fs::permissions(closed(), fs::perms::none);
    }

    void TearDown() override {
        std::error_code ec;
        fs::permissions(closed(), fs::perms::owner_all, ec);
    }

    [[nodiscard]] fs::path models() const { return dir_.path() / "models"; }
    [[nodiscard]] fs::path closed() const { return models() / "closed"; }
    [[nodiscard]] fs::path master() const { return dir_.path() / "master.txt"; }

    [[nodiscard]] CliRun run(const std::vector<std::string>& arguments) const { return run_cli(arguments, runner_); }

private:
    testing::TempDir dir_;
    std::string runner_;
};

TEST_F(UnreadFolders, ScanTextAndJsonNameTheSkippedFolderAndKeepTheCounts) {
    const CliRun text = run({"scan", models().string()});
    ASSERT_EQ(text.exit_code, 0) << text.err;
    EXPECT_THAT(text.out, HasSubstr("2 models \u00b7 "));
    EXPECT_THAT(text.out, EndsWith("\n1 folder not read\n" + closed().string() + "\tPermission denied\n"));

    const CliRun json = run({"scan", models().string(), "--json"});
    ASSERT_EQ(json.exit_code, 0) << json.err;
    EXPECT_THAT(json.out, HasSubstr("  \"models_found\": 2,\n"));
    EXPECT_THAT(json.out, EndsWith("  \"master_summary\": null,\n  \"unread_folders\": [\n    [\n      \"" +
                                   testing::json_path_text(closed()) +
                                   "\",\n      \"Permission denied\"\n    ]\n  ]\n}\n"));
}

TEST_F(UnreadFolders, SurveyAndAuditNameTheSkippedFolder) {
    const CliRun survey = run({"survey", models().string()});
    ASSERT_EQ(survey.exit_code, 0) << survey.err;
    EXPECT_THAT(survey.out, HasSubstr("Model files: 2\n"));
    EXPECT_THAT(survey.out, EndsWith("Folders not read: 1\n" + closed().string() + ": Permission denied\n"));

    const CliRun audit = run({"audit", "--master", master().string(), models().string()});
    ASSERT_EQ(audit.exit_code, 0) << audit.err;
    EXPECT_THAT(audit.out, HasSubstr("Models found: 2\n"));
    EXPECT_THAT(audit.out, EndsWith("\nFolders not read (their models are not counted):\n  " + closed().string() +
                                    ": Permission denied\n"));
}

// With or without subfolders, a target that refuses listing is one error
// line and exit status 2, never "no models".
TEST_F(UnreadFolders, ATargetFolderThatCannotBeListedIsAnError) {
    for (const bool subfolders : {true, false}) {
        std::vector<std::string> arguments{"scan", closed().string()};
        if (!subfolders) {
            arguments.emplace_back("--no-subfolders");
        }
        const CliRun scan = run(arguments);
        EXPECT_EQ(scan.exit_code, 2) << subfolders;
        EXPECT_EQ(scan.out, "") << subfolders;
        EXPECT_EQ(scan.err, "korvel-cli: " + closed().string() + ": Permission denied\n") << subfolders;
    }
}

}  // namespace
}  // namespace korvel
