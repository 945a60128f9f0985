// Every damaged model kept under tests/data/damaged goes through each command
// that reads models, as a user would run it: a reader that crashes, hangs or
// grows without bound on one of them fails here, in every test run.
#include "support/cli_run.h"
#include "support/model_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace korvel::testing;

std::vector<fs::path> damaged_models() {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(KORVEL_SOURCE_DIR) / "tests" / "data" / "damaged", ec)) {
        if (entry.path().extension() == ".mdl") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Processor seconds and, where no sanitizer reserves its shadow memory, a
// ceiling on the address space: a command that outgrows either is killed and
// does not exit normally.
std::string resource_limits() {
#if defined(_WIN32)
    return "";
#elif defined(__SANITIZE_ADDRESS__)
    return "ulimit -t 60;";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return "ulimit -t 60;";
#else
    return "ulimit -t 60; ulimit -v 4194304;";
#endif
#else
    return "ulimit -t 60; ulimit -v 4194304;";
#endif
}

// A command's result on damaged input: a report (0 or 1) or trouble told in
// one line (2), never a crash or a kill.
void expect_handled(const CliRun& run, const std::string& what) {
    EXPECT_TRUE(run.exit_code == 0 || run.exit_code == 1 || run.exit_code == 2)
        << what << " ended with " << run.exit_code << ": " << run.err;
    if (run.exit_code == 2) {
        EXPECT_FALSE(run.err.empty()) << what;
    }
}

class DamagedReplay : public ::testing::TestWithParam<fs::path> {};

TEST_P(DamagedReplay, EveryCommandHandlesIt) {
    const TempDir dir;
    ModelSpec intact;
    intact.bones = {BoneSpec{"root"}};
    const std::string good = dir.file("good.mdl", build_model(intact)).string();
    const std::string limits = resource_limits();
    const std::string model = GetParam().string();
    expect_handled(run_cli({"inspect", model}, limits), "inspect");
    expect_handled(run_cli({"inspect", model, "--json"}, limits), "inspect --json");
    expect_handled(run_cli({"compare", good, model}, limits), "compare");
    expect_handled(run_cli({"compare", model, model}, limits), "compare with itself");
    const fs::path database = dir.path() / "scan.sqlite";
    expect_handled(run_cli({"scan", model, "--sqlite", database.string()}, limits), "scan --sqlite");
}

INSTANTIATE_TEST_SUITE_P(Kept, DamagedReplay, ::testing::ValuesIn(damaged_models()),
                         [](const ::testing::TestParamInfo<fs::path>& file) { return file.param.stem().string(); });

}  // namespace
