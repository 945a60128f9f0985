#include "scan/read_ahead.h"

#include "fixtures.h"
#include "mdl/discovery.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace korvel::scan {
namespace {

namespace fs = std::filesystem;

// Waits, within reason, until the readers have read the caller's next model.
bool wait_until_read(ReadAhead& models) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!models.next_is_read()) {
        if (std::chrono::steady_clock::now() > give_up) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

// Files added while models are taken, as a walk adds them while the scan
// files what is read: every model comes back once, in the order added, with
// its own path, whether taken during the adding or after the end.
TEST(ReadAhead, ModelsTakenWhilePathsAreAddedComeInTheOrderAdded) {
    const testing::TempDir dir;
    std::vector<fs::path> paths;
    for (int i = 0; i < 21; ++i) {
        testing::ModelSpec blueprint;
        blueprint.bones = {fixtures::bone("bone" + std::to_string(i))};
        paths.push_back(dir.file("m" + std::to_string(100 + i) + ".mdl", testing::build_model(blueprint)));
    }
    // As the walk finds them: with their folder, where the platform keeps
    // it open, every other one opened by its whole path.
    std::vector<mdl::FoundFile> found;
    mdl::walk_mdl_files(dir.path(), [&found](mdl::FoundFile file) {
        if (found.size() % 2 == 1) {
            file.folder = nullptr;
        }
        found.push_back(std::move(file));
    });
    ASSERT_EQ(found.size(), paths.size());
    const long holders = found[0].folder.use_count();
    const auto expect_model = [&paths](ReadAhead& models, std::size_t i) {
        ReadModel& model = models.next();
        EXPECT_EQ(model.report.source_path, paths[i]);
        ASSERT_EQ(model.report.bones.size(), 1U);
        EXPECT_EQ(model.report.bones[0].name, "bone" + std::to_string(i));
        EXPECT_EQ(models.take_path(), paths[i]);
    };
    for (const unsigned threads : {1U, 2U, 3U}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        ReadAhead models(threads);
        std::size_t taken = 0;
        for (std::size_t i = 0; i < 17; ++i) {
            models.add(found[i]);
        }
        // With threads, the first full batches are read before the end is known.
        if (threads > 1) {
            ASSERT_TRUE(wait_until_read(models));
            while (models.next_is_read()) {
                expect_model(models, taken++);
            }
            EXPECT_GE(taken, 8U);
            EXPECT_LE(taken, 16U);
        } else {
            EXPECT_FALSE(models.next_is_read());
        }
        for (std::size_t i = 17; i < paths.size(); ++i) {
            models.add(found[i]);
        }
        models.finish();
        EXPECT_EQ(models.size(), paths.size());
        while (taken < paths.size()) {
            expect_model(models, taken++);
        }
        // Each file lets go of its folder once it is read.
        EXPECT_EQ(found[0].folder.use_count(), holders);
    }
}

}  // namespace
}  // namespace korvel::scan
